// A captioned group box drawn the way the forms were laid out: the frame line runs through the middle of
// the caption, so that controls placed a few pixels below the group's top edge sit inside the frame. Qt's
// own styles draw the caption above the frame and the line lower down, across those controls.
#pragma once

#include <QGroupBox>

namespace components {

class CaptionedGroupBox : public QGroupBox {
    Q_OBJECT

public:
    CaptionedGroupBox(const QString& caption, QWidget* parent);
    ~CaptionedGroupBox() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace components

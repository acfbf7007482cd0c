// A label that, like the class library's auto-size labels, is always wide enough for its text. It keeps
// the place and width of its design as the least it takes, grows to the right when its text or font needs
// more room (a byte counter past six digits), and goes back to the design width when the text is short again.
#pragma once

#include <QLabel>

class TAutoSizeLabel : public QLabel {
    Q_OBJECT

public:
    // Placed at the design's place, then widened if the text needs it.
    TAutoSizeLabel(const QString& text, const QRect& designPlacePx, QWidget* parent);
    ~TAutoSizeLabel() override;

    // QLabel's setText, followed by the fit. (Hides QLabel::setText: call it through this type.)
    void setText(const QString& text);

    int designWidthPx() const { return m_designWidthPx; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitWidth();

    int m_designWidthPx = 0;
};

// A status strip of fixed-width panels, the stand-in for the class library's status bar: each panel is a
// sunken box of a set width holding one line of text; the last panel takes whatever width is left, as
// the original control's last panel does.
#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;

class TStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // Replaces the panels; one panel per entry, each at least that many pixels wide.
    void setPanelWidthsPx(const QVector<int>& widthsPx);

    // Puts a widget at the end (after setPanelWidthsPx) that takes the place of the last panel while it
    // is shown; the panel comes back when it is hidden.
    void addTrailingWidget(QWidget* widget);

    int panelCount() const;
    int panelWidthPx(int index) const;       // the designed width
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_trailing = nullptr;
    QVector<QLabel*> m_panels;
    QVector<int> m_widthsPx;
};

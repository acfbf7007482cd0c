/*
 * Lays out a row of sunken text labels and swaps the last one for a trailing widget while that
 * widget is shown. The label list and the width list are filled together, so one index serves
 * both. An event filter on the trailing widget keeps the swap current.
 */
#include "app/StatusBar.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
}

void TStatusBar::setPanelWidthsPx(const QVector<int>& widthsPx) {
    // Deleting a label also takes it out of the layout; clearing the list then drops the dangling
    // pointers.
    qDeleteAll(m_panels);
    m_panels.clear();
    m_widthsPx = widthsPx;
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (int i = 0; i < widthsPx.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(2);
        // With widths {100, 50, 80}, index 2 is last: at least 80 pixels, and it stretches.
        const bool last = i + 1 == widthsPx.size();
        if (last) {
            panel->setMinimumWidth(widthsPx[i]);
            row->addWidget(panel, 1);
        } else {
            panel->setFixedWidth(widthsPx[i]);
            row->addWidget(panel);
        }
        m_panels.append(panel);
    }
}

void TStatusBar::addTrailingWidget(QWidget* widget) {
    m_trailing = widget;
    static_cast<QHBoxLayout*>(layout())->addWidget(widget, 1);
    widget->installEventFilter(this);
    // isHidden() reads the widget's own state, so a window not yet on screen doesn't matter.
    if (!m_panels.isEmpty()) m_panels.last()->setVisible(widget->isHidden());
}

bool TStatusBar::eventFilter(QObject* watched, QEvent* event) {
    // ShowToParent and HideToParent come with show() and hide() whether or not the window is on screen.
    const bool shown = event->type() == QEvent::ShowToParent;
    if (watched == m_trailing && !m_panels.isEmpty() && (shown || event->type() == QEvent::HideToParent))
        m_panels.last()->setVisible(!shown);
    // The base returns false, so the widget still receives its event.
    return QWidget::eventFilter(watched, event);
}

int TStatusBar::panelCount() const { return m_panels.size(); }

// An index out of range gives 0.
int TStatusBar::panelWidthPx(int index) const { return m_widthsPx.value(index); }

QString TStatusBar::panelText(int index) const {
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void TStatusBar::setPanelText(int index, const QString& text) {
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->setText(text);
}

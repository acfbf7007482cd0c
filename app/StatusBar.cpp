#include "app/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
}

void TStatusBar::setPanelWidthsPx(const QVector<int>& widthsPx) {
    qDeleteAll(m_panels);
    m_panels.clear();
    m_widthsPx = widthsPx;
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (int i = 0; i < widthsPx.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(2);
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

void TStatusBar::addTrailingWidget(QWidget* widget) { static_cast<QHBoxLayout*>(layout())->addWidget(widget); }

int TStatusBar::panelCount() const { return m_panels.size(); }

int TStatusBar::panelWidthPx(int index) const { return m_widthsPx.value(index); }

QString TStatusBar::panelText(int index) const {
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void TStatusBar::setPanelText(int index, const QString& text) {
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->setText(text);
}

#include "components/AutoSizeLabel.h"

#include <QEvent>
#include <algorithm>

TAutoSizeLabel::TAutoSizeLabel(const QString& text, const QRect& designPlacePx, QWidget* parent)
    : QLabel(text, parent), m_designWidthPx(designPlacePx.width())
{
    setGeometry(designPlacePx);
    fitWidth();
}

TAutoSizeLabel::~TAutoSizeLabel() = default;

void TAutoSizeLabel::setText(const QString& text)
{
    QLabel::setText(text);
    fitWidth();
}

void TAutoSizeLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A font set on the label or passed down from its parent changes the room the text needs.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitWidth();
}

void TAutoSizeLabel::fitWidth()
{
    // The width the text needs with the label's margins and indent, the left edge where the design put it.
    const int widthPx = std::max(m_designWidthPx, sizeHint().width());
    if (widthPx != width())
        resize(widthPx, height());
}

/*
 * Paints the whole group box itself, without the style: a rounded frame clipped to leave a gap in
 * its top line, then the caption in that gap.
 */
#include "components/CaptionedGroupBox.h"

#include <QPainter>
#include <QRegion>

namespace components {
namespace {

constexpr int kCaptionLeftPx = 6;     // where the caption's gap in the top line begins
constexpr int kCaptionPaddingPx = 2;  // line-free room on either side of the caption
constexpr qreal kCornerRadiusPx = 2;

}  // namespace

CaptionedGroupBox::CaptionedGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

CaptionedGroupBox::~CaptionedGroupBox() = default;

void CaptionedGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString caption = title();
    const QRect captionRect(kCaptionLeftPx, 0, metrics.horizontalAdvance(caption) + 2 * kCaptionPaddingPx,
                            metrics.height());

    QRegion frameArea(rect());
    // An empty caption still gives a rectangle 4 px wide, which would cut a hole in the top line.
    if (!caption.isEmpty())
        frameArea -= captionRect;
    painter.setClipRegion(frameArea);
    painter.setPen(palette().color(QPalette::Mid));
    const int lineTopPx = metrics.height() / 2;
    // The half pixels put the one-pixel pen on pixel centres: at a font height of 16 the top line
    // lies at y = 8.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, lineTopPx + 0.5, -0.5, -0.5), kCornerRadiusPx,
                            kCornerRadiusPx);
    // The caption lies in the area cut out of the clip, so it would not show with clipping still
    // on.
    painter.setClipping(false);

    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::WindowText));
    painter.drawText(captionRect, Qt::AlignCenter, caption);
}

}  // namespace components

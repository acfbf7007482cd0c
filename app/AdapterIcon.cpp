/*
 * Draws the icon as shapes and text on a fixed grid, so one set of coordinates serves every size.
 * The window's icon is painted afresh at four sizes instead of being shrunk from one bitmap.
 */
#include "app/AdapterIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr qreal kGridUnits = 32;  // the picture is drawn on a 32 x 32 grid and scaled to the size asked for

}  // namespace

QImage PaintAdapterIcon(int sizePx) {
    QImage image(sizePx, sizePx, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the corners outside the shapes are never
    // painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The grid constant is a qreal, so 48 pixels give a scale of 1.5, not 1. Pen width and font
    // size scale along.
    painter.scale(sizePx / kGridUnits, sizePx / kGridUnits);
    painter.setPen(QPen(QColor(0x20, 0x3A, 0x70), 1.5));
    painter.setBrush(QColor(0x2F, 0x6F, 0xC8));
    painter.drawRoundedRect(QRectF(2.5, 6.5, 27, 19), 3, 3);
    painter.setBrush(QColor(0xB0, 0xB0, 0xB0));
    painter.drawRect(QRectF(11.5, 1.5, 9, 5));  // the USB plug
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(2, 6, 28, 20), Qt::AlignCenter, QStringLiteral("I2C"));
    painter.end();
    return image;
}

QIcon AdapterIcon() {
    QIcon icon;
    for (const int sizePx : {16, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(PaintAdapterIcon(sizePx)));
    return icon;
}

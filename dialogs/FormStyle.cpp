/*
 * Builds the forms' font and background, the colour read from the application palette at each call
 * rather than stored.
 */
#include "dialogs/FormStyle.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace dialogs {

QFont TahomaFont(int pixelHeight, bool bold)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QColor HighlightTextColor()
{
    return QApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
}

void ApplyFormLook(QWidget* widget, int fontPixelHeight)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, HighlightTextColor());
    widget->setPalette(palette);
    // A child widget such as a group box does not paint its Window colour by itself, so without
    // this the colour set above would not show.
    widget->setAutoFillBackground(true);
    widget->setFont(TahomaFont(fontPixelHeight));
}

}  // namespace dialogs

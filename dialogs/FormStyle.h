// The look the dialogs share: Tahoma (or, where it is not installed, the nearest sans face that also
// shows Chinese) at a given pixel height, on the highlight-text colour of the system palette.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace dialogs {

QFont TahomaFont(int pixelHeight, bool bold = false);
// The system's highlight-text colour (white in the usual palettes), the forms' background.
QColor HighlightTextColor();
// Background and font of a form or a group that paints its own background.
void ApplyFormLook(QWidget* widget, int fontPixelHeight = 11);

}  // namespace dialogs

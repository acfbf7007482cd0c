// Painting of the hex view's rows: the lines on screen drawn from the text, the selected part of each on
// the highlight colour.
#pragma once

#include <QColor>
#include <QtGlobal>

#include "components/MemoTextModel.h"

class QPainter;

namespace memo {

struct RowArea {
    int firstLine;      // the line at the top of the view
    qreal leftPx;       // where column 0 lies, the horizontal scroll taken off
    int topPx;          // where the first line's top lies
    int heightPx;       // of the view: lines below it are not drawn
    qreal charPx;       // width of a character of the fixed-pitch font
    int lineHeightPx;
    int ascentPx;
};

struct RowColours {
    QColor text;
    QColor selectionBackground;
    QColor selectionText;
};

// Draws the lines of the text that the area shows, with the selection [selectionStart, selectionEnd); a
// selected line break shows as one selected cell.
void PaintRows(QPainter& painter, const TextModel& text, const RowArea& area, qint64 selectionStart, qint64 selectionEnd,
               const RowColours& colours);

}  // namespace memo

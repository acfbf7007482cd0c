/*
 * Paints in two layers: every row that starts inside the view is drawn whole in the plain colour,
 * then a crossing selection gets a filled band with its characters drawn again on top. Rows come
 * from the model one at a time, so the work follows the view's height, not the text's length.
 */
#include "components/MemoPainter.h"

#include <QPainter>
#include <algorithm>

namespace memo {

void PaintRows(QPainter& painter, const TextModel& text, const RowArea& area, qint64 selectionStart, qint64 selectionEnd,
               const RowColours& colours) {
    const int lines = text.LineCount();
    int y = area.topPx;
    for (int line = area.firstLine; line < lines && y < area.heightPx; ++line, y += area.lineHeightPx) {
        const qint64 start = text.LineStart(line);
        const QString row = text.LineText(line);
        painter.setPen(colours.text);
        painter.drawText(QPointF(area.leftPx, y + area.ascentPx), row);
        // The selected part of the row, its line break counted as one cell.
        const qint64 rowEnd = start + row.size() + (line + 1 < lines ? 1 : 0);
        // A row at 100 with 48 characters and a break ends at 149; a selection of 140 to 160 marks
        // nine cells there, the last being the break.
        const qint64 from = std::max(selectionStart, start);
        const qint64 to = std::min(selectionEnd, rowEnd);
        if (from < to) {
            const QRectF band(area.leftPx + (from - start) * area.charPx, y, (to - from) * area.charPx, area.lineHeightPx);
            painter.fillRect(band, colours.selectionBackground);
            painter.setPen(colours.selectionText);
            painter.drawText(QPointF(band.left(), y + area.ascentPx), row.mid(from - start, to - from));
        }
    }
}

}  // namespace memo

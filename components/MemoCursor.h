// The caret of the hex view's text control moved by the actions of an ordinary text control (a character,
// a word, a line, a page, to the start or end of a line or of the text) over the lines of its text, and
// the word and the line that a double and a third click select; without a widget.
#pragma once

#include <QtGlobal>

#include "components/MemoTextModel.h"

namespace memo {

enum class CursorAction {
    NextChar, PreviousChar, NextWord, PreviousWord, NextLine, PreviousLine, NextPage, PreviousPage,
    StartOfLine, EndOfLine, StartOfText, EndOfText,
};

class TextCursor {
public:
    // At a position of the text, keeping to wantedColumn on Up and Down (-1 for the column it stands at).
    TextCursor(const TextModel& text, qint64 position, int wantedColumn = -1)
        : m_text(text), m_position(position), m_wantedColumn(wantedColumn) {}

    qint64 Position() const { return m_position; }
    // The column that line and page moves keep to across shorter lines; -1 once another move forgot it.
    int WantedColumn() const { return m_wantedColumn; }

    // Moves by the action; select when the move extends a selection, pageLines the lines a page holds.
    // Returns the lines by which the view scrolls with the move (a page up or down), 0 for the others.
    int Move(CursorAction action, bool select, int pageLines);

private:
    qint64 PositionOf(int line, int column) const;

    const TextModel& m_text;
    qint64 m_position;
    int m_wantedColumn;
};

// A position range [start, end) of the text; empty when start == end.
struct TextRange {
    qint64 start = 0;
    qint64 end = 0;
    bool IsEmpty() const { return start == end; }
    bool operator==(const TextRange& o) const { return start == o.start && end == o.end; }
};
// The word a double click at the position selects: the run of characters between spaces under it, or, on
// a space, the run before it. Empty on an empty line and after the last space of a line.
TextRange WordAt(const TextModel& text, qint64 position);
// The line at the position with its line break, as a third click selects it.
TextRange LineWithBreakAt(const TextModel& text, qint64 position);

}  // namespace memo

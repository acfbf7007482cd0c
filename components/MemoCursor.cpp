/*
 * Works out where a caret action or a multiple click leads, using the text model's lines and
 * characters. TextCursor::Move turns the position into line and column, finds the target for the
 * action and stores it at the end, together with whether the wanted column survives. WordAt and
 * LineWithBreakAt are independent of the cursor and return ranges. A line break counts as one
 * position throughout.
 */
#include "components/MemoCursor.h"

#include <algorithm>

namespace memo {

namespace {

// Everything but white space belongs to a word, so the two digits of a byte make one.
bool IsWordCharacter(QChar c) { return !c.isSpace(); }

}  // namespace

// Both values are brought into range; a column equal to the line's length is allowed and stands
// before the line break. The text must have at least one line, or the clamp's bounds would cross.
qint64 TextCursor::PositionOf(int line, int column) const {
    line = std::clamp(line, 0, m_text.LineCount() - 1);
    return m_text.LineStart(line) + std::clamp(column, 0, m_text.LineLength(line));
}

int TextCursor::Move(CursorAction action, bool select, int pageLines) {
    const int line = m_text.LineOf(m_position);
    const int column = static_cast<int>(m_position - m_text.LineStart(line));
    const qint64 length = m_text.Length();
    qint64 to = m_position;
    bool keepsColumn = false;
    int scrollLines = 0;
    switch (action) {
        case CursorAction::NextChar:
            to = std::min(length, m_position + 1);
            break;
        case CursorAction::PreviousChar:
            to = std::max<qint64>(0, m_position - 1);
            break;
        case CursorAction::NextWord:
            // Past the rest of this word and the space after it, to the start of the next.
            while (to < length && IsWordCharacter(m_text.At(to))) ++to;
            while (to < length && !IsWordCharacter(m_text.At(to))) ++to;
            break;
        // The mirror image: the space before the caret first, then the word before it. In "4F 0A",
        // position 3 goes to 0 and position 4 to 3.
        case CursorAction::PreviousWord:
            while (to > 0 && !IsWordCharacter(m_text.At(to - 1))) --to;
            while (to > 0 && IsWordCharacter(m_text.At(to - 1))) --to;
            break;
        case CursorAction::NextLine:
        case CursorAction::PreviousLine:
        case CursorAction::NextPage:
        case CursorAction::PreviousPage: {
            const bool byLine = action == CursorAction::NextLine || action == CursorAction::PreviousLine;
            // A page of one line gives the same step as a line move, and is then treated as one:
            // no scrolling, and no move past the text without selecting.
            const int step = byLine ? 1 : pageLines;
            const bool down = action == CursorAction::NextLine || action == CursorAction::NextPage;
            const int target = line + (down ? step : -step);
            // Set by the first of a run of vertical moves and kept by the next ones: from column
            // 40 across a line of 10 characters the caret stands at 10, then at 40 again.
            if (m_wantedColumn < 0) m_wantedColumn = column;
            keepsColumn = true;
            // Up on the first line and Down on the last stay, unless they select: then they select to the
            // start or the end of the text, and the column they kept to is forgotten.
            const bool pastTheText = target < 0 || target >= m_text.LineCount();
            // A page move past the text goes to its start or end whether it selects or not.
            if (pastTheText && step == 1 && !select)
                to = m_position;
            else if (pastTheText)
                to = target < 0 ? 0 : length;
            else
                to = PositionOf(target, m_wantedColumn);
            if (pastTheText && step == 1 && select) keepsColumn = false;
            if (step > 1) scrollLines = down ? step : -step;
            break;
        }
        case CursorAction::StartOfLine:
            to = m_text.LineStart(line);
            break;
        case CursorAction::EndOfLine:
            to = m_text.LineStart(line) + m_text.LineLength(line);
            break;
        case CursorAction::StartOfText:
            to = 0;
            break;
        case CursorAction::EndOfText:
            to = length;
            break;
    }
    m_position = to;
    // Horizontal moves and jumps end the run of vertical moves, so the next one starts from the
    // actual column.
    if (!keepsColumn) m_wantedColumn = -1;
    return scrollLines;
}

TextRange WordAt(const TextModel& text, qint64 position) {
    const int line = text.LineOf(position);
    const qint64 lineStart = text.LineStart(line);
    const QString row = text.LineText(line);
    const int column = static_cast<int>(position - lineStart);
    const int length = static_cast<int>(row.size());
    // The length is tested first because the last character is read next. At the end of a line
    // that ends in a word, the search goes on and finds that word.
    if (length == 0 || (column == length && !IsWordCharacter(row.at(length - 1)))) return TextRange{position, position};
    // Back from the character under the position (or the one before the line end) over spaces, then over
    // the word they follow.
    int from = std::min(column + 1, length);
    while (from > 0 && !IsWordCharacter(row.at(from - 1))) --from;
    while (from > 0 && IsWordCharacter(row.at(from - 1))) --from;
    // In "4F 0A ", column 2 gives from 0 and to 2, the word "4F". Among leading spaces from
    // reaches 0 and to stays there, an empty range at the line start.
    int to = from;
    while (to < length && IsWordCharacter(row.at(to))) ++to;
    return TextRange{lineStart + from, lineStart + to};
}

TextRange LineWithBreakAt(const TextModel& text, qint64 position) {
    const int line = text.LineOf(position);
    const qint64 start = text.LineStart(line);
    // The last line has no break to include; a line of 24 characters before it gives a range of
    // 25.
    const bool hasBreak = line + 1 < text.LineCount();
    return TextRange{start, start + text.LineLength(line) + (hasBreak ? 1 : 0)};
}

}  // namespace memo

/*
 * Holds the arithmetic that ties columns of a hex row to bytes, and the caret, selection and
 * typing rules built on it. GeometryOf makes the RowGeometry that nearly every other function
 * takes. The delta functions return column distances that may run over either end of a row, and
 * CaretAfterDelta turns such a result into a line change. Since a cell and the gap are both three
 * columns wide, column % 3 tells the place in a cell on both sides of the gap. The examples below
 * use rows of 16 bytes: 51 columns, gap at 24 to 26.
 */
#include "components/MemoGeometry.h"

#include <algorithm>

namespace memo {

RowGeometry GeometryOf(TBytesOfEachLine bytesOfEachLine) {
    int index = int(bytesOfEachLine);
    // A value outside the enum gets rows of 8 bytes, so the table is never read out of bounds.
    if (index < 0 || index > 2) index = 0;
    const int bytes = kRowTable[index];
    const int length = kRowTable[index + 3];
    if (bytes == 8) return RowGeometry{bytes, length, -1, -1, -1};
    // The gap follows the separator of the middle byte: byte (bytes/2 - 1) ends at column 3 * bytes/2.
    const int gap = 3 * (bytes / 2);
    return RowGeometry{bytes, length, gap, gap + 3, gap - 2};
}

// The end and the gap must be tested before the remainder, which would take their columns for
// digits.
ColumnKind KindOfColumn(const RowGeometry& g, int column) {
    if (column >= g.rowLengthColumns) return ColumnKind::EndOfRow;
    if (g.hasGap() && column >= g.gapFirstColumn && column < g.afterGapColumn) return ColumnKind::Gap;
    // The gap is three columns wide, so the cell pattern continues unshifted after it.
    switch (column % 3) {
        case 0: return ColumnKind::FirstDigit;
        case 1: return ColumnKind::SecondDigit;
        default: return ColumnKind::Separator;
    }
}

// Byte 7 starts at column 21, byte 8 at 27.
int FirstDigitColumn(const RowGeometry& g, int byteInRow) {
    const bool afterGap = g.hasGap() && byteInRow >= g.bytesPerRow / 2;
    return 3 * byteInRow + (afterGap ? 3 : 0);
}

// Column 27 is cell 9 and so byte 8. Gap columns count to the byte before the gap, and the end of
// a full row gives the first byte of the next row.
int ByteInRowAtColumn(const RowGeometry& g, int column) {
    const int cell = column / 3;
    // Columns from the gap on are one cell further than their byte.
    return (g.hasGap() && column > g.gapFirstColumn - 1) ? cell - 1 : cell;
}

// How far the delta overshoots does not matter: the target is column 0 or the last second digit,
// here column 49. Whether the next line exists is for the caller to check.
Caret CaretAfterDelta(const RowGeometry& g, Caret from, int deltaColumns) {
    Caret to{from.column + deltaColumns, from.line};
    if (to.column >= g.rowLengthColumns) {
        to = Caret{0, from.line + 1};
    } else if (to.column < 0) {
        to = from.line > 0 ? Caret{g.rowLengthColumns - 2, from.line - 1} : Caret{0, 0};
    }
    return to;
}

// From 22 the jump of 5 lands on 27. From a second digit 2 skips the separator; in the last cell
// that gives 51, which CaretAfterDelta makes the next line.
int RightDelta(const RowGeometry& g, int column) {
    if (g.hasGap() && column == g.lastDigitBeforeGap) return 5;
    return column % 3 == 1 ? 2 : 1;
}

// From 27 back to 22. From a first digit -2 skips the separator, and from column 0 it goes
// negative, which CaretAfterDelta takes to the previous row.
int LeftDelta(const RowGeometry& g, int column) {
    if (g.hasGap() && column == g.afterGapColumn) return -5;
    return column % 3 == 0 ? -2 : -1;
}

int MouseDownDelta(const RowGeometry& g, int column) {
    // The separator of the middle byte and the first two gap columns go to the first digit after the gap.
    if (g.hasGap() && column >= g.gapFirstColumn - 1 && column <= g.gapFirstColumn + 1)
        return g.afterGapColumn - column;
    // The last gap column, 26, gets its single step to 27 here. The row end, 51, has remainder 0
    // and needs its own test; one step more takes it over the end.
    if (column % 3 == 2 || column == g.rowLengthColumns) return 1;
    return 0;
}

// The end column is exclusive, so a remainder of 0 means that no further cell was touched. Ends 10
// and 11 both become 12, ends 22 to 26 become 27, and 49 and 50 go to the next line, while 51
// stays.
SnapTarget SelectionEndSnap(const RowGeometry& g, int endColumn) {
    const int x = endColumn;
    if (g.hasGap()) {
        const int afterGap = g.afterGapColumn;
        const int gap = g.gapFirstColumn;
        const int lastSeparator = g.rowLengthColumns - 1;
        switch (x % 3) {
            case 2:
                if (x == gap - 1 || x == gap + 2) return {afterGap, false};
                if (x == lastSeparator) return {0, true};
                return {x + 1, false};
            case 1:
                if (x == gap - 2 || x == gap + 1) return {afterGap, false};
                if (x == lastSeparator - 1) return {0, true};
                return {x + 2, false};
            default:
                if (x == gap) return {afterGap, false};
                return {x, false};
        }
    }
    // Rows of 8 bytes: the end stays before the line break.
    switch (x % 3) {
        case 2: return {x + 1, false};
        case 1: return {x + 2, false};
        default: return {x, false};
    }
}

int SelectionStartSnap(int startColumn) { return startColumn % 3 == 1 ? startColumn - 1 : startColumn; }

// The kind comes from the layout of a full row, and the line length tells whether a character is
// there yet. With "4F " a digit at column 3 starts a new byte; with "4F 0" one at column 4
// completes it and one at column 3 overwrites.
DigitAction DigitActionAt(const RowGeometry& g, int column, int lineLength) {
    switch (KindOfColumn(g, column)) {
        case ColumnKind::SecondDigit:
            return column == lineLength ? DigitAction::CompleteNewByte : DigitAction::OverwriteSecond;
        case ColumnKind::FirstDigit:
            return column == lineLength ? DigitAction::AppendFirst : DigitAction::OverwriteFirst;
        case ColumnKind::Separator:
        case ColumnKind::Gap:
        case ColumnKind::EndOfRow:
            break;
    }
    return DigitAction::MoveToNextCell;
}

// The column is that of the digit, but the delta counts from the caret one further on: 22 leaves
// the caret at 23, and 4 more make 27.
int DeltaAfterSecondDigit(const RowGeometry& g, int column) {
    return (g.hasGap() && column == g.lastDigitBeforeGap) ? 4 : 1;
}

Caret NextCellForDigit(const RowGeometry& g, Caret at) {
    if (at.column >= g.rowLengthColumns - 1) return Caret{0, at.line + 1};
    if (g.hasGap() && at.column >= g.gapFirstColumn - 1 && at.column < g.afterGapColumn)
        return Caret{g.afterGapColumn, at.line};
    // Rounds down to the start of the cell and adds one cell: column 5 gives 6.
    return Caret{at.column - at.column % 3 + 3, at.line};
}

// A space counts only at the end of the line. One typed at column 23 sets off a chain: 23, 24 and
// 25 each ask for another space, and 26 ends it as a plain Insert. The separator at column 50 asks
// for the line break instead.
SpaceAction SpaceActionAt(const RowGeometry& g, int column, int lineLength) {
    if (column != lineLength) return SpaceAction::Discard;
    if (column % 3 == 2) {
        if (lineLength == g.rowLengthColumns - 1) return SpaceAction::InsertThenEnter;
        if (g.hasGap() && column == g.gapFirstColumn - 1) return SpaceAction::InsertThenSpace;
        return SpaceAction::Insert;
    }
    if (g.hasGap() && (column == g.gapFirstColumn || column == g.gapFirstColumn + 1))
        return SpaceAction::InsertThenSpace;
    return SpaceAction::Discard;
}

bool EnterAllowedAt(const RowGeometry& g, int column, int lineLength, bool lineHasBreak) {
    return !lineHasBreak && column == lineLength && lineLength == g.rowLengthColumns;
}

// The multiples of three include the first gap column and the end of a full row, both of which
// have a byte just before them. At the very start there is none.
bool BackspaceDeletes(Caret at) { return at.column % 3 == 0 && !(at.column == 0 && at.line == 0); }

// Call it only where BackspaceDeletes is true, since at the start of the text the line would
// become -1. Column 0 goes to 48 on the line above, and 27 goes to 21, across the gap.
Caret CaretAfterBackspace(const RowGeometry& g, Caret at) {
    if (at.column == 0) return Caret{FirstDigitColumn(g, g.bytesPerRow - 1), at.line - 1};
    if (g.hasGap() && at.column == g.afterGapColumn) return Caret{g.afterGapColumn - 6, at.line};
    return Caret{at.column - 3, at.line};
}

unsigned long ByteIndexAt(const RowGeometry& g, Caret at) {
    return static_cast<unsigned long>(ByteInRowAtColumn(g, at.column)) +
           static_cast<unsigned long>(at.line) * static_cast<unsigned long>(g.bytesPerRow);
}

// Rounds up, so a cell counts as soon as the column is past its first digit: 3 gives 1 and 4 gives
// 2. Past the gap's first column the maximum holds the count at 8 until column 28 makes it 9, and
// the minimum caps columns beyond the row.
int CellsBefore(const RowGeometry& g, int column) {
    if (column <= 0) return 0;
    const int half = g.bytesPerRow / 2;
    // Cells before the gap start at 3k; after it at 3k + 3.
    const int cells = (!g.hasGap() || column <= g.gapFirstColumn) ? (column + 2) / 3 : std::max(half, (column - 1) / 3);
    return std::min(cells, g.bytesPerRow);
}

ByteRange SelectedBytes(const RowGeometry& g, Caret start, Caret end) {
    const auto rowStart = [&g](int line) { return static_cast<unsigned long>(line) * static_cast<unsigned long>(g.bytesPerRow); };
    // The first cell whose second digit is at or after the start, and every cell whose first digit is before the end.
    const unsigned long first = rowStart(start.line) + static_cast<unsigned long>(CellsBefore(g, start.column - 1));
    // An empty selection between two digits needs this: at column 1 first is 0 but last would be
    // 1, selecting a byte with no character in the range.
    if (start == end) return ByteRange{first, first};
    const unsigned long last = rowStart(end.line) + static_cast<unsigned long>(CellsBefore(g, end.column));
    // From column 2 to 4, first is 1 and last is 2, so byte 1 alone. From 2 to 3 both are 1, which
    // is empty. The maximum makes an end before the start empty too.
    return ByteRange{first, std::max(first, last)};
}

}  // namespace memo

// Row geometry and caret rules of the hex memo, as pure functions of (column, line) so that they can be
// tested without a widget.
//
// A row in the hex style is a run of cells: two upper-case hex digits and a separator space per byte.
// Rows of 16 and 32 bytes carry a three-column gap after the separator of the middle byte. A full row ends
// with a line break.
//
// Mapping onto the text control: one row is one text block and the row's line break is the block
// separator. Every rule here therefore works on (column, line) and never on absolute character indexes;
// the widget turns (column, line) into a document position through the block's position. A line break
// thus counts as one position in the document, where a CR LF pair would count two: "the start of the next
// line" is a target of its own (NextLine) instead of a fixed column distance.
#pragma once

#include <cstdint>

enum TBytesOfEachLine : std::int32_t { LEN_EIGHT = 0, LEN_SIXTEEN = 1, LEN_THIRTY2 = 2 };
enum TDisplayStyle : std::int32_t { STYLE_HEX = 0, STYLE_TXT = 1 };

namespace memo {

// The three byte counts followed by the three row lengths (characters before the line break).
inline constexpr unsigned char kRowTable[6] = {8, 16, 32, 24, 51, 99};

struct RowGeometry {
    int bytesPerRow;         // 8, 16 or 32
    int rowLengthColumns;    // characters of a full row before its line break: 24, 51 or 99
    int gapFirstColumn;      // first gap column (24 or 48), -1 for rows without a gap
    int afterGapColumn;      // first digit after the gap (27 or 51), -1 for rows without a gap
    int lastDigitBeforeGap;  // second digit of the middle byte (22 or 46), -1 for rows without a gap
    bool hasGap() const { return gapFirstColumn >= 0; }
};

RowGeometry GeometryOf(TBytesOfEachLine bytesOfEachLine);

enum class ColumnKind { FirstDigit, SecondDigit, Separator, Gap, EndOfRow };
// What a column of a full row holds (a column at or beyond the row length counts as EndOfRow).
ColumnKind KindOfColumn(const RowGeometry& g, int column);

// Column of the first digit of byte k of a row (k from 0 to bytesPerRow - 1).
int FirstDigitColumn(const RowGeometry& g, int byteInRow);
// The byte of a row whose cell holds the column, counting columns past the gap one cell back.
int ByteInRowAtColumn(const RowGeometry& g, int column);

// A caret position: column within the line, and line.
struct Caret {
    int column;
    int line;
    bool operator==(const Caret& o) const { return column == o.column && line == o.line; }
};

// Moves the caret by a column delta: past the end of a row to column 0 of the next line, before column 0
// to the second digit of the previous row's last cell (or column 0 on the first line).
Caret CaretAfterDelta(const RowGeometry& g, Caret from, int deltaColumns);

// Column deltas of the Right and Left keys (they visit digit columns only and jump the gap).
int RightDelta(const RowGeometry& g, int column);
int LeftDelta(const RowGeometry& g, int column);

// Delta after a mouse press left the caret at the column: to the first digit after the gap, to the next
// cell's first digit from a separator, to the next line from the end of a full row; 0 for no move.
int MouseDownDelta(const RowGeometry& g, int column);

// Where a mouse selection ends once snapped: the end column of the selection, moved to just before the
// first digit of the cell after the last cell touched. nextLine means column 0 of the following line.
struct SnapTarget {
    int column;
    bool nextLine;
    bool operator==(const SnapTarget& o) const { return column == o.column && nextLine == o.nextLine; }
};
SnapTarget SelectionEndSnap(const RowGeometry& g, int endColumn);
// A selection that starts at a second digit starts one column earlier.
int SelectionStartSnap(int startColumn);

// What a typed hex digit does at the caret column, given the length of the caret's line.
enum class DigitAction {
    CompleteNewByte,   // second digit of a new byte at the end: append it, add the separator, store the byte
    OverwriteSecond,   // second digit of an existing cell: replace, store, move to the next cell
    OverwriteFirst,    // first digit of an existing cell: replace, store, caret between the digits
    AppendFirst,       // first digit of a new byte at the end of the data: append, store nothing yet
    MoveToNextCell,    // separator, gap or end of a full row: type at the next cell's first digit instead
};
DigitAction DigitActionAt(const RowGeometry& g, int column, int lineLength);
// Delta that takes the caret from just after an overwritten second digit to the next cell's first digit.
int DeltaAfterSecondDigit(const RowGeometry& g, int column);
// The first digit column that a digit typed on a separator, a gap column or the end of a full row goes to.
Caret NextCellForDigit(const RowGeometry& g, Caret at);

// What a space typed at the caret does: the memo inserts spaces itself only to finish a cell, the gap or a row.
enum class SpaceAction { Discard, Insert, InsertThenSpace, InsertThenEnter };
SpaceAction SpaceActionAt(const RowGeometry& g, int column, int lineLength);
// A line break is inserted only at the end of a full row that has none yet, after its last separator.
bool EnterAllowedAt(const RowGeometry& g, int column, int lineLength, bool lineHasBreak);

// Backspace: true when it removes the byte before the caret's cell (otherwise it only moves left).
bool BackspaceDeletes(Caret at);
// Where the caret goes after Backspace removed the byte before it.
Caret CaretAfterBackspace(const RowGeometry& g, Caret at);

// Index in the buffer of the byte whose cell holds (column, line).
unsigned long ByteIndexAt(const RowGeometry& g, Caret at);

// The number of cells of a row whose first digit lies before the column (the whole row from its end on).
int CellsBefore(const RowGeometry& g, int column);
// The bytes [first, end) whose cells a selection from start to end (end excluded) touches with at least
// one digit. Empty (first == end) when it holds separators, gap or line breaks only.
struct ByteRange {
    unsigned long first;
    unsigned long end;
    bool IsEmpty() const { return end <= first; }
    bool operator==(const ByteRange& o) const { return first == o.first && end == o.end; }
};
ByteRange SelectedBytes(const RowGeometry& g, Caret start, Caret end);

}  // namespace memo

// Row geometry and caret rules of the hex memo, without a widget.
#include <QTest>

#include "components/MemoGeometry.h"

// Checks the functions that turn a column of a hex row into a cell, a byte or a caret move, for
// rows of 8, 16 and 32 bytes. The table tests come in pairs: a slot ending in _data fills rows of
// input and expected result, and the slot of the same name fetches one row at a time and compares.
// Three tests have no table and instead hold the functions against digit columns worked out
// independently from the cell layout. The tests share no state, since each one builds its geometry
// from the width it is given. The metatype declarations let the enum and struct types travel
// through the table columns.
Q_DECLARE_METATYPE(TBytesOfEachLine)
Q_DECLARE_METATYPE(memo::Caret)
Q_DECLARE_METATYPE(memo::ColumnKind)
Q_DECLARE_METATYPE(memo::DigitAction)
Q_DECLARE_METATYPE(memo::SpaceAction)
Q_DECLARE_METATYPE(memo::SnapTarget)

namespace QTest {
// QCOMPARE calls this to print a caret when a comparison fails. The specialization has to stand
// before the first comparison of carets, and the string must come from new[], as qstrdup provides,
// because the test library frees it with delete[].
template <>
char* toString(const memo::Caret& c) {
    return qstrdup(QByteArray("(") + QByteArray::number(c.column) + ", " + QByteArray::number(c.line) + ")");
}
// Tells a column of the same line from one of the next, so a wrong nextLine flag shows in the
// message even when the columns are equal.
template <>
char* toString(const memo::SnapTarget& t) {
    return qstrdup(QByteArray("column ") + QByteArray::number(t.column) + (t.nextLine ? " of the next line" : ""));
}
}  // namespace QTest

namespace {

using memo::Caret;
using memo::GeometryOf;

constexpr TBytesOfEachLine kAllWidths[] = {LEN_EIGHT, LEN_SIXTEEN, LEN_THIRTY2};

// The digit columns of a row in order, from the cell layout: 3k and 3k+1, three more from the middle byte on.
QList<int> DigitColumnsOfRow(int bytesPerRow) {
    // Independent of the geometry functions on purpose of comparison: a wrong gap there cannot
    // hide here. Entries 2k and 2k+1 belong to byte k, so dividing an index by two gives the byte
    // back.
    QList<int> columns;
    for (int k = 0; k < bytesPerRow; ++k) {
        // With 16 bytes a row, byte 7 starts at 3 * 7 = 21 and byte 8 at 24 + 3 = 27. Without the
        // test for more than 8 bytes, byte 4 of an 8-byte row would move from column 12 to 15,
        // though that row has no gap.
        const int first = 3 * k + ((bytesPerRow > 8 && k >= bytesPerRow / 2) ? 3 : 0);
        columns << first << first + 1;
    }
    return columns;
}

}  // namespace

// The test library finds the private slots through the meta-object and runs them in the order
// declared. A slot's _data partner is matched by name alone, so the two must be renamed together.
class TestMemoGeometry : public QObject {
    Q_OBJECT

private slots:
    void rowTable_data();
    void rowTable();
    void columnKinds_data();
    void columnKinds();
    void cellsAndBytesAgree();
    void rightAndLeftWalkTheDigitsOfARow();
    void arrowDeltas_data();
    void arrowDeltas();
    void caretAfterDelta_data();
    void caretAfterDelta();
    void mouseDown_data();
    void mouseDown();
    void selectionEnd_data();
    void selectionEnd();
    void digitActions_data();
    void digitActions();
    void digitOffTheCellsGoesToTheNextCell_data();
    void digitOffTheCellsGoesToTheNextCell();
    void spaceActions_data();
    void spaceActions();
    void enterOnlyEndsAFullRow_data();
    void enterOnlyEndsAFullRow();
    void backspace_data();
    void backspace();
    void byteIndexAt_data();
    void byteIndexAt();
    void selectedBytes_data();
    void selectedBytes();
    void selectedBytesAreTheDigitsSelected();
};

void TestMemoGeometry::rowTable_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("afterGap");
    // An 8-byte row has no gap, which the geometry reports as -1 for both gap columns. Its length
    // is plain 8 * 3 = 24.
    QTest::newRow("8") << LEN_EIGHT << 8 << 24 << -1 << -1;
    // Sixteen cells of three columns and a gap of three give 48 + 3 = 51. The gap follows eight
    // cells, at 24, and the next cell starts at 27.
    QTest::newRow("16") << LEN_SIXTEEN << 16 << 51 << 24 << 27;
    QTest::newRow("32") << LEN_THIRTY2 << 32 << 99 << 48 << 51;
}

void TestMemoGeometry::rowTable() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, bytes);
    QFETCH(int, length);
    QFETCH(int, gap);
    QFETCH(int, afterGap);
    const memo::RowGeometry g = GeometryOf(width);
    QCOMPARE(g.bytesPerRow, bytes);
    QCOMPARE(g.rowLengthColumns, length);
    QCOMPARE(g.gapFirstColumn, gap);
    QCOMPARE(g.afterGapColumn, afterGap);
    // The last cell ends the row: its separator is the last column before the line break.
    QCOMPARE(memo::FirstDigitColumn(g, bytes - 1) + 3, length);
}

void TestMemoGeometry::columnKinds_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<memo::ColumnKind>("kind");
    using K = memo::ColumnKind;
    QTest::newRow("16: first digit") << LEN_SIXTEEN << 0 << K::FirstDigit;
    QTest::newRow("16: second digit") << LEN_SIXTEEN << 1 << K::SecondDigit;
    QTest::newRow("16: separator") << LEN_SIXTEEN << 2 << K::Separator;
    // Column 23 is blank like the gap behind it but still belongs to the cell of byte 7, so it
    // counts as a separator. The gap proper is 24 to 26.
    QTest::newRow("16: separator of byte 7") << LEN_SIXTEEN << 23 << K::Separator;
    QTest::newRow("16: gap 24") << LEN_SIXTEEN << 24 << K::Gap;
    QTest::newRow("16: gap 25") << LEN_SIXTEEN << 25 << K::Gap;
    QTest::newRow("16: gap 26") << LEN_SIXTEEN << 26 << K::Gap;
    QTest::newRow("16: after the gap") << LEN_SIXTEEN << 27 << K::FirstDigit;
    QTest::newRow("16: last separator") << LEN_SIXTEEN << 50 << K::Separator;
    // Column 51 equals the row length, so it lies behind the last separator and is where the caret
    // stands before the line break.
    QTest::newRow("16: end of row") << LEN_SIXTEEN << 51 << K::EndOfRow;
    // The same column number changes its meaning with the width: 24 ends a row of 8, opens the gap
    // in a row of 16 and is the first digit of byte 8 in a row of 32.
    QTest::newRow("8: column 24 is the end") << LEN_EIGHT << 24 << K::EndOfRow;
    QTest::newRow("8: no gap at 12") << LEN_EIGHT << 12 << K::FirstDigit;
    QTest::newRow("32: gap 48") << LEN_THIRTY2 << 48 << K::Gap;
    QTest::newRow("32: gap 50") << LEN_THIRTY2 << 50 << K::Gap;
    QTest::newRow("32: after the gap") << LEN_THIRTY2 << 51 << K::FirstDigit;
    QTest::newRow("32: 24 is a digit") << LEN_THIRTY2 << 24 << K::FirstDigit;
}

void TestMemoGeometry::columnKinds() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, column);
    QFETCH(memo::ColumnKind, kind);
    QCOMPARE(memo::KindOfColumn(GeometryOf(width), column), kind);
}

void TestMemoGeometry::cellsAndBytesAgree() {
    for (const TBytesOfEachLine width : kAllWidths) {
        const memo::RowGeometry g = GeometryOf(width);
        const QList<int> digits = DigitColumnsOfRow(g.bytesPerRow);
        for (int k = 0; k < g.bytesPerRow; ++k) {
            // Checks both directions of the mapping: from byte to column, then from each of the
            // two digits back to the byte. At 16 bytes a row, byte 8 must give column 27, and both
            // 27 and 28 must give byte 8.
            QCOMPARE(memo::FirstDigitColumn(g, k), digits[2 * k]);
            QCOMPARE(memo::ByteInRowAtColumn(g, digits[2 * k]), k);
            QCOMPARE(memo::ByteInRowAtColumn(g, digits[2 * k + 1]), k);
        }
    }
}

void TestMemoGeometry::rightAndLeftWalkTheDigitsOfARow() {
    for (const TBytesOfEachLine width : kAllWidths) {
        const memo::RowGeometry g = GeometryOf(width);
        const QList<int> digits = DigitColumnsOfRow(g.bytesPerRow);
        QList<int> visited;
        Caret at{0, 1};
        while (at.line == 1) {
            visited << at.column;
            at = memo::CaretAfterDelta(g, at, memo::RightDelta(g, at.column));
        }
        // Comparing the full list catches a digit that is skipped, visited twice or reached out of
        // order, and any stop on a separator or in the gap.
        QCOMPARE(visited, digits);
        QCOMPARE(at, (Caret{0, 2}));

        QList<int> back;
        at = Caret{0, 2};
        // The first step left crosses the line break and must land on the second digit of the last
        // byte, which is column 49 at 16 bytes a row.
        at = memo::CaretAfterDelta(g, at, memo::LeftDelta(g, at.column));
        while (at.line == 1) {
            // The columns arrive from right to left, so prepending them gives the ascending order
            // of the expected list.
            back.prepend(at.column);
            if (at.column == 0) break;
            at = memo::CaretAfterDelta(g, at, memo::LeftDelta(g, at.column));
        }
        QCOMPARE(back, digits);
    }
}

void TestMemoGeometry::arrowDeltas_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("afterOverwrite");  // from just after a second digit typed at the column
    // From 22, the second digit of byte 7, five columns right is 27, the first digit after the
    // gap. Once a digit has been typed there the caret already stands at 23, so four are enough.
    QTest::newRow("16: 22 jumps the gap") << LEN_SIXTEEN << 22 << 5 << -1 << 4;
    // The way back mirrors the way over: 27 - 5 = 22, the second digit of byte 7.
    QTest::newRow("16: 27 jumps back") << LEN_SIXTEEN << 27 << 1 << -5 << 1;
    QTest::newRow("16: 28") << LEN_SIXTEEN << 28 << 2 << -1 << 1;
    QTest::newRow("32: 46 jumps the gap") << LEN_THIRTY2 << 46 << 5 << -1 << 4;
    QTest::newRow("32: 51 jumps back") << LEN_THIRTY2 << 51 << 1 << -5 << 1;
    // In a row of 32 the gap starts at 48, so column 22 is an ordinary second digit and the next
    // cell is two columns away, at 24.
    QTest::newRow("32: 22 is inside a half") << LEN_THIRTY2 << 22 << 2 << -1 << 1;
    QTest::newRow("8: 22 has no gap") << LEN_EIGHT << 22 << 2 << -1 << 1;
    // Column 12 is the middle of an 8-byte row. Going left takes two columns, over the separator
    // at 11 to the digit at 10, with no gap to jump.
    QTest::newRow("8: 12 has no gap") << LEN_EIGHT << 12 << 1 << -2 << 1;
}

void TestMemoGeometry::arrowDeltas() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, column);
    QFETCH(int, right);
    QFETCH(int, left);
    QFETCH(int, afterOverwrite);
    QCOMPARE(memo::RightDelta(GeometryOf(width), column), right);
    QCOMPARE(memo::LeftDelta(GeometryOf(width), column), left);
    // The argument is the column of the digit typed, while the result counts from the caret one
    // column behind it. At 22 the move is thus 23 + 4 = 27.
    QCOMPARE(memo::DeltaAfterSecondDigit(GeometryOf(width), column), afterOverwrite);
}

void TestMemoGeometry::caretAfterDelta_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<memo::Caret>("from");
    QTest::addColumn<int>("delta");
    QTest::addColumn<memo::Caret>("to");
    QTest::newRow("within the row") << LEN_SIXTEEN << Caret{3, 2} << 1 << Caret{4, 2};
    // A caret that reaches the row length wraps: 50 + 1 and 49 + 2 both make 51, which becomes
    // column 0 of the next line and not the end of this one.
    QTest::newRow("past the row end") << LEN_SIXTEEN << Caret{50, 2} << 1 << Caret{0, 3};
    QTest::newRow("onto the row end") << LEN_SIXTEEN << Caret{49, 2} << 2 << Caret{0, 3};
    // Going below column 0 lands on the last digit of the line before, however far below it goes.
    // Here 1 - 2 = -1 gives 49, and in the 8-byte row 0 - 2 = -2 gives 22; both are the row length
    // less two.
    QTest::newRow("before column 0") << LEN_SIXTEEN << Caret{1, 2} << -2 << Caret{49, 1};
    QTest::newRow("before column 0, 8") << LEN_EIGHT << Caret{0, 2} << -2 << Caret{22, 1};
    QTest::newRow("before column 0, 32") << LEN_THIRTY2 << Caret{0, 1} << -1 << Caret{97, 0};
    QTest::newRow("first line stays") << LEN_SIXTEEN << Caret{0, 0} << -2 << Caret{0, 0};
}

void TestMemoGeometry::caretAfterDelta() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(memo::Caret, from);
    QFETCH(int, delta);
    QFETCH(memo::Caret, to);
    QCOMPARE(memo::CaretAfterDelta(GeometryOf(width), from, delta), to);
}

void TestMemoGeometry::mouseDown_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("delta");
    // From the separator of byte 7 and from the gap, the distance shrinks as the column grows, so
    // that each click ends on 27: 23 + 4, 24 + 3, 25 + 2 and 26 + 1.
    QTest::newRow("16: separator of byte 7") << LEN_SIXTEEN << 23 << 4;
    QTest::newRow("16: gap 24") << LEN_SIXTEEN << 24 << 3;
    QTest::newRow("16: gap 25") << LEN_SIXTEEN << 25 << 2;
    QTest::newRow("16: gap 26") << LEN_SIXTEEN << 26 << 1;
    QTest::newRow("16: separator") << LEN_SIXTEEN << 5 << 1;
    // The last separator and the row end both give 1, a step that reaches or passes the row length
    // of 51. The wrap to the next line is not done here, as the result is a plain distance.
    QTest::newRow("16: last separator") << LEN_SIXTEEN << 50 << 1;
    QTest::newRow("16: end of a full row") << LEN_SIXTEEN << 51 << 1;
    // A click on either digit stays where it is, so the caret can be placed between the two digits
    // of a byte.
    QTest::newRow("16: first digit") << LEN_SIXTEEN << 27 << 0;
    QTest::newRow("16: second digit") << LEN_SIXTEEN << 28 << 0;
    QTest::newRow("32: separator of byte 15") << LEN_THIRTY2 << 47 << 4;
    QTest::newRow("32: gap 49") << LEN_THIRTY2 << 49 << 2;
    QTest::newRow("32: gap 50") << LEN_THIRTY2 << 50 << 1;
    // Column 23 needs the long jump at 16 bytes a row, but at 32 it is followed directly by the
    // cell at 24.
    QTest::newRow("32: 23 is a separator") << LEN_THIRTY2 << 23 << 1;
    QTest::newRow("8: last separator") << LEN_EIGHT << 23 << 1;
    QTest::newRow("8: end of a full row") << LEN_EIGHT << 24 << 1;
}

void TestMemoGeometry::mouseDown() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, column);
    QFETCH(int, delta);
    QCOMPARE(memo::MouseDownDelta(GeometryOf(width), column), delta);
}

void TestMemoGeometry::selectionEnd_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<memo::SnapTarget>("target");
    // Shortens the rows whose target lies on the line of the selection's end; nextLine stands for
    // the start of the following line.
    const auto same = [](int c) { return memo::SnapTarget{c, false}; };
    const memo::SnapTarget nextLine{0, true};
    // The end of a selection moves forward to a cell boundary, so a byte touched in part is taken
    // whole: 4 and 5 both become 6. An end that is already at 6 stays, or the selection would grow
    // by a byte.
    QTest::newRow("16: after a second digit") << LEN_SIXTEEN << 5 << same(6);
    QTest::newRow("16: between digits") << LEN_SIXTEEN << 4 << same(6);
    QTest::newRow("16: before a first digit") << LEN_SIXTEEN << 6 << same(6);
    // If byte 7 is the last one selected, the end goes over the gap to the next first digit.
    // Columns 22 to 26 all give 27.
    QTest::newRow("16: 23 over the gap") << LEN_SIXTEEN << 23 << same(27);
    QTest::newRow("16: 22 over the gap") << LEN_SIXTEEN << 22 << same(27);
    QTest::newRow("16: gap 24") << LEN_SIXTEEN << 24 << same(27);
    QTest::newRow("16: gap 25") << LEN_SIXTEEN << 25 << same(27);
    QTest::newRow("16: gap 26") << LEN_SIXTEEN << 26 << same(27);
    // In rows of 16 and 32 an end inside the last cell moves to the start of the next line and so
    // takes in the line break.
    QTest::newRow("16: 50 to the next line") << LEN_SIXTEEN << 50 << nextLine;
    QTest::newRow("16: 49 to the next line") << LEN_SIXTEEN << 49 << nextLine;
    // An end already at the row length is left alone, unlike 49 and 50, which go to the next line.
    QTest::newRow("16: end of row stays") << LEN_SIXTEEN << 51 << same(51);
    QTest::newRow("32: 47 over the gap") << LEN_THIRTY2 << 47 << same(51);
    QTest::newRow("32: 46 over the gap") << LEN_THIRTY2 << 46 << same(51);
    QTest::newRow("32: gap 48") << LEN_THIRTY2 << 48 << same(51);
    QTest::newRow("32: gap 49") << LEN_THIRTY2 << 49 << same(51);
    QTest::newRow("32: gap 50") << LEN_THIRTY2 << 50 << same(51);
    QTest::newRow("32: 98 to the next line") << LEN_THIRTY2 << 98 << nextLine;
    QTest::newRow("32: 97 to the next line") << LEN_THIRTY2 << 97 << nextLine;
    // In a row of 8 the end stops at 24, before the line break, where the wider rows go on to the
    // next line. Code that uses the target must handle both forms.
    QTest::newRow("8: 23 stays before the break") << LEN_EIGHT << 23 << same(24);
    QTest::newRow("8: 22 stays before the break") << LEN_EIGHT << 22 << same(24);
    QTest::newRow("8: no gap at 24") << LEN_EIGHT << 24 << same(24);
}

void TestMemoGeometry::selectionEnd() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, column);
    QFETCH(memo::SnapTarget, target);
    QCOMPARE(memo::SelectionEndSnap(GeometryOf(width), column), target);
}

void TestMemoGeometry::digitActions_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<memo::DigitAction>("action");
    using A = memo::DigitAction;
    QTest::newRow("second digit of a new byte") << LEN_SIXTEEN << 4 << 4 << A::CompleteNewByte;
    QTest::newRow("second digit of a cell") << LEN_SIXTEEN << 4 << 9 << A::OverwriteSecond;
    QTest::newRow("first digit of a cell") << LEN_SIXTEEN << 3 << 9 << A::OverwriteFirst;
    QTest::newRow("end of the data") << LEN_SIXTEEN << 9 << 9 << A::AppendFirst;
    // Appending after the gap needs the gap to be there already: the line is 27 long and the caret
    // stands at its end, where byte 8 begins.
    QTest::newRow("end of the data after the gap") << LEN_SIXTEEN << 27 << 27 << A::AppendFirst;
    QTest::newRow("separator") << LEN_SIXTEEN << 5 << 9 << A::MoveToNextCell;
    QTest::newRow("gap column 24") << LEN_SIXTEEN << 24 << 30 << A::MoveToNextCell;
    QTest::newRow("gap column 25") << LEN_SIXTEEN << 25 << 30 << A::MoveToNextCell;
    // Caret and line length are equal here too, as when appending, but the row is full. The full
    // row has to win, or a seventeenth cell would be put on the line.
    QTest::newRow("end of a full row") << LEN_SIXTEEN << 51 << 51 << A::MoveToNextCell;
    QTest::newRow("end of a full row of 8") << LEN_EIGHT << 24 << 24 << A::MoveToNextCell;
}

void TestMemoGeometry::digitActions() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, column);
    QFETCH(int, lineLength);
    QFETCH(memo::DigitAction, action);
    QCOMPARE(memo::DigitActionAt(GeometryOf(width), column, lineLength), action);
}

void TestMemoGeometry::digitOffTheCellsGoesToTheNextCell_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<memo::Caret>("at");
    QTest::addColumn<memo::Caret>("next");
    QTest::newRow("16: separator") << LEN_SIXTEEN << Caret{2, 1} << Caret{3, 1};
    // A digit typed on a blank goes to the same cell that a click there would choose: 23 and 25
    // both lead to 27.
    QTest::newRow("16: separator of byte 7") << LEN_SIXTEEN << Caret{23, 1} << Caret{27, 1};
    QTest::newRow("16: gap 25") << LEN_SIXTEEN << Caret{25, 1} << Caret{27, 1};
    // Behind the last cell the target is on the next line, both from the separator at 50 and from
    // the row end at 51.
    QTest::newRow("16: last separator") << LEN_SIXTEEN << Caret{50, 1} << Caret{0, 2};
    QTest::newRow("16: end of a full row") << LEN_SIXTEEN << Caret{51, 1} << Caret{0, 2};
    QTest::newRow("32: gap 50") << LEN_THIRTY2 << Caret{50, 0} << Caret{51, 0};
    QTest::newRow("8: end of a full row") << LEN_EIGHT << Caret{24, 0} << Caret{0, 1};
    QTest::newRow("8: column 23") << LEN_EIGHT << Caret{23, 0} << Caret{0, 1};
}

void TestMemoGeometry::digitOffTheCellsGoesToTheNextCell() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(memo::Caret, at);
    QFETCH(memo::Caret, next);
    QCOMPARE(memo::NextCellForDigit(GeometryOf(width), at), next);
}

void TestMemoGeometry::spaceActions_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<memo::SpaceAction>("action");
    using S = memo::SpaceAction;
    // A space is taken where the line ends just after a second digit, since the cell still lacks
    // its separator. With more data behind it, as in the next row, the separator exists and the
    // space is dropped.
    QTest::newRow("ends a cell") << LEN_SIXTEEN << 5 << 5 << S::Insert;
    QTest::newRow("inside the data") << LEN_SIXTEEN << 5 << 9 << S::Discard;
    QTest::newRow("at a first digit") << LEN_SIXTEEN << 6 << 6 << S::Discard;
    // One space sets off a chain: those at 23, 24 and 25 each ask for another, and the one at 26
    // ends it. The line then has 27 columns, ready for byte 8.
    QTest::newRow("16: before the gap") << LEN_SIXTEEN << 23 << 23 << S::InsertThenSpace;
    QTest::newRow("16: gap 24") << LEN_SIXTEEN << 24 << 24 << S::InsertThenSpace;
    QTest::newRow("16: gap 25") << LEN_SIXTEEN << 25 << 25 << S::InsertThenSpace;
    QTest::newRow("16: gap 26 ends it") << LEN_SIXTEEN << 26 << 26 << S::Insert;
    // The separator at 50 brings the line to its full 51 columns, so the action goes on to the
    // line break. In a row of 8 the same happens at 23, which gives 24.
    QTest::newRow("16: fills the row") << LEN_SIXTEEN << 50 << 50 << S::InsertThenEnter;
    QTest::newRow("8: fills the row") << LEN_EIGHT << 23 << 23 << S::InsertThenEnter;
    QTest::newRow("32: before the gap") << LEN_THIRTY2 << 47 << 47 << S::InsertThenSpace;
    QTest::newRow("32: gap 49") << LEN_THIRTY2 << 49 << 49 << S::InsertThenSpace;
    QTest::newRow("32: gap 50 ends it") << LEN_THIRTY2 << 50 << 50 << S::Insert;
    QTest::newRow("32: fills the row") << LEN_THIRTY2 << 98 << 98 << S::InsertThenEnter;
}

void TestMemoGeometry::spaceActions() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, column);
    QFETCH(int, lineLength);
    QFETCH(memo::SpaceAction, action);
    QCOMPARE(memo::SpaceActionAt(GeometryOf(width), column, lineLength), action);
}

void TestMemoGeometry::enterOnlyEndsAFullRow_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<bool>("lineHasBreak");
    QTest::addColumn<bool>("allowed");
    // Enter needs three things at once: the caret at the end of the line, a line of full length
    // and no line break yet. Each refused row below breaks one of them or more.
    QTest::newRow("16: end of a full row") << LEN_SIXTEEN << 51 << 51 << false << true;
    QTest::newRow("16: a full row already ended") << LEN_SIXTEEN << 51 << 51 << true << false;
    QTest::newRow("16: inside a full row") << LEN_SIXTEEN << 50 << 51 << false << false;
    QTest::newRow("16: end of a partial row") << LEN_SIXTEEN << 12 << 12 << false << false;
    QTest::newRow("8: end of a full row") << LEN_EIGHT << 24 << 24 << false << true;
    QTest::newRow("32: end of a full row") << LEN_THIRTY2 << 99 << 99 << false << true;
}

void TestMemoGeometry::enterOnlyEndsAFullRow() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, column);
    QFETCH(int, lineLength);
    QFETCH(bool, lineHasBreak);
    QFETCH(bool, allowed);
    QCOMPARE(memo::EnterAllowedAt(GeometryOf(width), column, lineLength, lineHasBreak), allowed);
}

void TestMemoGeometry::backspace_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<memo::Caret>("at");
    QTest::addColumn<bool>("deletes");
    QTest::addColumn<memo::Caret>("after");
    QTest::newRow("second cell") << LEN_SIXTEEN << Caret{3, 0} << true << Caret{0, 0};
    // At a line start the byte to delete is the last one of the line before, and the caret goes to
    // its first digit: 48, 21 or 96 by width.
    QTest::newRow("line start, 16") << LEN_SIXTEEN << Caret{0, 1} << true << Caret{48, 0};
    QTest::newRow("line start, 8") << LEN_EIGHT << Caret{0, 1} << true << Caret{21, 0};
    QTest::newRow("line start, 32") << LEN_THIRTY2 << Caret{0, 1} << true << Caret{96, 0};
    // The byte before column 27 is byte 7, six columns back at 21, because the gap is crossed as
    // well as the cell.
    QTest::newRow("after the gap, 16") << LEN_SIXTEEN << Caret{27, 2} << true << Caret{21, 2};
    QTest::newRow("after the gap, 32") << LEN_THIRTY2 << Caret{51, 2} << true << Caret{45, 2};
    // Column 51 depends on the width: here it is the row end and leads to 48, while in a row of 32
    // it is the first cell after the gap and leads to 45.
    QTest::newRow("end of a full row") << LEN_SIXTEEN << Caret{51, 0} << true << Caret{48, 0};
    QTest::newRow("start of the text") << LEN_SIXTEEN << Caret{0, 0} << false << Caret{0, 0};
    QTest::newRow("second digit") << LEN_SIXTEEN << Caret{4, 0} << false << Caret{4, 0};
}

void TestMemoGeometry::backspace() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(memo::Caret, at);
    QFETCH(bool, deletes);
    QFETCH(memo::Caret, after);
    QCOMPARE(memo::BackspaceDeletes(at), deletes);
    // Where nothing is deleted, no caret is computed and the last column of the table goes unused.
    if (deletes) QCOMPARE(memo::CaretAfterBackspace(GeometryOf(width), at), after);
}

void TestMemoGeometry::byteIndexAt_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<memo::Caret>("at");
    QTest::addColumn<int>("index");
    QTest::newRow("16: line 1") << LEN_SIXTEEN << Caret{0, 1} << 16;
    QTest::newRow("16: after the gap") << LEN_SIXTEEN << Caret{27, 0} << 8;
    // The index is the line times the bytes a row, plus the byte within the row: 2 * 16 + 15 = 47.
    QTest::newRow("16: last cell") << LEN_SIXTEEN << Caret{48, 2} << 47;
    // The end of a full row counts as one past its last byte, 16, the same index as the start of
    // the next line.
    QTest::newRow("16: end of a full row") << LEN_SIXTEEN << Caret{51, 0} << 16;
    QTest::newRow("32: after the gap") << LEN_THIRTY2 << Caret{52, 1} << 48;
    QTest::newRow("8: line 2") << LEN_EIGHT << Caret{6, 2} << 18;
}

void TestMemoGeometry::byteIndexAt() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(memo::Caret, at);
    QFETCH(int, index);
    // The table holds plain int so that bare literals match the column type. QCOMPARE wants the
    // same type on both sides, hence the cast.
    QCOMPARE(memo::ByteIndexAt(GeometryOf(width), at), static_cast<unsigned long>(index));
}

void TestMemoGeometry::selectedBytes_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<memo::Caret>("start");
    QTest::addColumn<memo::Caret>("end");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("endByte");
    // The range is half open: end is one past the last byte, so columns 0 to 12 give bytes 0 to 3.
    QTest::newRow("16: cells 00 to 03 snapped") << LEN_SIXTEEN << Caret{0, 0} << Caret{12, 0} << 0 << 4;
    QTest::newRow("16: from a second digit") << LEN_SIXTEEN << Caret{4, 0} << Caret{12, 0} << 1 << 4;
    // One selected digit is enough to include its byte. The selection stops before column 13 but
    // covers the first digit of byte 4 at 12, so end is 5.
    QTest::newRow("16: to a second digit") << LEN_SIXTEEN << Caret{3, 0} << Caret{13, 0} << 1 << 5;
    // A blank selects nothing: starting on the separator of byte 0 leaves that byte out.
    QTest::newRow("16: from a separator") << LEN_SIXTEEN << Caret{2, 0} << Caret{6, 0} << 1 << 2;
    QTest::newRow("16: across the gap") << LEN_SIXTEEN << Caret{18, 0} << Caret{30, 0} << 6 << 9;
    QTest::newRow("16: into the gap") << LEN_SIXTEEN << Caret{21, 0} << Caret{26, 0} << 7 << 8;
    // With only blanks selected the range is empty, and first equals end.
    QTest::newRow("16: gap alone") << LEN_SIXTEEN << Caret{23, 0} << Caret{27, 0} << 8 << 8;
    QTest::newRow("16: last cell and the line break") << LEN_SIXTEEN << Caret{48, 0} << Caret{0, 1} << 15 << 16;
    QTest::newRow("16: two rows") << LEN_SIXTEEN << Caret{48, 0} << Caret{3, 1} << 15 << 17;
    QTest::newRow("8: a whole row") << LEN_EIGHT << Caret{0, 1} << Caret{24, 1} << 8 << 16;
    QTest::newRow("32: after the gap") << LEN_THIRTY2 << Caret{51, 0} << Caret{57, 0} << 16 << 18;
}

void TestMemoGeometry::selectedBytes() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(memo::Caret, start);
    QFETCH(memo::Caret, end);
    QFETCH(int, first);
    QFETCH(int, endByte);
    const memo::ByteRange range = memo::SelectedBytes(GeometryOf(width), start, end);
    QCOMPARE(range.first, static_cast<unsigned long>(first));
    QCOMPARE(range.end, static_cast<unsigned long>(endByte));
}

// Every selection within two rows, against the digits it covers by the cell layout.
void TestMemoGeometry::selectedBytesAreTheDigitsSelected() {
    for (const TBytesOfEachLine width : kAllWidths) {
        const memo::RowGeometry g = GeometryOf(width);
        const QList<int> digits = DigitColumnsOfRow(g.bytesPerRow);
        // Positions run through both rows as one sequence of characters, so dividing by this gives
        // the line and the remainder gives the column.
        const int rowChars = g.rowLengthColumns + 1;  // with the line break
        for (int from = 0; from < 2 * rowChars; ++from) {
            for (int to = from; to < 2 * rowChars; ++to) {
                // A negative value means that no digit has been met yet. Byte 0 is a valid result
                // and could not serve as the mark.
                long firstTouched = -1;
                long lastTouched = -2;
                for (int p = from; p < to; ++p) {
                    // A separator, gap column or line break is not in the list, so indexOf returns
                    // -1 and the position adds no byte.
                    const int k = static_cast<int>(digits.indexOf(p % rowChars));
                    if (k < 0) continue;
                    const long byte = (p / rowChars) * g.bytesPerRow + k / 2;
                    // Positions ascend, so the first byte met is the lowest and the latest one is
                    // the highest.
                    if (firstTouched < 0) firstTouched = byte;
                    lastTouched = byte;
                }
                const memo::ByteRange range =
                    memo::SelectedBytes(g, Caret{from % rowChars, from / rowChars}, Caret{to % rowChars, to / rowChars});
                // Rows of 32 alone give 20100 selections, so a failure has to name the width and
                // both ends to be found again.
                const QByteArray where = QByteArray::number(g.bytesPerRow) + " a row, " + QByteArray::number(from) + " to " +
                                         QByteArray::number(to);
                // For a selection of blanks just the emptiness is checked, as the place of an
                // empty range is left open here.
                if (firstTouched < 0) {
                    QVERIFY2(range.IsEmpty(), where.constData());
                } else {
                    QVERIFY2(range.first == static_cast<unsigned long>(firstTouched), where.constData());
                    QVERIFY2(range.end == static_cast<unsigned long>(lastTouched + 1), where.constData());
                }
            }
        }
    }
}

// Runs the slots without creating an application object, which these calculations on plain values
// do not need.
QTEST_APPLESS_MAIN(TestMemoGeometry)
#include "test_memo_geometry.moc"

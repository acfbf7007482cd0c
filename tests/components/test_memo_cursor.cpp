// The text control's caret moved by actions over the lines of the hex rows, and the word and the line a
// double and a third click select, without a widget.
#include <QTest>

#include "components/MemoCursor.h"
#include "components/MemoTextModel.h"
#include "support/MemoBytes.h"

// Table columns and QFETCH carry values through QVariant, which needs these enums declared as
// metatypes.
Q_DECLARE_METATYPE(memo::CursorAction)
Q_DECLARE_METATYPE(TBytesOfEachLine)

namespace {

using memo::CursorAction;

// A model showing count bytes 00 01 02 ... as rows of the width.
memo::TextModel RowsOf(int count, TBytesOfEachLine width) {
    const QByteArray bytes = memotest::Counting(count);
    memo::TextModel text;
    memo::ByteBuffer& buffer = text.Buffer();
    // A failed reserve ends the whole run, since the copy below would have no room to write to.
    if (!buffer.Reserve(static_cast<unsigned long>(count))) qFatal("no memory");
    std::copy(bytes.begin(), bytes.end(), buffer.Data());
    // Render is given only the geometry, so the bytes and their count must be in the buffer before
    // it runs.
    buffer.SetSize(static_cast<unsigned long>(count));
    text.Render(memo::GeometryOf(width));
    return text;
}

// The offset in characters from the start of the text. A column equal to the line's length is the
// place just before its line break.
qint64 At(const memo::TextModel& text, int column, int line) { return text.LineStart(line) + column; }

}  // namespace

class TestMemoCursor : public QObject {
    Q_OBJECT

private slots:
    void moves_data();
    void moves();
    void upAndDownKeepTheirColumn();
    void wordsAndLines_data();
    void wordsAndLines();
};

// With 16 bytes a row, byte k of a line starts at column 3k, and from byte 8 on at 3k + 3, behind
// the gap. Cells therefore start at 0, 3 and so on to 21, then at 27 to 48, and column 51 is the
// end of a full line.
void TestMemoCursor::moves_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<CursorAction>("action");
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("toColumn");
    QTest::addColumn<int>("toLine");
    QTest::addColumn<int>("scrollLines");
    // 40 bytes, 16 a row: lines 0 and 1 of 51 characters, line 2 of 27 (eight cells and the gap).
    QTest::newRow("next char") << 4 << 0 << CursorAction::NextChar << false << 5 << 0 << 0;
    QTest::newRow("next char over a line break") << 51 << 0 << CursorAction::NextChar << false << 0 << 1 << 0;
    QTest::newRow("previous char at the start") << 0 << 0 << CursorAction::PreviousChar << false << 0 << 0 << 0;
    QTest::newRow("previous char to the line before") << 0 << 1 << CursorAction::PreviousChar << false << 51 << 0 << 0;
    QTest::newRow("next word") << 1 << 0 << CursorAction::NextWord << false << 3 << 0 << 0;
    // From byte 7 the next word is byte 8 at 27; the separator and the gap between them are passed
    // over in one move.
    QTest::newRow("next word over the gap") << 21 << 0 << CursorAction::NextWord << false << 27 << 0 << 0;
    QTest::newRow("previous word") << 4 << 0 << CursorAction::PreviousWord << false << 3 << 0 << 0;
    QTest::newRow("previous word over a line break") << 0 << 1 << CursorAction::PreviousWord << false << 48 << 0 << 0;
    QTest::newRow("down") << 30 << 0 << CursorAction::NextLine << false << 30 << 1 << 0;
    QTest::newRow("down to a shorter line") << 45 << 1 << CursorAction::NextLine << false << 27 << 2 << 0;
    QTest::newRow("down on the last line stays") << 6 << 2 << CursorAction::NextLine << false << 6 << 2 << 0;
    // Without a line below, the caret stays where it is, but when selecting it takes the rest of
    // the line in. Up on the first line does the same towards the start.
    QTest::newRow("down on the last line, selecting, to the end") << 6 << 2 << CursorAction::NextLine << true << 27 << 2 << 0;
    QTest::newRow("up on the first line stays") << 6 << 0 << CursorAction::PreviousLine << false << 6 << 0 << 0;
    QTest::newRow("up on the first line, selecting, to the start") << 6 << 0 << CursorAction::PreviousLine << true << 0 << 0 << 0;
    QTest::newRow("page down") << 9 << 0 << CursorAction::NextPage << false << 9 << 2 << 2;
    QTest::newRow("page down past the text") << 9 << 1 << CursorAction::NextPage << false << 27 << 2 << 2;
    QTest::newRow("page up past the text") << 9 << 1 << CursorAction::PreviousPage << false << 0 << 0 << -2;
    QTest::newRow("start of line") << 30 << 1 << CursorAction::StartOfLine << false << 0 << 1 << 0;
    QTest::newRow("end of line") << 3 << 1 << CursorAction::EndOfLine << false << 51 << 1 << 0;
    QTest::newRow("start of text") << 30 << 1 << CursorAction::StartOfText << false << 0 << 0 << 0;
    QTest::newRow("end of text") << 3 << 0 << CursorAction::EndOfText << false << 27 << 2 << 0;
}

void TestMemoCursor::moves() {
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(CursorAction, action);
    QFETCH(bool, select);
    QFETCH(int, toColumn);
    QFETCH(int, toLine);
    QFETCH(int, scrollLines);
    const memo::TextModel text = RowsOf(40, LEN_SIXTEEN);
    memo::TextCursor cursor(text, At(text, column, line));
    // Move returns the lines the view has to scroll by, 0 for the rows that are not page moves.
    // The caret's new place is read from the cursor afterwards.
    QCOMPARE(cursor.Move(action, select, 2), scrollLines);
    QCOMPARE(cursor.Position(), At(text, toColumn, toLine));
}

// Up and Down keep to the column they started from across a shorter line; any other move forgets it.
void TestMemoCursor::upAndDownKeepTheirColumn() {
    const memo::TextModel text = RowsOf(56, LEN_SIXTEEN);  // lines of 51, 51, 51 and 27 characters
    memo::TextCursor cursor(text, At(text, 45, 1));
    cursor.Move(CursorAction::NextLine, false, 10);
    cursor.Move(CursorAction::NextLine, false, 10);
    QCOMPARE(cursor.Position(), At(text, 27, 3));
    cursor.Move(CursorAction::PreviousLine, false, 10);
    QCOMPARE(cursor.Position(), At(text, 45, 2));
    QCOMPARE(cursor.WantedColumn(), 45);
    cursor.Move(CursorAction::PreviousPage, false, 10);
    QCOMPARE(cursor.Position(), 0);
    QCOMPARE(cursor.WantedColumn(), 45);
    cursor.Move(CursorAction::NextChar, false, 10);
    QCOMPARE(cursor.WantedColumn(), -1);
    cursor.Move(CursorAction::NextLine, false, 10);
    QCOMPARE(cursor.Position(), At(text, 1, 1));
    // Down on the last line while selecting goes to the end and forgets the column.
    memo::TextCursor last(text, At(text, 6, 3), 40);
    last.Move(CursorAction::NextLine, true, 10);
    QCOMPARE(last.Position(), text.Length());
    QCOMPARE(last.WantedColumn(), -1);
}

// A word is the two digits of a cell without the blank behind them. A position on a blank belongs
// to the cell before it, up to the end of the gap.
void TestMemoCursor::wordsAndLines_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("wordFrom");  // columns on the same line
    QTest::addColumn<int>("wordTo");
    QTest::addColumn<int>("lineLength");  // characters of the line with its line break
    QTest::newRow("on a digit") << LEN_SIXTEEN << 4 << 0 << 3 << 5 << 52;
    QTest::newRow("on a separator: the cell before") << LEN_SIXTEEN << 5 << 0 << 3 << 5 << 52;
    // Columns 23 to 26 are the blanks between bytes 7 and 8, so 25 still gives the cell at 21.
    QTest::newRow("in the gap: the cell before") << LEN_SIXTEEN << 25 << 0 << 21 << 23 << 52;
    QTest::newRow("at a first digit") << LEN_SIXTEEN << 27 << 1 << 27 << 29 << 52;
    QTest::newRow("after the last space of a line: nothing") << LEN_SIXTEEN << 51 << 0 << 51 << 51 << 52;
    QTest::newRow("the last line, with no break") << LEN_SIXTEEN << 0 << 2 << 0 << 2 << 27;
    // A row of 8 has 24 characters, and its line break makes 25.
    QTest::newRow("8 a row") << LEN_EIGHT << 22 << 1 << 21 << 23 << 25;
}

void TestMemoCursor::wordsAndLines() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(int, wordFrom);
    QFETCH(int, wordTo);
    QFETCH(int, lineLength);
    const memo::TextModel text = RowsOf(40, width);
    const memo::TextRange word = memo::WordAt(text, At(text, column, line));
    QCOMPARE(word.start, At(text, wordFrom, line));
    QCOMPARE(word.end, At(text, wordTo, line));
    const memo::TextRange whole = memo::LineWithBreakAt(text, At(text, column, line));
    QCOMPARE(whole.start, text.LineStart(line));
    // The range takes in the line break where there is one, so for a full row of 16 it is 51 + 1
    // characters.
    QCOMPARE(whole.end - whole.start, lineLength);
}

// Model and cursor run without an application object, so none is made.
QTEST_APPLESS_MAIN(TestMemoCursor)
#include "test_memo_cursor.moc"

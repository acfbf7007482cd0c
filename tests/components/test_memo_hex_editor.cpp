// The hex editing rules without a widget: the editor's buffer, text, caret and selection after a series of
// operations, each one's corrections run before the next (as the memo runs them before further input).
#include <QTest>

#include "components/MemoHexEditor.h"
#include "support/MemoBytes.h"

// Drives the hex editor through short scripts and checks the buffer, the shown text, the caret and
// the change notices afterwards. Each table row gives the starting bytes and caret, a script and
// the expected outcome. Run turns the script into editor calls and lets the corrections finish
// after every operation, so the next one finds text and buffer in agreement. Two further tests
// cover what the table leaves out: a read-only editor, and the state between a keystroke and its
// corrections, which has to call the editor directly because Run would settle it.
Q_DECLARE_METATYPE(TBytesOfEachLine)
Q_DECLARE_METATYPE(memo::Caret)

namespace QTest {
// Prints a caret as (column, line) when a comparison fails, the same order in which the tables and
// scripts give it.
template <>
char* toString(const memo::Caret& c) {
    return qstrdup(QByteArray("(") + QByteArray::number(c.column) + ", " + QByteArray::number(c.line) + ")");
}
}  // namespace QTest

namespace {

using memo::Caret;
using memotest::Counting;
using memotest::Rendering;

// The size of the buffer at the last change notice, as a byte counter beside the memo would show it.
class NoticeCounter : public memo::EditorView {
public:
    // Keeps a reference and no copy, so the editor has to outlive the view.
    explicit NoticeCounter(const memo::HexEditor& editor) : m_editor(editor) {}
    void ContentChanged() override {
        ++notices;
        // The size is read at the moment of the notice. A notice sent before the buffer changed
        // would leave an old size here, which the comparison at the end of a script would reveal.
        sizeAtLastNotice = m_editor.SizeBytes();
    }
    int notices = 0;
    unsigned long sizeAtLastNotice = 0;

private:
    const memo::HexEditor& m_editor;
};

// Takes the line start from the text as it is now, so a position holds only until the next edit.
// The column is added without a range check.
qint64 PositionOf(const memo::TextModel& text, Caret at) { return text.LineStart(at.line) + at.column; }

// Runs the operations of a script: hex digits and other characters are typed, <Del>, <BS>, <Left>, <Right>,
// <Home>, <End> and <Enter> are keys, <click> snaps a caret placed by a click, [a..b] selects from caret a
// to caret b given as column,line and snaps it as a mouse selection does, {text} pastes text.
void Run(memo::HexEditor& editor, const QString& script) {
    // Each branch moves i itself: past the closing sign for a bracketed operation, by one for a
    // typed character. Scripts must close every bracket, since the search result decides where
    // reading goes on.
    for (qsizetype i = 0; i < script.size();) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('<')) {
            const qsizetype end = script.indexOf(QLatin1Char('>'), i);
            const QString key = script.mid(i + 1, end - i - 1);
            using Key = memo::HexEditor::Key;
            // Delete, the arrows, Home and End go in as key codes, while Backspace and Enter go in
            // as characters. An unknown name records a failure and leaves Run, but the calling
            // test still goes on to its comparisons.
            if (key == QLatin1String("Del")) editor.KeyDown(Key::Delete);
            else if (key == QLatin1String("BS")) editor.KeyPress(QChar(u'\b'));
            else if (key == QLatin1String("Left")) editor.KeyDown(Key::Left);
            else if (key == QLatin1String("Right")) editor.KeyDown(Key::Right);
            else if (key == QLatin1String("Home")) editor.KeyDown(Key::Home);
            else if (key == QLatin1String("End")) editor.KeyDown(Key::End);
            else if (key == QLatin1String("Enter")) editor.KeyPress(QChar(u'\r'));
            else if (key == QLatin1String("click")) editor.AfterClick();
            else QFAIL(qPrintable(QStringLiteral("no key %1").arg(key)));
            i = end + 1;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = script.indexOf(QLatin1Char(']'), i);
            const QStringList ends = script.mid(i + 1, end - i - 1).split(QStringLiteral(".."));
            const QStringList from = ends.at(0).split(QLatin1Char(','));
            const QStringList to = ends.at(1).split(QLatin1Char(','));
            // Both ends are turned into positions before the selection is snapped, so a script can
            // name columns inside a cell. [1,0..10,0] starts and ends between digits and covers
            // bytes 0 to 3.
            editor.SetSelection(PositionOf(editor.Text(), Caret{from.at(0).toInt(), from.at(1).toInt()}),
                                PositionOf(editor.Text(), Caret{to.at(0).toInt(), to.at(1).toInt()}));
            editor.AfterMouseSelection();
            i = end + 1;
        } else if (c == QLatin1Char('{')) {
            const qsizetype end = script.indexOf(QLatin1Char('}'), i);
            editor.Paste(script.mid(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // Any other character is typed, including a space or a letter that is no hex digit.
            // The three opening brackets cannot be typed this way.
            editor.KeyPress(c);
            ++i;
        }
        // Run after every single operation, so in "aB" the first digit is settled before the
        // second arrives.
        editor.RunCorrections();
    }
}

// Copies the buffer, so the result does not follow later edits. The size is passed along because a
// byte of zero would otherwise end the data.
QByteArray BytesOf(const memo::HexEditor& editor) {
    return QByteArray(reinterpret_cast<const char*>(editor.Bytes().Data()), static_cast<qsizetype>(editor.SizeBytes()));
}

}  // namespace

class TestMemoHexEditor : public QObject {
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void readOnlyKeepsTheBytes();
    void correctionsWaitUntilRun();
};

void TestMemoHexEditor::operations_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<Caret>("caret");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("pending");  // digits shown after the rows that are no byte yet
    QTest::addColumn<Caret>("caretAfter");
    const QByteArray twenty = Counting(20);
    // With both digits alike but in different halves of the byte, 34 shows which half was
    // replaced: an a over the first digit gives A4.
    const QByteArray fours(20, '\x34');
    // Both helpers take the bytes by value and change the copy, so the shared starting data stays
    // intact. Replacing as many bytes as are typed keeps the size.
    const auto with = [](QByteArray bytes, int at, const QByteArray& typed) { return bytes.replace(at, typed.size(), typed); };
    const auto without = [](QByteArray bytes, int at, int count) { return bytes.remove(at, count); };

    // Typing at the end and over cells.
    QTest::newRow("two digits make a byte") << LEN_SIXTEEN << QByteArray() << Caret{0, 0} << "12" << QByteArray("\x12") << "" << Caret{3, 0};
    // A single digit at the end appears in the text but not in the buffer, so the byte count stays
    // at 20 until its partner is typed.
    QTest::newRow("a lone digit is no byte") << LEN_SIXTEEN << twenty << Caret{12, 1} << "5" << twenty << "5" << Caret{13, 1};
    // The 32 digits are typed without any blanks, yet the caret ends at (0, 1): separators, gap
    // and line break are filled in on the way. Upper and lower case give the same bytes.
    QTest::newRow("a row of digits") << LEN_SIXTEEN << QByteArray() << Caret{0, 0} << "0123456789abcdef0123456789ABCDEF"
                                     << QByteArray::fromHex("0123456789abcdef0123456789abcdef") << "" << Caret{0, 1};
    QTest::newRow("8: a row of digits") << LEN_EIGHT << QByteArray() << Caret{0, 0} << "0011223344556677"
                                        << QByteArray::fromHex("0011223344556677") << "" << Caret{0, 1};
    QTest::newRow("over a first digit") << LEN_SIXTEEN << fours << Caret{0, 0} << "a" << with(fours, 0, "\xA4") << "" << Caret{1, 0};
    QTest::newRow("over a cell") << LEN_SIXTEEN << fours << Caret{0, 0} << "aB" << with(fours, 0, "\xAB") << "" << Caret{3, 0};
    QTest::newRow("over byte 7, past the gap") << LEN_SIXTEEN << fours << Caret{21, 0} << "aB" << with(fours, 7, "\xAB") << "" << Caret{27, 0};
    QTest::newRow("32: over byte 15") << LEN_THIRTY2 << Counting(40) << Caret{45, 0} << "ff" << with(Counting(40), 15, "\xFF") << "" << Caret{51, 0};
    QTest::newRow("over the last cell of a row") << LEN_SIXTEEN << fours << Caret{48, 0} << "99" << with(fours, 15, "\x99") << "" << Caret{0, 1};
    // The caret on the separator first goes to byte 1, whose first digit is replaced, so 34
    // becomes C4 and the caret ends between the digits.
    QTest::newRow("on a separator: the next cell") << LEN_SIXTEEN << fours << Caret{2, 0} << "c" << with(fours, 1, "\xC4") << "" << Caret{4, 0};
    QTest::newRow("g, space and Enter inside: nothing") << LEN_SIXTEEN << fours << Caret{3, 0} << "g <Enter>" << fours << "" << Caret{3, 0};
    QTest::newRow("overwriting into appending") << LEN_SIXTEEN << twenty << Caret{9, 1} << "aabbcc"
                                                << twenty.left(19) + QByteArray("\xAA\xBB\xCC") << "" << Caret{18, 1};

    // Moves.
    QTest::newRow("Right over the gap") << LEN_SIXTEEN << twenty << Caret{22, 0} << "<Right>" << twenty << "" << Caret{27, 0};
    QTest::newRow("Left over the gap") << LEN_SIXTEEN << twenty << Caret{27, 0} << "<Left>" << twenty << "" << Caret{22, 0};
    QTest::newRow("Right to the next row") << LEN_SIXTEEN << twenty << Caret{49, 0} << "<Right>" << twenty << "" << Caret{0, 1};
    QTest::newRow("Left to the row before") << LEN_SIXTEEN << twenty << Caret{0, 1} << "<Left>" << twenty << "" << Caret{49, 0};
    QTest::newRow("Home") << LEN_SIXTEEN << twenty << Caret{9, 1} << "<Home>" << twenty << "" << Caret{0, 0};
    QTest::newRow("End, then a byte") << LEN_SIXTEEN << twenty << Caret{3, 0} << "<End>7e" << twenty + '\x7E' << "" << Caret{15, 1};
    QTest::newRow("a click on the gap") << LEN_SIXTEEN << twenty << Caret{25, 0} << "<click>" << twenty << "" << Caret{27, 0};
    QTest::newRow("a click on a separator") << LEN_SIXTEEN << twenty << Caret{5, 0} << "<click>" << twenty << "" << Caret{6, 0};

    // Delete and Backspace.
    QTest::newRow("Delete at a first digit") << LEN_SIXTEEN << twenty << Caret{27, 0} << "<Del>" << without(twenty, 8, 1) << "" << Caret{27, 0};
    // Between two digits Delete removes nothing and moves to the next cell, here over the gap.
    // Backspace in the same place goes back to the first digit of its own cell.
    QTest::newRow("Delete between digits moves on") << LEN_SIXTEEN << twenty << Caret{22, 0} << "<Del>" << twenty << "" << Caret{27, 0};
    QTest::newRow("Delete at the end: nothing") << LEN_SIXTEEN << twenty << Caret{12, 1} << "<Del>" << twenty << "" << Caret{12, 1};
    QTest::newRow("Backspace at a line start") << LEN_SIXTEEN << twenty << Caret{0, 1} << "<BS>" << without(twenty, 15, 1) << "" << Caret{48, 0};
    QTest::newRow("Backspace after the gap") << LEN_SIXTEEN << twenty << Caret{27, 0} << "<BS>" << without(twenty, 7, 1) << "" << Caret{21, 0};
    QTest::newRow("Backspace between digits moves back") << LEN_SIXTEEN << twenty << Caret{4, 0} << "<BS>" << twenty << "" << Caret{3, 0};
    QTest::newRow("Backspace at the start: nothing") << LEN_SIXTEEN << twenty << Caret{0, 0} << "<BS>" << twenty << "" << Caret{0, 0};
    QTest::newRow("deleting the only byte") << LEN_SIXTEEN << QByteArray("\x12") << Caret{0, 0} << "<Del>" << QByteArray() << "" << Caret{0, 0};
    // The 9 is shown but is no byte, so deleting it clears the text and leaves the buffer as it
    // was.
    QTest::newRow("Delete drops a lone digit") << LEN_SIXTEEN << twenty << Caret{12, 1} << "9<Left><Del>" << twenty << "" << Caret{12, 1};

    // Selections.
    QTest::newRow("selection, Delete") << LEN_SIXTEEN << twenty << Caret{0, 0} << "[1,0..10,0]<Del>" << without(twenty, 0, 4) << "" << Caret{0, 0};
    // The selection touches the second digit of byte 1 and the first digit of byte 4, so both
    // count whole and four bytes go. The caret ends at column 3, where byte 1 was.
    QTest::newRow("selection, Backspace") << LEN_SIXTEEN << twenty << Caret{0, 0} << "[4,0..13,0]<BS>" << without(twenty, 1, 4) << "" << Caret{3, 0};
    // Typing over a selection does not delete it. The digits replace its first byte, bytes 1 to 3
    // stay, and the size remains 20.
    QTest::newRow("selection, digits") << LEN_SIXTEEN << twenty << Caret{0, 0} << "[1,0..10,0]ff" << with(twenty, 0, "\xFF") << "" << Caret{3, 0};
    QTest::newRow("selection over rows, Delete") << LEN_SIXTEEN << twenty << Caret{0, 0} << "[45,0..4,1]<Del>" << without(twenty, 14, 4) << "" << Caret{45, 0};
    QTest::newRow("selection of all, Delete") << LEN_SIXTEEN << twenty << Caret{0, 0} << "[0,0..12,1]<Del>" << QByteArray() << "" << Caret{0, 0};

    // Paste.
    QTest::newRow("paste from the caret's byte") << LEN_SIXTEEN << Counting(4) << Caret{4, 0} << "{0x1, 0x2}" << QByteArray("\x00\x01\x02\x03", 4) << "" << Caret{9, 0};
    // Byte 3 is overwritten and the rest is appended, so four bytes become six.
    QTest::newRow("paste past the end") << LEN_SIXTEEN << Counting(4) << Caret{9, 0} << "{aa bb cc}" << QByteArray("\x00\x01\x02\xAA\xBB\xCC", 6) << "" << Caret{18, 0};
    // As with typed digits, the selection marks where to begin but is not removed: one byte pasted
    // over two leaves byte 3 and the size unchanged.
    QTest::newRow("paste over a selection") << LEN_SIXTEEN << twenty << Caret{0, 0} << "[6,0..12,0]{EE}" << with(twenty, 2, "\xEE") << "" << Caret{9, 0};
    QTest::newRow("paste of no hex: nothing") << LEN_SIXTEEN << Counting(4) << Caret{3, 0} << "{hello}" << Counting(4) << "" << Caret{3, 0};
}

void TestMemoHexEditor::operations() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(QByteArray, initial);
    QFETCH(Caret, caret);
    QFETCH(QString, script);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, pending);
    QFETCH(Caret, caretAfter);
    memo::HexEditor editor;
    NoticeCounter view(editor);
    editor.SetView(&view);
    // The width comes first, then the bytes, the rows shown from them and last the caret, which
    // needs a line to stand on.
    editor.SetWidth(width);
    editor.AppendBytes(reinterpret_cast<const unsigned char*>(initial.constData()), static_cast<unsigned long>(initial.size()));
    editor.ShowRowsFrom(0);
    editor.SetCaretPos(caret);
    // Starts the comparison from the loaded size. A script that changes nothing need not send a
    // notice, and the last check must hold for it too.
    view.sizeAtLastNotice = editor.SizeBytes();
    Run(editor, script);
    QCOMPARE(BytesOf(editor), bytes);
    // Compares the whole text with a fresh rendering of the expected bytes, so a wrong blank, gap
    // or line break left by an edit fails even if the buffer is right.
    QCOMPARE(editor.Text().Text(), Rendering(bytes, width) + pending);
    QCOMPARE(editor.CaretPos(), caretAfter);
    QVERIFY(!editor.HasSelection());
    QVERIFY(!editor.CorrectionsPending());
    QCOMPARE(view.sizeAtLastNotice, editor.SizeBytes());
}

void TestMemoHexEditor::readOnlyKeepsTheBytes() {
    memo::HexEditor editor;
    editor.SetWidth(LEN_SIXTEEN);
    const QByteArray twenty = Counting(20);
    editor.AppendBytes(reinterpret_cast<const unsigned char*>(twenty.constData()), 20);
    editor.ShowRowsFrom(0);
    editor.SetReadOnly(true);
    // The four scripts share one editor, so a change let through by one would also fail those
    // after it. The caret is set anew each time because a script may move it.
    for (const QString& script : {QStringLiteral("a1"), QStringLiteral("<Del>"), QStringLiteral("<BS>"), QStringLiteral("[3,0..9,0]<Del>")}) {
        editor.SetCaretPos(Caret{3, 0});
        Run(editor, script);
        QCOMPARE(BytesOf(editor), twenty);
        QCOMPARE(editor.Text().Text(), Rendering(twenty, LEN_SIXTEEN));
    }
}

// Between a typed digit and its corrections the text shows the digit and the buffer holds the old byte.
void TestMemoHexEditor::correctionsWaitUntilRun() {
    memo::HexEditor editor;
    editor.SetWidth(LEN_SIXTEEN);
    const QByteArray fours(4, '\x34');
    editor.AppendBytes(reinterpret_cast<const unsigned char*>(fours.constData()), 4);
    editor.ShowRowsFrom(0);
    editor.SetCaretPos(Caret{3, 0});
    // Calls the editor directly, since Run would settle the corrections between the two keys.
    editor.KeyPress(QChar(u'a'));
    editor.KeyPress(QChar(u'b'));  // typed before the first one's correction ran
    QVERIFY(editor.CorrectionsPending());
    QCOMPARE(BytesOf(editor), fours);
    // The text is already two digits ahead, shown in upper case, while the buffer still has the
    // old byte.
    QCOMPARE(editor.Text().Text(), QStringLiteral("34 AB 34 34 "));
    // One call has to settle both keystrokes: the buffer takes AB as a whole and the caret moves
    // from behind the second digit to the next cell at 6.
    editor.RunCorrections();
    QCOMPARE(BytesOf(editor), QByteArray("\x34\xAB\x34\x34"));
    QCOMPARE(editor.CaretPos(), (Caret{6, 0}));
}

QTEST_MAIN(TestMemoHexEditor)
#include "test_memo_hex_editor.moc"

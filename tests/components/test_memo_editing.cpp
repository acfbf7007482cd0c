// Editing the hex memo through real key, mouse and input-method events, with its posted events processed.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "components/MyMemo.h"
#include "support/MemoBytes.h"

// Table columns and QFETCH carry values through QVariant, so the enums used as columns have to be
// declared as metatypes.
Q_DECLARE_METATYPE(TBytesOfEachLine)
Q_DECLARE_METATYPE(TDisplayStyle)

using memotest::BufferOf;
using memotest::BytesPerRow;
using memotest::Counting;
using memotest::Rendering;

namespace {

// A place in the text, column and line both counted from 0. With 16 bytes a row, byte k of a line
// starts at column 3k, and from byte 8 on at 3k + 3: byte 7 is at 21, byte 8 at 27, byte 15 at 48,
// and 51 is the end of the line.
struct Pos {
    int column;
    int line;
};

// Handles what the memo posted to itself, including what those handlers post in turn.
void Settle(TMyMemo& memo) {
    // Only events posted to the memo object itself are sent here; those waiting for its viewport
    // or scroll bars are left to the event loop.
    for (int round = 0; round < 8; ++round) QCoreApplication::sendPostedEvents(&memo);
}

// Presses and releases one key and settles, so the caller sees the memo after its corrections.
// Tests of bursts call QTest::keyClick or postEvent directly, as settling between keys would hide
// what they look for.
void Key(TMyMemo& memo, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&memo, key, modifiers);
    Settle(memo);
}

// Settles after each character. The text may hold only Latin-1 characters, since toLatin1 gives 0
// for any other.
void Type(TMyMemo& memo, const QString& keys) {
    for (const QChar c : keys) {
        QTest::keyClick(&memo, c.toLatin1());
        Settle(memo);
    }
}

Pos Caret(const TMyMemo& memo) { return Pos{memo.CaretColumn(), memo.CaretLine()}; }

qint64 PositionOf(const TMyMemo& memo, Pos at) { return memo.TextModel().LineStart(at.line) + at.column; }

// Sets the caret without a click, so it can also be put on a blank, from where a click would move
// it on to the next cell.
void PlaceCaret(TMyMemo& memo, Pos at) { memo.SetCaretPosition(PositionOf(memo, at)); }

// The pixel point of the viewport where a click lands on the character at the position.
QPoint PointOf(const TMyMemo& memo, Pos at) {
    const QRect r = memo.CursorRect(PositionOf(memo, at));
    // Two pixels to the right keep the point inside the character and clear of the border to the
    // one before it.
    return QPoint(r.left() + 2, r.center().y());
}

// The caret to the end of the text, as Ctrl+End puts it there in either style.
void CaretToEnd(TMyMemo& memo) { QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier); }

// One mouse event to the viewport; with settle false, what the memo posts waits as it would behind queued input.
void SendMouse(TMyMemo& memo, QEvent::Type type, QPoint point, Qt::MouseButtons held, bool settle = true) {
    // A move has no button as its cause; the button that is down during a drag is passed in held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, point, memo.viewport()->mapToGlobal(point), button, held, Qt::NoModifier);
    // Goes straight to the viewport, past the application's own mouse handling, so two presses
    // sent this way are not joined into a double click.
    QCoreApplication::sendEvent(memo.viewport(), &e);
    if (settle) Settle(memo);
}

// Mouse input as the window system hands it over: through the application, which keeps the buttons held
// and makes a second press soon after the first a double click (by the events' times), and on to the
// widget the press went to, even outside it. Nothing the memo posted runs in between: a gesture sent
// with these arrives as one burst.
class WindowMouse {
public:
    // The jump of 1000 ms puts the first press of this gesture well clear of any press before it,
    // so the two do not count as a double click.
    explicit WindowMouse(TMyMemo& memo) : m_memo(memo) { QTest::lastMouseTimestamp += 1000; }
    ~WindowMouse() { QTest::lastMouseTimestamp += 1000; }  // the next gesture's first press is no double click
    void Press(QPoint viewportPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The held buttons are those after the event, as a window system reports them: a press
        // includes its own button and a release no longer does.
        m_held = Qt::LeftButton;
        Send(QEvent::MouseButtonPress, viewportPoint, modifiers);
    }
    void Release(QPoint viewportPoint) {
        m_held = Qt::NoButton;
        Send(QEvent::MouseButtonRelease, viewportPoint, Qt::NoModifier);
    }
    void Move(QPoint viewportPoint) { Send(QEvent::MouseMove, viewportPoint, Qt::NoModifier); }
    // Presses and releases at the point, the last press held: 2 is a double click, 3 a triple click.
    void Clicks(int count, QPoint viewportPoint) {
        for (int i = 0; i < count; ++i) {
            // A release comes before each press but the first, so the button is still down when
            // the loop ends and the caller can go on to drag. The caller has to send the last
            // release.
            if (i > 0) Release(viewportPoint);
            Press(viewportPoint);
        }
    }

private:
    void Send(QEvent::Type type, QPoint viewportPoint, Qt::KeyboardModifiers modifiers) {
        // Events are 20 ms apart, so the presses made by Clicks follow each other after 40 ms,
        // close enough for double and triple clicks.
        QTest::lastMouseTimestamp += 20;
        const QPoint inWindow = m_memo.viewport()->mapTo(m_memo.window(), viewportPoint);
        // A top-level widget has a window handle only once its native window exists, so the memo
        // must have been shown before.
        QWindow* window = m_memo.window()->windowHandle();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        qt_handleMouseEvent(window, inWindow, window->mapToGlobal(inWindow), m_held, button, type, modifiers,
                            QTest::lastMouseTimestamp);
    }
    // Held by reference, so the memo must outlive this object.
    TMyMemo& m_memo;
    Qt::MouseButtons m_held = Qt::NoButton;
};

// The memo's own invariant: the text is the rendering of the buffer, or that rendering and the first
// digit of a byte still being typed at its end.
bool InStep(const TMyMemo& memo, TBytesOfEachLine width, QString* why) {
    const QString text = memo.toPlainText();
    const QString rows = Rendering(BufferOf(memo), width);
    if (text == rows) return true;
    // Just one extra character is let through, at the very end and only as an upper-case hex
    // digit, which is how the memo shows a typed one. A blank or a second digit there counts as
    // out of step.
    if (text.size() == rows.size() + 1 && text.startsWith(rows) && QStringLiteral("0123456789ABCDEF").contains(text.back()))
        return true;
    *why = QStringLiteral("text:\n[%1]\nbuffer as rows:\n[%2]").arg(text, rows);
    return false;
}

// A memo in a window of its own, with the given bytes in it, the caret on the first digit and the
// focus asked for. With no bytes given it stays empty.
class ShownMemo {
public:
    explicit ShownMemo(TBytesOfEachLine width, const QByteArray& bytes = QByteArray()) {
        // The width comes first, since the rows, and with them the caret positions used below,
        // depend on it.
        memo.setBytesOfEachLine(width);
        memo.resize(1000, 300);
        memo.show();
        if (!bytes.isEmpty()) memotest::Add(memo, bytes);
        PlaceCaret(memo, Pos{0, 0});
        memo.setFocus();
    }
    TMyMemo memo;
};

}  // namespace

// The macro specialises a template of Qt's and has to stand outside the unnamed namespace, after
// Pos is complete and before its first use as a column.
Q_DECLARE_METATYPE(Pos)

class TestMemoEditing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void twoDigitsMakeAByte();
    void digitsArrivingInABurstAreAllKept_data();
    void digitsArrivingInABurstAreAllKept();
    void thirtyTwoDigitsFillARow_data();
    void thirtyTwoDigitsFillARow();
    void overwritingCells_data();
    void overwritingCells();
    void digitsOffTheCellsTypeIntoTheNextCell_data();
    void digitsOffTheCellsTypeIntoTheNextCell();
    void keysThatChangeNothing_data();
    void keysThatChangeNothing();
    void keysThatTypeNothingGoToTheParent_data();
    void keysThatTypeNothingGoToTheParent();
    void rightAndLeftVisitOnlyDigits();
    void homeAndEnd();
    void keysTheBaseControlMovesWith_data();
    void keysTheBaseControlMovesWith();
    void readOnlyViewScrollsByKeys();
    void doubleClickSelectsACell();
    void clicksSelectCellsAndRows_data();
    void clicksSelectCellsAndRows();
    void dragBeyondTheViewScrollsOn_data();
    void dragBeyondTheViewScrollsOn();
    void clickBelowTheTextPutsTheCaretAtItsEnd_data();
    void clickBelowTheTextPutsTheCaretAtItsEnd();
    void readOnlyKeysScrollTheView_data();
    void readOnlyKeysScrollTheView();
    void shiftUpAndDownPastTheText_data();
    void shiftUpAndDownPastTheText();
    void inputMethodFollowsReadOnly_data();
    void inputMethodFollowsReadOnly();
    void wheelZoomsOnlyAReadOnlyView_data();
    void wheelZoomsOnlyAReadOnlyView();
    void selectAllKeepsTheView();
    void deleteAndBackspace_data();
    void deleteAndBackspace();
    void deletingTheOnlyByte();
    void keysOverASelection_data();
    void keysOverASelection();
    void aLoneDigitIsNoByte();
    void readOnlyMemoKeepsItsBytes();
    void clicksSnapToCells_data();
    void clicksSnapToCells();
    void dragSelectionsSnapToCells_data();
    void dragSelectionsSnapToCells();
    void rightClickKeepsTheSelection();
    void copyAndSelectAllOfAWindowMenu();
    void longSelectionCopiesItsTextAsItWas_data();
    void longSelectionCopiesItsTextAsItWas();
    void pasteOverwritesAndAppends_data();
    void pasteOverwritesAndAppends();
    void cutAndDropAreRefused();
    void inputMethodTextOnlyInTheTextStyle();
    void textStyleIsAPlainEditor();
    void tabMovesTheFocusInTheHexStyle_data();
    void tabMovesTheFocusInTheHexStyle();
    void randomKeysAndClicksKeepTextAndBufferInStep_data();
    void randomKeysAndClicksKeepTextAndBufferInStep();
};

void TestMemoEditing::initTestCase() {
    // Runs once before the tests; a flash time of 0 stops the caret from blinking.
    QApplication::setCursorFlashTime(0);
}

// The first digit is shown but not stored: the size stays 0 until the second completes the byte
// 12. The pair ab then adds a second byte behind it.
void TestMemoEditing::twoDigitsMakeAByte() {
    ShownMemo m(LEN_SIXTEEN);
    QSignalSpy changes(&m.memo, &TMyMemo::OnChange);
    Type(m.memo, QStringLiteral("1"));
    QCOMPARE(m.memo.GetBufSize(), 0ul);  // a lone first digit is no byte yet
    Type(m.memo, QStringLiteral("2"));
    QCOMPARE(m.memo.toPlainText(), QStringLiteral("12 "));
    QCOMPARE(BufferOf(m.memo), QByteArray("\x12"));
    QVERIFY(changes.count() > 0);
    unsigned long sizeAtLastNotice = 0;
    // The size is read inside the handler, so a notice sent before the new byte is stored would
    // record 1 instead of 2.
    connect(&m.memo, &TMyMemo::OnChange, this, [&] { sizeAtLastNotice = m.memo.GetBufSize(); });
    Type(m.memo, QStringLiteral("ab"));
    QCOMPARE(sizeAtLastNotice, 2ul);
    QCOMPARE(BufferOf(m.memo), QByteArray("\x12\xAB"));
}

void TestMemoEditing::digitsArrivingInABurstAreAllKept_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("startSize");
    QTest::addColumn<Pos>("caret");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("posted");  // queued for the event loop, or sent one after the other at once
    // These 32 digits make 16 bytes, in lower and upper case. With 16 more digits they give 24
    // bytes, three rows of 8 or one and a half of 16; doubled they fill a row of 32.
    const QString rowOfDigits = QStringLiteral("0123456789abcdefFEDCBA9876543210");
    QTest::newRow("16: a row typed into an empty memo, queued") << LEN_SIXTEEN << 0 << Pos{0, 0} << rowOfDigits << true;
    QTest::newRow("16: a row and a half, sent") << LEN_SIXTEEN << 0 << Pos{0, 0} << rowOfDigits + rowOfDigits.left(16) << false;
    QTest::newRow("8: three rows, queued") << LEN_EIGHT << 0 << Pos{0, 0} << rowOfDigits + rowOfDigits.left(16) << true;
    QTest::newRow("32: over the gap, queued") << LEN_THIRTY2 << 0 << Pos{0, 0} << rowOfDigits + rowOfDigits << true;
    QTest::newRow("16: overwriting a row, queued") << LEN_SIXTEEN << 20 << Pos{0, 0} << rowOfDigits << true;
    // The caret is on byte 7 of 10, so three bytes are overwritten and the other thirteen are
    // appended, all within one burst.
    QTest::newRow("16: overwriting into appending, sent") << LEN_SIXTEEN << 10 << Pos{21, 0} << rowOfDigits << false;
}

// Keys wait in the queue behind each other when the window is busy; the corrections each key leaves behind
// must still come before the next key.
void TestMemoEditing::digitsArrivingInABurstAreAllKept() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, startSize);
    QFETCH(Pos, caret);
    QFETCH(QString, digits);
    QFETCH(bool, posted);
    ShownMemo m(width, Counting(startSize));
    PlaceCaret(m.memo, caret);
    for (const QChar digit : digits) {
        // Posted events belong to Qt's queue, which deletes them, hence the new. The key code is
        // the same for each digit, as the event's text carries the character.
        if (posted)
            QCoreApplication::postEvent(&m.memo, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(digit)));
        else
            QTest::keyClick(&m.memo, digit.toLatin1());
    }
    // The loop above does not settle, so a digit can reach the memo while it still has work from
    // the one before waiting. Only here is the rest of the queue run.
    Settle(m.memo);
    QByteArray expected = Counting(startSize);
    const QByteArray typed = QByteArray::fromHex(digits.toLatin1());
    // The typed bytes replace as many from the caret's byte on. At column 21 that is byte 7: of
    // ten bytes 0 to 6 stay, sixteen typed ones follow, and mid(23) beyond the end adds nothing.
    const int first = memo::ByteIndexAt(memo::GeometryOf(width), memo::Caret{caret.column, caret.line});
    expected = expected.left(first) + typed + expected.mid(first + typed.size());
    QCOMPARE(BufferOf(m.memo), expected);
    QCOMPARE(m.memo.toPlainText(), Rendering(expected, width));
}

void TestMemoEditing::thirtyTwoDigitsFillARow_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::newRow("8 a row") << LEN_EIGHT;
    QTest::newRow("16 a row") << LEN_SIXTEEN;
    QTest::newRow("32 a row") << LEN_THIRTY2;
}

// Types two digits for each byte of a row, so 16, 32 or 64 by width, and expects a full row, its
// line break, and the caret at the start of the empty line behind it.
void TestMemoEditing::thirtyTwoDigitsFillARow() {
    QFETCH(TBytesOfEachLine, width);
    ShownMemo m(width);
    const QString digits = QStringLiteral("0123456789abcdef");
    QByteArray expected;
    for (int i = 0; i < BytesPerRow(width); ++i) {
        // Takes pairs from the 16 digits in turn: byte 0 gets 01, byte 7 gets ef, and byte 8
        // starts again at 01.
        Type(m.memo, digits.mid((2 * i) % 16, 2));
        expected.append(char(QByteArray::fromHex(digits.mid((2 * i) % 16, 2).toLatin1()).at(0)));
    }
    QCOMPARE(BufferOf(m.memo), expected);
    QCOMPARE(m.memo.toPlainText(), Rendering(expected, width));
    // The line break is there as soon as the row's last byte is complete; it does not wait for the
    // first digit of the next row.
    QVERIFY(m.memo.toPlainText().endsWith(QLatin1String(" \n")));
    if (width == LEN_SIXTEEN)
        QCOMPARE(m.memo.toPlainText(), QStringLiteral("01 23 45 67 89 AB CD EF    01 23 45 67 89 AB CD EF \n"));
    QCOMPARE(Caret(m.memo).line, 1);
    QCOMPARE(Caret(m.memo).column, 0);
}

void TestMemoEditing::overwritingCells_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("byteIndex");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("caretColumn");
    QTest::addColumn<int>("caretLine");
    // One digit over an existing byte counts at once: a in place of the 3 makes A4, with no wait
    // for a second digit, unlike at the end of the data.
    QTest::newRow("first digit") << 0 << 0 << "a" << 0 << 0xA4 << 1 << 0;
    QTest::newRow("both digits") << 0 << 0 << "aB" << 0 << 0xAB << 3 << 0;
    QTest::newRow("byte 7: over the gap") << 21 << 0 << "aB" << 7 << 0xAB << 27 << 0;
    // Column 22 is the low half of byte 7, so 34 becomes 3F and the caret goes on over the gap to
    // 27.
    QTest::newRow("second digit of byte 7") << 22 << 0 << "f" << 7 << 0x3F << 27 << 0;
    QTest::newRow("first byte after the gap") << 27 << 0 << "cd" << 8 << 0xCD << 30 << 0;
    QTest::newRow("last byte of a row") << 48 << 0 << "99" << 15 << 0x99 << 0 << 1;
    QTest::newRow("last byte of the data") << 9 << 1 << "0e" << 19 << 0x0E << 12 << 1;
}

void TestMemoEditing::overwritingCells() {
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(QString, keys);
    QFETCH(int, byteIndex);
    QFETCH(int, value);
    QFETCH(int, caretColumn);
    QFETCH(int, caretLine);
    ShownMemo m(LEN_SIXTEEN, QByteArray(20, '\x34'));
    PlaceCaret(m.memo, Pos{column, line});
    Type(m.memo, keys);
    QByteArray expected(20, '\x34');
    // Only this byte may differ from the start data, so a digit that spilled over into a neighbour
    // fails the comparison.
    expected[byteIndex] = char(value);
    QCOMPARE(BufferOf(m.memo), expected);
    QCOMPARE(m.memo.toPlainText(), Rendering(expected, LEN_SIXTEEN));
    QCOMPARE(Caret(m.memo).column, caretColumn);
    QCOMPARE(Caret(m.memo).line, caretLine);
}

void TestMemoEditing::digitsOffTheCellsTypeIntoTheNextCell_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("byteIndex");
    QTest::newRow("separator") << 20 << 2 << 0 << 1;
    QTest::newRow("separator of byte 7") << 20 << 23 << 0 << 8;
    QTest::newRow("gap") << 20 << 25 << 0 << 8;
    QTest::newRow("last separator") << 20 << 50 << 0 << 16;
    QTest::newRow("end of a full row inside the data") << 20 << 51 << 0 << 16;
    QTest::newRow("end of the last full row: appends") << 16 << 51 << 0 << 16;
}

void TestMemoEditing::digitsOffTheCellsTypeIntoTheNextCell() {
    QFETCH(int, size);
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(int, byteIndex);
    ShownMemo m(LEN_SIXTEEN, Counting(size));
    PlaceCaret(m.memo, Pos{column, line});
    Type(m.memo, QStringLiteral("EE"));
    QByteArray expected = Counting(size);
    // An index equal to the size means there is no cell to overwrite, so the new byte is expected
    // at the end.
    if (byteIndex == size)
        expected.append('\xEE');
    else
        expected[byteIndex] = '\xEE';
    QCOMPARE(BufferOf(m.memo), expected);
    QCOMPARE(m.memo.toPlainText(), Rendering(expected, LEN_SIXTEEN));
}

void TestMemoEditing::keysThatChangeNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("column");
    QTest::newRow("g") << int(Qt::Key_G) << 0 << 3;
    QTest::newRow("G") << int(Qt::Key_G) << int(Qt::ShiftModifier) << 3;
    QTest::newRow("space inside the data") << int(Qt::Key_Space) << 0 << 3;
    QTest::newRow("space on a separator") << int(Qt::Key_Space) << 0 << 5;
    QTest::newRow("Enter inside the data") << int(Qt::Key_Return) << 0 << 3;
    QTest::newRow("Enter at a first digit") << int(Qt::Key_Return) << 0 << 12;
    QTest::newRow("Enter at the end of a full row") << int(Qt::Key_Return) << 0 << 51;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << 3;
    QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << 6;
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 3;
    QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 3;
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << 3;
}

void TestMemoEditing::keysThatChangeNothing() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, column);
    ShownMemo m(LEN_SIXTEEN, Counting(20));
    Type(m.memo, QStringLiteral("5"));  // an edit before, for anything that would undo it
    PlaceCaret(m.memo, Pos{column, 0});
    // Taken after the edit and the caret move, so that only the key under test can make a
    // difference. Text and buffer are kept apart, as a key could change one and leave the other
    // alone.
    const QString before = m.memo.toPlainText();
    const QByteArray bytes = BufferOf(m.memo);
    Key(m.memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m.memo.toPlainText(), before);
    QCOMPARE(BufferOf(m.memo), bytes);
}

// A key the memo has no use for has to reach the parent, where Escape may close a dialog, for
// example. Keys it turns down on purpose, such as cut or a letter that is no hex digit, stop at
// the memo.
void TestMemoEditing::keysThatTypeNothingGoToTheParent_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");  // as the window system sends it
    QTest::addColumn<bool>("reachesParent");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "\x1b" << true;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << "" << true;
    // The platform's own binding, where it has one (Ctrl+K on X11).
    for (const QKeySequence& binding : QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine).mid(0, 1)) {
        // The loop takes at most the first binding, of which this is the first key press. Where
        // the platform has none the loop adds no row, and the test just has one row fewer.
        const QKeyCombination chord = binding[0];
        QTest::newRow("deletion to the end of the line")
            << int(chord.key()) << int(chord.keyboardModifiers()) << QString() << false;
    }
    QTest::newRow("Ctrl+X: cut") << int(Qt::Key_X) << int(Qt::ControlModifier) << "\x18" << false;
    QTest::newRow("x") << int(Qt::Key_X) << 0 << "x" << false;
}

void TestMemoEditing::keysThatTypeNothingGoToTheParent() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, reachesParent);
    // A parent that notes the last key press to reach it. 0 stands for none, as no key in the
    // table has that code.
    class KeyRecorder : public QWidget {
    public:
        int lastKey = 0;

    protected:
        void keyPressEvent(QKeyEvent* e) override { lastKey = e->key(); }
    };
    KeyRecorder parent;
    // The parent owns the memo and deletes it at the end of the test.
    auto* memo = new TMyMemo(&parent);
    memo->setBytesOfEachLine(LEN_SIXTEEN);
    memotest::Add(*memo, Counting(20));
    const QString before = memo->toPlainText();
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    // Sent straight to the memo, which is never shown here and needs no focus for it. Qt passes a
    // key press that a widget leaves unaccepted on to its parent.
    QCoreApplication::sendEvent(memo, &press);
    Settle(*memo);
    QCOMPARE(parent.lastKey == key, reachesParent);
    QCOMPARE(memo->toPlainText(), before);
    QCOMPARE(BufferOf(*memo), Counting(20));
}

void TestMemoEditing::rightAndLeftVisitOnlyDigits() {
    ShownMemo m(LEN_SIXTEEN, Counting(20));
    QList<int> expected;
    // Byte k has its digits at 3k and 3k + 1, and three columns further on from byte 8: byte 7
    // gives 21 and 22, byte 8 gives 27 and 28. No blank is in the list.
    for (int k = 0; k < 16; ++k) expected << 3 * k + (k >= 8 ? 3 : 0) << 3 * k + (k >= 8 ? 3 : 0) + 1;
    QList<int> visited;
    while (Caret(m.memo).line == 0) {
        visited << Caret(m.memo).column;
        Key(m.memo, Qt::Key_Right);
    }
    QCOMPARE(visited, expected);
    QCOMPARE(Caret(m.memo).column, 0);
    Key(m.memo, Qt::Key_Left);
    QList<int> back;
    while (Caret(m.memo).line == 0) {
        // The columns now come from right to left; putting each in front lets the list be compared
        // with the same expected one.
        back.prepend(Caret(m.memo).column);
        // At the start of the text Left has nowhere to go and the line stays 0, so without this
        // the loop would not end.
        if (Caret(m.memo).column == 0) break;
        Key(m.memo, Qt::Key_Left);
    }
    QCOMPARE(back, expected);
    // Shift with an arrow selects as the base control does.
    PlaceCaret(m.memo, Pos{3, 0});
    // With Shift the caret moves by characters: two presses from column 3 select the digits of
    // byte 1 without the blank behind them.
    Key(m.memo, Qt::Key_Right, Qt::ShiftModifier);
    Key(m.memo, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(m.memo.SelectedText(), QStringLiteral("01"));
}

void TestMemoEditing::keysTheBaseControlMovesWith_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Pos>("from");
    QTest::addColumn<Pos>("to");
    QTest::addColumn<QString>("selected");
    const int shift = int(Qt::ShiftModifier);
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Down keeps the column") << int(Qt::Key_Down) << 0 << Pos{9, 0} << Pos{9, 1} << "";
    QTest::newRow("Down onto a shorter last line") << int(Qt::Key_Down) << 0 << Pos{48, 1} << Pos{12, 2} << "";
    QTest::newRow("Down on the last line stays") << int(Qt::Key_Down) << 0 << Pos{3, 2} << Pos{3, 2} << "";
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << Pos{27, 1} << Pos{27, 0} << "";
    // From the start of one line to the start of the next is the whole row with its line break,
    // which is just what Rendering gives for 16 bytes.
    QTest::newRow("Shift+Down selects a line") << int(Qt::Key_Down) << shift << Pos{0, 0} << Pos{0, 1}
                                               << Rendering(Counting(16, 1), LEN_SIXTEEN);
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << Pos{3, 0} << Pos{12, 2} << "";
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << ctrl << Pos{3, 2} << Pos{0, 0} << "";
    // Column 45 is byte 14, whose value is 0F because the count starts at 1. The line break is not
    // taken in.
    QTest::newRow("Shift+End to the end of the line") << int(Qt::Key_End) << shift << Pos{45, 0} << Pos{51, 0} << "0F 10 ";
}

// What the text control under the memo does with the keys the memo leaves to it.
void TestMemoEditing::keysTheBaseControlMovesWith() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(Pos, from);
    QFETCH(Pos, to);
    QFETCH(QString, selected);
    ShownMemo m(LEN_SIXTEEN, Counting(36, 1));
    PlaceCaret(m.memo, from);
    Key(m.memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(Caret(m.memo).column, to.column);
    QCOMPARE(Caret(m.memo).line, to.line);
    QCOMPARE(m.memo.SelectedText(), selected);
    QCOMPARE(BufferOf(m.memo), Counting(36, 1));
}

void TestMemoEditing::readOnlyViewScrollsByKeys() {
    // 200 rows are far more than a window 300 pixels high can show, so the view has room to
    // scroll.
    ShownMemo m(LEN_SIXTEEN, Counting(16 * 200));
    m.memo.setReadOnly(true);
    QScrollBar* bar = m.memo.verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    // The scroll bar counts in rows: Down takes it from 0 to 1, and PageDown then adds one page
    // step.
    Key(m.memo, Qt::Key_Down);
    QCOMPARE(bar->value(), 1);
    Key(m.memo, Qt::Key_PageDown);
    QCOMPARE(bar->value(), 1 + bar->pageStep());
    QCOMPARE(m.memo.CaretPosition(), 0);  // no keyboard caret in a read-only view
    // Shift+Down selects in an editable memo. Here it must not, as there is no keyboard caret to
    // select from.
    Key(m.memo, Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(!m.memo.HasSelection());
    QCOMPARE(BufferOf(m.memo), Counting(16 * 200));
}

void TestMemoEditing::doubleClickSelectsACell() {
    ShownMemo m(LEN_SIXTEEN, Counting(20));
    QVERIFY(QTest::qWaitForWindowExposed(&m.memo));
    // Press, release, the second press (the double click) and its release, as the window system sends them.
    const QPoint cell = PointOf(m.memo, Pos{16, 0});
    QTest::mouseDClick(m.memo.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseRelease(m.memo.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    Settle(m.memo);
    QCOMPARE(m.memo.SelectedText(), QStringLiteral("05 "));  // the word, then snapped to its cell
}

void TestMemoEditing::clicksSelectCellsAndRows_data() {
    QTest::addColumn<int>("clicks");  // 2: a double click, 3: a triple click, the last press held
    QTest::addColumn<Pos>("at");
    QTest::addColumn<Pos>("to");        // where the held button is dragged to, or Shift+clicked
    QTest::addColumn<bool>("shiftClick");  // released at `at`, then a Shift+click at `to`
    QTest::addColumn<QString>("selected");
    // The bytes count from 0, so a cell's value is its index. The rows come with their line
    // breaks, which a selection by rows takes in.
    const QString row0 = Rendering(Counting(16), LEN_SIXTEEN);
    const QString row1 = Rendering(Counting(16, 16), LEN_SIXTEEN);
    const QString row2 = Rendering(Counting(16, 32), LEN_SIXTEEN);
    QTest::newRow("triple click: the row and its line break") << 3 << Pos{4, 1} << Pos{4, 1} << false << row1;
    QTest::newRow("triple click, dragged a row down") << 3 << Pos{4, 0} << Pos{10, 1} << false << row0 + row1;
    QTest::newRow("triple click, dragged a row up") << 3 << Pos{4, 2} << Pos{40, 1} << false << row1 + row2;
    QTest::newRow("triple click, then Shift+click two rows down") << 3 << Pos{4, 0} << Pos{10, 2} << true << row0 + row1 + row2;
    // Column 3 is in byte 1 and column 10 is the second digit of byte 3, so the cells 1 to 3 are
    // taken, each with the blank behind it.
    QTest::newRow("double click, dragged right: whole cells") << 2 << Pos{3, 0} << Pos{10, 0} << false << "01 02 03 ";
    // The drag ends to the left of where it began, yet the cell first double-clicked, byte 3,
    // stays in the selection.
    QTest::newRow("double click, dragged left onto a first digit") << 2 << Pos{9, 0} << Pos{3, 0} << false << "01 02 03 ";
    // Column 18 is byte 6 and 28 the second digit of byte 8. The blanks of the gap between 07 and
    // 08 are part of the selected text.
    QTest::newRow("double click, dragged over the gap") << 2 << Pos{18, 0} << Pos{28, 0} << false << "06 07    08 ";
    QTest::newRow("double click, dragged onto the next row") << 2 << Pos{3, 0} << Pos{4, 1} << false
                                                            << row0.mid(3) + "10 11 ";
}

// A double click selects a cell (a word of the row) and a third click the row; with the button held, or
// with Shift and a later click, the selection grows by cells or by rows. The gesture comes in one burst.
void TestMemoEditing::clicksSelectCellsAndRows() {
    QFETCH(int, clicks);
    QFETCH(Pos, at);
    QFETCH(Pos, to);
    QFETCH(bool, shiftClick);
    QFETCH(QString, selected);
    ShownMemo m(LEN_SIXTEEN, Counting(48));
    QVERIFY(QTest::qWaitForWindowExposed(&m.memo));
    {
        WindowMouse mouse(m.memo);
        // The last press is still held after this: a drag can go straight on, while a Shift+click
        // first needs the release.
        mouse.Clicks(clicks, PointOf(m.memo, at));
        if (shiftClick) {
            mouse.Release(PointOf(m.memo, at));
            mouse.Press(PointOf(m.memo, to), Qt::ShiftModifier);
        } else {
            mouse.Move(PointOf(m.memo, to));
        }
        mouse.Release(PointOf(m.memo, to));
    }
    // Only now do the events the memo posted to itself run, with the whole gesture already behind
    // them.
    Settle(m.memo);
    QCOMPARE(m.memo.SelectedText(), selected);
    QCOMPARE(BufferOf(m.memo), Counting(48));
}

void TestMemoEditing::dragBeyondTheViewScrollsOn_data() {
    QTest::addColumn<int>("clicks");  // the presses before the drag: 1 selects by characters, 2 by cells, 3 by rows
    QTest::addColumn<bool>("up");
    QTest::addColumn<Pos>("kept");  // the end of the selection the drag started from, snapped to cells
    QTest::newRow("down, by characters") << 1 << false << Pos{3, 3};
    QTest::newRow("down, by cells") << 2 << false << Pos{3, 3};
    QTest::newRow("down, by rows") << 3 << false << Pos{0, 3};
    QTest::newRow("up, by characters") << 1 << true << Pos{6, 53};
    QTest::newRow("up, by cells") << 2 << true << Pos{6, 53};
    QTest::newRow("up, by rows") << 3 << true << Pos{0, 54};
}

// Held beyond the top or the bottom of the view, the pointer keeps the view scrolling and the selection
// growing with it, whichever way the press started selecting.
void TestMemoEditing::dragBeyondTheViewScrollsOn() {
    QFETCH(int, clicks);
    QFETCH(bool, up);
    QFETCH(Pos, kept);
    const QByteArray bytes = Counting(16 * 100);
    ShownMemo m(LEN_SIXTEEN, bytes);
    QVERIFY(QTest::qWaitForWindowExposed(&m.memo));
    QScrollBar* bar = m.memo.verticalScrollBar();
    // For a drag upwards the view starts 50 rows down, so that it has somewhere to scroll to.
    bar->setValue(up ? 50 : 0);
    const Pos pressed{4, up ? 53 : 3};
    // The point lies 20 pixels above or below the viewport, straight over or under the character
    // pressed.
    const QPoint outside(PointOf(m.memo, pressed).x(), up ? -20 : m.memo.viewport()->height() + 20);
    WindowMouse mouse(m.memo);
    mouse.Clicks(clicks, PointOf(m.memo, pressed));
    // This one move has to be enough: the pointer then rests outside, and the view must go on
    // scrolling with no further mouse event.
    mouse.Move(outside);
    // QTRY_VERIFY runs the event loop until the condition holds or its time is up, which is what
    // lets the view scroll on.
    if (up)
        QTRY_VERIFY(bar->value() <= 40);
    else
        QTRY_VERIFY(bar->value() >= 10);
    // While the button is held, the moving end of the selection is on the row at the edge of the view.
    const int caretLine = m.memo.CaretLine();
    QVERIFY2(caretLine >= bar->value() && caretLine <= bar->value() + bar->pageStep() && caretLine != pressed.line,
             qPrintable(QStringLiteral("caret on line %1, view from line %2").arg(caretLine).arg(bar->value())));
    if (clicks == 3) QCOMPARE(m.memo.CaretColumn(), 0);  // whole rows
    mouse.Release(outside);
    Settle(m.memo);
    // A drag up moves the start of the selection and a drag down its end, so the side that has to
    // stay put depends on the direction.
    const qint64 keptEnd = up ? m.memo.SelectionEnd() : m.memo.SelectionStart();
    QCOMPARE(keptEnd, PositionOf(m.memo, kept));
    // The other side has to stay on the line where the caret was while the button was held:
    // neither the release nor the snapping to cells may take it to another row.
    QCOMPARE(up ? m.memo.TextModel().LineOf(m.memo.SelectionStart()) : m.memo.TextModel().LineOf(m.memo.SelectionEnd()),
             caretLine);
    QCOMPARE(BufferOf(m.memo), bytes);
}

void TestMemoEditing::clickBelowTheTextPutsTheCaretAtItsEnd_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("column");  // of the click, on the last line's height and three lines below it
    QTest::addColumn<Pos>("caret");
    QTest::newRow("below a part row") << 20 << 3 << Pos{12, 1};
    QTest::newRow("below one byte") << 1 << 1 << Pos{3, 0};
    QTest::newRow("below full rows: the empty last line") << 32 << 9 << Pos{0, 2};
    QTest::newRow("below an empty memo") << 0 << 6 << Pos{0, 0};
}

void TestMemoEditing::clickBelowTheTextPutsTheCaretAtItsEnd() {
    QFETCH(int, size);
    QFETCH(int, column);
    QFETCH(Pos, caret);
    ShownMemo m(LEN_SIXTEEN, Counting(size));
    QVERIFY(QTest::qWaitForWindowExposed(&m.memo));
    const int lastLine = m.memo.TextModel().LineCount() - 1;
    // The start of the last line gives the left edge and the height of a row, even if that line is
    // empty.
    const QRect lastRow = m.memo.CursorRect(m.memo.TextModel().LineStart(lastLine));
    // The column is turned into pixels by the width of a digit. Three row heights below the last
    // row the point lies where there is no text.
    const QPoint below(lastRow.left() + int(column * m.memo.fontMetrics().horizontalAdvance(u'0')) + 2,
                       lastRow.bottom() + 3 * lastRow.height());
    {
        WindowMouse mouse(m.memo);
        mouse.Press(below);
        mouse.Release(below);
    }
    Settle(m.memo);
    QCOMPARE(Caret(m.memo).column, caret.column);
    QCOMPARE(Caret(m.memo).line, caret.line);
    QVERIFY(!m.memo.HasSelection());
}

// The expected move is the rows plus the pages times the page step. 1000 is more than the 200 rows
// there are, so those two cases end at the top and the bottom.
void TestMemoEditing::readOnlyKeysScrollTheView_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("rows");   // the view moves by rows and pages (beyond its ends: to that end)
    QTest::addColumn<int>("pages");
    const int shift = int(Qt::ShiftModifier);
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << -1 << 0;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << ctrl << 1 << 0;
    QTest::newRow("Shift+Up") << int(Qt::Key_Up) << shift << -1 << 0;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0 << 0 << -1;
    QTest::newRow("Shift+PageDown: not a page key") << int(Qt::Key_PageDown) << shift << 0 << 0;
    QTest::newRow("Ctrl+Home: the top") << int(Qt::Key_Home) << ctrl << -1000 << 0;
    QTest::newRow("Ctrl+End: the bottom") << int(Qt::Key_End) << ctrl << 1000 << 0;
}

// A read-only memo has no keyboard caret: its navigation keys scroll the view, and leave the caret and
// the selection where they are. Keys typed one after the other, as they come when held down.
void TestMemoEditing::readOnlyKeysScrollTheView() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, rows);
    QFETCH(int, pages);
    ShownMemo m(LEN_SIXTEEN, Counting(16 * 200));
    m.memo.setReadOnly(true);
    QScrollBar* bar = m.memo.verticalScrollBar();
    // Starts away from both ends, so that the view can move either way.
    bar->setValue(50);
    // Two presses with no settling in between, and both must count: Up takes the view from 50 to
    // 48.
    for (int i = 0; i < 2; ++i) QTest::keyClick(&m.memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    Settle(m.memo);
    // The bounds cut the sum to what the bar can show: for Ctrl+Home 50 - 2000 becomes the
    // minimum.
    QCOMPARE(bar->value(), qBound(bar->minimum(), 50 + 2 * (rows + pages * bar->pageStep()), bar->maximum()));
    QCOMPARE(m.memo.CaretPosition(), 0);
    QVERIFY(!m.memo.HasSelection());
    QCOMPARE(BufferOf(m.memo), Counting(16 * 200));
}

void TestMemoEditing::shiftUpAndDownPastTheText_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<Pos>("from");
    QTest::addColumn<Pos>("to");
    QTest::addColumn<QString>("selected");
    const QString row0 = Rendering(Counting(16, 1), LEN_SIXTEEN);
    const QString row1 = Rendering(Counting(16, 17), LEN_SIXTEEN);
    // There is no line above, so with Shift the caret goes to the start of the text and the three
    // cells before column 9 are selected.
    QTest::newRow("Shift+Up on the first line: to the start") << QKeySequence("Shift+Up") << Pos{9, 0} << Pos{0, 0} << row0.left(9);
    QTest::newRow("Shift+Down on the last line: to the end") << QKeySequence("Shift+Down") << Pos{3, 2} << Pos{12, 2} << "22 23 24 ";
    QTest::newRow("then back down: the column is that of the start") << QKeySequence("Shift+Up, Shift+Down") << Pos{9, 0}
                                                                     << Pos{0, 1} << row0.mid(9);
    QTest::newRow("then back up: the column is that of the end") << QKeySequence("Shift+Down, Shift+Up") << Pos{3, 2}
                                                                 << Pos{12, 1} << row1.mid(12) + "21 ";
    QTest::newRow("Up on the first line without Shift stays") << QKeySequence("Up") << Pos{9, 0} << Pos{9, 0} << "";
}

void TestMemoEditing::shiftUpAndDownPastTheText() {
    QFETCH(QKeySequence, keys);
    QFETCH(Pos, from);
    QFETCH(Pos, to);
    QFETCH(QString, selected);
    ShownMemo m(LEN_SIXTEEN, Counting(36, 1));
    PlaceCaret(m.memo, from);
    // The sequence lists the presses of a row in order; they are sent one after the other without
    // settling.
    for (int i = 0; i < keys.count(); ++i) QTest::keyClick(&m.memo, keys[i].key(), keys[i].keyboardModifiers());
    Settle(m.memo);
    QCOMPARE(Caret(m.memo).column, to.column);
    QCOMPARE(Caret(m.memo).line, to.line);
    QCOMPARE(m.memo.SelectedText(), selected);
}

void TestMemoEditing::inputMethodFollowsReadOnly_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("editable") << false;
    QTest::newRow("read-only") << true;
}

// An input method serves a text that can be edited, as one of many lines; the memo is made read-only and
// editable again before it is asked.
void TestMemoEditing::inputMethodFollowsReadOnly() {
    QFETCH(bool, readOnly);
    ShownMemo m(LEN_SIXTEEN, Counting(20));
    // The opposite is set first, so the state asked for comes from a real change and not from what
    // the memo started with.
    m.memo.setReadOnly(!readOnly);
    m.memo.setReadOnly(readOnly);
    QCOMPARE(m.memo.testAttribute(Qt::WA_InputMethodEnabled), !readOnly);
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    // Asks the way an input method does, as the answer to ImEnabled and the widget's attribute
    // could disagree.
    QCoreApplication::sendEvent(&m.memo, &query);
    QCOMPARE(query.value(Qt::ImEnabled).toBool(), !readOnly);
    QVERIFY(Qt::InputMethodHints(query.value(Qt::ImHints).toInt()) & Qt::ImhMultiLine);
}

// A notch is a wheel event of 120 units. The last column is the change in font size, a point for
// each notch and negative for a smaller text.
void TestMemoEditing::wheelZoomsOnlyAReadOnlyView_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("notches");  // up, away from the user
    QTest::addColumn<int>("pointsLarger");
    QTest::newRow("read-only, Ctrl: zooms in") << true << int(Qt::ControlModifier) << 2 << 2;
    QTest::newRow("read-only, Ctrl: zooms out") << true << int(Qt::ControlModifier) << -3 << -3;
    QTest::newRow("read-only, no Ctrl: scrolls") << true << 0 << -3 << 0;
    QTest::newRow("editable, Ctrl: scrolls") << false << int(Qt::ControlModifier) << -3 << 0;
}

// Ctrl with the wheel changes the size of a read-only text, a point a notch; otherwise the wheel scrolls.
void TestMemoEditing::wheelZoomsOnlyAReadOnlyView() {
    QFETCH(bool, readOnly);
    QFETCH(int, modifiers);
    QFETCH(int, notches);
    QFETCH(int, pointsLarger);
    ShownMemo m(LEN_SIXTEEN, Counting(16 * 200));
    m.memo.setReadOnly(readOnly);
    const qreal pointSize = m.memo.font().pointSizeF();
    QScrollBar* bar = m.memo.verticalScrollBar();
    const QPoint at = m.memo.viewport()->rect().center();
    // Counts from 0 towards the number of notches in either direction: for -3 the loop runs with
    // 0, -1 and -2, and each turn sends one notch down.
    const int step = notches > 0 ? 1 : -1;
    for (int i = 0; i != notches; i += step) {
        QWheelEvent wheel(at, m.memo.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * step), Qt::NoButton,
                          Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m.memo.viewport(), &wheel);
    }
    Settle(m.memo);
    QCOMPARE(m.memo.font().pointSizeF(), pointSize + pointsLarger);
    // The view starts at the top, where only scrolling down can be seen, so the rows that expect
    // no zoom turn the wheel down. The rows that zoom must leave the bar at 0.
    QCOMPARE(bar->value() > 0, pointsLarger == 0);
}

void TestMemoEditing::selectAllKeepsTheView() {
    ShownMemo m(LEN_SIXTEEN, Counting(16 * 200));
    QScrollBar* bar = m.memo.verticalScrollBar();
    // At 20 a jump to the start or to the end of the text would both show.
    bar->setValue(20);
    Key(m.memo, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m.memo.SelectedText(), Rendering(Counting(16 * 200), LEN_SIXTEEN));
    QCOMPARE(bar->value(), 20);
}

void TestMemoEditing::homeAndEnd() {
    ShownMemo m(LEN_SIXTEEN, Counting(32));
    PlaceCaret(m.memo, Pos{9, 1});
    Key(m.memo, Qt::Key_End);
    QCOMPARE(Caret(m.memo).line, 1);
    QCOMPARE(Caret(m.memo).column, 51);  // the end of the last line that holds text
    Key(m.memo, Qt::Key_Home);
    QCOMPARE(Caret(m.memo).line, 0);
    QCOMPARE(Caret(m.memo).column, 0);
}

// The 20 bytes have their index as value. On the first digit of a cell Delete removes that byte
// and Backspace the one before it. Between the two digits of a cell both keys only move the caret,
// and removed is -1.
void TestMemoEditing::deleteAndBackspace_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("removed");  // index of the byte removed, -1 for none
    QTest::addColumn<int>("caretColumn");
    QTest::addColumn<int>("caretLine");
    const int del = Qt::Key_Delete;
    const int back = Qt::Key_Backspace;
    QTest::newRow("Delete at a first digit") << del << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("Delete after the gap") << del << 27 << 0 << 8 << 27 << 0;
    QTest::newRow("Delete on line 1") << del << 3 << 1 << 17 << 3 << 1;
    QTest::newRow("Delete between digits moves on") << del << 1 << 0 << -1 << 3 << 0;
    // The caret moves on to the next cell, over the separator and the gap, not just to the blank
    // at 23.
    QTest::newRow("Delete between digits of byte 7") << del << 22 << 0 << -1 << 27 << 0;
    QTest::newRow("Delete at the end does nothing") << del << 12 << 1 << -1 << 12 << 1;
    QTest::newRow("Backspace at the second cell") << back << 3 << 0 << 0 << 0 << 0;
    QTest::newRow("Backspace at line 1") << back << 0 << 1 << 15 << 48 << 0;
    QTest::newRow("Backspace after the gap") << back << 27 << 0 << 7 << 21 << 0;
    QTest::newRow("Backspace at the end") << back << 12 << 1 << 19 << 9 << 1;
    QTest::newRow("Backspace at the start does nothing") << back << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("Backspace between digits moves back") << back << 4 << 0 << -1 << 3 << 0;
}

void TestMemoEditing::deleteAndBackspace() {
    QFETCH(int, key);
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(int, removed);
    QFETCH(int, caretColumn);
    QFETCH(int, caretLine);
    ShownMemo m(LEN_SIXTEEN, Counting(20));
    PlaceCaret(m.memo, Pos{column, line});
    Key(m.memo, Qt::Key(key));
    QByteArray expected = Counting(20);
    if (removed >= 0) expected.remove(removed, 1);
    QCOMPARE(BufferOf(m.memo), expected);
    // Cells behind the removed byte move up, some of them across the gap or a line break, so the
    // whole text is compared and not one row.
    QCOMPARE(m.memo.toPlainText(), Rendering(expected, LEN_SIXTEEN));
    QCOMPARE(Caret(m.memo).column, caretColumn);
    QCOMPARE(Caret(m.memo).line, caretLine);
}

// The only byte can go from either side, by Delete in front of it at column 0 or by Backspace
// behind it at column 3. After that the text is empty, the size is 0 and GetBuf gives a null
// pointer.
void TestMemoEditing::deletingTheOnlyByte() {
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        ShownMemo m(LEN_SIXTEEN);
        Type(m.memo, QStringLiteral("12"));
        // No size in this test comes near 99, so a change notice that never came fails the last
        // check.
        unsigned long sizeAtLastNotice = 99;
        connect(&m.memo, &TMyMemo::OnChange, this, [&] { sizeAtLastNotice = m.memo.GetBufSize(); });
        PlaceCaret(m.memo, Pos{key == Qt::Key_Delete ? 0 : 3, 0});
        Key(m.memo, key);
        QCOMPARE(m.memo.toPlainText(), QString());
        QCOMPARE(m.memo.GetBufSize(), 0ul);
        QCOMPARE(m.memo.GetBuf(), nullptr);
        QCOMPARE(sizeAtLastNotice, 0ul);
    }
}

void TestMemoEditing::keysOverASelection_data() {
    QTest::addColumn<QString>("selectBy");  // "drag" over the columns of line 0, or "shift" with Shift+Right from the first
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<int>("toColumn");  // for "shift", the number of Shift+Right presses
    QTest::addColumn<QString>("keys");  // queued at once: <Del>, <BS>, or hex digits
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Pos>("caret");
    const QByteArray start = Counting(40);
    // Both helpers work on a copy, so start stays whole for the next row: without takes a range of
    // bytes out, with overwrites bytes from a place on and keeps the length.
    const auto without = [&start](int first, int count) { return QByteArray(start).remove(first, count); };
    const auto with = [&start](int at, const QByteArray& typed) { return QByteArray(start).replace(at, typed.size(), typed); };
    // The drag runs from inside byte 0 to inside byte 3. Snapped to whole cells it covers four
    // bytes, and all four go.
    QTest::newRow("drag 00..03, Delete") << "drag" << 1 << 10 << "<Del>" << without(0, 4) << Pos{0, 0};
    QTest::newRow("drag 00..03, Backspace") << "drag" << 1 << 10 << "<BS>" << without(0, 4) << Pos{0, 0};
    // Digits do not replace a selection as a whole: FF overwrites the first byte selected and the
    // other three stay.
    QTest::newRow("drag 00..03, FF") << "drag" << 1 << 10 << "FF" << with(0, "\xFF") << Pos{3, 0};
    // After Delete the data begin with 04, which 11 then overwrites. The expression sets byte 4
    // first and then drops the four bytes before it.
    QTest::newRow("drag 00..03, Delete, 11") << "drag" << 1 << 10 << "<Del>11" << with(4, "\x11").mid(4) << Pos{3, 0};
    QTest::newRow("drag dragged back, Delete") << "drag" << 10 << 1 << "<Del>" << without(0, 4) << Pos{0, 0};
    // Column 29 is the blank behind byte 8, so bytes 7 and 8 go; the gap between them is no data.
    QTest::newRow("drag over the gap, Delete") << "drag" << 21 << 29 << "<Del>" << without(7, 2) << Pos{21, 0};
    QTest::newRow("drag over the gap, abcd") << "drag" << 21 << 29 << "abcd" << with(7, "\xAB\xCD") << Pos{30, 0};
    QTest::newRow("shift 01..02, Delete") << "shift" << 3 << 6 << "<Del>" << without(1, 2) << Pos{3, 0};
    QTest::newRow("shift 01..02, Backspace") << "shift" << 3 << 6 << "<BS>" << without(1, 2) << Pos{3, 0};
    // Four presses from column 3 end at column 7, inside byte 2. That byte is removed as a whole,
    // together with byte 1.
    QTest::newRow("shift into a cell, Backspace") << "shift" << 3 << 4 << "<BS>" << without(1, 2) << Pos{3, 0};
    QTest::newRow("shift 01..02, FF") << "shift" << 3 << 6 << "FF" << with(1, "\xFF") << Pos{6, 0};
    // Nine characters from column 45 are the two last cells of the row, its line break and the two
    // digits of byte 16, so bytes 14 to 16 go.
    QTest::newRow("shift over a row's end, Delete") << "shift" << 45 << 9 << "<Del>" << without(14, 3) << Pos{45, 0};
    // Only the blank behind byte 1 is selected, which is no byte. The data stay, and the caret
    // moves to the cell at 6.
    QTest::newRow("shift over a separator only, Delete") << "shift" << 5 << 1 << "<Del>" << start << Pos{6, 0};
    // The 40 bytes have 131 characters of text, so the end is reached after 128 presses and the
    // others have nothing left to select.
    QTest::newRow("shift to the end, Delete") << "shift" << 3 << 200 << "<Del>" << without(1, 39) << Pos{3, 0};
}

// Delete, Backspace and digits over a selection act on the bytes selected, not on the byte after its end.
void TestMemoEditing::keysOverASelection() {
    QFETCH(QString, selectBy);
    QFETCH(int, fromColumn);
    QFETCH(int, toColumn);
    QFETCH(QString, keys);
    QFETCH(QByteArray, bytes);
    QFETCH(Pos, caret);
    ShownMemo m(LEN_SIXTEEN, Counting(40));
    QVERIFY(QTest::qWaitForWindowExposed(&m.memo));
    // Starts at the present size, so the row that removes nothing passes even if no notice comes.
    unsigned long sizeAtLastNotice = m.memo.GetBufSize();
    connect(&m.memo, &TMyMemo::OnChange, this, [&] { sizeAtLastNotice = m.memo.GetBufSize(); });
    // Queues press and release as they pile up while a window is busy. Qt owns the posted events
    // and deletes them.
    const auto post = [&m](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QCoreApplication::postEvent(&m.memo, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
        QCoreApplication::postEvent(&m.memo, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
    };
    if (selectBy == QLatin1String("drag")) {
        // The drag is not settled either, so the keys that follow can meet a selection whose
        // corrections are still waiting.
        WindowMouse mouse(m.memo);
        mouse.Press(PointOf(m.memo, Pos{fromColumn, 0}));
        mouse.Move(PointOf(m.memo, Pos{toColumn, 0}));
        mouse.Release(PointOf(m.memo, Pos{toColumn, 0}));
    } else {
        PlaceCaret(m.memo, Pos{fromColumn, 0});
        for (int i = 0; i < toColumn; ++i) post(Qt::Key_Right, Qt::ShiftModifier, QString());
    }
    // The keys wait in the queue behind the selection and each other.
    for (qsizetype i = 0; i < keys.size();) {
        // A tag stands for one key press and is passed over by its length, 5 characters or 4;
        // anything else is typed as a digit.
        if (keys.mid(i).startsWith(QLatin1String("<Del>"))) {
            post(Qt::Key_Delete, Qt::NoModifier, QString());
            i += 5;
        } else if (keys.mid(i).startsWith(QLatin1String("<BS>"))) {
            post(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            i += 4;
        } else {
            post(Qt::Key_A, Qt::NoModifier, keys.mid(i, 1));
            i += 1;
        }
    }
    Settle(m.memo);
    QCOMPARE(BufferOf(m.memo), bytes);
    QCOMPARE(m.memo.toPlainText(), Rendering(bytes, LEN_SIXTEEN));
    QCOMPARE(Caret(m.memo).column, caret.column);
    QCOMPARE(Caret(m.memo).line, caret.line);
    QVERIFY(!m.memo.HasSelection());
    // After the last key the last notice must have seen the final size, or a byte counter fed by
    // these notices would stay wrong.
    QCOMPARE(sizeAtLastNotice, m.memo.GetBufSize());
}

void TestMemoEditing::aLoneDigitIsNoByte() {
    ShownMemo m(LEN_SIXTEEN, Counting(20));
    PlaceCaret(m.memo, Pos{12, 1});
    Type(m.memo, QStringLiteral("5"));
    // Puts the caret back in front of the 5, so that the 7 takes its place instead of completing
    // it to 57.
    Key(m.memo, Qt::Key_Left);
    Type(m.memo, QStringLiteral("7"));  // over the lone digit: still no byte
    QCOMPARE(m.memo.toPlainText(), Rendering(Counting(20), LEN_SIXTEEN) + QLatin1Char('7'));
    QCOMPARE(BufferOf(m.memo), Counting(20));
    Type(m.memo, QStringLiteral("8"));
    // 7 and 8 make one new byte behind the twenty, and nothing is left of the 5.
    QCOMPARE(BufferOf(m.memo), Counting(20) + '\x78');

    Type(m.memo, QStringLiteral("9"));
    Key(m.memo, Qt::Key_Left);
    Key(m.memo, Qt::Key_Delete);  // removes the lone digit, not a byte
    QCOMPARE(BufferOf(m.memo), Counting(20) + '\x78');
    QCOMPARE(m.memo.toPlainText(), Rendering(Counting(20) + '\x78', LEN_SIXTEEN));

    Type(m.memo, QStringLiteral("9"));
    Key(m.memo, Qt::Key_Left);
    Key(m.memo, Qt::Key_Backspace);  // removes the byte before it, and the lone digit with it
    QCOMPARE(BufferOf(m.memo), Counting(20));
    QCOMPARE(m.memo.toPlainText(), Rendering(Counting(20), LEN_SIXTEEN));
}

void TestMemoEditing::readOnlyMemoKeepsItsBytes() {
    ShownMemo m(LEN_SIXTEEN, Counting(20));
    m.memo.setReadOnly(true);
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_1, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Space}) {
        // Set again for each key, so that all of them meet the first digit of byte 1, wherever the
        // one before left the caret.
        PlaceCaret(m.memo, Pos{3, 0});
        Key(m.memo, key);
    }
    QCOMPARE(BufferOf(m.memo), Counting(20));
    QCOMPARE(m.memo.toPlainText(), Rendering(Counting(20), LEN_SIXTEEN));
    // Appending still works: it is how received data arrives.
    m.memo.AddBuf(reinterpret_cast<const unsigned char*>("\x77"), 1);
    QCOMPARE(m.memo.GetBufSize(), 21ul);
}

void TestMemoEditing::clicksSnapToCells_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("caretColumn");
    QTest::addColumn<int>("caretLine");
    QTest::newRow("16: separator of byte 7") << LEN_SIXTEEN << 23 << 27 << 0;
    QTest::newRow("16: gap 24") << LEN_SIXTEEN << 24 << 27 << 0;
    QTest::newRow("16: gap 25") << LEN_SIXTEEN << 25 << 27 << 0;
    QTest::newRow("16: gap 26") << LEN_SIXTEEN << 26 << 27 << 0;
    QTest::newRow("16: separator") << LEN_SIXTEEN << 5 << 6 << 0;
    QTest::newRow("16: last separator") << LEN_SIXTEEN << 50 << 0 << 1;
    QTest::newRow("16: first digit stays") << LEN_SIXTEEN << 9 << 9 << 0;
    QTest::newRow("16: second digit stays") << LEN_SIXTEEN << 10 << 10 << 0;
    // With 32 a row the gap follows byte 15: it takes columns 48 to 50, and byte 16 starts at 51.
    QTest::newRow("32: gap 49") << LEN_THIRTY2 << 49 << 51 << 0;
    QTest::newRow("8: last separator") << LEN_EIGHT << 23 << 0 << 1;
}

void TestMemoEditing::clicksSnapToCells() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, column);
    QFETCH(int, caretColumn);
    QFETCH(int, caretLine);
    ShownMemo m(width, Counting(3 * BytesPerRow(width)));
    QVERIFY(QTest::qWaitForWindowExposed(&m.memo));
    QTest::mouseClick(m.memo.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(m.memo, Pos{column, 0}));
    // The caret is read after settling, as the memo may correct it in an event it posts to itself.
    Settle(m.memo);
    QCOMPARE(Caret(m.memo).column, caretColumn);
    QCOMPARE(Caret(m.memo).line, caretLine);
}

void TestMemoEditing::dragSelectionsSnapToCells_data() {
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<int>("toColumn");
    QTest::addColumn<QString>("selected");
    QTest::newRow("second digit to a first digit") << 4 << 12 << "01 02 03 ";
    QTest::newRow("to a second digit") << 3 << 13 << "01 02 03 04 ";
    // Column 19 is in byte 6 and 23 is the blank behind byte 7. The selection goes on to the next
    // cell, so it ends in four blanks, the separator and the gap.
    QTest::newRow("across the gap") << 19 << 23 << "06 07    ";
    QTest::newRow("to the last cell of a row") << 45 << 49 << QString("0E 0F \n");
    // Both ends lie inside cells, and the four cells from byte 1 to byte 4 are taken just as for a
    // drag to the right.
    QTest::newRow("dragged right to left") << 13 << 4 << "01 02 03 04 ";
}

void TestMemoEditing::dragSelectionsSnapToCells() {
    QFETCH(int, fromColumn);
    QFETCH(int, toColumn);
    QFETCH(QString, selected);
    ShownMemo m(LEN_SIXTEEN, Counting(40));
    QVERIFY(QTest::qWaitForWindowExposed(&m.memo));
    const QPoint from = PointOf(m.memo, Pos{fromColumn, 0});
    const QPoint to = PointOf(m.memo, Pos{toColumn, 0});
    SendMouse(m.memo, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A stop halfway, with each event settled, so the selection is corrected while the drag is
    // still going on.
    SendMouse(m.memo, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    SendMouse(m.memo, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(m.memo, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QCOMPARE(m.memo.SelectedText(), selected);
    QCOMPARE(BufferOf(m.memo), Counting(40));
    // Where the window system has a selection to paste with the middle button (X11), it holds whole cells.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) QVERIFY(QApplication::clipboard()->supportsSelection());
    if (QApplication::clipboard()->supportsSelection())
        QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection),
                 selected);
}

void TestMemoEditing::rightClickKeepsTheSelection() {
    // A selection of a whole row of 8 ends at the row end, where a click would snap the caret onwards.
    ShownMemo m(LEN_EIGHT, Counting(20));
    // Keeps the right click from opening a menu, so that only what it does to the selection is
    // seen.
    m.memo.setContextMenuPolicy(Qt::NoContextMenu);
    QVERIFY(QTest::qWaitForWindowExposed(&m.memo));
    m.memo.SetSelection(0, 24);
    QTest::mouseClick(m.memo.viewport(), Qt::RightButton, Qt::NoModifier, PointOf(m.memo, Pos{6, 0}));
    Settle(m.memo);
    QCOMPARE(m.memo.SelectedText(), Rendering(Counting(8), LEN_EIGHT).chopped(1));
}

// A selection of more than a million characters goes to the clipboard as the bytes it shows, its text
// made when pasted: what pastes is the text as it stood at the copy, after the buffer changed too, for a
// selection from the start and for one that starts and ends inside a row, a typed digit included.
void TestMemoEditing::longSelectionCopiesItsTextAsItWas_data() {
    // The columns 7 and 19 are second digits, of byte 2 and byte 6, so those selections begin in
    // the middle of a cell.
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<bool>("toTheEnd");
    QTest::newRow("all") << 0 << 0 << true;
    QTest::newRow("inside rows, to a typed digit") << 7 << 3 << true;
    QTest::newRow("inside rows, to inside a row") << 19 << 5 << false;
}

void TestMemoEditing::longSelectionCopiesItsTextAsItWas() {
    QFETCH(int, fromColumn);
    QFETCH(int, fromRow);
    QFETCH(bool, toTheEnd);
    const int bytes = 400000;  // 1.26 million characters in rows of 16
    ShownMemo m(LEN_SIXTEEN, Counting(bytes, 7));
    // A lone digit typed at the end: text the buffer does not hold yet.
    m.memo.SetCaretPosition(m.memo.TextModel().Length());
    QTest::keyClick(&m.memo, Qt::Key_A, Qt::NoModifier);
    // 60 characters are more than a row with its line break, so this end falls inside one of the
    // last full rows and leaves out the typed digit.
    const qint64 end = toTheEnd ? m.memo.TextModel().Length() : m.memo.TextModel().Length() - 60;
    // Positions set this way are not snapped to cells, so both ends can lie inside one.
    m.memo.SetSelection(m.memo.PositionOf(fromRow, fromColumn), end);
    const QString copied = m.memo.SelectedText();
    // 1 << 20 is 1048576 characters. A shorter selection would not show what the test is about.
    QVERIFY(copied.size() > 1 << 20);
    QInputMethodQueryEvent selection(Qt::ImCurrentSelection);
    QApplication::sendEvent(&m.memo, &selection);
    // An input method that asks for the selection gets no more than its first 1024 characters.
    QCOMPARE(selection.value(Qt::ImCurrentSelection).toString(), copied.left(1024));
    m.memo.copy();
    // Empties the memo and puts 64 other bytes in between copy and paste. A clipboard that still
    // read from the memo's buffer would now give the wrong text.
    m.memo.Clear();
    memotest::Add(m.memo, Counting(64, 200));
    QCOMPARE(QApplication::clipboard()->text(), copied);
    QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")), copied.toUtf8());
}

void TestMemoEditing::copyAndSelectAllOfAWindowMenu() {
    ShownMemo m(LEN_SIXTEEN, Counting(20));
    QMenu menu;
    menu.addAction(QStringLiteral("own command"));
    m.memo.AddCopyActions(&menu);
    QStringList captions;
    for (const QAction* action : menu.actions()) captions << action->text();
    // The new actions go behind what the menu already has, after a separator, whose text is empty.
    // The two captions mean Copy and Select all.
    QCOMPARE(captions, (QStringList{QStringLiteral("own command"), QString(), QStringLiteral("复制"), QStringLiteral("全选")}));
    QAction* copy = menu.actions().at(2);
    QAction* selectAll = menu.actions().at(3);
    QVERIFY(menu.actions().at(1)->isSeparator());

    menu.popup(QPoint(0, 0));
    // Each check of the state follows a popup, so it sees what the user would see on opening the
    // menu.
    QVERIFY(!copy->isEnabled());  // nothing selected
    selectAll->trigger();
    menu.hide();
    QCOMPARE(m.memo.SelectedText(), Rendering(Counting(20), LEN_SIXTEEN));
    menu.popup(QPoint(0, 0));
    QVERIFY(copy->isEnabled());
    // Emptied first, so that the text found afterwards can only come from this action.
    QApplication::clipboard()->clear();
    copy->trigger();
    menu.hide();
    QCOMPARE(QApplication::clipboard()->text(), Rendering(Counting(20), LEN_SIXTEEN));
    QCOMPARE(BufferOf(m.memo), Counting(20));
}

// The memo holds 00 01 02 03. A paste writes from the caret's byte on, over the bytes that are
// there, and appends the rest; it does not push bytes aside. A refused text leaves all four as
// they are.
void TestMemoEditing::pasteOverwritesAndAppends_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("bytes");
    // The lengths are given because the arrays hold a zero byte at the start, which would end a
    // plain literal.
    QTest::newRow("overwrites from the caret's byte") << 3 << 0 << "aa BB\ncc" << QByteArray("\x00\xAA\xBB\xCC", 4);
    // Column 4 is the second digit of byte 1, yet the paste starts with that byte as a whole.
    QTest::newRow("from a second digit") << 4 << 0 << "EE" << QByteArray("\x00\xEE\x02\x03", 4);
    // Column 9 is byte 3, the last one: A1 goes over it, and A2 and A3 are appended.
    QTest::newRow("appends past the end") << 9 << 0 << "A1A2A3" << QByteArray("\x00\x01\x02\xA1\xA2\xA3", 6);
    QTest::newRow("at the end of the data") << 12 << 0 << "ff" << QByteArray("\x00\x01\x02\x03\xFF", 5);
    QTest::newRow("not hex: refused") << 3 << 0 << "hello" << QByteArray("\x00\x01\x02\x03", 4);
    QTest::newRow("odd digits: refused") << 3 << 0 << "123" << QByteArray("\x00\x01\x02\x03", 4);
    QTest::newRow("prefixed bytes and commas") << 3 << 0 << "0x12, 0X34,56" << QByteArray("\x00\x12\x34\x56", 4);
    QTest::newRow("one digit a byte between separators") << 3 << 0 << "a b" << QByteArray("\x00\x0A\x0B\x03", 4);
    QTest::newRow("one prefixed digit a byte") << 0 << 0 << "0x1, 0x2, 0x3, 0x4" << QByteArray("\x01\x02\x03\x04", 4);
    // Four bytes go in from byte 1 on: 01 and 02 equal what was there, 0A goes over 03, and 0F is
    // appended.
    QTest::newRow("semicolons, tabs and line breaks") << 3 << 0 << "0x1;2\t0xA\r\nf" << QByteArray("\x00\x01\x02\x0A\x0F", 5);
    QTest::newRow("a digit alone") << 3 << 0 << "5" << QByteArray("\x00\x05\x02\x03", 4);
    QTest::newRow("a run between single digits") << 0 << 0 << "1 2345 6" << QByteArray("\x01\x23\x45\x06", 4);
    QTest::newRow("an odd prefixed run: refused") << 3 << 0 << "0x1, 0x123" << QByteArray("\x00\x01\x02\x03", 4);
    QTest::newRow("an odd run among bytes: refused") << 3 << 0 << "12 345" << QByteArray("\x00\x01\x02\x03", 4);
    // Text copied from the rows, with its gap and line break, reads back as the bytes it shows.
    QTest::newRow("rows copied from the memo") << 0 << 0 << "AA BB    CC \nDD " << QByteArray("\xAA\xBB\xCC\xDD", 4);
    QTest::newRow("a minus between bytes: refused") << 3 << 0 << "0x12-0x34" << QByteArray("\x00\x01\x02\x03", 4);
    QTest::newRow("a prefix alone: refused") << 3 << 0 << "0x" << QByteArray("\x00\x01\x02\x03", 4);
    QTest::newRow("tabs and Unicode spaces between bytes") << 3 << 0 << QStringLiteral("0xAB\t0xcd\u00A0ef\u3000 01")
                                                          << QByteArray("\x00\xAB\xCD\xEF\x01", 5);
    QTest::newRow("a prefix inside a token: refused") << 3 << 0 << "120x5" << QByteArray("\x00\x01\x02\x03", 4);
    QTest::newRow("a prefix twice: refused") << 3 << 0 << "0x0x12" << QByteArray("\x00\x01\x02\x03", 4);
    QTest::newRow("full-width digits: refused") << 3 << 0 << QStringLiteral("\uFF11\uFF12") << QByteArray("\x00\x01\x02\x03", 4);
}

void TestMemoEditing::pasteOverwritesAndAppends() {
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, bytes);
    ShownMemo m(LEN_SIXTEEN, Counting(4));
    QApplication::clipboard()->setText(clipboard);
    PlaceCaret(m.memo, Pos{column, line});
    Key(m.memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(BufferOf(m.memo), bytes);
    QCOMPARE(m.memo.toPlainText(), Rendering(bytes, LEN_SIXTEEN));
}

void TestMemoEditing::cutAndDropAreRefused() {
    ShownMemo m(LEN_SIXTEEN, Counting(20));
    // Characters 3 to 9 are the cells of bytes 1 and 2, so the cut has something to take.
    m.memo.SetSelection(3, 9);
    QApplication::clipboard()->clear();
    Key(m.memo, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(BufferOf(m.memo), Counting(20));
    QCOMPARE(m.memo.toPlainText(), Rendering(Counting(20), LEN_SIXTEEN));
    Key(m.memo, Qt::Key_C, Qt::ControlModifier);  // copying is fine
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("01 02 "));

    QMimeData dropped;
    dropped.setText(QStringLiteral("FF"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m.memo.viewport(), &enter);
    // The drag is turned away as it enters. The drop is sent all the same, and must change nothing
    // either.
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m.memo.viewport(), &drop);
    QCOMPARE(m.memo.toPlainText(), Rendering(Counting(20), LEN_SIXTEEN));
}

void TestMemoEditing::inputMethodTextOnlyInTheTextStyle() {
    ShownMemo m(LEN_SIXTEEN, QByteArray("AB"));
    // Column 6 is the end of the text, behind the two cells of A and B.
    PlaceCaret(m.memo, Pos{6, 0});
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("\xE4\xBD\xA0"));
    QCoreApplication::sendEvent(&m.memo, &composed);
    Settle(m.memo);
    QCOMPARE(m.memo.toPlainText(), QStringLiteral("41 42 "));
    QCOMPARE(BufferOf(m.memo), QByteArray("AB"));

    // From here on the text is shown as characters, and the same kind of commit that was dropped
    // above is taken in behind AB.
    m.memo.SetDisplayStyle(STYLE_TXT);
    CaretToEnd(m.memo);
    QInputMethodEvent again;
    again.setCommitString(QString::fromUtf8("\xE4\xBD\xA0"));
    QCoreApplication::sendEvent(&m.memo, &again);
    QCOMPARE(m.memo.toPlainText(), QString::fromUtf8("AB\xE4\xBD\xA0"));
    QVERIFY(m.memo.TextIsDirty());
}

void TestMemoEditing::textStyleIsAPlainEditor() {
    ShownMemo m(LEN_SIXTEEN, QByteArray("AB"));
    m.memo.SetDisplayStyle(STYLE_TXT);
    CaretToEnd(m.memo);
    // The g and the blank, refused in the hex style, are ordinary characters here. Left then goes
    // in front of the 1 and Backspace takes the blank, which leaves ABg1.
    Type(m.memo, QStringLiteral("g 1"));
    Key(m.memo, Qt::Key_Left);
    Key(m.memo, Qt::Key_Backspace);
    QCOMPARE(m.memo.toPlainText(), QStringLiteral("ABg1"));
    // Typing in this style changes the text alone: the buffer still holds AB, and TextIsDirty has
    // to be true.
    QCOMPARE(BufferOf(m.memo), QByteArray("AB"));
    QVERIFY(m.memo.TextIsDirty());
}

void TestMemoEditing::tabMovesTheFocusInTheHexStyle_data() {
    QTest::addColumn<TDisplayStyle>("style");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focusedAfter");
    QTest::addColumn<QString>("text");
    QTest::newRow("hex: Tab") << STYLE_HEX << int(Qt::Key_Tab) << 0 << "after" << "41 42 ";
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift held.
    QTest::newRow("hex: Shift+Tab") << STYLE_HEX << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "before" << "41 42 ";
    QTest::newRow("text: Tab is typed") << STYLE_TXT << int(Qt::Key_Tab) << 0 << "memo" << "AB\t";
}

void TestMemoEditing::tabMovesTheFocusInTheHexStyle() {
    QFETCH(TDisplayStyle, style);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focusedAfter);
    QFETCH(QString, text);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Without an explicit order Qt goes through the children in the order they were made, so the
    // three have to be created as before, memo and after.
    auto* before = new QLineEdit(&window);
    auto* memo = new TMyMemo(&window);
    auto* after = new QLineEdit(&window);
    before->setObjectName(QStringLiteral("before"));
    memo->setObjectName(QStringLiteral("memo"));
    after->setObjectName(QStringLiteral("after"));
    // The casts give the list a single element type, which a braced list in a range loop needs.
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(memo), static_cast<QWidget*>(after)})
        layout->addWidget(w);
    memo->setBytesOfEachLine(LEN_SIXTEEN);
    memotest::Add(*memo, QByteArray("AB"));
    memo->SetDisplayStyle(style);
    CaretToEnd(*memo);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    memo->setFocus();
    // Checks the start state, since the result says nothing if the memo did not have the focus
    // before the key.
    QCOMPARE(window.focusWidget(), memo);
    Key(*memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(window.focusWidget());
    QCOMPARE(window.focusWidget()->objectName(), focusedAfter);
    QCOMPARE(memo->toPlainText(), text);
    QCOMPARE(BufferOf(*memo), QByteArray("AB"));
}

// The fixed seeds give a row the same series of random numbers in each run, so a failing row can
// be run again.
void TestMemoEditing::randomKeysAndClicksKeepTextAndBufferInStep_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("startRows");  // full rows in the buffer at the start
    QTest::newRow("16 a row, seed 1") << LEN_SIXTEEN << 1u << 1;
    QTest::newRow("16 a row, seed 2") << LEN_SIXTEEN << 2u << 2;
    QTest::newRow("16 a row, seed 5, empty") << LEN_SIXTEEN << 5u << 0;
    QTest::newRow("8 a row, seed 3") << LEN_EIGHT << 3u << 3;
    QTest::newRow("32 a row, seed 4") << LEN_THIRTY2 << 4u << 1;
    QTest::newRow("8 a row, seed 6, empty") << LEN_EIGHT << 6u << 0;
    QTest::newRow("32 a row, seed 7, empty") << LEN_THIRTY2 << 7u << 0;
}

// Sends 1000 random steps of input and, after each burst, checks two rules: the text matches the
// buffer, but for a lone digit at the end, and the last change notice saw the size the buffer has
// now.
void TestMemoEditing::randomKeysAndClicksKeepTextAndBufferInStep() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(quint32, seed);
    QFETCH(int, startRows);
    ShownMemo m(width, Counting(startRows * BytesPerRow(width)));
    QVERIFY(QTest::qWaitForWindowExposed(&m.memo));
    // What a byte counter beside the memo would show: the size at the last change notice.
    unsigned long sizeAtLastNotice = m.memo.GetBufSize();
    connect(&m.memo, &TMyMemo::OnChange, this, [&] { sizeAtLastNotice = m.memo.GetBufSize(); });
    QRandomGenerator random(seed);
    const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End,
                            Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Space, Qt::Key_Return, Qt::Key_G, Qt::Key_Tab};
    // Selections made with Shift, and the key combinations the base control would edit with on its own.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> chords[] = {
        {Qt::Key_Right, Qt::ShiftModifier},  {Qt::Key_Left, Qt::ShiftModifier},  {Qt::Key_Down, Qt::ShiftModifier},
        {Qt::Key_Right, Qt::ShiftModifier},  {Qt::Key_X, Qt::ControlModifier},   {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Backspace, Qt::ControlModifier}, {Qt::Key_Delete, Qt::ShiftModifier}};
    // Mostly over the rows that hold text (a full row wide, a line further down), sometimes anywhere in view.
    const auto randomPoint = [&] {
        const QRect view = m.memo.viewport()->rect();
        const int textBottom = m.memo.CursorRect(m.memo.TextModel().Length()).bottom() + m.memo.fontMetrics().height();
        const int rowRight = m.memo.fontMetrics().horizontalAdvance(QString(memo::GeometryOf(width).rowLengthColumns + 1, u'0'));
        // Three points in four fall over the text, the rest anywhere in the part of the view that
        // is used.
        const bool overText = random.bounded(4) != 0;
        // Both limits are kept at 1 or more, as a random number needs a range that is not empty,
        // and within the view; the height is also cut to 120 pixels.
        const int right = qBound(1, overText ? rowRight : view.width(), view.width());
        const int bottom = qBound(1, overText ? textBottom : view.height(), qMin(view.height(), 120));
        return QPoint(int(random.bounded(right)), int(random.bounded(bottom)));
    };
    QString log;
    // Input arrives in bursts, up to eight keys and clicks at once, with nothing the memo posted run in between.
    int burstLeft = 0;
    for (int step = 0; step < 1000; ++step) {
        if (burstLeft == 0) burstLeft = 1 + int(random.bounded(8));
        // Out of 100 steps about 30 are digits, 50 single keys, 8 key combinations, 5 clicks, 3
        // drags and 4 pastes.
        const quint32 pick = random.bounded(100);
        if (pick < 30) {
            const QChar digit = digits.at(int(random.bounded(digits.size())));
            log += digit;
            QTest::keyClick(&m.memo, digit.toLatin1());
        } else if (pick < 80) {
            const Qt::Key key = keys[random.bounded(int(std::size(keys)))];
            log += QStringLiteral("<%1>").arg(QKeySequence(key).toString());
            QTest::keyClick(&m.memo, key);
        } else if (pick < 88) {
            const auto& [key, modifiers] = chords[random.bounded(int(std::size(chords)))];
            log += QStringLiteral("<%1>").arg(QKeySequence(QKeyCombination(modifiers, key)).toString());
            QTest::keyClick(&m.memo, key, modifiers);
        } else if (pick < 93) {
            const QPoint point = randomPoint();
            log += QStringLiteral("<click %1,%2>").arg(point.x()).arg(point.y());
            QTest::mouseClick(m.memo.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        } else if (pick < 96) {
            const QPoint from = randomPoint();
            const QPoint to = randomPoint();
            log += QStringLiteral("<drag %1,%2 to %3,%4>").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
            // Sent with settle false, so a drag too leaves its corrections waiting for the rest of
            // the burst.
            SendMouse(m.memo, QEvent::MouseButtonPress, from, Qt::LeftButton, false);
            SendMouse(m.memo, QEvent::MouseMove, to, Qt::LeftButton, false);
            SendMouse(m.memo, QEvent::MouseButtonRelease, to, Qt::NoButton, false);
        } else {
            // One of the two texts is read as bytes and the other refused, so both outcomes of a
            // paste turn up.
            QApplication::clipboard()->setText(random.bounded(2) ? QStringLiteral("C0 C1") : QStringLiteral("zz"));
            log += QStringLiteral("<paste>");
            QTest::keyClick(&m.memo, Qt::Key_V, Qt::ControlModifier);
        }
        // Inside a burst the text may be out of step while corrections wait, so the checks come at
        // its end. The last step is checked even if its burst is not over.
        if (--burstLeft > 0 && step < 999) continue;
        // Marks the end of a burst in the log, of which a failure prints the last 200 characters.
        log += QLatin1Char('|');
        Settle(m.memo);
        QString why;
        if (!InStep(m.memo, width, &why))
            QFAIL(qPrintable(QStringLiteral("step %1, after ...%2\n%3").arg(step).arg(log.right(200), why)));
        if (sizeAtLastNotice != m.memo.GetBufSize())
            QFAIL(qPrintable(QStringLiteral("step %1, after ...%2\nlast change notice saw %3 bytes, the buffer holds %4")
                                 .arg(step).arg(log.right(200)).arg(sizeAtLastNotice).arg(m.memo.GetBufSize())));
    }
}

// Makes the QApplication that the memo, its windows and the clipboard need.
QTEST_MAIN(TestMemoEditing)
#include "test_memo_editing.moc"

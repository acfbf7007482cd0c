// The hex memo's buffer and its renderings: whole and incremental hex rows, the text style, change notices.
#include <QSignalSpy>
#include <QAccessible>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <functional>

#include "components/MyMemo.h"
#include "platform/CodePage.h"
#include "support/MemoBytes.h"

// Registered so that a row width can be a column of the data tables, which hold their values as
// QVariant.
Q_DECLARE_METATYPE(TBytesOfEachLine)
using MemoStep = std::function<void(TMyMemo&)>;
Q_DECLARE_METATYPE(MemoStep)

using memotest::Add;
using memotest::BufferOf;
using memotest::BytesPerRow;
using memotest::Counting;
using memotest::Rendering;

// Each test builds its own memo, so no buffer or style passes from one to the next. The ANSI code
// page is the exception: it is set outside the memo. Qt Test runs the slots in the order declared
// and fills a test's table from the slot of the same name ending in _data.
class TestMemoRender : public QObject {
    Q_OBJECT

private slots:
    void visibleRowsReportedAsATextControl();
    void hexRows_data();
    void hexRows();
    void appendRebuildsOnlyFromTheLastRow_data();
    void appendRebuildsOnlyFromTheLastRow();
    void formatHexStringWritesOneFullRow();
    void changeNotices_data();
    void changeNotices();
    void clearEmptiesWithoutNotice();
    void zeroBytesInTheTextStyle();
    void doubleByteCodePage();
    void textEditsBecomeTheBuffer();
    void appendInTheTextStyleKeepsTheEdits();
};

void TestMemoRender::hexRows_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // A full row of 16 is 52 characters: 16 cells of three, three more spaces for the gap after
    // the eighth cell, and the line break. The four bytes left over add 12 without a break.
    QTest::newRow("20 bytes, 16 a row")
        << LEN_SIXTEEN << Counting(20)
        << QStringLiteral("00 01 02 03 04 05 06 07    08 09 0A 0B 0C 0D 0E 0F \n10 11 12 13 ");
    // The gap is written with the eighth byte, not ahead of the ninth, so this text is 8 * 3 + 3 =
    // 27 characters long.
    QTest::newRow("8 bytes, 16 a row: the gap ends the line")
        << LEN_SIXTEEN << Counting(8) << QStringLiteral("00 01 02 03 04 05 06 07    ");
    QTest::newRow("16 bytes, 16 a row: one full line")
        << LEN_SIXTEEN << Counting(16, 0xF0)
        << QStringLiteral("F0 F1 F2 F3 F4 F5 F6 F7    F8 F9 FA FB FC FD FE FF \n");
    QTest::newRow("10 bytes, 8 a row: no gap")
        << LEN_EIGHT << Counting(10) << QStringLiteral("00 01 02 03 04 05 06 07 \n08 09 ");
    QTest::newRow("33 bytes, 32 a row") << LEN_THIRTY2 << Counting(33, 0xA0) << Rendering(Counting(33, 0xA0), LEN_THIRTY2);
    QTest::newRow("empty") << LEN_SIXTEEN << QByteArray() << QString();
}

void TestMemoRender::hexRows() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Appended at once onto an empty memo, and rendered whole: both give the same rows.
    TMyMemo memo;
    memo.setBytesOfEachLine(width);
    Add(memo, bytes);
    QCOMPARE(memo.toPlainText(), text);
    QCOMPARE(BufferOf(memo), bytes);
    // A whole rendering replaces the text instead of adding to it, so a second one leaves the same
    // rows.
    memo.DisplayHexString();
    QCOMPARE(memo.toPlainText(), text);
}

void TestMemoRender::appendRebuildsOnlyFromTheLastRow_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("untouchedLines");
    QTest::newRow("4 onto 18, 16 a row") << LEN_SIXTEEN << 18 << 4 << 1;
    // Both rows are full here, yet only the first counts as untouched.
    QTest::newRow("1 onto two full rows") << LEN_SIXTEEN << 32 << 1 << 1;
    // Rows of eight have no gap and take 25 characters, so the two full rows before the append
    // cover the first 50.
    QTest::newRow("40 onto 20, 8 a row") << LEN_EIGHT << 20 << 40 << 2;
    QTest::newRow("none onto 18") << LEN_SIXTEEN << 18 << 0 << 1;
    // With no earlier line the prefix compared is empty, and the check on the whole rendering
    // carries this case.
    QTest::newRow("onto an empty memo") << LEN_THIRTY2 << 0 << 70 << 0;
}

void TestMemoRender::appendRebuildsOnlyFromTheLastRow() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, before);
    QFETCH(int, appended);
    QFETCH(int, untouchedLines);
    TMyMemo memo;
    memo.setBytesOfEachLine(width);
    Add(memo, Counting(before));
    // The rows are drawn from the buffer: the earlier ones show what they showed, the rest the new bytes.
    const QString earlier = memo.toPlainText().left(int(memo.TextModel().LineStart(untouchedLines)));
    // Connected after the first append, so only the second one is counted.
    QSignalSpy changes(&memo, &TMyMemo::OnChange);
    // The values go on from where the first block stopped, which makes both blocks together equal
    // one run of before + appended bytes.
    Add(memo, Counting(appended, before));

    const QByteArray all = Counting(before + appended);
    QCOMPARE(BufferOf(memo), all);
    QCOMPARE(memo.toPlainText(), Rendering(all, width));
    QVERIFY(memo.toPlainText().startsWith(earlier));
    // One notice for the whole append, however many rows it spans, and also when it adds no bytes.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(memo.CaretPosition(), memo.TextModel().Length());
}

void TestMemoRender::formatHexStringWritesOneFullRow() {
    TMyMemo memo;
    Add(memo, Counting(70));
    QString row;
    // The arguments are the offset of the first byte and the row width. The width is the caller's,
    // apart from the memo's own: the calls here use 16, 32 and 8 on one memo.
    memo.FormatHexString(row, 16, 16);
    QCOMPARE(row, Rendering(Counting(16, 16), LEN_SIXTEEN));
    memo.FormatHexString(row, 32, 32);
    QCOMPARE(row, Rendering(Counting(32, 32), LEN_THIRTY2));
    // The offset need not be a multiple of the width: eight bytes from 3 on are 03 to 0A.
    memo.FormatHexString(row, 3, 8);
    QCOMPARE(row, QStringLiteral("03 04 05 06 07 08 09 0A \n"));
    // A row that the buffer does not fill reads only what is there.
    memo.FormatHexString(row, 64, 16);
    QCOMPARE(row, QStringLiteral("40 41 42 43 44 45 "));
    // Offset 70 is the buffer's size, so there is nothing to read, and the text left in the string
    // by the call before is cleared.
    memo.FormatHexString(row, 70, 16);
    QCOMPARE(row, QString());
}

void TestMemoRender::changeNotices_data() {
    QTest::addColumn<MemoStep>("step");
    QTest::addColumn<int>("notices");
    QTest::addColumn<unsigned long>("sizeSeen");  // the size a counter reads when the last notice arrives
    QTest::newRow("append") << MemoStep([](TMyMemo& m) { Add(m, Counting(5)); }) << 1 << 25ul;
    QTest::newRow("append nothing") << MemoStep([](TMyMemo& m) { Add(m, QByteArray()); }) << 1 << 20ul;
    QTest::newRow("hex rendering") << MemoStep([](TMyMemo& m) { m.DisplayHexString(); }) << 1 << 20ul;
    QTest::newRow("text rendering") << MemoStep([](TMyMemo& m) { m.SetDisplayStyle(STYLE_TXT); }) << 1 << 20ul;
    QTest::newRow("tail rendering") << MemoStep([](TMyMemo& m) { m.UpdateLines(1); }) << 1 << 20ul;
    // The property setter only records the style. SetDisplayStyle, in the row for text rendering,
    // also renders and so gives notice. The size stays 0 here because the counter never runs.
    QTest::newRow("style property alone") << MemoStep([](TMyMemo& m) { m.setDisplayStyle(STYLE_TXT); }) << 0 << 0ul;
    QTest::newRow("row width alone") << MemoStep([](TMyMemo& m) { m.setBytesOfEachLine(LEN_EIGHT); }) << 0 << 0ul;
    QTest::newRow("clear") << MemoStep([](TMyMemo& m) { m.Clear(); }) << 0 << 0ul;
}

void TestMemoRender::changeNotices() {
    QFETCH(MemoStep, step);
    QFETCH(int, notices);
    QFETCH(unsigned long, sizeSeen);
    TMyMemo memo;
    memo.setBytesOfEachLine(LEN_SIXTEEN);
    Add(memo, Counting(20));
    int seen = 0;
    unsigned long size = 0;
    // Reading the size inside the notice shows that the buffer is already up to date when the
    // notice arrives: appending 5 bytes to 20 must read 25, not 20.
    connect(&memo, &TMyMemo::OnChange, this, [&] {
        ++seen;
        size = memo.GetBufSize();
    });
    step(memo);
    QCOMPARE(seen, notices);
    QCOMPARE(size, sizeSeen);
}

void TestMemoRender::clearEmptiesWithoutNotice() {
    TMyMemo memo;
    Add(memo, Counting(40));
    // Done before the spy exists, since this switch gives a notice of its own.
    memo.SetDisplayStyle(STYLE_TXT);
    QSignalSpy changes(&memo, &TMyMemo::OnChange);
    memo.Clear();
    QCOMPARE(memo.GetBuf(), nullptr);
    QCOMPARE(memo.GetBufSize(), 0ul);
    QCOMPARE(memo.toPlainText(), QString());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(memo.DisplayStyle(), STYLE_TXT);
    // Empty renders as empty in both styles.
    memo.DisplayTextString();
    QCOMPARE(memo.toPlainText(), QString());
    memo.SetDisplayStyle(STYLE_HEX);
    QCOMPARE(memo.toPlainText(), QString());
}

void TestMemoRender::zeroBytesInTheTextStyle() {
    TMyMemo memo;
    // The length is given because a plain literal would end at the zero byte.
    Add(memo, QByteArray("A\0B", 3));
    memo.SetDisplayStyle(STYLE_TXT);
    QCOMPARE(memo.toPlainText(), QStringLiteral("A.B"));
    // A zero byte is shown as a dot, which can't be told from a real one when the text is turned
    // back into bytes, so such a text can't be edited.
    QVERIFY(memo.isReadOnly());
    QVERIFY(!memo.TextIsDirty());
    QCOMPARE(BufferOf(memo), QByteArray("A\0B", 3));

    memo.SetDisplayStyle(STYLE_HEX);
    QCOMPARE(BufferOf(memo), QByteArray("A\0B", 3));
    QCOMPARE(memo.toPlainText(), QStringLiteral("41 00 42 "));
    QVERIFY(!memo.isReadOnly());
}

void TestMemoRender::doubleByteCodePage() {
    QVERIFY(platform::SetAnsiCodePage("GBK"));
    TMyMemo memo;
    Add(memo, QByteArray("\xC4\xE3\x41"));
    memo.SetDisplayStyle(STYLE_TXT);
    const QString shown = memo.toPlainText();
    // Called ahead of the comparisons: a failing QCOMPARE leaves the function at once, and GBK
    // would then stay set for the tests that follow.
    platform::SetAnsiCodePage(QByteArray());
    QCOMPARE(shown, QString::fromUtf8("\xE4\xBD\xA0" "A"));  // the GBK pair C4 E3 is one character
    QVERIFY(!memo.isReadOnly());
}

void TestMemoRender::textEditsBecomeTheBuffer() {
    TMyMemo memo;
    Add(memo, QByteArray("ab"));
    memo.SetDisplayStyle(STYLE_TXT);
    QVERIFY(!memo.TextIsDirty());
    // Typing goes in at the caret, so it is first moved behind "ab".
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, QStringLiteral("c d"));
    QVERIFY(memo.TextIsDirty());
    QCOMPARE(BufferOf(memo), QByteArray("ab"));  // the buffer follows only when the hex style returns

    memo.SetDisplayStyle(STYLE_HEX);
    QVERIFY(!memo.TextIsDirty());
    // The Return key becomes the two bytes 0D 0A, so the two bytes grow to seven.
    QCOMPARE(BufferOf(memo), QByteArray("ab\r\nc d"));
    // No width was set, so this also fixes eight a row as the memo's default.
    QCOMPARE(memo.toPlainText(), Rendering(QByteArray("ab\r\nc d"), LEN_EIGHT));
}

void TestMemoRender::appendInTheTextStyleKeepsTheEdits() {
    TMyMemo memo;
    Add(memo, QByteArray("ab"));
    memo.SetDisplayStyle(STYLE_TXT);
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&memo, QStringLiteral("c"));
    // The typed "c" is not yet in the buffer. The append has to take it in before adding its own
    // bytes, or the result would be "abde".
    Add(memo, QByteArray("de"));
    QCOMPARE(BufferOf(memo), QByteArray("abcde"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("abcde"));
    QVERIFY(!memo.TextIsDirty());
}

void TestMemoRender::visibleRowsReportedAsATextControl() {
    TMyMemo memo;
    memo.setBytesOfEachLine(LEN_SIXTEEN);
    memo.resize(420, 200);
    Add(memo, Counting(16 * 1000));
    memo.setReadOnly(true);
    memo.show();
    // The number of rows that fit is known only once the window is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QScrollBar* bar = memo.verticalScrollBar();
    // The bar counts in rows, so row 500 becomes the first one shown.
    bar->setValue(500);

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&memo);
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::EditableText);
    QVERIFY(view->state().readOnly);
    QVERIFY(view->state().multiLine);
    QAccessibleTextInterface* text = view->textInterface();
    QVERIFY(text);
    const QStringList shown = text->text(0, text->characterCount()).split(QLatin1Char('\n'));
    // The rows on screen, from the first one scrolled to: only what the view shows, never all 1000 rows.
    const QStringList rows = Rendering(Counting(16 * 1000), LEN_SIXTEEN).split(QLatin1Char('\n'));
    // One row more than a page is allowed, for a row that is only partly in view.
    QVERIFY2(shown.size() >= 5 && shown.size() <= bar->pageStep() + 1, qPrintable(QString::number(shown.size())));
    QCOMPARE(shown, rows.mid(500, shown.size()));
    QCOMPARE(view->text(QAccessible::Value), text->text(0, text->characterCount()));
    // Offsets count from the first visible row, so 0 to 5 selects the first two cells of row 500
    // without their last space, not those of row 0.
    text->setSelection(0, 0, 5);
    QCOMPARE(memo.SelectedText(), rows.at(500).left(5));
}

QTEST_MAIN(TestMemoRender)
#include "test_memo_render.moc"

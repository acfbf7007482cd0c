/*
 * Drives a hex-digit line edit through the ways text can reach it, which are keys, paste, drop,
 * text set by the program and input-method commits, and compares what it then holds with tables of
 * expected results. A slot ending in _data fills the table that the slot of the same name reads
 * row by row with QFETCH, so column names and types must agree in both. The tests that paste share
 * the application's clipboard and fill it themselves before they use it. One more test holds two
 * readers of pasted text, one to digits and one to bytes, to the same verdicts.
 */
#include <QtTest>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>

#include "components/PastedHex.h"
#include "components/hexEdit.h"

// Qt Test runs the private slots as tests, in the order declared here, and treats those ending in
// _data as tables. A new test slot therefore needs no registration beyond its declaration.
class TestHexEdit : public QObject {
    Q_OBJECT

private slots:
    void keyFilter_data();
    void keyFilter();
    void typing_data();
    void typing();
    void editingKeysKeepWorking();
    void pasteKeepsHexDigits_data();
    void pasteKeepsHexDigits();
    void pastedBareOddRunIsRefused();
    void bytesReadAsTheDigits();
    void setTextKeepsHexDigits_data();
    void setTextKeepsHexDigits();
    void inputMethodTextIsDropped();
};

// The rows sit at the edges of the accepted ranges: slash and colon lie just outside 0 to 9, at
// and G just outside A to F, backtick and g just outside a to f.
void TestHexEdit::keyFilter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    QTest::newRow("backspace") << 0x08 << 0x08;
    QTest::newRow("ctrl-v") << 0x16 << 0x16;
    // The last control code before the space. Codes 08, 16 and 1F are expected back unchanged,
    // while a refused key gives 0.
    QTest::newRow("0x1f") << 0x1F << 0x1F;
    QTest::newRow("space") << 0x20 << 0;
    QTest::newRow("slash") << int('/') << 0;
    QTest::newRow("0") << int('0') << int('0');
    QTest::newRow("9") << int('9') << int('9');
    QTest::newRow("colon") << int(':') << 0;
    QTest::newRow("at") << int('@') << 0;
    QTest::newRow("A") << int('A') << int('A');
    QTest::newRow("F") << int('F') << int('F');
    QTest::newRow("G") << int('G') << 0;
    QTest::newRow("backtick") << int('`') << 0;
    // Lower-case digits come back upper-cased: 61 goes in and 41 comes out.
    QTest::newRow("a") << int('a') << int('A');
    QTest::newRow("f") << int('f') << int('F');
    QTest::newRow("g") << int('g') << 0;
    QTest::newRow("del") << 0x7F << 0;
    // FF41 ends in the byte 41, the code of A, so a filter that cut the key down to eight bits
    // would let it in.
    QTest::newRow("full-width a") << 0xFF41 << 0;
    QTest::newRow("chinese") << 0x4E2D << 0;
}

void TestHexEdit::keyFilter()
{
    QFETCH(int, key);
    QFETCH(int, result);
    QCOMPARE(int(THexEdit::KeyPress(char16_t(key))), result);
}

// The selected column is the selection expected after the keys: a refused key leaves it standing,
// an accepted one replaces it.
void TestHexEdit::typing_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("cursor");       // -1: whole text selected
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");

    // Of the six keys, the g, the space and the minus are refused, which leaves AB7.
    QTest::newRow("hex kept, lower upper-cased") << 16 << "" << 0 << "aB7g -" << "AB7" << "";
    // 00 already uses up the maximum length of 2. The f replaces the whole selection, and that
    // makes room for the 0 after it.
    QTest::newRow("selected field of two") << 2 << "00" << -1 << "f0" << "F0" << "";
    QTest::newRow("refused key keeps the selection") << 2 << "12" << -1 << "g" << "12" << "12";
    QTest::newRow("full length refuses more") << 2 << "12" << 2 << "3" << "12" << "";
    QTest::newRow("insert at cursor") << 16 << "1234" << 2 << "a" << "12A34" << "";
    QTest::newRow("non-Latin text") << 16 << "" << 0 << QString::fromUtf8("ａ中") << "" << "";
}

void TestHexEdit::typing()
{
    QFETCH(int, maxLength);
    QFETCH(QString, initial);
    QFETCH(int, cursor);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, selected);

    THexEdit edit;
    edit.setMaxLength(maxLength);
    edit.setText(initial);
    if (cursor < 0)
        edit.selectAll();
    else
        edit.setCursorPosition(cursor);
    // Connected after the initial text is set, so the list holds only the changes the keys make.
    QStringList changes;
    connect(&edit, &QLineEdit::textChanged, [&changes](const QString& t) { changes << t; });

    for (const QChar key : keys) {
        if (key.unicode() < 0x80)
            QTest::keyClick(&edit, char(key.unicode()));
        else  // a character that no Latin key makes, as a keyboard layout would deliver it
            QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(key), Qt::NoModifier);
    }
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.selectedText(), selected);
    // Looks at each text announced on the way and not just at the last one: a wrong character
    // shown for a moment and then taken out again would fail here.
    for (const QString& change : changes)
        QVERIFY2(QRegularExpression("^[0-9A-F]*$").match(change).hasMatch(), qPrintable(change));
    // When the keys change nothing, no change may be announced either: for g over the selected 12
    // the list has to stay empty.
    QCOMPARE(changes.isEmpty(), text == initial);
}

// Keys that edit or move must get past the filter for characters. The steps build on each other:
// 12AB loses B to Backspace and 1 to Delete, and the 2A left is copied, pasted behind itself, and
// the paste undone.
void TestHexEdit::editingKeysKeepWorking()
{
    THexEdit edit;
    edit.setMaxLength(16);
    edit.setText("12AB");
    edit.setCursorPosition(4);

    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString("12A"));
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(edit.text(), QString("2A"));

    // Select all and copy have to come before the paste below, which takes its text from the
    // clipboard they fill.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("2A"));
    // End drops the selection. Without it the paste would put 2A in place of 2A and the text would
    // not grow.
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.text(), QString("2A2A"));
    // The paste is one undo step, so a single Ctrl+Z takes back both of its digits.
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit.text(), QString("2A"));
}

// Text is read as tokens between separators. A token, with or without 0x, is either one digit,
// read as a byte with a leading zero, or an even run of digits. One bad token refuses the whole
// paste, and text and cursor then stay as they were.
void TestHexEdit::pasteKeepsHexDigits_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursorAfter");

    QTest::newRow("lower case") << "ab" << 16 << "" << 0 << "AB" << 2;
    // Cut to 4 characters with its space still in, the text would give only 123; dropping the
    // space first lets all four digits in.
    QTest::newRow("white space dropped before the cut") << "12 34" << 4 << "" << 0 << "1234" << 4;
    QTest::newRow("tabs and line breaks") << "12\t34\r\n56" << 16 << "" << 0 << "123456" << 6;
    QTest::newRow("prefixed bytes") << "0x12 0x34" << 16 << "" << 0 << "1234" << 4;
    QTest::newRow("upper-case prefix, commas") << "0X12,0xab, 0x3" << 16 << "" << 0 << "12AB03" << 6;
    QTest::newRow("one digit a byte, prefixed") << "0x1, 0x2, 0x3, 0x4" << 16 << "" << 0 << "01020304" << 8;
    QTest::newRow("one digit a byte, bare") << "1 2\t3\r\n4" << 16 << "" << 0 << "01020304" << 8;
    QTest::newRow("semicolons") << "12;3; 0xA" << 16 << "" << 0 << "12030A" << 6;
    // 5 goes in as 05, so the cursor moves on by two digits, from 2 to 4.
    QTest::newRow("a digit alone is a byte") << "5" << 16 << "AB" << 2 << "AB05" << 4;
    QTest::newRow("a run between single digits") << "1 2345 6" << 16 << "" << 0 << "01234506" << 8;
    // Three digits cannot be split into bytes, and no zero is put in front of them as is done for
    // a single digit.
    QTest::newRow("refused: an odd run") << "0x123" << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("refused: an odd prefixed run") << "0x1 0x123" << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("one prefixed token") << "0x1f" << 16 << "" << 0 << "1F" << 2;
    QTest::newRow("a zero that is no prefix") << "0012" << 16 << "" << 0 << "0012" << 4;
    // The cursor stands between the two zeros. A paste is not lined up with whole bytes, so AB
    // lands between them.
    QTest::newRow("into the middle") << "ab" << 16 << "00" << 1 << "0AB0" << 3;
    // Of ABCD only the two digits that still fit behind 00 are kept.
    QTest::newRow("cut to the room left") << "abcd" << 4 << "00" << 2 << "00AB" << 4;
    QTest::newRow("separators only") << " , " << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("refused: junk before digits") << "zz12" << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("refused: a minus between bytes") << "0x12-0x34" << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("refused: a prefix inside a token") << "120x34" << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("refused: two prefixes") << "0x0x12" << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("refused: a prefix alone") << "0x" << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("refused: a colon") << "de:ad" << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("refused: full-width digits") << QString::fromUtf8("１２") << 16 << "00" << 2 << "00" << 2;
    QTest::newRow("refused: Chinese") << QString::fromUtf8("中文") << 16 << "00" << 2 << "00" << 2;
}

// The same text through every way a paste reaches the field: the key combination, the context menu, a drop
// at the cursor, and the base's own paste (the route of any caller that holds the field as a QLineEdit).
void TestHexEdit::pasteKeepsHexDigits()
{
    QFETCH(QString, clipboard);
    QFETCH(int, maxLength);
    QFETCH(QString, initial);
    QFETCH(int, cursor);
    QFETCH(QString, text);
    QFETCH(int, cursorAfter);

    THexEdit edit;
    edit.setMaxLength(maxLength);
    edit.resize(200, 24);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QGuiApplication::clipboard()->setText(clipboard);
    // Puts the start state back before each route, so that the result of one cannot feed the next.
    const auto reset = [&] {
        edit.setText(initial);
        edit.setCursorPosition(cursor);
    };

    reset();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.cursorPosition(), cursorAfter);

    reset();
    // The field opens its menu while it handles this event, so the menu is the active popup as
    // soon as the event has been sent.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&edit, &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // The action's text can also carry a mnemonic mark and the shortcut, so the word is looked
        // for inside it.
        if (action->text().contains("Paste"))
            paste = action;
    }
    QVERIFY(paste != nullptr);
    paste->trigger();
    menu->close();
    QCOMPARE(edit.text(), text);

    reset();
    QMimeData data;
    data.setText(clipboard);
    QPoint at(0, edit.height() / 2);  // the point where a drop lands at the cursor
    // Walks right pixel by pixel until the field maps the point to the cursor position; the width
    // ends the walk if no pixel does.
    while (at.x() < edit.width() && edit.cursorPositionAt(at) < cursor)
        at.rx()++;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
    QCOMPARE(edit.text(), text);

    reset();
    // QLineEdit's paste is not virtual, so the base's function runs here whatever THexEdit
    // declares. The checks are looser than for the other routes: rows that expect no change must
    // show none, and the others must keep to the maximum length.
    static_cast<QLineEdit&>(edit).paste();
    const bool refused = text == initial;
    if (refused)
        QCOMPARE(edit.text(), initial);
    QVERIFY(edit.text().size() <= maxLength);
}

// Digits alone with nothing else are also what typing leaves (and what the program sets): the field's own
// ways of pasting refuse an odd run of them.
void TestHexEdit::pastedBareOddRunIsRefused()
{
    THexEdit edit;
    edit.setMaxLength(16);
    edit.setText("00");
    edit.setCursorPosition(2);
    QGuiApplication::clipboard()->setText("123");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.text(), QString("00"));
    QMimeData data;
    data.setText("abc");
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
    QCOMPARE(edit.text(), QString("00"));
    QTest::keyClicks(&edit, "123");  // typed, digit by digit, it is taken
    QCOMPARE(edit.text(), QString("00123"));
}

// The hex views read a paste straight to bytes, in one pass; it must take and refuse exactly what the
// fields' reading to digits does, on every text of the paste table and a few more.
void TestHexEdit::bytesReadAsTheDigits()
{
    QStringList texts{"", "12", "1", "abc", "0x", "0x0", "0x00 0X1f", " 0xab ,cd\t\n", "0x12-0x34", "120x34", "0x0x12",
                      "de:ad", "1 2", "12 3", "g1", "\u00a0" "12\u3000" "34", "0x1;0x2", "0x123", "1 234", "0x"};
    texts << QStringLiteral("ab") << QStringLiteral("12 34") << QStringLiteral("12\t34\r\n56") << QStringLiteral("0X12,0xab, 0x3")
          << QStringLiteral("0012") << QStringLiteral(" , ") << QStringLiteral("zz12") << QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92")
          << QString::fromUtf8("中文");
    for (const QString& text : texts) {
        const std::optional<QString> digits = hexpaste::HexDigitsOf(text);
        std::optional<std::vector<unsigned char>> expected;
        // The expected value stays empty when the digits are refused or their number is odd, as
        // for abc. Digits of length zero would give an empty vector, which is a value and so not
        // equal to a refusal.
        if (digits && digits->size() % 2 == 0) {
            std::vector<unsigned char> bytes;
            for (qsizetype i = 0; i < digits->size(); i += 2) bytes.push_back(static_cast<unsigned char>(digits->mid(i, 2).toUInt(nullptr, 16)));
            expected = bytes;
        }
        QVERIFY2(hexpaste::BytesOf(text) == expected, qPrintable(text));
    }
}

// Rows that expect 55 are refusals, as the field holds 55 before the text is set. Unlike a paste,
// an odd run standing alone is taken: abc gives ABC.
void TestHexEdit::setTextKeepsHexDigits_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("text");

    QTest::newRow("formatted value") << "A0" << "A0";
    QTest::newRow("lower case") << "a1" << "A1";
    QTest::newRow("prefixed") << "0x1f" << "1F";
    QTest::newRow("spaced bytes") << " 12 34 " << "1234";
    QTest::newRow("prefixed digits") << "0x1,0x2" << "0102";
    QTest::newRow("digits as typed") << "abc" << "ABC";
    QTest::newRow("refused: an odd run among bytes") << "12 345" << "55";
    QTest::newRow("refused: not a digit") << "G1" << "55";
    QTest::newRow("refused: signs") << " -1 2+" << "55";
}

void TestHexEdit::setTextKeepsHexDigits()
{
    QFETCH(QString, given);
    QFETCH(QString, text);

    THexEdit edit;
    edit.setMaxLength(16);
    edit.setText("55");
    QStringList changes;
    connect(&edit, &QLineEdit::textChanged, [&changes](const QString& t) { changes << t; });
    edit.setText(given);
    QCOMPARE(edit.text(), text);
    QVERIFY(!changes.contains(given) || given == text);  // the text as given is never shown
}

// The commit events are sent straight to the field although it has input methods turned off, so
// its handler is put to the test as well. Even ab, which reads as hex digits, must not get in this
// way.
void TestHexEdit::inputMethodTextIsDropped()
{
    THexEdit edit;
    edit.setText("12");
    edit.setCursorPosition(2);
    QVERIFY(!edit.testAttribute(Qt::WA_InputMethodEnabled));

    QInputMethodEvent composed;
    composed.setCommitString("ab");
    QApplication::sendEvent(&edit, &composed);
    QInputMethodEvent chinese;
    chinese.setCommitString(QString::fromUtf8("中"));
    QApplication::sendEvent(&edit, &chinese);
    QCOMPARE(edit.text(), QString("12"));
}

// Makes the QApplication that the widgets and the clipboard need.
QTEST_MAIN(TestHexEdit)
#include "test_hexedit.moc"

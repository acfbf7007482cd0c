/*
 * Checks a function that turns pairs of hex digits into bytes in the caller's buffer and returns a
 * 16-bit value made of the last two bytes. The table gives the text, the bytes and the return
 * value, and one slot runs all its rows, with guard bytes behind the output. An odd digit at the
 * end is dropped, and characters that are no hex digits have fixed results too.
 */
#include <QtTest>

#include "components/HexText.h"

class TestHexText : public QObject {
    Q_OBJECT

private slots:
    void convertsPairs_data();
    void convertsPairs();
};

void TestHexText::convertsPairs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");

    QTest::newRow("empty") << QByteArray() << QByteArray() << 0;
    QTest::newRow("single digit") << QByteArray("7") << QByteArray() << 0;
    // The length is given because a zero byte would end the literal.
    QTest::newRow("00") << QByteArray("00") << QByteArray("\x00", 1) << 0;
    QTest::newRow("0A") << QByteArray("0A") << QByteArray("\x0A") << 0x000A;
    QTest::newRow("lower ab") << QByteArray("ab") << QByteArray("\xAB") << 0xAB;
    QTest::newRow("upper AB") << QByteArray("AB") << QByteArray("\xAB") << 0xAB;
    QTest::newRow("mixed case") << QByteArray("aBcD") << QByteArray("\xAB\xCD") << 0xABCD;
    QTest::newRow("FFFF") << QByteArray("FFFF") << QByteArray("\xFF\xFF") << 0xFFFF;
    QTest::newRow("0100") << QByteArray("0100") << QByteArray("\x01\x00", 2) << 0x0100;
    QTest::newRow("three bytes keep the last two") << QByteArray("123456") << QByteArray("\x12\x34\x56") << 0x3456;
    QTest::newRow("eight bytes") << QByteArray("0011223344556677")
                                 << QByteArray("\x00\x11\x22\x33\x44\x55\x66\x77", 8) << 0x6677;
    QTest::newRow("odd trailing digit dropped") << QByteArray("12345") << QByteArray("\x12\x34") << 0x1234;
    QTest::newRow("odd trailing letter dropped") << QByteArray("ABF") << QByteArray("\xAB") << 0xAB;
    // Characters outside the hex digits still map by the same arithmetic: (c - 87) mod 256.
    QTest::newRow("G1") << QByteArray("G1") << QByteArray("\x01") << 0x01;
    // z is 122 and gives 35; 35 * 16 + 35 is 595, or 253 in hex, whose low byte 53 is kept.
    QTest::newRow("zz") << QByteArray("zz") << QByteArray("\x53") << 0x53;
    // The two characters give C9 and D6; C90 + D6 is D66, which leaves 66.
    QTest::newRow("space and minus") << QByteArray(" -") << QByteArray("\x66") << 0x66;
    QTest::newRow("high byte") << QByteArray("\xB0" "0") << QByteArray("\x90") << 0x90;
}

void TestHexText::convertsPairs()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);

    // Guard bytes past length / 2 show a write beyond what the caller asked for.
    QByteArray out(bytes.size() + 4, '\x5A');
    const std::uint16_t value = HexTextToBytes(text.constData(), static_cast<unsigned>(text.size()),
                                               reinterpret_cast<std::uint8_t*>(out.data()));
    QCOMPARE(int(value), result);
    QCOMPARE(out.left(bytes.size()), bytes);
    QCOMPARE(out.mid(bytes.size()), QByteArray(4, '\x5A'));
}

QTEST_APPLESS_MAIN(TestHexText)
#include "test_hextext.moc"

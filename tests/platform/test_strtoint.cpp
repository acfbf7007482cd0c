/*
 * Checks StrToInt against two tables: texts with the int they must give, and texts that must raise
 * EConvertError. Between them they fix the grammar: leading spaces, one optional sign, then
 * decimal digits or hex digits after "$" or "0x", and nothing after the last digit.
 */
#include <QtTest>

#include "platform/StrToInt.h"

class TestStrToInt : public QObject {
    Q_OBJECT

private slots:
    void converts_data();
    void converts();
    void rejects_data();
    void rejects();
};

void TestStrToInt::converts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "400" << 400;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("leading spaces") << "   12" << 12;
    QTest::newRow("plus") << "+5" << 5;
    QTest::newRow("minus") << "-5" << -5;
    QTest::newRow("spaces then sign") << "  -70000" << -70000;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
    // applied only afterwards.
    QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("dollar hex") << "$1F" << 0x1F;
    QTest::newRow("0x hex") << "0x1f" << 0x1F;
    QTest::newRow("0X hex") << "0XAbC" << 0xABC;
    QTest::newRow("negative hex") << "-$10" << -16;
    // Hex may fill all 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1, while decimal
    // 2147483648 is rejected below.
    QTest::newRow("hex bit pattern") << "$FFFFFFFF" << -1;
    QTest::newRow("hex high bit") << "0x80000000" << int(-2147483647 - 1);
}

void TestStrToInt::converts()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(StrToInt(text), value);
}

void TestStrToInt::rejects_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("spaces only") << "   ";
    QTest::newRow("letters") << "abc";
    QTest::newRow("trailing space") << "12 ";
    QTest::newRow("trailing letter") << "12k";
    QTest::newRow("sign only") << "-";
    QTest::newRow("two signs") << "+-1";
    QTest::newRow("space after sign") << "- 1";
    QTest::newRow("dollar only") << "$";
    QTest::newRow("0x only") << "0x";
    QTest::newRow("hex digit in decimal") << "1A";
    QTest::newRow("decimal overflow") << "2147483648";
    QTest::newRow("negative overflow") << "-2147483649";
    QTest::newRow("far overflow") << "99999999999999999999";
    // Nine digits, 33 bits: one more than the bit pattern can hold.
    QTest::newRow("hex overflow") << "$100000000";
    QTest::newRow("decimal point") << "1.5";
    // Unicode counts these as digits too, so a check with QChar::isDigit would let them through.
    QTest::newRow("full-width digit") << QString::fromUtf8("１２");
    QTest::newRow("tab before") << "\t1";
}

void TestStrToInt::rejects()
{
    QFETCH(QString, text);
    try {
        StrToInt(text);
        // Reached only if StrToInt returned; the macro records the failure and leaves the
        // function.
        QFAIL("no conversion error");
    } catch (const EConvertError& e) {
        // The message quotes the text as given, with its spaces or tab.
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

QTEST_APPLESS_MAIN(TestStrToInt)
#include "test_strtoint.moc"

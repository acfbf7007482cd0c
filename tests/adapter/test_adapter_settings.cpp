// The settings record: its fields in the order the record declares them, each of its width and signedness.
#include <QtTest>

#include <cstddef>
#include <type_traits>

#include "adapter/AdapterSettings.h"

namespace {

// Pins down the memory layout of AdapterSettings, so that a moved, resized or retyped field fails
// a test. The data function measures a field at compile time with the FIELD macro and puts the
// offset, size and signedness beside the expected values, together with the offset of the field
// declared before it. Qt Test then runs the test function once per row, and that function only
// compares the fetched numbers. A new field needs its own row, and the row after it must name it
// as the predecessor.
template <typename T>
constexpr bool isSignedField() {
    using Element = std::remove_extent_t<T>;
    // std::is_signed_v is false for an array type, so without the stripped extent a char[31] would
    // count as unsigned even where plain char is signed.
    return std::is_signed_v<Element>;
}

}  // namespace

// Where the field lies, how wide it is, and whether it is signed.
#define FIELD(name)                                                                                  \
    int(offsetof(AdapterSettings, name)) << int(sizeof(AdapterSettings::name))                      \
                                         << isSignedField<decltype(AdapterSettings::name)>()

class TestAdapterSettings : public QObject {
    Q_OBJECT

private slots:
    void fieldsInDeclaredOrder_data();
    void fieldsInDeclaredOrder();
};

void TestAdapterSettings::fieldsInDeclaredOrder_data() {
    // FIELD streams three values in a fixed order, so offset, size and isSigned must stay adjacent
    // and in this order, right after previousOffset.
    QTest::addColumn<int>("previousOffset");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<int>("expectedSize");
    QTest::addColumn<bool>("expectedSigned");

    // Lies below any real offset, so a first field at offset 0 still passes the strict comparison.
    const int none = -1;
    QTest::newRow("slaveAddress u8") << none << FIELD(slaveAddress) << 1 << false;
    QTest::newRow("bitRate u32") << int(offsetof(AdapterSettings, slaveAddress)) << FIELD(bitRate) << 4 << false;
    QTest::newRow("readTimeout u16") << int(offsetof(AdapterSettings, bitRate)) << FIELD(readTimeout) << 2 << false;
    QTest::newRow("writeTimeout u16") << int(offsetof(AdapterSettings, readTimeout)) << FIELD(writeTimeout) << 2
                                      << false;
    QTest::newRow("transferRetries u16") << int(offsetof(AdapterSettings, writeTimeout)) << FIELD(transferRetries)
                                         << 2 << false;
    QTest::newRow("sclLowTimeout 32-bit boolean") << int(offsetof(AdapterSettings, transferRetries))
                                                  << FIELD(sclLowTimeout) << 4 << true;
    QTest::newRow("autoReadRespond 32-bit boolean") << int(offsetof(AdapterSettings, sclLowTimeout))
                                                    << FIELD(autoReadRespond) << 4 << true;
    // Whether plain char is signed depends on the platform, so the expected value is asked of the
    // compiler instead of being written as a constant.
    QTest::newRow("serialString char[31]") << int(offsetof(AdapterSettings, autoReadRespond)) << FIELD(serialString)
                                           << 31 << std::is_signed_v<char>;
    QTest::newRow("gpioDirection u8") << int(offsetof(AdapterSettings, serialString)) << FIELD(gpioDirection) << 1
                                      << false;
    QTest::newRow("gpioMode u8") << int(offsetof(AdapterSettings, gpioDirection)) << FIELD(gpioMode) << 1 << false;
    QTest::newRow("gpioSpecial u8") << int(offsetof(AdapterSettings, gpioMode)) << FIELD(gpioSpecial) << 1 << false;
    QTest::newRow("clockDivider u8") << int(offsetof(AdapterSettings, gpioSpecial)) << FIELD(clockDivider) << 1
                                     << false;
    QTest::newRow("gpioLatch u8") << int(offsetof(AdapterSettings, clockDivider)) << FIELD(gpioLatch) << 1 << false;
}

void TestAdapterSettings::fieldsInDeclaredOrder() {
    QFETCH(int, previousOffset);
    QFETCH(int, offset);
    QFETCH(int, size);
    QFETCH(bool, isSigned);
    QFETCH(int, expectedSize);
    QFETCH(bool, expectedSigned);
    // Only the order is checked here, not adjacency: alignment padding, such as that between a
    // one-byte field and a four-byte one, is accepted.
    QVERIFY2(offset > previousOffset, "the field comes before the one declared ahead of it");
    QCOMPARE(size, expectedSize);
    QCOMPARE(isSigned, expectedSigned);
}

QTEST_APPLESS_MAIN(TestAdapterSettings)
#include "test_adapter_settings.moc"

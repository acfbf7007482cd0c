// Request planning for 24Cxx parts: block-select bits, address bytes, page and read-request splitting; the
// parts table against the simulated parts, which work out their own addressing from their size.
#include <QtTest>

#include "core/EepromPlan.h"
#include "parts/EepromParts.h"
#include "sim/SimEeprom.h"

namespace {

// "A2 00 @8 +12": slave address, address bytes, offset into the data, data bytes; requests joined by " | ".
QString Describe(const std::vector<eeprom::Request>& plan) {
    // Two hex digits per address byte let the text show the byte count too: "F8" is a one-byte
    // address, "0010" a two-byte one. An empty plan gives an empty string, which is what the row
    // with nothing to write expects.
    QStringList parts;
    for (const eeprom::Request& request : plan) {
        QString address;
        for (int i = 0; i < request.addressByteCount; ++i)
            address += QString::asprintf("%02X", request.addressBytes[i]);
        parts << QString::asprintf("%02X ", request.slaveAddress) + address +
                     QString::asprintf(" @%u +%u", request.dataOffset, request.dataBytes);
    }
    return parts.join(QStringLiteral(" | "));
}

// The order matters: each value is passed as the type index to the eeprom functions, so T24C04
// must stay 2 and T24C256 must stay 8. A name inserted in the middle would shift all those after
// it.
enum Type { T24C01, T24C02, T24C04, T24C08, T24C16, T24C32, T24C64, T24C128, T24C256, T24C512, T24C1024,
            T24C2048, T24C4096 };

}  // namespace

// Qt Test calls a slot once for each row of the slot with the same name plus _data, so a new case
// usually needs only a row. The QFETCH names and types must match the columns declared there.
class EepromPlanTest : public QObject {
    Q_OBJECT

private slots:
    void partTable_data() {
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tablePage");
        QTest::addColumn<int>("writePage");
        QTest::addColumn<int>("readAddressBytes");
        QTest::addColumn<int>("writeAddressBytes");
        QTest::newRow("24C01") << int(T24C01) << "24C01" << 8 << 8 << 1 << 1;
        QTest::newRow("24C02") << int(T24C02) << "24C02" << 8 << 8 << 1 << 1;
        QTest::newRow("24C04") << int(T24C04) << "24C04" << 16 << 16 << 1 << 1;
        QTest::newRow("24C08") << int(T24C08) << "24C08" << 16 << 16 << 1 << 1;
        QTest::newRow("24C16") << int(T24C16) << "24C16" << 16 << 16 << 1 << 1;
        QTest::newRow("24C32") << int(T24C32) << "24C32" << 32 << 32 << 2 << 2;
        QTest::newRow("24C64") << int(T24C64) << "24C64" << 32 << 32 << 2 << 2;
        // From here on the two page columns differ: the table keeps the part's own page, while
        // writes stay at 32 bytes. As 32 divides 64, 128 and 256, a chunk that starts on a
        // multiple of 32 never crosses a page end.
        QTest::newRow("24C128") << int(T24C128) << "24C128" << 64 << 32 << 2 << 2;
        QTest::newRow("24C256") << int(T24C256) << "24C256" << 64 << 32 << 2 << 2;
        QTest::newRow("24C512") << int(T24C512) << "24C512" << 128 << 32 << 2 << 2;
        QTest::newRow("24C1024") << int(T24C1024) << "24C1024" << 256 << 32 << 2 << 2;
        QTest::newRow("24C2048") << int(T24C2048) << "24C2048" << 256 << 32 << 2 << 2;
        QTest::newRow("24C4096") << int(T24C4096) << "24C4096" << 256 << 32 << 2 << 2;
    }
    void partTable() {
        QFETCH(int, typeIndex);
        QFETCH(QString, name);
        QFETCH(int, tablePage);
        QFETCH(int, writePage);
        QFETCH(int, readAddressBytes);
        QFETCH(int, writeAddressBytes);
        QCOMPARE(QString::fromUtf8(eeprom::TypeName(typeIndex)), name);
        QCOMPARE(int(eeprom::TablePageBytes(typeIndex)), tablePage);
        QCOMPARE(int(eeprom::WritePageBytes(typeIndex)), writePage);
        QCOMPARE(eeprom::ReadAddressByteCount(typeIndex), readAddressBytes);
        QCOMPARE(eeprom::WriteAddressByteCount(typeIndex), writeAddressBytes);
    }

    // Each row of the parts table against the simulated part of that type, which keeps its own page table
    // and works its address bytes and block bits out from its size: the same size, page and address bytes,
    // and the part answers with each of the table's block bits set and with none of the other bits of 1-3.
    void partTableAgreesWithTheSimulatedParts() {
        for (int type = 0; type < eeprom::kTypeCount; ++type) {
            // Dereferenced without a check, which holds because the loop stays within 0 to
            // kTypeCount - 1. The two checks after the loop pin down that an index just outside
            // that range gives null.
            const eeprom::Part& part = *eeprom::PartAt(type);
            const sim::SimEeprom simulated(type, 0xA0);
            QCOMPARE(std::size_t(part.bytes), simulated.memory().size());
            QCOMPARE(int(part.pageBytes), simulated.pageSize());
            QCOMPARE(int(part.addressBytes), simulated.addressBytes());
            const std::uint8_t mask = eeprom::BlockMask(part);
            // The base 0xA0 has bits 1-3 clear, so each OR changes a single bit and tests it
            // separately from the others.
            for (const std::uint8_t bit : {0x02, 0x04, 0x08})
                QVERIFY2(simulated.answersTo(std::uint8_t(0xA0 | bit)) == ((mask & bit) != 0), part.name);
        }
        QVERIFY(eeprom::PartAt(-1) == nullptr);
        QVERIFY(eeprom::PartAt(eeprom::kTypeCount) == nullptr);
    }

    void typeOfName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("as listed") << "24C256" << int(T24C256);
        QTest::newRow("lower case") << "24c4096" << int(T24C4096);
        QTest::newRow("the first") << "24C01" << int(T24C01);
        // "24C2" begins both 24C256 and 24C2048, so a prefix match would have to pick one; only a
        // whole name counts, in either case of letters.
        QTest::newRow("a prefix of a name") << "24C2" << -1;
        QTest::newRow("a name and more") << "24C2560" << -1;
        QTest::newRow("a space before") << " 24C256" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("the register device") << "REG" << -1;
    }
    void typeOfName() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QCOMPARE(eeprom::TypeOfName(name.toStdString()), type);
    }

    void planWrite_data() {
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("start");
        QTest::addColumn<uint>("length");
        QTest::addColumn<QString>("expected");
        // 0xF8 is 8 bytes into a 16-byte page, which leaves 8 for the first request. The other 12
        // start at 0x100, whose bit 8 moves into slave bit 1: A2, address byte 00.
        QTest::newRow("24C04 partial page then across the block boundary")
            << 0xA0 << int(T24C04) << 0xF8 << 20u << "A0 F8 @0 +8 | A2 00 @8 +12";
        QTest::newRow("24C256 page of 64 written 32 at a time")
            << 0xA0 << int(T24C256) << 0x0010 << 100u
            << "A0 0010 @0 +16 | A0 0020 @16 +32 | A0 0040 @48 +32 | A0 0060 @80 +20";
        QTest::newRow("24C512 aligned start: whole pages and a short one")
            << 0xA0 << int(T24C512) << 0x0000 << 70u << "A0 0000 @0 +32 | A0 0020 @32 +32 | A0 0040 @64 +6";
        QTest::newRow("fits in the rest of the first page")
            << 0xA0 << int(T24C02) << 0x03 << 4u << "A0 03 @0 +4";
        // 0x3F4 is 4 bytes into its page, so 12 bytes end exactly at the page end and no empty
        // request may follow. Address bits 8 and 9 are both set, giving A0 | 06 = A6.
        QTest::newRow("exactly fills the rest of the first page")
            << 0xA0 << int(T24C08) << 0x3F4 << 12u << "A6 F4 @0 +12";
        QTest::newRow("24C16 past its top: address bits above 10 dropped")
            << 0xA0 << int(T24C16) << 0x7F8 << 16u << "AE F8 @0 +8 | A0 00 @8 +8";
        // The start fits in 16 bits but the second request begins at 0x10000, so the running
        // address has to be wider than the start parameter.
        QTest::newRow("24C1024 across 64 KiB sets slave bit 1")
            << 0xA0 << int(T24C1024) << 0xFFF0 << 48u << "A0 FFF0 @0 +16 | A2 0000 @16 +32";
        // 0x1FC gives A8 | 02 = AA and 0x200 gives A8 | 04 = AC; bit 3 of the base address
        // survives in both.
        QTest::newRow("block bits ORed into another base address")
            << 0xA8 << int(T24C04) << 0x1FC << 8u << "AA FC @0 +4 | AC 00 @4 +4";
        QTest::newRow("nothing to write") << 0xA0 << int(T24C04) << 0x10 << 0u << "";
    }
    void planWrite() {
        QFETCH(int, slave);
        QFETCH(int, typeIndex);
        QFETCH(int, start);
        QFETCH(uint, length);
        QFETCH(QString, expected);
        // The start is narrowed to 16 bits, so a row can reach addresses above 0xFFFF only through
        // its length.
        QCOMPARE(Describe(eeprom::PlanWrite(std::uint8_t(slave), typeIndex, std::uint16_t(start), length)), expected);
    }

    void planRead_data() {
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("start");
        QTest::addColumn<uint>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("24C04 16 bytes from 00") << int(T24C04) << 0x00 << 16u << "A0 00 @0 +16";
        // Reads are cut every 512 bytes from the start, not at pages. The starts 0, 0x200 and
        // 0x400 put 0, 2 and 4 into address bits 8-10, hence A0, A4 and A8.
        QTest::newRow("1300 bytes, one address byte: block bits per request")
            << int(T24C04) << 0x0000 << 1300u << "A0 00 @0 +512 | A4 00 @512 +512 | A8 00 @1024 +276";
        QTest::newRow("1300 bytes, two address bytes")
            << int(T24C256) << 0x0000 << 1300u << "A0 0000 @0 +512 | A0 0200 @512 +512 | A0 0400 @1024 +276";
        QTest::newRow("24C1024 from FF00: second request past 64 KiB")
            << int(T24C1024) << 0xFF00 << 1024u << "A0 FF00 @0 +512 | A2 0100 @512 +512";
        // The read runs from 0xF0 to 0x10F, across a 256-byte block boundary, yet stays one
        // request with the slave address of its first byte.
        QTest::newRow("only the start sets the block bits")
            << int(T24C04) << 0x0F0 << 32u << "A0 F0 @0 +32";
        // The start is aligned to nothing, and 512 bytes still make one request with no empty one
        // after it.
        QTest::newRow("exactly one request") << int(T24C32) << 0x2345 << 512u << "A0 2345 @0 +512";
        QTest::newRow("one byte over a request") << int(T24C32) << 0x0000 << 513u << "A0 0000 @0 +512 | A0 0200 @512 +1";
    }
    void planRead() {
        QFETCH(int, typeIndex);
        QFETCH(int, start);
        QFETCH(uint, length);
        QFETCH(QString, expected);
        QCOMPARE(Describe(eeprom::PlanRead(0xA0, typeIndex, std::uint16_t(start), length)), expected);
    }
};

// No application object is created, which suffices while the tests only compare returned values; a
// test that needs an event loop would need another main macro.
QTEST_APPLESS_MAIN(EepromPlanTest)
#include "test_eeprom_plan.moc"

// The simulated adapter's bus trace, judged by sigrok-cli's own I2C and 24xx EEPROM decoders: an EEPROM
// write then read across a block boundary (24C16, address bit 8 in the slave address) and across 64 KiB
// (24C1024, address bit 16), with the decoded addresses, directions and bytes compared with what was sent.
#include <QtTest>

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "adapter/HidSmbus.h"
#include "sim/SimBackend.h"
#include "support/LibraryBench.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int k24C16 = 4;
constexpr int k24C1024 = 10;

// One request as the EEPROM commands send it.
struct Request {
    bool write;
    std::uint8_t slave;  // 8-bit form, block bits included
    Bytes wordAddress;   // one or two bytes
    Bytes data;          // written, or expected back
};

QString hex2(unsigned value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

QString hexBytes(const Bytes& bytes) {
    QStringList parts;
    for (const std::uint8_t b : bytes) parts << hex2(b);
    return parts.join(QLatin1Char(' '));
}

// What the i2c decoder must see for the requests: start, the direction bit and the address, each byte
// with its acknowledge, repeated start, the master's not-acknowledge after the last byte read, stop.
QStringList expectedI2c(const std::vector<Request>& requests) {
    QStringList lines;
    for (const Request& r : requests) {
        const QString address = hex2(r.slave >> 1);
        lines << "Start" << "Write" << "Address write: " + address << "ACK";
        for (const std::uint8_t b : r.wordAddress) lines << "Data write: " + hex2(b) << "ACK";
        if (r.write) {
            for (const std::uint8_t b : r.data) lines << "Data write: " + hex2(b) << "ACK";
        } else {
            lines << "Start repeat" << "Read" << "Address read: " + address << "ACK";
            for (std::size_t i = 0; i < r.data.size(); ++i)
                lines << "Data read: " + hex2(r.data[i]) << (i + 1 < r.data.size() ? "ACK" : "NACK");
        }
        lines << "Stop";
    }
    return lines;
}

// What the eeprom24xx decoder must see: one operation per request, with its word address and bytes.
QStringList expectedEeprom(const std::vector<Request>& requests) {
    QStringList lines;
    for (const Request& r : requests) {
        QString address;
        for (const std::uint8_t b : r.wordAddress) address += hex2(b);
        const QString what = r.write ? QStringLiteral("Page write") : QStringLiteral("Sequential random read");
        lines << QStringLiteral("%1 (addr=%2, %3 bytes): %4").arg(what, address).arg(r.data.size()).arg(hexBytes(r.data));
    }
    return lines;
}

// Runs sigrok-cli on the trace with the i2c decoder and eeprom24xx stacked on it; the annotation lines of
// one decoder, its "decoder-N: " prefix taken off.
QStringList decode(const QString& vcd, const QString& chip, const QString& annotations) {
    QProcess sigrok;
    sigrok.start(QStringLiteral("sigrok-cli"),
                 {"-I", "vcd", "-i", vcd, "-P", "i2c:scl=SCL:sda=SDA,eeprom24xx:chip=" + chip, "-A", annotations});
    if (!sigrok.waitForStarted(10000)) return {QStringLiteral("sigrok-cli did not start (scripts/setup installs it)")};
    sigrok.waitForFinished(120000);
    const QString err = QString::fromUtf8(sigrok.readAllStandardError()).trimmed();
    if (sigrok.exitCode() != 0 || !err.isEmpty()) return {"sigrok-cli failed: " + err};
    QStringList lines;
    for (QString line : QString::fromUtf8(sigrok.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int colon = line.indexOf(QLatin1String(": "));
        lines << line.mid(colon + 2).trimmed();
    }
    return lines;
}

// The SCL clock periods of a trace, in ns: the times between successive rising edges, each period once.
QSet<qint64> sclPeriods(const QString& vcd) {
    QFile file(vcd);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QSet<qint64> periods;
    qint64 now = 0;
    qint64 lastRise = -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('#')) now = line.mid(1).toLongLong();
        if (line == "1!") {  // SCL is the wire "!"
            if (lastRise >= 0) periods.insert(now - lastRise);
            lastRise = now;
        }
    }
    return periods;
}

Bytes pattern(std::size_t count, std::uint8_t seed) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 37 * i);
    return bytes;
}

}  // namespace

class TestBusTrace : public QObject {
    Q_OBJECT

private slots:
    void decodersReadBackWhatWasSent_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<QString>("chip");  // the eeprom24xx chip of the same address bytes
        QTest::addColumn<QVector<int>>("plan");
        // plan: slave, word address (as one number), count of each page write; the reads then read the
        // same ranges back in one request from the first address.
        QTest::newRow("24C16 across the block boundary 0xFF/0x100, 100 kHz")
            << k24C16 << 100000 << "generic" << QVector<int>{0xA0, 0xF8, 8, 0xA2, 0x00, 8};
        QTest::newRow("24C1024 across 64 KiB, 400 kHz")
            << k24C1024 << 400000 << "onsemi_cat24m01" << QVector<int>{0xA0, 0xFFF0, 16, 0xA2, 0x0000, 16};
    }
    void decodersReadBackWhatWasSent() {
        QFETCH(int, type);
        QFETCH(int, bitRate);
        QFETCH(QString, chip);
        QFETCH(QVector<int>, plan);
        QTemporaryDir dir;
        const QString vcd = dir.filePath(QStringLiteral("bus.vcd"));

        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        auto eeprom = std::make_shared<sim::SimEeprom>(type, 0xA0);
        adapter->addSlave(eeprom);
        QCOMPARE(HidSmbus_SetSmbusConfig(device, static_cast<std::uint32_t>(bitRate), 0x02, 0, 0, 0, 0, 0), HID_SMBUS_SUCCESS);
        QVERIFY(adapter->startBusTrace(vcd.toStdString()));

        const int addressBytes = sim::SimEeprom::addressBytesOfType(type);
        const auto wordAddressOf = [addressBytes](int address) {
            return addressBytes == 1 ? Bytes{std::uint8_t(address)} : Bytes{std::uint8_t(address >> 8), std::uint8_t(address)};
        };
        std::vector<Request> requests;
        Bytes all;
        for (int i = 0; i + 2 < plan.size(); i += 3) {
            Request write{true, std::uint8_t(plan[i]), wordAddressOf(plan[i + 1]), pattern(std::size_t(plan[i + 2]), std::uint8_t(i + 1))};
            Bytes frame = write.wordAddress;
            frame.insert(frame.end(), write.data.begin(), write.data.end());
            QVERIFY(simtest::writeBytes(device, write.slave, frame).completed());
            std::this_thread::sleep_for(std::chrono::milliseconds(6));  // the part's write cycle
            all.insert(all.end(), write.data.begin(), write.data.end());
            requests.push_back(write);
        }
        // One read from the first address runs on across the boundary, as the part's counter does.
        Request read{false, std::uint8_t(plan[0]), wordAddressOf(plan[1]), all};
        const simtest::TransferOutcome outcome =
            simtest::readBytes(device, read.slave, std::uint16_t(all.size()), read.wordAddress);
        QVERIFY(outcome.completed());
        QCOMPARE(outcome.data, all);
        requests.push_back(read);
        QVERIFY(adapter->stopBusTrace());
        HidSmbus_Close(device);

        QCOMPARE(decode(vcd, chip, "i2c=start:repeat-start:stop:ack:nack:address-read:address-write:data-read:data-write"),
                 expectedI2c(requests));
        QCOMPARE(decode(vcd, chip, "eeprom24xx=page-write:seq-random-read"), expectedEeprom(requests));
        // Inside a transfer the clock runs at the bit rate in force.
        const QSet<qint64> periods = sclPeriods(vcd);
        QVERIFY(!periods.isEmpty());
        QCOMPARE(*std::min_element(periods.begin(), periods.end()), qint64(1000000000 / bitRate));
    }

    void refusedAddressAttemptsAreDrawnOneByOne() {
        // An absent slave with a retry limit of 3: the chip makes four attempts, each start, address,
        // not-acknowledge, stop.
        QTemporaryDir dir;
        const QString vcd = dir.filePath(QStringLiteral("bus.vcd"));
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        QCOMPARE(HidSmbus_SetSmbusConfig(device, 100000, 0x02, 0, 0, 0, 0, 3), HID_SMBUS_SUCCESS);
        QVERIFY(adapter->startBusTrace(vcd.toStdString()));
        QVERIFY(!simtest::writeBytes(device, 0xB0, {0x00, 0x11}).completed());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // four attempts take 440 us
        HidSmbus_CancelTransfer(device);
        QVERIFY(adapter->stopBusTrace());
        HidSmbus_Close(device);

        QStringList expected;
        for (int i = 0; i < 4; ++i) expected << "Start" << "Write" << "Address write: 58" << "NACK" << "Stop";
        QCOMPARE(decode(vcd, "generic", "i2c=start:repeat-start:stop:ack:nack:address-read:address-write:data-read:data-write"),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestBusTrace)
#include "test_bus_trace.moc"

// The timeline of one transfer on the simulated bus, read at chosen moments: the transfer status follows
// the bits on the wires at 100 kHz (10 us a bit; an address attempt is start, nine bits and stop, 110 us;
// an acknowledged address is followed by the data 10 us after the attempt began).
#include <QtTest>

#include <chrono>
#include <optional>

#include "sim/SimTransfer.h"

Q_DECLARE_METATYPE(sim::TransferKind)

namespace {

using Micros = std::chrono::microseconds;

const sim::SimClock::time_point kBegin = sim::SimClock::time_point{} + std::chrono::seconds(1);

sim::TransferRequest requestOf(sim::TransferKind kind, int writtenBytes, int readBytes) {
    sim::TransferRequest request;
    request.kind = kind;
    request.slaveAddress = 0xA0;
    request.written.assign(static_cast<std::size_t>(writtenBytes), 0x00);
    request.readCount = static_cast<std::uint16_t>(readBytes);
    return request;
}

}  // namespace

class TestTimeline : public QObject {
    Q_OBJECT

private slots:
    void statusFollowsTheBits_data();
    void statusFollowsTheBits();
};

void TestTimeline::statusFollowsTheBits_data() {
    QTest::addColumn<sim::TransferKind>("kind");
    QTest::addColumn<int>("writtenBytes");
    QTest::addColumn<int>("readBytes");
    QTest::addColumn<int>("retryLimit");  // 0 = no limit
    QTest::addColumn<int>("timeoutMs");   // 0 = none
    QTest::addColumn<int>("slaveReadyUs");  // -1: no slave answers
    QTest::addColumn<int>("atUs");
    QTest::addColumn<int>("status0");
    QTest::addColumn<int>("status1");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("bytesRead");

    const auto write = sim::TransferKind::Write;
    const auto read = sim::TransferKind::Read;
    const auto addressRead = sim::TransferKind::AddressRead;
    // A 2-byte write: data from 100 us, 19 bits to the stop at 290 us.
    QTest::newRow("write, address on the wires") << write << 2 << 0 << 0 << 0 << 0 << 50 << 1 << 0 << 0 << 0;
    QTest::newRow("write, data on the wires") << write << 2 << 0 << 0 << 0 << 0 << 150 << 1 << 3 << 0 << 0;
    QTest::newRow("write, just before the stop") << write << 2 << 0 << 0 << 0 << 0 << 289 << 1 << 3 << 0 << 0;
    QTest::newRow("write, complete at the stop") << write << 2 << 0 << 0 << 0 << 0 << 290 << 2 << 0 << 0 << 0;
    // A 4-byte read: a byte every 90 us from 100 us, the stop at 470 us.
    QTest::newRow("read, two bytes in") << read << 0 << 4 << 0 << 0 << 0 << 285 << 1 << 2 << 0 << 2;
    QTest::newRow("read, complete") << read << 0 << 4 << 0 << 0 << 0 << 470 << 2 << 0 << 0 << 4;
    // Two target bytes, repeated start and address, then the read from 380 us; the stop at 750 us.
    QTest::newRow("address read, target address going out")
        << addressRead << 2 << 4 << 0 << 0 << 0 << 200 << 1 << 2 << 0 << 0;
    QTest::newRow("address read, first byte in") << addressRead << 2 << 4 << 0 << 0 << 0 << 475 << 1 << 2 << 0 << 1;
    QTest::newRow("address read, complete") << addressRead << 2 << 4 << 0 << 0 << 0 << 750 << 2 << 0 << 0 << 4;
    // A slave busy until 250 us (a write cycle): attempts at 0, 110 and 220 us fail, the one at 330 us is
    // acknowledged, and the write ends at 620 us.
    QTest::newRow("busy slave, retrying") << write << 2 << 0 << 0 << 0 << 250 << 200 << 1 << 1 << 1 << 0;
    QTest::newRow("busy slave, acknowledged at last") << write << 2 << 0 << 0 << 0 << 250 << 380 << 1 << 0 << 3 << 0;
    QTest::newRow("busy slave, complete after retries") << write << 2 << 0 << 0 << 0 << 250 << 620 << 2 << 0 << 3 << 0;
    // No slave: with 3 retries the chip gives up after its fourth attempt, at 440 us.
    QTest::newRow("absent, 3 retries, retrying") << write << 2 << 0 << 3 << 0 << -1 << 300 << 1 << 1 << 2 << 0;
    QTest::newRow("absent, 3 retries, given up") << write << 2 << 0 << 3 << 0 << -1 << 440 << 3 << 0 << 3 << 0;
    QTest::newRow("absent, 1 ms time-out, given up") << read << 0 << 4 << 0 << 1 << -1 << 1000 << 3 << 0 << 9 << 0;
    QTest::newRow("absent, no limit, still retrying") << write << 2 << 0 << 0 << 0 << -1 << 100000 << 1 << 1 << 909
                                                      << 0;
    QTest::newRow("retry limit met by the acknowledged attempt")
        << write << 2 << 0 << 3 << 0 << 250 << 620 << 2 << 0 << 3 << 0;
    QTest::newRow("retry limit spent before the slave is ready")
        << write << 2 << 0 << 2 << 0 << 250 << 330 << 3 << 0 << 2 << 0;
}

void TestTimeline::statusFollowsTheBits() {
    QFETCH(sim::TransferKind, kind);
    QFETCH(int, writtenBytes);
    QFETCH(int, readBytes);
    QFETCH(int, retryLimit);
    QFETCH(int, timeoutMs);
    QFETCH(int, slaveReadyUs);
    QFETCH(int, atUs);
    QFETCH(int, status0);
    QFETCH(int, status1);
    QFETCH(int, retries);
    QFETCH(int, bytesRead);

    const sim::BusTiming timing{100000, static_cast<std::uint16_t>(timeoutMs), static_cast<std::uint16_t>(retryLimit)};
    const std::optional<sim::SimClock::time_point> slaveReady =
        slaveReadyUs < 0 ? std::nullopt : std::optional(kBegin + Micros(slaveReadyUs));
    const sim::TransferTimeline timeline(requestOf(kind, writtenBytes, readBytes), timing, kBegin, slaveReady);
    const sim::TransferStatus status = timeline.statusAt(kBegin + Micros(atUs));
    QCOMPARE(int(status.status0), status0);
    QCOMPARE(int(status.status1), status1);
    QCOMPARE(int(status.retries), retries);
    QCOMPARE(int(status.bytesRead), bytesRead);
}

QTEST_APPLESS_MAIN(TestTimeline)
#include "test_timeline.moc"

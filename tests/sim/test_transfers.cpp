// Transfers on the simulated bus, driven through the bridge library's request, status and read-response
// operations: 24Cxx addressing and page behaviour, acknowledge and retry rules, read responses, faults.
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

#include "adapter/HidSmbus.h"
#include "adapter/Reports.h"
#include "sim/SimBackend.h"
#include "support/LibraryBench.h"

using Bytes = std::vector<std::uint8_t>;
// Qt Test stores column values through Qt's meta-type system, so this lets the data tables hold
// Bytes. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Bytes)

namespace {

// A slice of an EEPROM's array, for comparing with what was read.
Bytes slice(const sim::SimEeprom& eeprom, std::size_t offset, std::size_t count) {
    // Indexes wrap at the end of the array, as the part's own address counter does. Three bytes
    // from 0x7FF of a 2048-byte array are those at 0x7FF, 0 and 1.
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) bytes.push_back(eeprom.memory()[(offset + i) % eeprom.memory().size()]);
    return bytes;
}

// A 24Cxx of that type at 0xA0 on the adapter's bus, every byte of it set from its address so that a byte
// read from the wrong place shows.
std::shared_ptr<sim::SimEeprom> addPatternedEeprom(sim::SimAdapter& adapter, int type) {
    auto eeprom = std::make_shared<sim::SimEeprom>(type);
    auto& memory = eeprom->memory();
    // Multiplying by 7 gives neighbouring bytes different values, and adding i >> 8 sets 256-byte
    // blocks apart. Offset 0x000 holds 0x00 and offset 0x100 holds 0x01; without the second term
    // both would hold 0x00.
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    adapter.addSlave(eeprom);
    return eeprom;
}

// One time-out serves for both writing and reading. A time-out of 0 means none and a retry count
// of 0 means no limit, so with both at 0 a transfer to an absent slave goes on until it is
// cancelled or replaced.
void setBus(HID_SMBUS_DEVICE device, std::uint32_t bitRate, std::uint16_t timeoutMs, std::uint16_t retries) {
    QCOMPARE(HidSmbus_SetSmbusConfig(device, bitRate, 0x02, 0, timeoutMs, timeoutMs, 0, retries), HID_SMBUS_SUCCESS);
}

}  // namespace

// Most tests plug in one adapter, put simulated slaves on its bus and start transfers through
// simtest::writeBytes and readBytes. The TransferOutcome they return keeps the status polls, the
// data and any library failure. The results are then checked against the slave's own memory and
// the adapter's bus log, not just against what the library says. Slaves are held by shared_ptr, so
// a test can still look into one after handing it to the adapter. usbFramesPaceTheReports works on
// a bare connection, without the library.
class TestTransfers : public QObject {
    Q_OBJECT

private slots:
    // A slave told to stop acknowledging, or taken off the bus, is absent for the next transfers; one
    // told to acknowledge again answers as before.
    void silencedOrRemovedSlaveIsAbsent() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // One retry and a 20 ms time-out let the transfers to a missing slave end in an error by
        // themselves.
        setBus(device, 400000, 20, 1);
        auto registers = std::make_shared<sim::SimRegisterDevice>(0x90);
        registers->registers()[3] = 0x5A;
        adapter->addSlave(registers);

        QVERIFY(simtest::readBytes(device, 0x90, 1, {0x03}).completed());
        QVERIFY(adapter->busLog().back().acknowledged);

        // The slave stays on the bus list but no longer answers its address, so the log still
        // gains an entry, now marked as not acknowledged.
        registers->setAcknowledging(false);
        QVERIFY(!simtest::readBytes(device, 0x90, 1, {0x03}).completed());
        QVERIFY(!adapter->busLog().back().acknowledged);

        registers->setAcknowledging(true);
        const simtest::TransferOutcome again = simtest::readBytes(device, 0x90, 1, {0x03});
        QVERIFY(again.completed());
        QCOMPARE(again.data, Bytes{0x5A});

        QVERIFY(adapter->removeSlave(registers.get()));
        // The second removal returns false because the slave is already gone. The pointer is still
        // valid, since registers keeps the object alive.
        QVERIFY(!adapter->removeSlave(registers.get()));
        QVERIFY(adapter->slaves().empty());
        QVERIFY(!simtest::readBytes(device, 0x90, 1, {0x03}).completed());
        QVERIFY(!adapter->busLog().back().acknowledged);
        HidSmbus_Close(device);
    }

    // The low address bits wrap inside a page during a write. With 8-byte pages, four bytes
    // written at 0x06 land at 0x06, 0x07, 0x00 and 0x01. With 32-byte pages, 0x3E is followed by
    // 0x3F and then 0x20. Each start address lies two bytes before the end of its page, so the
    // third byte is the first to wrap.
    void pageWriteWrapsWhereTheReadRunsOn_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<Bytes>("address");
        QTest::addColumn<int>("wrapsTo");  // where the third data byte lands
        QTest::newRow("24C02, page 8, at 0x06") << 1 << Bytes{0x06} << 0x00;
        QTest::newRow("24C32, page 32, at 0x003E") << 5 << Bytes{0x00, 0x3E} << 0x20;
        QTest::newRow("24C512, page 128, at 0x017E") << 9 << Bytes{0x01, 0x7E} << 0x100;
    }
    void pageWriteWrapsWhereTheReadRunsOn() {
        QFETCH(int, type);
        QFETCH(Bytes, address);
        QFETCH(int, wrapsTo);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        auto eeprom = std::make_shared<sim::SimEeprom>(type);
        adapter->addSlave(eeprom);
        const Bytes data{0x11, 0x22, 0x33, 0x44};
        // An EEPROM write is a single frame: the address bytes first, then the data.
        Bytes frame = address;
        frame.insert(frame.end(), data.begin(), data.end());

        const simtest::TransferOutcome written = simtest::writeBytes(device, 0xA0, frame);
        QVERIFY(written.completed());
        // Parts with two address bytes take the high one first, so {0x01, 0x7E} becomes 0x17E. The
        // shift binds tighter than the |, so no further brackets are needed.
        const std::size_t start = address.size() == 1 ? address[0] : std::size_t(address[0]) << 8 | address[1];
        QCOMPARE(slice(*eeprom, start, 2), (Bytes{0x11, 0x22}));
        QCOMPARE(slice(*eeprom, std::size_t(wrapsTo), 2), (Bytes{0x33, 0x44}));

        // Wait out the write cycle: the part does not answer meanwhile.
        while (eeprom->inWriteCycle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A read from the same address does not wrap: it runs on into the next page, still erased.
        const simtest::TransferOutcome read = simtest::readBytes(device, 0xA0, 4, address);
        QVERIFY(read.completed());
        // The last two bytes come from the start of the next page. They read as 0xFF because the
        // wrapped data went to the start of the first page instead.
        QCOMPARE(read.data, (Bytes{0x11, 0x22, 0xFF, 0xFF}));
        const sim::BusTransaction& last = adapter->busLog().back();
        // An address-then-read is logged as one transaction: the address bytes count as written
        // and the data as readCount.
        QCOMPARE(last.written, address);
        QCOMPARE(int(last.readCount), 4);
        QVERIFY(last.acknowledged);
    }

    // Reading four bytes from 0x7E of a 128-byte array passes the end after two, and the counter
    // goes on at 0. The pattern makes the expected bytes 0x72, 0x79, 0x00 and 0x07.
    void sequentialReadRollsOverAtTheEnd() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        const auto eeprom = addPatternedEeprom(*adapter, 0);  // 24C01, 128 bytes
        const simtest::TransferOutcome read = simtest::readBytes(device, 0xA0, 4, {0x7E});
        QVERIFY(read.completed());
        QCOMPARE(read.data, (Bytes{eeprom->memory()[0x7E], eeprom->memory()[0x7F], eeprom->memory()[0],
                                   eeprom->memory()[1]}));
    }

    // Larger parts take their top address bits from bits 1 to 3 of the slave address. On the
    // 24C16, 0xAE gives block 7, so 7 * 0x100 + 0xFF = 0x7FF. On the 24C4096 the same three bits
    // lie above a 16-bit address: 7 * 0x10000 + 0xABCD = 0x7ABCD. The 24C04 has just one block
    // bit, so 0xA4 is not its address and gets no answer.
    void blockSelectBitsAddressTheArray_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("slave");
        QTest::addColumn<Bytes>("address");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("answers");
        QTest::newRow("24C04, block 1") << 2 << 0xA2 << Bytes{0x10} << 0x110 << true;
        QTest::newRow("24C04, chip-select pin mismatch") << 2 << 0xA4 << Bytes{0x10} << 0 << false;
        QTest::newRow("24C16, block 7") << 4 << 0xAE << Bytes{0xFF} << 0x7FF << true;
        QTest::newRow("24C16, block 2") << 4 << 0xA4 << Bytes{0x00} << 0x200 << true;
        QTest::newRow("24C1024, address bit 16") << 10 << 0xA2 << Bytes{0x01, 0x00} << 0x10100 << true;
        QTest::newRow("24C4096, address bits 16-18") << 12 << 0xAE << Bytes{0xAB, 0xCD} << 0x7ABCD << true;
        QTest::newRow("24C02 answers only its own address") << 1 << 0xA2 << Bytes{0x10} << 0 << false;
        QTest::newRow("24C512 answers only its own address") << 9 << 0xA2 << Bytes{0x00, 0x10} << 0 << false;
    }
    void blockSelectBitsAddressTheArray() {
        QFETCH(int, type);
        QFETCH(int, slave);
        QFETCH(Bytes, address);
        QFETCH(int, offset);
        QFETCH(bool, answers);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // Without a time-out, the limit of two retries is what ends the rows where the slave must
        // not answer.
        setBus(device, 400000, 0, 2);
        const auto eeprom = addPatternedEeprom(*adapter, type);
        const auto slaveAddress = static_cast<std::uint8_t>(slave);

        const simtest::TransferOutcome read = simtest::readBytes(device, slaveAddress, 3, address);
        QCOMPARE(adapter->busLog().back().acknowledged, answers);
        if (!answers) {
            QCOMPARE(int(read.polls.back().status0), int(HID_SMBUS_S0_ERROR));
            QCOMPARE(int(read.polls.back().status1), int(HID_SMBUS_S1_ERROR_TIMEOUT_NACK));
            // Nothing was acknowledged, so there is no data to compare and the write below does
            // not apply.
            return;
        }
        QVERIFY(read.completed());
        QCOMPARE(read.data, slice(*eeprom, std::size_t(offset), 3));

        // The write checks the decoding at one exact index of the array. This matters beyond 64
        // KiB, where the pattern comes round again: 0x0100 and 0x10100 both hold 0x01 before the
        // write.
        Bytes frame = address;
        frame.push_back(0x5C);
        QVERIFY(simtest::writeBytes(device, slaveAddress, frame).completed());
        QCOMPARE(int(eeprom->memory()[std::size_t(offset)]), 0x5C);
    }

    // The first row leaves the chip retrying without end, and the other two each set one of the
    // limits that stop it. A reportedRetries of -1 means the count is not checked, because it
    // depends on how far the chip had got when it was polled or timed out.
    void absentAddress_data() {
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("status0");
        QTest::addColumn<int>("status1");
        QTest::addColumn<int>("reportedRetries");
        QTest::newRow("no retry limit: busy, not acknowledged") << 0 << 0 << int(HID_SMBUS_S0_BUSY)
                                                               << int(HID_SMBUS_S1_BUSY_ADDRESS_NACKED) << -1;
        QTest::newRow("3 retries: error") << 3 << 0 << int(HID_SMBUS_S0_ERROR)
                                          << int(HID_SMBUS_S1_ERROR_TIMEOUT_NACK) << 3;
        QTest::newRow("time-out: error") << 0 << 2 << int(HID_SMBUS_S0_ERROR) << int(HID_SMBUS_S1_ERROR_TIMEOUT_NACK)
                                         << -1;
    }
    void absentAddress() {
        QFETCH(int, retries);
        QFETCH(int, timeoutMs);
        QFETCH(int, status0);
        QFETCH(int, status1);
        QFETCH(int, reportedRetries);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // A 24C04 is on the bus but answers only at 0xA0 and 0xA2, so address 0x50 tests a bus
        // with a slave that is not the one called.
        adapter->addSlave(std::make_shared<sim::SimEeprom>(2));
        setBus(device, 100000, static_cast<std::uint16_t>(timeoutMs), static_cast<std::uint16_t>(retries));

        simtest::TransferOutcome outcome = simtest::writeBytes(device, 0x50, {0x00, 0x01});
        if (timeoutMs > 0) {
            // Until the time-out passes the chip still retries; poll on past that state.
            while (outcome.failure == HID_SMBUS_SUCCESS && outcome.last().status0 == HID_SMBUS_S0_BUSY)
                simtest::pollTransfer(device, outcome);
        }
        QCOMPARE(outcome.failure, HID_SMBUS_SUCCESS);
        QCOMPARE(int(outcome.last().status0), status0);
        QCOMPARE(int(outcome.last().status1), status1);
        if (reportedRetries >= 0) QCOMPARE(int(outcome.last().retries), reportedRetries);
        QVERIFY(!adapter->busLog().back().acknowledged);

        // A cancel ends a transfer that would otherwise retry for ever.
        QCOMPARE(HidSmbus_CancelTransfer(device), HID_SMBUS_SUCCESS);
        simtest::TransferOutcome after;
        // A new outcome is used so that the idle state comes from a poll made after the cancel.
        simtest::pollTransfer(device, after);
        QCOMPARE(int(after.last().status0), int(HID_SMBUS_S0_IDLE));
    }

    // The chip takes any bit rate above 0, and the settings dialog offers up to 4,294,967 kHz: past 1 GHz a
    // bit takes less than the clock's nanosecond, which must not stop the bus (it divided by zero).
    void bitRatesAboveAGigahertzStillRunTheBus_data() {
        // The column is unsigned because the largest rate, 4,294,967,295, does not fit in a signed
        // 32-bit int.
        QTest::addColumn<std::uint32_t>("bitRateHz");
        // The first whole rate past the limit: 1,000,000,000 ns divided by 1,000,000,001 is 0 in
        // integer arithmetic, while 1 GHz itself still gives 1 ns a bit.
        QTest::newRow("1 GHz and 1 Hz") << std::uint32_t{1000000001};
        QTest::newRow("4,294,967 kHz") << std::uint32_t{4294967000u};
        QTest::newRow("largest 32-bit rate") << std::uint32_t{0xFFFFFFFF};
    }
    void bitRatesAboveAGigahertzStillRunTheBus() {
        QFETCH(std::uint32_t, bitRateHz);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        const auto eeprom = addPatternedEeprom(*adapter, 1);  // 24C02
        eeprom->setWriteCycleTime(std::chrono::milliseconds(300));  // outlasts any delay of a busy machine
        setBus(device, bitRateHz, 0, 3);

        QVERIFY(simtest::writeBytes(device, 0xA0, {0x10, 0x5A, 0xA5}).completed());
        // Confirms that the write cycle has not run out yet; otherwise the refusal checked next
        // would prove nothing.
        QVERIFY(eeprom->inWriteCycle());
        // Right after the write the part is in its write cycle: three retries pass in nanoseconds, unanswered.
        const simtest::TransferOutcome early = simtest::writeBytes(device, 0xA0, {0x10});
        QCOMPARE(int(early.last().status0), int(HID_SMBUS_S0_ERROR));
        // Retries must still be counted up to the limit of 3, although the attempts take almost no
        // time at such rates.
        QCOMPARE(int(early.last().retries), 3);

        while (eeprom->inWriteCycle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const simtest::TransferOutcome read = simtest::readBytes(device, 0xA0, 2, {0x10});
        QVERIFY(read.completed());
        QCOMPARE(read.data, (Bytes{0x5A, 0xA5}));
    }

    void statusPollsSeeBusyThenComplete() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        setBus(device, 10000, 0, 0);  // a 512-byte read takes about 0.46 s: polls see it running on a busy machine too
        const auto eeprom = addPatternedEeprom(*adapter, 9);

        const simtest::TransferOutcome read = simtest::readBytes(device, 0xA0, 512, {0x12, 0x34});
        QVERIFY(read.completed());
        // At least one poll must have seen the transfer running, or the loop below would have
        // nothing to check.
        QVERIFY(read.polls.size() >= 2);
        std::uint16_t previous = 0;
        // Leaves out the last poll, which is the completed one. Writing i + 1 < size avoids
        // subtracting from an unsigned size, which would wrap on an empty list.
        for (std::size_t i = 0; i + 1 < read.polls.size(); ++i) {
            QCOMPARE(int(read.polls[i].status0), int(HID_SMBUS_S0_BUSY));
            QCOMPARE(int(read.polls[i].status1), int(HID_SMBUS_S1_BUSY_READING));
            // The byte count may stand still between two polls but must not go back.
            QVERIFY(read.polls[i].bytesRead >= previous);
            // All 512 bytes may be in while the stop condition is still to come.
            QVERIFY(read.polls[i].bytesRead <= 512);
            previous = read.polls[i].bytesRead;
        }
        QVERIFY(read.polls.front().bytesRead < 512);  // the first poll sees the read under way
        QCOMPARE(int(read.last().bytesRead), 512);
        QCOMPARE(read.data, slice(*eeprom, 0x1234, 512));
    }

    // Data comes in chunks of 61 bytes and a shorter last one: 512 = 8 * 61 + 24. The rows for 61
    // and 62 bytes check both sides of the boundary, so that a full chunk is not followed by an
    // empty one.
    void readResponsesCarryAtMost61Bytes_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("sizes");
        QTest::newRow("512 bytes") << 512 << QVector<int>{61, 61, 61, 61, 61, 61, 61, 61, 24};
        QTest::newRow("61 bytes") << 61 << QVector<int>{61};
        QTest::newRow("62 bytes") << 62 << QVector<int>{61, 1};
        QTest::newRow("1 byte") << 1 << QVector<int>{1};
    }
    void readResponsesCarryAtMost61Bytes() {
        QFETCH(int, count);
        QFETCH(QVector<int>, sizes);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        const auto eeprom = addPatternedEeprom(*adapter, 9);
        // This replaces the pattern's 0x01 at the place where the plain read must begin.
        eeprom->memory()[0x0100] = 0x42;  // the pointer after the address-then-read below

        // A plain read starts where the part's counter stands.
        QVERIFY(simtest::readBytes(device, 0xA0, 1, {0x00, 0xFF}).completed());
        const simtest::TransferOutcome read = simtest::readBytes(device, 0xA0, static_cast<std::uint16_t>(count), {});
        QVERIFY(read.completed());
        QCOMPARE(QVector<int>(read.responseSizes.begin(), read.responseSizes.end()), sizes);
        QCOMPARE(read.data, slice(*eeprom, 0x0100, std::size_t(count)));
    }

    void writeCycleHoldsOffTheNextAddress() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        setBus(device, 400000, 0, 1);
        auto eeprom = std::make_shared<sim::SimEeprom>(1);
        eeprom->setWriteCycleTime(std::chrono::milliseconds(200));  // long enough to hit it for sure
        adapter->addSlave(eeprom);

        QVERIFY(simtest::writeBytes(device, 0xA0, {0x00, 0x01, 0x02}).completed());
        QVERIFY(eeprom->inWriteCycle());
        const simtest::TransferOutcome refused = simtest::writeBytes(device, 0xA0, {0x08, 0x03});
        QCOMPARE(int(refused.last().status0), int(HID_SMBUS_S0_ERROR));
        QCOMPARE(int(refused.last().status1), int(HID_SMBUS_S1_ERROR_TIMEOUT_NACK));
        // The refused write must not have stored anything, so the target byte is still erased and
        // not 0x03.
        QCOMPARE(int(eeprom->memory()[8]), 0xFF);

        // Without a retry limit the chip keeps trying and gets through once the cycle is over.
        setBus(device, 400000, 0, 0);
        eeprom->setWriteCycleTime(std::chrono::milliseconds(50));  // outlasts any delay before the next request
        while (eeprom->inWriteCycle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Starts a new write cycle, now 50 ms long, which the request on the next line runs into.
        QVERIFY(simtest::writeBytes(device, 0xA0, {0x10, 0x04}).completed());
        // Sent as a bare request so that the test can do its own polling. The temporary Bytes
        // lives until the end of the full expression, which covers the call that reads from it.
        QCOMPARE(HidSmbus_WriteRequest(device, 0xA0, Bytes{0x18, 0x05}.data(), 2), HID_SMBUS_SUCCESS);
        simtest::TransferOutcome retried;
        // The check for an empty list comes before last(), since there is no status to look at
        // until the first poll. A library failure ends the loop too, so it cannot spin on a broken
        // connection.
        while (retried.failure == HID_SMBUS_SUCCESS && (retried.polls.empty() || retried.last().status0 == HID_SMBUS_S0_BUSY))
            simtest::pollTransfer(device, retried);
        QCOMPARE(int(retried.last().status0), int(HID_SMBUS_S0_COMPLETE));
        // A count above 0 proves that the part refused at least one attempt before it accepted the
        // write.
        QVERIFY(retried.last().retries > 0);
        QCOMPARE(int(eeprom->memory()[0x18]), 0x05);
    }

    // The first byte written sets the pointer and the rest are stored from there, moving it on:
    // 0xA1, 0xB2 and 0xC3 go to 0x10, 0x11 and 0x12, which leaves the pointer at 0x13.
    void registerDevicePointerThenData() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        auto registers = std::make_shared<sim::SimRegisterDevice>(0x90);
        adapter->addSlave(registers);
        QVERIFY(simtest::writeBytes(device, 0x90, {0x10, 0xA1, 0xB2, 0xC3}).completed());
        QCOMPARE(int(registers->registers()[0x10]), 0xA1);
        QCOMPARE(int(registers->registers()[0x12]), 0xC3);
        QCOMPARE(int(registers->pointer()), 0x13);
        // 0x91 is 0x90 with the read bit set, and the same slave answers. Register 0x11 is where
        // the second of the three bytes was stored.
        const simtest::TransferOutcome read = simtest::readBytes(device, 0x91, 2, {0x11});
        QVERIFY(read.completed());
        QCOMPARE(read.data, (Bytes{0xB2, 0xC3}));
    }

    void requestWhileRunningEndsTheEarlierOne() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        auto registers = std::make_shared<sim::SimRegisterDevice>(0x90);
        adapter->addSlave(registers);
        // One pointer byte and 60 data bytes would fill registers 0x00 to 0x3B with 0xEE. The
        // second write goes to 0x80, outside that range, so the two results can be told apart.
        Bytes longWrite(61, 0xEE);
        longWrite[0] = 0x00;
        // The first write stalls, so that it is still running when the next request comes however late
        // a busy machine lets this thread go on; the next one runs normally.
        adapter->stallTransfers(true);
        QCOMPARE(HidSmbus_WriteRequest(device, 0x90, longWrite.data(), 61), HID_SMBUS_SUCCESS);
        adapter->stallTransfers(false);
        QVERIFY(simtest::writeBytes(device, 0x90, {0x80, 0x01}).completed());
        QCOMPARE(int(registers->registers()[0x80]), 0x01);
        QCOMPARE(int(registers->registers()[0x01]), 0x00);  // the first write never reached its stop
    }

    void unplugDuringTransferFailsWithoutHanging() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        adapter->addSlave(std::make_shared<sim::SimEeprom>(9));
        bool removed = false;
        // Added after the adapter was plugged in, so the arrival is not seen. The flag follows the
        // latest notice, and it is true only if that was the removal of this very adapter.
        bench.backend().addHotplugListener([&](bool arrived, const std::string& path) {
            removed = !arrived && path == adapter->path();
        });
        adapter->unplugDuringNextTransfer();
        const simtest::TransferOutcome read = simtest::readBytes(device, 0xA0, 64, {0x00, 0x00});
        QCOMPARE(read.failure, HID_SMBUS_DEVICE_IO_FAILED);
        // No status was ever received: the transfer breaks off before the first poll could be
        // answered.
        QVERIFY(read.polls.empty());
        QVERIFY(removed);
    }

    // An adapter pulled while the library waits for an answer ends that wait with an I/O failure, not with
    // a read time-out.
    void unplugWhileAnAnswerIsAwaitedEndsTheWait_data() {
        QTest::addColumn<bool>("readResponse");
        QTest::newRow("read response") << true;
        QTest::newRow("status response") << false;
    }
    void unplugWhileAnAnswerIsAwaitedEndsTheWait() {
        QFETCH(bool, readResponse);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // Nothing was asked of the chip, so no answer is coming: the call waits until the unplug.
        std::thread unplugger([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            bench.backend().unplug(*adapter);
        });
        // The outputs share the same two variables, since only the returned status matters here.
        std::uint8_t byte = 0, buffer[HID_SMBUS_MAX_READ_RESPONSE] = {};
        std::uint16_t word = 0;
        const HID_SMBUS_STATUS status = readResponse
                                            ? HidSmbus_GetReadResponse(device, &byte, buffer, sizeof buffer, &byte)
                                            : HidSmbus_GetTransferStatusResponse(device, &byte, &byte, &word, &word);
        // Joined before the comparison, because a failing QCOMPARE returns from the function, and
        // destroying a thread that is still joinable ends the program.
        unplugger.join();
        QCOMPARE(status, HID_SMBUS_DEVICE_IO_FAILED);
    }

    // Both rows end with an error status, but only the first still hands over its data. The second
    // has none to give, so the library's wait for it ends as HID_SMBUS_READ_TIMED_OUT.
    void forcedErrorStillDeliversDataWhenAsked_data() {
        QTest::addColumn<int>("status1");
        QTest::addColumn<bool>("deliver");
        QTest::newRow("read incomplete, data kept") << int(HID_SMBUS_S1_ERROR_READ_INCOMPLETE) << true;
        QTest::newRow("arbitration lost, no data") << int(HID_SMBUS_S1_ERROR_ARB_LOST) << false;
    }
    void forcedErrorStillDeliversDataWhenAsked() {
        QFETCH(int, status1);
        QFETCH(bool, deliver);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        const auto eeprom = addPatternedEeprom(*adapter, 9);
        adapter->forceTransferError(static_cast<std::uint8_t>(status1), deliver);
        const simtest::TransferOutcome read = simtest::readBytes(device, 0xA0, 100, {0x00, 0x40});
        QCOMPARE(int(read.polls.back().status0), int(HID_SMBUS_S0_ERROR));
        QCOMPARE(int(read.polls.back().status1), status1);
        if (deliver) {
            QCOMPARE(read.failure, HID_SMBUS_SUCCESS);
            QCOMPARE(read.data, slice(*eeprom, 0x40, 100));
        } else {
            QCOMPARE(read.failure, HID_SMBUS_READ_TIMED_OUT);
            QVERIFY(read.data.empty());
        }
        // The fault was for one transfer only.
        QVERIFY(simtest::readBytes(device, 0xA0, 4, {0x00, 0x40}).completed());
    }

    void stalledTransferStaysBusyUntilCancelled() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        auto registers = std::make_shared<sim::SimRegisterDevice>(0x90);
        adapter->addSlave(registers);
        adapter->stallTransfers(true);
        QCOMPARE(HidSmbus_WriteRequest(device, 0x90, Bytes{0x00, 0x01}.data(), 2), HID_SMBUS_SUCCESS);
        // Five polls at least 2 ms apart cover 10 ms or more, while a two-byte write takes 290 us
        // at 100 kHz. Still being busy after that is due to the stall and not to a slow bus.
        for (int poll = 0; poll < 5; ++poll) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const simtest::PolledStatus status = statusNow(device);
            QCOMPARE(int(status.status0), int(HID_SMBUS_S0_BUSY));
            QCOMPARE(int(status.status1), int(HID_SMBUS_S1_BUSY_WRITING));
        }
        QCOMPARE(HidSmbus_CancelTransfer(device), HID_SMBUS_SUCCESS);
        QCOMPARE(int(statusNow(device).status0), int(HID_SMBUS_S0_IDLE));
        QCOMPARE(int(registers->registers()[0]), 0x00);  // a stalled write never reaches its stop
    }

    void lostAnswersAndRefusedRequests() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        adapter->addSlave(std::make_shared<sim::SimRegisterDevice>(0x90));

        adapter->failReport(adapter::reports::kWriteRequestId, 1);
        QCOMPARE(HidSmbus_WriteRequest(device, 0x90, Bytes{0x00, 0x01}.data(), 2), HID_SMBUS_DEVICE_IO_FAILED);
        // The request failed on its way to the chip, so no transfer may show up on the bus.
        QVERIFY(adapter->busLog().empty());

        QVERIFY(simtest::writeBytes(device, 0x90, {0x00, 0x01}).completed());
        // Set only after writeBytes has finished, because that transfer's own status polls would
        // otherwise use up the single dropped answer.
        adapter->dropAnswers(adapter::reports::kTransferStatusResponseId, 1);
        QCOMPARE(HidSmbus_TransferStatusRequest(device), HID_SMBUS_SUCCESS);
        std::uint8_t s0 = 0, s1 = 0;
        std::uint16_t retries = 0, bytesRead = 0;
        // The request itself went through, so a lost answer is noticed only as a read time-out and
        // not as an I/O failure.
        QCOMPARE(HidSmbus_GetTransferStatusResponse(device, &s0, &s1, &retries, &bytesRead), HID_SMBUS_READ_TIMED_OUT);
        QCOMPARE(HidSmbus_TransferStatusRequest(device), HID_SMBUS_SUCCESS);
        QCOMPARE(HidSmbus_GetTransferStatusResponse(device, &s0, &s1, &retries, &bytesRead), HID_SMBUS_SUCCESS);
        // Losing an answer does not lose the status: a second request still reports the finished
        // write.
        QCOMPARE(int(s0), int(HID_SMBUS_S0_COMPLETE));
    }

    // With frame timing on, an answer comes in the frame after its request, and one report travels per
    // frame. Frame waits are accounted on the simulated clock, so these bounds hold however busy the machine is.
    void usbFramesPaceTheReports() {
        namespace reports = adapter::reports;
        sim::SimBackend backend;
        backend.setUsbFrameTime(std::chrono::milliseconds(1));
        sim::SimAdapter& adapter = backend.plug();
        const auto connection = backend.open(adapter.path());
        QVERIFY(connection);
        const auto request = reports::encode(reports::TransferStatusRequest{});
        reports::ReportBytes answer(reports::kInterruptReportSize, 0);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(connection->writeInterrupt(request.data(), request.size()), int(request.size()));
            // A wait of 0 ms returns 0 bytes when nothing is due yet, which is neither an error
            // nor a time-out of the library.
            QCOMPARE(connection->readInterrupt(answer.data(), answer.size(), 0), 0);  // not before its frame
            QCOMPARE(connection->readInterrupt(answer.data(), answer.size(), 100), int(reports::kInterruptReportSize));
            QVERIFY(reports::decodeTransferStatusResponse(answer));
        }

        const sim::SimClock::time_point first = sim::simNow();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(connection->writeInterrupt(request.data(), request.size()), int(request.size()));
        // The bound is 2 ms and not 3 because only the gaps between the three reports are certain;
        // the first one may leave without waiting for a full frame.
        QVERIFY(sim::simNow() - first >= std::chrono::milliseconds(2));  // three requests, three frames
    }

private:
    // One status request and its answer; a failed call reads as status0 0xFF.
    static simtest::PolledStatus statusNow(HID_SMBUS_DEVICE device) {
        simtest::PolledStatus status;
        if (HidSmbus_TransferStatusRequest(device) != HID_SMBUS_SUCCESS ||
            HidSmbus_GetTransferStatusResponse(device, &status.status0, &status.status1, &status.retries,
                                               &status.bytesRead) != HID_SMBUS_SUCCESS)
            status.status0 = 0xFF;
        return status;
    }
};

// Runs the slots of TestTransfers under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestTransfers)
#include "test_transfers.moc"

// Fast timing of the transfer engine on the simulated bridge with USB frames: the same bytes as the
// original timing; a read's data streamed as it arrives; the next EEPROM page started while the part is
// still in its write cycle, the bridge retrying its address; an absent slave failing at once; and every
// wait bounded, a transfer the bridge never finishes included.
#include <QtTest>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "adapter/HidSmbus.h"
#include "core/EepromCommands.h"
#include "core/GenericCommands.h"
#include "core/TransferEngine.h"
#include "sim/SimBackend.h"
#include "support/CoreBench.h"

namespace {

using coretest::Bytes;
using coretest::Noise;
constexpr int k24C256 = 8;

// One adapter with USB frames of 1 ms and a 24C256 at 0xA0, opened with the default bus settings.
struct Bench {
    Bench() : backend(std::make_shared<sim::SimBackend>()) {
        backend->setUsbFrameTime(std::chrono::milliseconds(1));
        adapter = &backend->plug(u"FAST01");
        part = std::make_shared<sim::SimEeprom>(k24C256, 0xA0);
        adapter->addSlave(part);
        adapter::SetDeviceBackend(backend);
        coretest::OpenWithDefaultBusSettings(session);
    }
    ~Bench() {
        HidSmbus_Close(session.handle);
        adapter::SetDeviceBackend(nullptr);
    }
    std::shared_ptr<sim::SimBackend> backend;
    sim::SimAdapter* adapter = nullptr;
    std::shared_ptr<sim::SimEeprom> part;
    core::AdapterSession session;
    coretest::RecordingLog log;
};

}  // namespace

class FastTimingTest : public QObject {
    Q_OBJECT

private slots:
    void sameBytesAsTheOriginalTiming_data() {
        QTest::addColumn<bool>("fast");
        QTest::newRow("original") << false;
        QTest::newRow("fast") << true;
    }
    void sameBytesAsTheOriginalTiming() {
        QFETCH(bool, fast);
        Bench bench;
        const core::OriginalTiming original;
        const core::FastTiming quick(core::FastTiming::kEepromWriteCycle);
        core::TransferEngine engine(bench.session, core::Reporter{bench.log},
                                    fast ? static_cast<const core::TransferTiming&>(quick) : original);
        const Bytes data = Noise(700);
        QCOMPARE(core::EepromWrite(engine, 0xA0, k24C256, 0x7F10, data.data(), 700), core::Outcome::Completed);
        QCOMPARE(Bytes(bench.part->memory().begin() + 0x7F10, bench.part->memory().end()), Bytes(data.begin(), data.begin() + 0xF0));
        Bytes back(700);
        std::this_thread::sleep_for(std::chrono::milliseconds(6));  // the last page's write cycle
        bench.log.lines.clear();
        // Past the end of the part the read rolls over to 0, as the part's counter does.
        QCOMPARE(core::EepromRead(engine, 0xA0, k24C256, 0x7F10, back.data(), 700), core::Outcome::Completed);
        QCOMPARE(Bytes(back.begin(), back.begin() + 0xF0), Bytes(data.begin(), data.begin() + 0xF0));
        QCOMPARE(Bytes(back.begin() + 0xF0, back.end()), Bytes(bench.part->memory().begin(), bench.part->memory().begin() + 700 - 0xF0));

        // Requests of 512 and 188 bytes. Nine and four responses; the completion line after them when the
        // data was streamed, before them when the bridge was asked to finish first. Streamed, the odd piece
        // (512 = 24 + 8 x 61, 188 = 5 + 3 x 61) comes first, so that the last report is a full one.
        const auto request = [fast](int count) {
            QStringList pieces;
            if (fast && count % 61 != 0) pieces << QString("B 读取%1字节").arg(count % 61);
            for (int i = 0; i < count / 61; ++i) pieces << "B 读取61字节";
            if (!fast && count % 61 != 0) pieces << QString("B 读取%1字节").arg(count % 61);
            const QString done = QString("B 读完成! 重试次数0 读字节%1").arg(count);
            return fast ? QStringList{"B 正在执行读..."} + pieces + QStringList{done}
                        : QStringList{"B 正在执行读...", done} + pieces;
        };
        QCOMPARE(bench.log.lines, request(512) + request(188));
    }

    // The odd piece is asked for before the status answer says whether the slave acknowledged: whatever
    // the answer, the read ends with the part's bytes in order or fails without waiting for data, and the
    // next read is not disturbed by what the first one asked for.
    void oddPieceFirstInEveryOutcome() {
        Bench bench;
        // A write cycle of 100 ms, waited through for up to 400 ms, so that the read right after a write
        // meets the part still writing however late a busy machine lets it go out.
        bench.part->setWriteCycleTime(std::chrono::milliseconds(100));
        const core::FastTiming timing(std::chrono::milliseconds(400));
        core::TransferEngine engine(bench.session, core::Reporter{bench.log}, timing);
        const Bytes& memory = bench.part->memory();
        const auto readPart = [&](std::uint16_t from, std::uint16_t count) {
            Bytes back(count);
            const std::uint8_t address[] = {std::uint8_t(from >> 8), std::uint8_t(from)};
            const core::Outcome outcome = engine.Read(0xA0, back.data(), count, 2, address);
            return outcome == core::Outcome::Completed && back == Bytes(memory.begin() + from, memory.begin() + from + count);
        };

        // An absent slave: the red line and nothing more; then the part reads as it should.
        Bytes none(512);
        QCOMPARE(engine.Read(0xB0, none.data(), 512, 0, nullptr), core::Outcome::Failed);
        QCOMPARE(bench.log.lines.size(), 2);
        QVERIFY2(bench.log.lines[1].endsWith("读字节0设备忙 - 地址未确认"), qPrintable(bench.log.lines[1]));
        QVERIFY(readPart(0x0100, 512));

        // The part in its write cycle when the read comes: the bridge retries its address meanwhile.
        const Bytes page = Noise(32);
        Bytes frame{0x02, 0x00};
        frame.insert(frame.end(), page.begin(), page.end());
        QCOMPARE(engine.Write(0xA0, frame.data(), std::uint16_t(frame.size())), core::Outcome::Completed);
        bench.log.lines.clear();
        QVERIFY(readPart(0x0200, 200));
        QVERIFY2(!bench.log.lines.last().startsWith("B 读完成! 重试次数0 "), qPrintable(bench.log.lines.last()));
        QCOMPARE(Bytes(memory.begin() + 0x200, memory.begin() + 0x220), page);

        // A bus so fast that the status answer comes after its end, in an error state that keeps the data:
        // the odd piece already sent is taken first, then the rest the bridge still has.
        HidSmbus_SetSmbusConfig(bench.session.handle, 1000000, 0x02, 0, 0, 0, 0, 0);
        bench.session.settings.bitRate = 1000000;
        bench.session.accepted = bench.session.settings;
        while (bench.part->inWriteCycle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bench.adapter->forceTransferError(HID_SMBUS_S1_ERROR_READ_INCOMPLETE, true);
        bench.log.lines.clear();
        QVERIFY(readPart(0x0300, 100));
        QCOMPARE(bench.log.lines, (QStringList{"B 正在执行读...", "R 读失败! 重试次数0 读字节100错 - 读中断",
                                               "B 读取39字节", "B 读取61字节"}));
    }

    void nextPageGoesOutWhileThePartIsStillWriting() {
        // With fast timing the next page is requested as soon as the previous one is through; the part is
        // in its write cycle then (a slow one of 20 ms here, so that a busy machine cannot hide it), so the
        // bridge retries its address until it acknowledges again.
        Bench bench;
        bench.part->setWriteCycleTime(std::chrono::milliseconds(20));
        const core::FastTiming timing(std::chrono::milliseconds(40));
        core::TransferEngine engine(bench.session, core::Reporter{bench.log}, timing);
        const Bytes data = Noise(128);
        QCOMPARE(core::EepromWrite(engine, 0xA0, k24C256, 0, data.data(), 128), core::Outcome::Completed);
        QCOMPARE(Bytes(bench.part->memory().begin(), bench.part->memory().begin() + 128), data);
        const QStringList successes = bench.log.lines.filter("写成功!");
        QCOMPARE(successes.size(), 4);
        QCOMPARE(successes.first(), QString("B 写成功! 重试次数0 写字节34"));
        for (int i = 1; i < 4; ++i) QVERIFY2(!successes[i].startsWith("B 写成功! 重试次数0 "), qPrintable(successes[i]));
    }

    void withoutAllowanceABusyPartFailsTheNextPage() {
        Bench bench;
        // A slow write cycle: the first status request of the next page surely comes while the part writes.
        bench.part->setWriteCycleTime(std::chrono::milliseconds(50));
        const core::FastTiming timing;  // no allowance: a scan's timing
        core::TransferEngine engine(bench.session, core::Reporter{bench.log}, timing);
        const Bytes data = Noise(64);
        QCOMPARE(core::EepromWrite(engine, 0xA0, k24C256, 0, data.data(), 64), core::Outcome::Failed);
        QVERIFY2(bench.log.lines.last().startsWith("R 写失败! 重试次数"), qPrintable(bench.log.lines.last()));
        QVERIFY(bench.log.lines.last().endsWith("设备忙 - 地址未确认"));
    }

    void absentSlaveFailsAtOnceWithoutAskingForData() {
        Bench bench;
        const core::FastTiming timing;
        core::TransferEngine engine(bench.session, core::Reporter{bench.log}, timing);
        std::uint8_t byte = 0;
        QCOMPARE(core::GenericRead(engine, 0xB0, {}, &byte, 1), core::Outcome::Failed);
        // No forced read response and no wait for data that cannot come ("无法取得数据!").
        QCOMPARE(bench.log.lines.size(), 2);
        QCOMPARE(bench.log.lines[0], QString("B 正在执行读..."));
        QVERIFY(bench.log.lines[1].startsWith("R 读失败! 重试次数"));
        QVERIFY(bench.log.lines[1].endsWith("读字节0设备忙 - 地址未确认"));
    }

    void transferThatNeverEndsIsGivenUpWithinItsBound_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("line");
        QTest::newRow("write: polls until the bound") << true << "R 传输超时!";
        // A streamed read asks for the data at once; the library's wait for a response ends it.
        QTest::newRow("read: no data arrives") << false << "R 无法取得数据! 读超时";
    }
    void transferThatNeverEndsIsGivenUpWithinItsBound() {
        QFETCH(bool, write);
        QFETCH(QString, line);
        Bench bench;
        const core::FastTiming timing(core::FastTiming::kEepromWriteCycle);
        core::TransferEngine engine(bench.session, core::Reporter{bench.log}, timing);
        bench.adapter->stallTransfers(true);
        Bytes data = Noise(4);
        const core::Outcome outcome = write ? engine.Write(0xA0, data.data(), 4) : engine.Read(0xA0, data.data(), 4, 0, nullptr);
        QCOMPARE(outcome, core::Outcome::Failed);
        QCOMPARE(bench.log.lines.last(), line);
    }
};

QTEST_GUILESS_MAIN(FastTimingTest)
#include "test_fast_timing.moc"

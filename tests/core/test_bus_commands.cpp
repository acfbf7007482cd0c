// The bus core on the simulated bridge, without any window: the lines the generic and EEPROM commands
// leave, the progress they report, a cancel at a chosen request and at a chosen status poll, the adapter
// unplugged in the middle of a command, the bound on a transfer the bridge never finishes, and what each
// kind of failure returns.
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "adapter/HidSmbus.h"
#include "adapter/Reports.h"
#include "core/BusScan.h"
#include "core/CommandProgress.h"
#include "core/EepromCommands.h"
#include "core/EepromVerify.h"
#include "core/GenericCommands.h"
#include "core/TransferEngine.h"
#include "sim/SimBackend.h"
#include "support/CoreBench.h"

using namespace Qt::StringLiterals;

namespace {

using coretest::Bytes;
using coretest::Noise;
using coretest::RecordingLog;
constexpr int k24C04 = 2;
constexpr int k24C256 = 8;

class RecordingProgress : public core::ProgressSink {
public:
    void Progress(std::uint64_t doneBytes, std::uint64_t totalBytes) override { calls.push_back({doneBytes, totalBytes}); }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
};

// A simulated adapter with a 24C04 at 0xA0, a 24C256 at 0xA8 and a register device at 0x90, opened and
// given the default bus settings, as the window leaves it after a connect.
struct Bench {
    Bench() : backend(std::make_shared<sim::SimBackend>()) {
        backend->setUsbFrameTime(std::chrono::microseconds(0));
        adapter = &backend->plug(u"CORE01");
        small = std::make_shared<sim::SimEeprom>(k24C04, 0xA0);
        large = std::make_shared<sim::SimEeprom>(k24C256, 0xA8);
        registers = std::make_shared<sim::SimRegisterDevice>(0x90);
        adapter->addSlave(small);
        adapter->addSlave(large);
        adapter->addSlave(registers);
        adapter::SetDeviceBackend(backend);
        coretest::OpenWithDefaultBusSettings(session);
        adapter->clearBusLog();
    }
    ~Bench() {
        HidSmbus_Close(session.handle);
        adapter::SetDeviceBackend(nullptr);
    }
    core::Reporter reporter() { return core::Reporter{log, &progress, &cancel}; }

    std::shared_ptr<sim::SimBackend> backend;
    sim::SimAdapter* adapter = nullptr;
    std::shared_ptr<sim::SimEeprom> small;
    std::shared_ptr<sim::SimEeprom> large;
    std::shared_ptr<sim::SimRegisterDevice> registers;
    core::AdapterSession session;
    RecordingLog log;
    RecordingProgress progress;
    core::CancelFlag cancel;
};

QStringList Repeat(const QStringList& lines, int times) {
    QStringList all;
    for (int i = 0; i < times; ++i) all << lines;
    return all;
}

// Sets the cancel flag when the log shows `text` for the nth time.
std::function<void(const QString&)> CancelAt(core::CancelFlag& cancel, const QString& text, int nth) {
    auto seen = std::make_shared<int>(0);
    return [&cancel, text, nth, seen](const QString& line) {
        if (line.startsWith(text) && ++*seen == nth) cancel.Cancel();
    };
}

// A fault set on the bench when the log shows `atLine` for the nth time (empty: before the command).
struct Fault {
    QString atLine;
    int nth = 1;
    std::function<void(Bench&)> set;
};

// OversizedRead asks for one byte more than the bridge reads in one request.
enum class Command { EepromWrite, EepromRead, EepromVerify, GenericRead, OversizedRead, GenericWrite, Scan };

// Runs the command on the 24C256 at 0xA8 (100 bytes from 0x40: pages at 0x40 and 0x80; a read of 1024
// bytes from 0x100: requests at 0x100 and 0x300), on the 24C04 at 0xA0 (20 bytes from 0xF8: the second
// page in the next block, slave 0xA2), on the register device at 0x90, or on nothing at 0xB0; or scans
// from 0x48 (the register device) on.
core::Result Run(Bench& bench, Command command, int slave) {
    core::TransferEngine engine(bench.session, bench.reporter());
    const bool small = slave == 0xA0;
    const int type = small ? k24C04 : k24C256;
    const std::uint32_t start = small ? 0xF8 : command == Command::EepromRead ? 0x100 : 0x40;
    const std::uint32_t length = small ? 20 : command == Command::EepromRead ? 1024 : 100;
    Bytes bytes = Noise(std::max<std::uint32_t>(length, 513));
    std::uint32_t sent = 0;
    core::VerifyResult verified;
    std::vector<std::uint8_t> present;
    const auto address = std::uint8_t(slave);
    switch (command) {
    case Command::EepromWrite: return core::EepromWrite(engine, address, type, start, bytes.data(), length);
    case Command::EepromRead: return core::EepromRead(engine, address, type, start, bytes.data(), length);
    case Command::EepromVerify:
        return core::EepromVerify(engine, address, type, start, bytes.data(), length, verified);
    case Command::GenericRead: return core::GenericRead(engine, address, Bytes{0x00}, bytes.data(), 16);
    case Command::OversizedRead: return core::GenericRead(engine, address, {}, bytes.data(), 513);
    case Command::GenericWrite: return core::GenericWrite(engine, address, Bytes{0x00}, bytes.data(), 100, 8, sent);
    case Command::Scan: {
        // As the command line scans: an absent address ends at the first status answer.
        const core::FastTiming fast;
        core::TransferEngine scanning(bench.session, bench.reporter(), fast);
        return core::ScanBus(scanning, 0x48, 0x57, present);
    }
    }
    return core::Result::Done();
}

}  // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(core::FailureKind)

class BusCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // The lines of each command as the window has always logged them; the part or the slave ends up
    // holding what was written and the destination what was read.
    void logSequences() {
        Bench bench;
        core::TransferEngine engine(bench.session, bench.reporter());
        const QString written = u"B 正在执行写..."_s;
        const QString reading = u"B 正在执行读..."_s;

        // 24C04, 20 bytes from 0xF8: 8 bytes to the end of the page, then 12 in the next block.
        const Bytes data = Noise(20);
        QCOMPARE(core::EepromWrite(engine, 0xA0, k24C04, 0xF8, data.data(), 20), core::Outcome::Completed);
        QCOMPARE(bench.log.lines, (QStringList{written, u"B 写成功! 重试次数0 写字节9"_s, written,
                                               u"B 写成功! 重试次数0 写字节13"_s, u"B 成功写入20字节!"_s}));
        QVERIFY(std::equal(data.begin(), data.end(), bench.small->memory().begin() + 0xF8));

        // 24C256, 1300 bytes from 0: requests of 512, 512 and 276 bytes, collected 61 bytes at a time.
        bench.log.lines.clear();
        std::copy(data.begin(), data.end(), bench.large->memory().begin() + 1000);
        Bytes destination(1300);
        QCOMPARE(core::EepromRead(engine, 0xA8, k24C256, 0, destination.data(), 1300), core::Outcome::Completed);
        const QStringList full = QStringList{reading, u"B 读完成! 重试次数0 读字节512"_s} +
                                 Repeat({u"B 读取61字节"_s}, 8) + QStringList{u"B 读取24字节"_s};
        const QStringList last = QStringList{reading, u"B 读完成! 重试次数0 读字节276"_s} +
                                 Repeat({u"B 读取61字节"_s}, 4) + QStringList{u"B 读取32字节"_s};
        QCOMPARE(bench.log.lines, full + full + last);
        QVERIFY(std::equal(destination.begin(), destination.end(), bench.large->memory().begin()));

        // Generic write of 100 bytes behind one parameter byte, in chunks of 8: 13 frames, then the summary.
        bench.log.lines.clear();
        std::uint32_t sent = 0;
        const Bytes block = Noise(100);
        const Bytes parameter{0x00};
        QCOMPARE(core::GenericWrite(engine, 0x90, parameter, block.data(), 100, 8, sent), core::Outcome::Completed);
        QCOMPARE(sent, 100u);
        const QStringList chunks = Repeat({written, u"B 写成功! 重试次数0 写字节9"_s}, 12) +
                                   QStringList{written, u"B 写成功! 重试次数0 写字节5"_s, u"B 成功写入100字节!"_s};
        QCOMPARE(bench.log.lines, chunks);

        // Generic read of 16 bytes from register 0x20: one request, no summary (the caller stores, then logs).
        bench.log.lines.clear();
        Bytes registers(16);
        const Bytes registerAddress{0x20};
        QCOMPARE(core::GenericRead(engine, 0x90, registerAddress, registers.data(), 16), core::Outcome::Completed);
        QCOMPARE(bench.log.lines, (QStringList{reading, u"B 读完成! 重试次数0 读字节16"_s, u"B 读取16字节"_s}));
        QVERIFY(std::equal(registers.begin(), registers.end(), bench.registers->registers().begin() + 0x20));

        // The parameter bytes alone: one frame, no summary.
        bench.log.lines.clear();
        const Bytes pointer{0x00, 0x10};
        QCOMPARE(core::GenericWrite(engine, 0x90, pointer, nullptr, 0, 0, sent), core::Outcome::Completed);
        QCOMPARE(bench.log.lines, (QStringList{written, u"B 写成功! 重试次数0 写字节2"_s}));
    }

    // Progress starts at 0 of the total, grows with every request and ends at the total.
    void progressReachesTotal_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("requests");
        QTest::newRow("write, unaligned start") << true << 0x10 << 100 << 4;
        QTest::newRow("read of three requests") << false << 0 << 1300 << 3;
    }
    void progressReachesTotal() {
        QFETCH(bool, write);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, requests);
        Bench bench;
        core::TransferEngine engine(bench.session, bench.reporter());
        Bytes bytes = Noise(std::size_t(length));
        const core::Outcome outcome =
            write ? core::EepromWrite(engine, 0xA8, k24C256, std::uint16_t(start), bytes.data(), std::uint32_t(length))
                  : core::EepromRead(engine, 0xA8, k24C256, std::uint16_t(start), bytes.data(), std::uint32_t(length));
        QCOMPARE(outcome, core::Outcome::Completed);
        const auto& calls = bench.progress.calls;
        QCOMPARE(int(calls.size()), requests + 1);
        QCOMPARE(calls.front().first, 0ull);
        QCOMPARE(calls.back().first, std::uint64_t(length));
        for (std::size_t i = 0; i < calls.size(); ++i) {
            QCOMPARE(calls[i].second, std::uint64_t(length));
            if (i > 0) QVERIFY(calls[i].first > calls[i - 1].first);
        }
    }

    // A cancel seen before a request stops the command there: the requests before it went out, the cancel
    // line tells their bytes, and there is no summary. A cancel seen at a status poll cancels the bridge's
    // transfer of that request, which does not count as done.
    void cancel_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("cancelAfter");  // the line whose nth appearance sets the flag
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("busRequests");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("write, before the fourth request")
            << true << u"写成功!"_s << 3 << 3 << u"R 操作已取消! 已完成96字节, 共256字节"_s;
        QTest::newRow("write, at a poll of the fourth request")
            << true << u"正在执行写..."_s << 4 << 4 << u"R 操作已取消! 已完成96字节, 共256字节"_s;
        QTest::newRow("read, before the second request")
            << false << u"读取24字节"_s << 1 << 1 << u"R 操作已取消! 已完成512字节, 共1024字节"_s;
        QTest::newRow("read, at a poll of the second request")
            << false << u"正在执行读..."_s << 2 << 2 << u"R 操作已取消! 已完成512字节, 共1024字节"_s;
    }
    void cancel() {
        QFETCH(bool, write);
        QFETCH(QString, cancelAfter);
        QFETCH(int, nth);
        QFETCH(int, busRequests);
        QFETCH(QString, lastLine);
        Bench bench;
        core::TransferEngine engine(bench.session, bench.reporter());
        bench.log.hook = CancelAt(bench.cancel, cancelAfter, nth);
        Bytes bytes = Noise(write ? 256 : 1024);
        const core::Outcome outcome =
            write ? core::EepromWrite(engine, 0xA8, k24C256, 0, bytes.data(), 256)
                  : core::EepromRead(engine, 0xA8, k24C256, 0, bytes.data(), 1024);
        QCOMPARE(outcome, core::Outcome::Cancelled);
        QCOMPARE(bench.log.lines.last(), lastLine);
        QCOMPARE(bench.log.lines.filter(u"操作已取消"_s).size(), 1);
        QVERIFY(bench.log.lines.filter(u"成功写入"_s).isEmpty());
        QCOMPARE(int(bench.adapter->busLog().size()), busRequests);
        // Cancelled before its request, the fourth page never reached the part.
        if (write && busRequests == 3) QCOMPARE(bench.large->memory()[96], std::uint8_t(0xFF));
        QVERIFY(bench.progress.calls.back().first < bench.progress.calls.back().second);
    }

    // The adapter goes away while a request is on the bus: the next bridge call fails with its red line and
    // the command ends there, without a summary and without hanging.
    void unplugMidCommand() {
        Bench bench;
        core::TransferEngine engine(bench.session, bench.reporter());
        auto seen = std::make_shared<int>(0);
        bench.log.hook = [&bench, seen](const QString& line) {
            if (line.startsWith(u"正在执行写..."_s) && ++*seen == 2) bench.backend->unplug(*bench.adapter);
        };
        const Bytes data = Noise(256);
        QCOMPARE(core::EepromWrite(engine, 0xA8, k24C256, 0, data.data(), 256), core::Outcome::Failed);
        QCOMPARE(bench.log.lines.mid(2), (QStringList{u"B 正在执行写..."_s, u"R 设备端口"_s}));
        QCOMPARE(bench.adapter->busLog().size(), std::size_t(2));

        // Whatever comes next fails at its first call, with the same line.
        bench.log.lines.clear();
        Bytes destination(16);
        QCOMPARE(core::GenericRead(engine, 0x90, Bytes{0x00}, destination.data(), 16), core::Outcome::Failed);
        QCOMPARE(bench.log.lines, (QStringList{u"R 设备端口"_s}));
    }

    // How long the engine waits for a transfer the bridge keeps in progress: the time-out the bridge runs
    // with (never above its 1000 ms maximum), the bus time, and the margin.
    void stuckTransferLimit_data() {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("bitRateHz");
        QTest::addColumn<int>("limitMs");
        // 16 bytes after one address byte: 9 * (1 + 16 + 2) + 4 = 175 bits.
        QTest::newRow("no time-out, 100 kHz") << 0 << 100000 << 2 + 500;
        QTest::newRow("250 ms") << 250 << 100000 << 250 + 2 + 500;
        QTest::newRow("the bridge's maximum") << 1000 << 100000 << 1000 + 2 + 500;
        QTest::newRow("beyond the maximum") << 65535 << 100000 << 1000 + 2 + 500;
        QTest::newRow("slow bus") << 0 << 10000 << 18 + 500;
    }
    void stuckTransferLimit() {
        QFETCH(int, timeoutMs);
        QFETCH(int, bitRateHz);
        QFETCH(int, limitMs);
        QCOMPARE(core::BusBits(1, 16, 2), std::uint64_t(175));
        QCOMPARE(core::StuckTransferLimit(std::uint16_t(timeoutMs), 175, std::uint32_t(bitRateHz)).count(),
                 std::int64_t(limitMs));
    }

    // The record asks for a read time-out of 65535 ms, which the bridge refused: it runs with the 0 it
    // accepted before, so a stalled read ends after the margin and the bus time, not after 65535 ms. With
    // no accepted settings at all the engine allows for the bridge's maximum.
    void stalledReadAfterRefusedTimeout_data() {
        QTest::addColumn<bool>("acceptedAny");
        QTest::addColumn<int>("boundMs");
        QTest::newRow("accepted 0, record 65535") << true << 500 + 2;
        QTest::newRow("none accepted") << false << 1000 + 500 + 2;
    }
    void stalledReadAfterRefusedTimeout() {
        QFETCH(bool, acceptedAny);
        QFETCH(int, boundMs);
        Bench bench;
        bench.session.settings.readTimeout = 65535;
        QCOMPARE(HidSmbus_SetSmbusConfig(bench.session.handle, 100000, 0xA0, 0, 0, 65535, 0, 0),
                 HID_SMBUS_INVALID_PARAMETER);
        if (!acceptedAny) bench.session.accepted.reset();
        bench.adapter->stallTransfers(true);
        core::TransferEngine engine(bench.session, bench.reporter());
        Bytes destination(16);
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(core::GenericRead(engine, 0x90, Bytes{0x00}, destination.data(), 16), core::Outcome::Failed);
        const qint64 tookMs = elapsed.elapsed();
        QCOMPARE(bench.log.lines, (QStringList{u"B 正在执行读..."_s, u"R 传输超时!"_s}));
        // At least the bound; at most the bound and one poll, with room for a loaded machine.
        QVERIFY2(tookMs >= boundMs && tookMs < boundMs + 1000, qPrintable(QString::number(tookMs)));
    }

    // What each kind of failure returns: the kind, the bridge's transfer status (-1: none reported) and
    // library status, the slave of the request that failed and, for an EEPROM command, the memory address
    // where that request began (-1: none). A fault set after the first request shows that these are the
    // failed request's, not the command's first.
    void failureData_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("slave");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<core::FailureKind>("kind");
        QTest::addColumn<int>("status0");
        QTest::addColumn<int>("status1");
        QTest::addColumn<int>("libraryStatus");
        QTest::addColumn<int>("failedSlave");
        QTest::addColumn<int>("dataAddress");
        using K = core::FailureKind;
        const auto second = [](std::function<void(Bench&)> set) { return Fault{u"正在执行写..."_s, 2, std::move(set)}; };
        const auto afterFirst = [](std::function<void(Bench&)> set) { return Fault{u"写成功!"_s, 1, std::move(set)}; };
        const auto transferError = [](std::uint8_t status1) {
            return [status1](Bench& b) { b.adapter->forceTransferError(status1, false); };
        };
        const auto nothing = [](Bench&) {};

        QTest::newRow("completed") << Command::EepromWrite << 0xA8 << Fault{{}, 1, nothing} << K::None << -1 << -1 << 0
                                   << -1 << -1;
        QTest::newRow("not acknowledged, write to nothing")
            << Command::GenericWrite << 0xB0 << Fault{{}, 1, nothing} << K::NotAcknowledged << 1 << 1 << 0 << 0xB0 << -1;
        QTest::newRow("not acknowledged, part gone after a page")
            << Command::EepromWrite << 0xA8 << afterFirst([](Bench& b) { b.large->setAcknowledging(false); })
            << K::NotAcknowledged << 1 << 1 << 0 << 0xA8 << 0x60;
        QTest::newRow("not acknowledged, next block of a 24C04")
            << Command::EepromWrite << 0xA0 << afterFirst([](Bench& b) { b.small->setAcknowledging(false); })
            << K::NotAcknowledged << 1 << 1 << 0 << 0xA2 << 0x100;
        QTest::newRow("bus not free") << Command::EepromWrite << 0xA8 << second(transferError(HID_SMBUS_S1_ERROR_TIMEOUT_BUS_NOT_FREE))
                                      << K::BusNotFree << 3 << 1 << 0 << 0xA8 << 0x80;
        QTest::newRow("arbitration lost") << Command::EepromWrite << 0xA8 << second(transferError(HID_SMBUS_S1_ERROR_ARB_LOST))
                                          << K::ArbitrationLost << 3 << 2 << 0 << 0xA8 << 0x80;
        QTest::newRow("read incomplete") << Command::GenericWrite << 0x90 << second(transferError(HID_SMBUS_S1_ERROR_READ_INCOMPLETE))
                                         << K::ReadIncomplete << 3 << 3 << 0 << 0x90 << -1;
        QTest::newRow("write incomplete") << Command::EepromWrite << 0xA8 << second(transferError(HID_SMBUS_S1_ERROR_WRITE_INCOMPLETE))
                                          << K::WriteIncomplete << 3 << 4 << 0 << 0xA8 << 0x80;
        QTest::newRow("an error state with no failure named")
            << Command::EepromWrite << 0xA8 << second(transferError(HID_SMBUS_S1_ERROR_SUCCESS_AFTER_RETRY))
            << K::TransferFailed << 3 << 5 << 0 << 0xA8 << 0x80;
        QTest::newRow("read the bridge ends early and sends nothing: timed out, with the state")
            << Command::EepromRead << 0xA8 << Fault{u"读取24字节"_s, 1, transferError(HID_SMBUS_S1_ERROR_READ_INCOMPLETE)}
            << K::LibraryRefused << 3 << 3 << int(HID_SMBUS_READ_TIMED_OUT) << 0xA8 << 0x300;
        QTest::newRow("stuck in progress: timed out")
            << Command::GenericRead << 0x90 << Fault{{}, 1, [](Bench& b) { b.adapter->stallTransfers(true); }} << K::TimedOut
            << 1 << 2 << 0 << 0x90 << -1;
        QTest::newRow("cancelled before a request")
            << Command::EepromWrite << 0xA8 << afterFirst([](Bench& b) { b.cancel.Cancel(); }) << K::Cancelled << -1 << -1
            << 0 << 0xA8 << 0x60;
        QTest::newRow("cancelled at a status poll")
            << Command::EepromWrite << 0xA0 << second([](Bench& b) { b.cancel.Cancel(); }) << K::Cancelled << -1 << -1 << 0
            << 0xA2 << 0x100;
        QTest::newRow("unplugged mid-command") << Command::EepromWrite << 0xA8 << second([](Bench& b) { b.backend->unplug(*b.adapter); })
                                               << K::Unplugged << -1 << -1 << int(HID_SMBUS_DEVICE_IO_FAILED) << 0xA8 << 0x60;
        QTest::newRow("unplugged during a scan") << Command::Scan << 0 << Fault{u"正在执行读..."_s, 3, [](Bench& b) { b.backend->unplug(*b.adapter); }}
                                                 << K::Unplugged << -1 << -1 << int(HID_SMBUS_DEVICE_IO_FAILED) << 0x94 << -1;
        QTest::newRow("not open") << Command::EepromRead << 0xA8 << Fault{{}, 1, [](Bench& b) { HidSmbus_Close(b.session.handle); }}
                                  << K::NotOpen << -1 << -1 << 0 << 0xA8 << 0x100;
        QTest::newRow("status answer lost, verify")
            << Command::EepromVerify << 0xA0 << Fault{u"正在执行读..."_s, 1, [](Bench& b) { b.adapter->dropAnswers(adapter::reports::kTransferStatusResponseId); }}
            << K::LibraryRefused << -1 << -1 << int(HID_SMBUS_READ_TIMED_OUT) << 0xA0 << 0xF8;
        QTest::newRow("count the bridge cannot read") << Command::OversizedRead << 0x90 << Fault{{}, 1, nothing}
                                                      << K::BadArgument << -1 << -1 << int(HID_SMBUS_INVALID_REQUEST_LENGTH) << 0x90 << -1;
    }
    void failureData() {
        QFETCH(Command, command);
        QFETCH(int, slave);
        QFETCH(Fault, fault);
        QFETCH(core::FailureKind, kind);
        QFETCH(int, status0);
        QFETCH(int, status1);
        QFETCH(int, libraryStatus);
        QFETCH(int, failedSlave);
        QFETCH(int, dataAddress);
        Bench bench;
        if (fault.atLine.isEmpty()) {
            fault.set(bench);
        } else {
            auto seen = std::make_shared<int>(0);
            bench.log.hook = [&bench, fault, seen](const QString& line) {
                if (line.startsWith(fault.atLine) && ++*seen == fault.nth) fault.set(bench);
            };
        }
        const core::Result result = Run(bench, command, slave);
        const core::Failure& failure = result.failure;
        QCOMPARE(failure.kind, kind);
        QCOMPARE(result.outcome(), kind == core::FailureKind::None        ? core::Outcome::Completed
                                   : kind == core::FailureKind::Cancelled ? core::Outcome::Cancelled
                                                                          : core::Outcome::Failed);
        QCOMPARE(failure.transfer.has_value(), status0 >= 0);
        if (failure.transfer) {
            QCOMPARE(int(failure.transfer->status0), status0);
            QCOMPARE(int(failure.transfer->status1), status1);
        }
        QCOMPARE(int(failure.libraryStatus), libraryStatus);
        QCOMPARE(failure.slaveAddress ? int(*failure.slaveAddress) : -1, failedSlave);
        QCOMPARE(failure.dataAddress ? int(*failure.dataAddress) : -1, dataAddress);
        // The log tells the same failure in an error line (a cancel in a warning), the last line of the command.
        if (kind != core::FailureKind::None)
            QCOMPARE(bench.log.severities.last(),
                     kind == core::FailureKind::Cancelled ? core::Severity::Warning : core::Severity::Error);
    }
};

QTEST_GUILESS_MAIN(BusCommandsTest)
#include "test_bus_commands.moc"

// EEPROM read and write of a whole 24C256 (32 KiB) through the window's buttons, on a simulated adapter
// with USB frame timing on (one interrupt report per 1 ms frame), at 100 kHz and 400 kHz.
//
// Each elapsed time is printed against two limits:
//   bus limit      - the time the bits take on the wires (9 clocks a byte, start, address bytes, repeated
//                    start, stop) plus, for a write, the part's 5 ms write cycle after every page;
//   protocol limit - what the transfer engine's rhythm allows: every report takes one 1 ms frame, and a
//                    request is followed by status polls of 10 ms sleep + request frame + answer frame until
//                    one of them falls after the end of the transfer on the bus; a read then spends one frame
//                    on the forced response and one frame for each response of up to 61 bytes.
// The ratio protocol limit / elapsed is the share of the time that is not our own waste; the goal is 0.95.
// Elapsed is taken on the simulator's clock, which counts the USB frame waits that it accounts instead of
// sleeping; the wall time is printed beside it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "adapter/HidSmbus.h"
#include "core/AdapterSession.h"
#include "core/EepromPlan.h"
#include "app/main.h"
#include "components/MyMemo.h"
#include "components/hexEdit.h"
#include "platform/sim/SimNotices.h"
#include "sim/SimBackend.h"
#include "sim/SimClock.h"

namespace {

using Seconds = std::chrono::duration<double>;

constexpr int k24C256 = 8;
constexpr std::uint8_t kEepromAddress = 0xA0;
constexpr double kFrameMs = 1.0;
constexpr double kPollSleepMs = 10.0;
constexpr double kPollRoundMs = kPollSleepMs + 2 * kFrameMs;  // sleep, status request, status answer
constexpr double kWriteCycleMs = 5.0;

// Bus milliseconds of one request: start and address, the bytes written, for a read a repeated start and
// the address again and the bytes read, then the stop.
double BusMs(std::uint32_t bitRateHz, unsigned writtenBytes, unsigned readBytes) {
    double bits = 1 + 9 + 9.0 * writtenBytes + 1;
    if (readBytes > 0) bits += 9 + 9.0 * readBytes;
    return 1000.0 * bits / bitRateHz;
}

// Poll rounds until a status request falls after the transfer's end on the bus. The transfer starts when
// its request frame arrives; the status request of round k reaches the chip one answer frame before the
// round ends, that is 12k - 1 ms later.
double PollRounds(double busMs) { return std::max(1.0, std::ceil((busMs + kFrameMs) / kPollRoundMs)); }

struct Limits {
    double busSeconds = 0;
    double protocolSeconds = 0;
};

Limits ReadLimits(std::uint32_t bitRateHz, std::uint32_t lengthBytes) {
    Limits limits;
    for (const eeprom::Request& request : eeprom::PlanRead(kEepromAddress, k24C256, 0, lengthBytes)) {
        const double busMs = BusMs(bitRateHz, request.addressByteCount, request.dataBytes);
        const double responses = std::ceil(request.dataBytes / double(HID_SMBUS_MAX_READ_RESPONSE));
        limits.busSeconds += busMs / 1000.0;
        limits.protocolSeconds += (kFrameMs + PollRounds(busMs) * kPollRoundMs + kFrameMs + responses * kFrameMs) / 1000.0;
    }
    return limits;
}

Limits WriteLimits(std::uint32_t bitRateHz, std::uint32_t lengthBytes) {
    Limits limits;
    for (const eeprom::Request& request : eeprom::PlanWrite(kEepromAddress, k24C256, 0, lengthBytes)) {
        const double busMs = BusMs(bitRateHz, request.addressByteCount + request.dataBytes, 0);
        limits.busSeconds += (busMs + kWriteCycleMs) / 1000.0;
        // The next page's request comes after the poll that saw this one complete; the write cycle must be
        // over by then, or the part would not acknowledge it.
        const double periodMs = kFrameMs + PollRounds(busMs) * kPollRoundMs;
        limits.protocolSeconds += std::max(periodMs, busMs + kWriteCycleMs) / 1000.0;
    }
    return limits;
}

QString LastLogLine(const TMainForm& form) { return form.RichEdit1->document()->lastBlock().text(); }

// Times a command on the simulator's clock and on the wall clock.
struct Timed {
    double simSeconds = 0;
    double wallSeconds = 0;
};

template <typename Command>
Timed Time(Command command) {
    const auto simStart = sim::simNow();
    const auto wallStart = std::chrono::steady_clock::now();
    command();
    return {Seconds(sim::simNow() - simStart).count(), Seconds(std::chrono::steady_clock::now() - wallStart).count()};
}

bool Report(const char* what, std::uint32_t bitRateHz, const Timed& elapsed, const Limits& limits, bool ok) {
    std::printf("%-6s %3u kHz  elapsed %7.3f s (wall %7.3f s)   bus limit %7.3f s   protocol limit %7.3f s   "
                "protocol/elapsed %.3f%s\n",
                what, bitRateHz / 1000, elapsed.simSeconds, elapsed.wallSeconds, limits.busSeconds,
                limits.protocolSeconds, limits.protocolSeconds / elapsed.simSeconds, ok ? "" : "   FAILED");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    auto backend = std::make_shared<sim::SimBackend>();
    backend->setUsbFrameTime(std::chrono::milliseconds(1));
    sim::SimAdapter& adapter = backend->plug(u"BENCH1");
    auto part = std::make_shared<sim::SimEeprom>(k24C256, kEepromAddress);
    for (std::size_t i = 0; i < part->memory().size(); ++i) part->memory()[i] = std::uint8_t(i * 31 + (i >> 9));
    adapter.addSlave(part);
    adapter::SetDeviceBackend(backend);
    platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));

    bool allOk = true;
    {
        TMainForm form;
        MainForm = &form;
        form.FormCreate();
        form.Button7Click();
        QCoreApplication::sendPostedEvents();
        if (!form.connected) {
            std::fprintf(stderr, "cannot connect to the simulated adapter\n");
            return 1;
        }
        form.CheckBox1->setChecked(true);
        form.ComboBox1->setCurrentIndex(k24C256);
        const auto lengthBytes = static_cast<std::uint32_t>(part->memory().size());
        std::printf("24C256, %u bytes, USB frame %.0f ms, status poll every %.0f ms\n", lengthBytes, kFrameMs,
                    kPollSleepMs);

        for (const std::uint32_t bitRateHz : {100000u, 400000u}) {
            form.settings.bitRate = bitRateHz;
            core::SendBusSettings(form.deviceHandle, form.settings);

            form.MyMemo2->Clear();
            form.HexEdit1->setText(QStringLiteral("0000"));
            form.Edit1->setText(QString::number(lengthBytes));
            const Timed readTime = Time([&form] { form.Button4Click(); });
            const unsigned char* read = form.MyMemo2->GetBuf();
            const bool readOk = form.MyMemo2->GetBufSize() == lengthBytes &&
                                std::equal(part->memory().begin(), part->memory().end(), read) &&
                                LastLogLine(form).endsWith(QString::asprintf("成功读入%u字节!", lengthBytes));
            allOk = Report("read", bitRateHz, readTime, ReadLimits(bitRateHz, lengthBytes), readOk) && allOk;

            std::vector<std::uint8_t> data(lengthBytes);
            for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7 + bitRateHz / 1000);
            form.MyMemo1->Clear();
            form.MyMemo1->AddBuf(data.data(), data.size());
            form.HexEdit2->setText(QStringLiteral("0000"));
            const Timed writeTime = Time([&form] { form.Button5Click(); });
            const bool writeOk = part->memory() == data &&
                                 LastLogLine(form).endsWith(QString::asprintf("成功写入%u字节!", lengthBytes));
            allOk = Report("write", bitRateHz, writeTime, WriteLimits(bitRateHz, lengthBytes), writeOk) && allOk;
        }
        MainForm = nullptr;
    }
    platform::SetDeviceNoticeSource(nullptr);
    adapter::SetDeviceBackend(nullptr);
    return allOk ? 0 : 1;
}

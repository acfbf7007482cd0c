// How long the window keeps an event waiting while it runs a long bus command: a 32 KiB 24C256 write
// through the write button, on a simulated adapter with USB frame timing on (one interrupt report per
// 1 ms frame), at 100 kHz. Another thread posts an event to the window every 20 ms, stamped with the time
// it was posted; the window's event filter notes how long each waited until it was handled.
//
// Goal: the 99th percentile under 20 ms and the worst under 50 ms (while the bus work held the window's
// thread, an event waited for the whole transfer). Prints the waits and the write's duration.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "app/main.h"
#include "components/MyMemo.h"
#include "components/hexEdit.h"
#include "platform/sim/SimNotices.h"
#include "sim/SimBackend.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int k24C256 = 8;
constexpr std::uint8_t kEepromAddress = 0xA0;
constexpr std::chrono::milliseconds kPostInterval{20};

class StampedEvent : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    explicit StampedEvent(Clock::time_point posted) : QEvent(type()), postedAt(posted) {}
    const Clock::time_point postedAt;
};

// Notes the wait of every stamped event the window gets.
class WaitRecorder : public QObject {
public:
    std::vector<double> waitsMs;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != StampedEvent::type()) return false;
        waitsMs.push_back(Milliseconds(Clock::now() - static_cast<StampedEvent*>(event)->postedAt).count());
        return true;
    }
};

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    auto backend = std::make_shared<sim::SimBackend>();
    backend->setUsbFrameTime(std::chrono::milliseconds(1));
    sim::SimAdapter& adapter = backend->plug(u"BENCH1");
    auto part = std::make_shared<sim::SimEeprom>(k24C256, kEepromAddress);
    adapter.addSlave(part);
    adapter::SetDeviceBackend(backend);
    platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));

    bool ok = false;
    {
        TMainForm form;
        MainForm = &form;
        form.FormCreate();
        form.show();
        form.Button7Click();
        QCoreApplication::sendPostedEvents();
        if (!form.connected) {
            std::fprintf(stderr, "cannot connect to the simulated adapter\n");
            return 1;
        }
        form.CheckBox1->setChecked(true);
        form.ComboBox1->setCurrentIndex(k24C256);
        form.HexEdit2->setText(QStringLiteral("0000"));
        const auto lengthBytes = static_cast<std::uint32_t>(part->memory().size());
        std::vector<std::uint8_t> data(lengthBytes);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7 + 3);
        form.MyMemo1->AddBuf(data.data(), data.size());
        QCoreApplication::processEvents();

        WaitRecorder recorder;
        form.installEventFilter(&recorder);
        std::atomic<bool> writing{true};
        std::thread poster([&] {
            Clock::time_point next = Clock::now();
            while (writing.load()) {
                QCoreApplication::postEvent(&form, new StampedEvent(Clock::now()));
                next += kPostInterval;
                std::this_thread::sleep_until(next);
            }
        });
        const Clock::time_point started = Clock::now();
        form.Button5Click();
        const double writeSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        writing.store(false);
        poster.join();
        QCoreApplication::sendPostedEvents(&form);
        form.removeEventFilter(&recorder);

        const std::vector<double>& waits = recorder.waitsMs;
        const double p50 = Percentile(waits, 0.50);
        const double p99 = Percentile(waits, 0.99);
        const double worst = waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
        const bool written = part->memory() == data &&
                             form.RichEdit1->document()->lastBlock().text().endsWith(
                                 QString::asprintf("成功写入%u字节!", lengthBytes));
        ok = written && p99 < 20.0 && worst < 50.0;
        std::printf("24C256 write of %u bytes, USB frame 1 ms, 100 kHz: %.3f s wall, %s\n", lengthBytes, writeSeconds,
                    written ? "data verified" : "DATA WRONG");
        std::printf("%zu events posted every %lld ms: wait to be handled p50 %.2f ms, p99 %.2f ms, worst %.2f ms"
                    "   (goal p99 < 20 ms, worst < 50 ms)%s\n",
                    waits.size(), static_cast<long long>(kPostInterval.count()), p50, p99, worst, ok ? "" : "   FAILED");
        MainForm = nullptr;
    }
    platform::SetDeviceNoticeSource(nullptr);
    adapter::SetDeviceBackend(nullptr);
    return ok ? 0 : 1;
}

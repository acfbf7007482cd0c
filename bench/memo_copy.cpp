// Select All and Copy in the receive view holding 1 MiB and 100 MiB: the time each takes and what the
// process's memory grows by. On X11 Select All also offers the selection for a middle click, so run it
// under a display too: xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench/bench_memo_copy
// A long selection goes to the clipboard as the bytes it shows, its text made when something pastes it.
// Then that copy pasted into an empty view, as Select All, Copy and Paste carry a buffer over.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <vector>

#include "MemoBenchSupport.h"

namespace {

// Measured on this machine with the whole text put on the clipboard at once, at 100 MiB held:
// offscreen, Copy 2018 ms and 650 MiB; X11, Select All 2516 ms and 650 MiB, Copy 2692 ms and 650 MiB more.
constexpr double kBeforeCopyMs = 2018;
constexpr double kBeforeSelectAllX11Ms = 2516;
// Paste of that copy, with the text read twice and its digits gathered into a string first: 18689 ms, peak
// 1476 MiB (offscreen).
constexpr double kBeforePasteMs = 18689;

void Measure(long mib) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(mib) * 1024 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 131 >> 3);
    TMyMemo memo;
    memobench::SetUpAsReceiveView(memo);
    memo.AddBuf(bytes.data(), static_cast<unsigned long>(bytes.size()));
    QCoreApplication::processEvents();
    const double startMiB = memobench::StatusMiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    memo.selectAll();
    const double selectMs = clock.nsecsElapsed() / 1e6;
    const double selectedMiB = memobench::StatusMiB("VmRSS:");
    clock.start();
    memo.copy();
    const double copyMs = clock.nsecsElapsed() / 1e6;
    std::printf("%4ld MiB held: Select All %7.1f ms, memory +%6.1f MiB; Copy %7.1f ms, memory +%6.1f MiB\n", mib,
                selectMs, selectedMiB - startMiB, copyMs, memobench::StatusMiB("VmRSS:") - selectedMiB);

    // The copy pasted into an empty send view, as Select All, Copy and Paste carry a buffer over.
    TMyMemo send;
    send.setBytesOfEachLine(LEN_SIXTEEN);
    send.show();
    const double peakBeforeMiB = memobench::StatusMiB("VmHWM:");
    clock.start();
    send.paste();
    const double pasteMs = clock.nsecsElapsed() / 1e6;
    const bool same = send.GetBufSize() == memo.GetBufSize() &&
                      std::memcmp(send.GetBuf(), memo.GetBuf(), memo.GetBufSize()) == 0;
    std::printf("%4ld MiB held: Paste %7.1f ms, peak memory %6.1f MiB (was %6.1f MiB), bytes %s\n", mib, pasteMs,
                memobench::StatusMiB("VmHWM:"), peakBeforeMiB, same ? "the same" : "DIFFERENT");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    Measure(1);
    Measure(100);
    std::printf("before, at 100 MiB: Copy %.0f ms (offscreen), Select All %.0f ms (X11), each about 650 MiB\n",
                kBeforeCopyMs, kBeforeSelectAllX11Ms);
    std::printf("before, at 100 MiB: Paste %.0f ms (offscreen)\n", kBeforePasteMs);
    return 0;
}

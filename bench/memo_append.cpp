// Polling into the receive view: 36,000 appends of 512 bytes (an hour of 512-byte reads at 100 ms, 18 MB),
// each followed by the scroll to the end and the paint that the window does after a read. Goals: one append
// at 18 MB held costs within 1.3x of one at an empty view, and the process holds no more than 4x the bytes
// plus 64 MiB at the end.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "MemoBenchSupport.h"

namespace {

constexpr int kAppends = 36000;
constexpr unsigned long kChunkBytes = 512;
constexpr int kSampled = 300;  // appends timed at each end

// Measured with the rows kept as text in a QPlainTextEdit document, on this machine, before the view drew
// its rows from the buffer.
constexpr double kBeforeEmptyUs = 1086.2;
constexpr double kBeforeFullUs = 15591.7;
constexpr double kBeforeRssMiB = 768.8;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TMyMemo memo;
    memobench::SetUpAsReceiveView(memo);
    const double rssAtStartMiB = memobench::StatusMiB("VmRSS:");

    std::vector<unsigned char> chunk(kChunkBytes);
    // A first round, thrown away, so that the timed one starts with the font's glyphs cached as the window's
    // does after its first reads.
    for (int i = 0; i < kSampled; ++i) {
        memo.AddBuf(chunk.data(), kChunkBytes);
        memo.ScrollToBottom();
        QCoreApplication::processEvents();
    }
    memo.Clear();
    QCoreApplication::processEvents();
    std::vector<double> firstUs;
    std::vector<double> lastUs;
    QElapsedTimer timer;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < kAppends; ++i) {
        for (unsigned long k = 0; k < kChunkBytes; ++k) chunk[k] = static_cast<unsigned char>(i + k);
        timer.start();
        memo.AddBuf(chunk.data(), kChunkBytes);
        memo.ScrollToBottom();
        QCoreApplication::processEvents();  // the scroll and the paint, as the window's event loop does them
        const double us = timer.nsecsElapsed() / 1000.0;
        if (i < kSampled) firstUs.push_back(us);
        if (i >= kAppends - kSampled) lastUs.push_back(us);
    }
    const double heldMiB = double(memo.GetBufSize()) / (1024.0 * 1024.0);
    const double rssMiB = memobench::StatusMiB("VmRSS:");
    const double empty = memobench::Median(firstUs);
    const double full = memobench::Median(lastUs);
    const double ratio = full / empty;
    const double memoryGoalMiB = 4 * heldMiB + 64;
    std::printf("%d appends of %lu bytes with scroll and paint, %.1f s in all; %lu bytes held\n", kAppends, kChunkBytes,
                total.nsecsElapsed() / 1e9, memo.GetBufSize());
    std::printf("one append, median of %d: at an empty view %.1f us, at %.1f MiB held %.1f us; ratio %.2f, goal <= 1.3: %s"
                "  (before: %.1f us, %.1f us, ratio %.2f)\n",
                kSampled, empty, heldMiB, full, ratio, memobench::Verdict(ratio <= 1.3), kBeforeEmptyUs, kBeforeFullUs,
                kBeforeFullUs / kBeforeEmptyUs);
    std::printf("process memory at %.1f MiB held: %.1f MiB (%.1f MiB at start), goal <= 4 x held + 64 = %.1f MiB: %s"
                "  (before: %.1f MiB)\n",
                heldMiB, rssMiB, rssAtStartMiB, memoryGoalMiB, memobench::Verdict(rssMiB <= memoryGoalMiB), kBeforeRssMiB);
    return 0;
}

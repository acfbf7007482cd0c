// Painting one screen of rows of the receive view scrolled to the middle, at 1 MiB and at 100 MiB held.
// Goal: the two cost the same within 1.2x.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdio>
#include <vector>

#include "MemoBenchSupport.h"

namespace {

constexpr int kRepaints = 200;

// Measured with the rows kept as text in a QPlainTextEdit document, on this machine, before the view drew
// its rows from the buffer.
constexpr double kBeforeSmallUs = 317.4;
constexpr double kBeforeLargeUs = 318.1;

// Microseconds of one full repaint of the view, median of kRepaints.
double PaintUs(TMyMemo& memo) {
    QElapsedTimer timer;
    std::vector<double> us;
    for (int i = 0; i < kRepaints; ++i) {
        timer.start();
        memo.viewport()->repaint();
        us.push_back(timer.nsecsElapsed() / 1000.0);
    }
    return memobench::Median(us);
}

double PaintAtMiddle(unsigned long bytes, double* buildSeconds) {
    TMyMemo memo;
    memobench::SetUpAsReceiveView(memo);
    std::vector<unsigned char> data(bytes);
    for (unsigned long i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    QElapsedTimer timer;
    timer.start();
    memo.AddBuf(data.data(), bytes);
    QCoreApplication::processEvents();
    *buildSeconds = timer.nsecsElapsed() / 1e9;
    QScrollBar* bar = memo.verticalScrollBar();
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    QCoreApplication::processEvents();
    PaintUs(memo);  // warm-up: glyph caches
    return PaintUs(memo);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double smallBuild = 0;
    double largeBuild = 0;
    const double small = PaintAtMiddle(1ul << 20, &smallBuild);
    const double large = PaintAtMiddle(100ul << 20, &largeBuild);
    const double ratio = large / small;
    std::printf("one screen of rows painted at the middle, median of %d: at 1 MiB held %.1f us, at 100 MiB held %.1f us;"
                " ratio %.2f, goal <= 1.2: %s  (before: %.1f us, %.1f us, ratio %.2f)\n",
                kRepaints, small, large, ratio, memobench::Verdict(ratio <= 1.2), kBeforeSmallUs, kBeforeLargeUs,
                kBeforeLargeUs / kBeforeSmallUs);
    std::printf("(filling the views: 1 MiB in %.2f s, 100 MiB in %.2f s)\n", smallBuild, largeBuild);
    return 0;
}

// Painting one screen of rows of the receive view scrolled to the middle, at 1 MiB and at 100 MiB held.
// Goal: the two cost the same within 1.2x.
//
// With --window-shot FILE.png it shows the main window instead (simulated adapter), its receive view
// holding 100 MiB and scrolled to the middle, and saves a picture of the window.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "MemoBenchSupport.h"
#include "adapter/DeviceBackend.h"
#include "app/main.h"
#include "platform/sim/SimNotices.h"
#include "sim/SimBackend.h"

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

int WindowShot(const char* fileName) {
    auto backend = std::make_shared<sim::SimBackend>();
    backend->plug(u"SHOT1");
    adapter::SetDeviceBackend(backend);
    platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));
    TMainForm form;
    MainForm = &form;
    form.FormCreate();
    form.show();
    const unsigned long bytes = 100ul << 20;
    std::vector<unsigned char> data(bytes);
    for (unsigned long i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    form.MyMemo2->AddBuf(data.data(), bytes);
    QScrollBar* bar = form.MyMemo2->verticalScrollBar();
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    QCoreApplication::processEvents();
    if (!form.grab().save(QString::fromLocal8Bit(fileName))) {
        std::fprintf(stderr, "cannot save %s\n", fileName);
        return 1;
    }
    std::printf("saved %s: the receive view holding %lu bytes, row %d of %d at the top\n", fileName, bytes, bar->value(),
                bar->maximum() + bar->pageStep());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--window-shot") == 0) return WindowShot(argv[2]);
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

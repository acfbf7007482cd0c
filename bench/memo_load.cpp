// Loading a 100 MiB buffer file into the send view: the time from LoadFromFile until its first rows are
// painted (goal under 1 s), and the process's memory (goal under 2x the file), now and at its peak. Then
// saving the 100 MiB again, beside a plain write of the same bytes to the same folder, synced to the disk as
// the save is (the disk's speed).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

#include "MemoBenchSupport.h"

namespace {

constexpr qint64 kDefaultFileMiB = 100;  // another size may be given in MiB: bench_memo_load 1024

// Measured with the rows kept as text in a QPlainTextEdit document, on this machine, before the view drew
// its rows from the buffer (the 16 MiB load bound lifted for the measurement).
constexpr double kBeforeMs = 28918;
constexpr double kBeforeRssMiB = 1638.5;
constexpr double kBeforePeakMiB = 2288.2;

// Notes that the view has been painted.
class PaintSeen : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) seen = true;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 kFileBytes = (argc > 1 ? QByteArray(argv[1]).toLongLong() : kDefaultFileMiB) * 1024 * 1024;
    if (kFileBytes <= 0) {
        std::fprintf(stderr, "usage: bench_memo_load [MiB]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("load.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        QByteArray block(1024 * 1024, '\0');
        for (qint64 written = 0; written < kFileBytes; written += block.size()) {
            for (int i = 0; i < block.size(); ++i) block[i] = char((written + i) * 131 >> 3);
            if (file.write(block) != block.size()) return 1;
        }
    }
    TMyMemo memo;
    memobench::SetUpAsReceiveView(memo);
    memo.setReadOnly(false);
    const double rssBeforeMiB = memobench::StatusMiB("VmRSS:");

    PaintSeen paint;
    QElapsedTimer clock;
    clock.start();
    if (!memo.LoadFromFile(path)) {
        std::fprintf(stderr, "LoadFromFile refused the file\n");
        return 1;
    }
    const double loadMs = clock.nsecsElapsed() / 1e6;
    memo.ScrollToBottom();  // as the load command does
    memo.viewport()->installEventFilter(&paint);
    while (!paint.seen) QCoreApplication::processEvents();  // the event loop's turn that paints the rows
    const double paintedMs = clock.nsecsElapsed() / 1e6;
    const double rssMiB = memobench::StatusMiB("VmRSS:");
    const double peakMiB = memobench::StatusMiB("VmHWM:");
    const double fileMiB = kFileBytes / (1024.0 * 1024.0);
    // The figures of before were measured at the default size only.
    const bool atDefaultSize = kFileBytes == kDefaultFileMiB * 1024 * 1024;
    const QByteArray beforeLoad = atDefaultSize ? QByteArray("  (before: ") + QByteArray::number(kBeforeMs, 'f', 0) + " ms)" : QByteArray();
    const QByteArray beforeMemory =
        atDefaultSize ? QByteArray("  (before: ") + QByteArray::number(kBeforeRssMiB, 'f', 0) + " MiB now, " +
                            QByteArray::number(kBeforePeakMiB, 'f', 0) + " MiB at the peak)"
                      : QByteArray();
    std::printf("LoadFromFile of %.0f MiB: %.1f ms; first rows painted after %.1f ms, goal < 1000 ms: %s%s\n",
                fileMiB, loadMs, paintedMs, memobench::Verdict(paintedMs < 1000), beforeLoad.constData());
    std::printf("process memory: %.1f MiB now (%.1f MiB before the load), %.1f MiB at the peak; goal < 2 x file = %.0f MiB: %s%s\n",
                rssMiB, rssBeforeMiB, peakMiB, 2 * fileMiB, memobench::Verdict(peakMiB < 2 * fileMiB), beforeMemory.constData());

    const QString savedPath = dir.filePath(QStringLiteral("saved.bin"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.bin"));
    clock.start();
    if (!memo.SaveToFile(savedPath)) {
        std::fprintf(stderr, "SaveToFile failed\n");
        return 1;
    }
    const double saveMs = clock.nsecsElapsed() / 1e6;
    clock.start();
    {
        QFile plain(plainPath);
        if (!plain.open(QIODevice::WriteOnly) ||
            plain.write(reinterpret_cast<const char*>(memo.GetBuf()), qint64(memo.GetBufSize())) != qint64(memo.GetBufSize()))
            return 1;
        // The save puts its bytes on the disk before it renames the new file into place; the plain write
        // does the same, so that both are timed to the disk and not to the page cache.
        if (!plain.flush() || ::fdatasync(plain.handle()) != 0) return 1;
    }
    const double plainMs = clock.nsecsElapsed() / 1e6;
    std::printf("SaveToFile of %.0f MiB: %.1f ms (%.0f MiB/s); a plain write of the bytes: %.1f ms (%.0f MiB/s)\n", fileMiB,
                saveMs, fileMiB / (saveMs / 1000), plainMs, fileMiB / (plainMs / 1000));
    return 0;
}

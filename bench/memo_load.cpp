// Cost of loading a 512 KiB buffer file into the hex memo, against a bare setPlainText of the same text
// on a plain text view set up the same way (goal: ratio <= 2).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "components/MyMemo.h"

namespace {

constexpr int kRounds = 7;
constexpr int kFileBytes = 512 * 1024;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("load.bin"));
    {
        QByteArray bytes(kFileBytes, '\0');
        for (int i = 0; i < kFileBytes; ++i) bytes[i] = char((i * 131) >> 3);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    TMyMemo memo;
    memo.setBytesOfEachLine(LEN_SIXTEEN);
    memo.resize(420, 300);
    memo.show();
    QPlainTextEdit bare;
    bare.setLineWrapMode(QPlainTextEdit::NoWrap);
    bare.setUndoRedoEnabled(false);
    bare.setFont(memo.font());
    bare.resize(420, 300);
    bare.show();
    QCoreApplication::processEvents();

    std::vector<double> loadMs;
    std::vector<double> bareMs;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        memo.Clear();
        QCoreApplication::processEvents();
        timer.start();
        if (!memo.LoadFromFile(path)) {
            std::fprintf(stderr, "LoadFromFile failed\n");
            return 1;
        }
        QCoreApplication::processEvents();
        loadMs.push_back(timer.nsecsElapsed() / 1e6);

        const QString text = memo.toPlainText();
        bare.clear();
        QCoreApplication::processEvents();
        timer.start();
        bare.setPlainText(text);
        QCoreApplication::processEvents();
        bareMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double load = Median(loadMs);
    const double plain = Median(bareMs);
    std::printf("LoadFromFile of %d bytes (%lld characters): %.1f ms; bare setPlainText: %.1f ms; ratio %.2f (goal <= 2)\n",
                kFileBytes, static_cast<long long>(memo.document()->characterCount()), load, plain, load / plain);
    return 0;
}

// Cost of appending 512 bytes (one read result) to the hex memo: at an empty buffer and at a buffer of
// 1 MiB. Appending re-renders only the last row and the new rows, so the two should cost about the same
// (goal: ratio <= 1.3); only the copy of the buffer into its new block grows with the buffer. That copy is
// timed on its own as well (a fresh block of the new size, filled from the old one, the old one released),
// so that the text work can be told apart from it, and so is the text control alone: 32 rows appended to a
// bare QPlainTextEdit at an empty document and at one of 65536 rows, the part of the cost that the memo's
// own code cannot remove.
//
// The two cases run in alternation on two memos, so that both see the same state of the machine.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "components/MyMemo.h"

namespace {

constexpr int kRounds = 300;
constexpr unsigned long kChunk = 512;
constexpr unsigned long kLarge = 1024 * 1024;

struct Figures {
    double median;
    double minimum;  // the least disturbed by other work on the machine
};

Figures Summary(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return Figures{values[values.size() / 2], values.front()};
}

// Microseconds of one append; withEvents also lets the view scroll and paint as the window would.
double TimeAppend(TMyMemo& memo, bool withEvents, const std::vector<unsigned char>& chunk) {
    // Each read result arrives from the event loop: what the last append left pending is done by then.
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    memo.AddBuf(chunk.data(), kChunk);
    if (withEvents) {
        memo.ScrollToBottom();
        QCoreApplication::processEvents();
    }
    return timer.nsecsElapsed() / 1000.0;
}

// Microseconds of what AddBuf does to the bytes alone: a new block of size + 512, the old bytes and the new
// ones copied in, the old block released.
std::vector<double> TimeBlockCopies(unsigned long size, const std::vector<unsigned char>& chunk) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    std::fill_n(block.get(), size, static_cast<unsigned char>(0x5A));
    std::vector<double> times;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        timer.start();
        std::unique_ptr<unsigned char[]> grown(new unsigned char[size + kChunk]);
        std::memcpy(grown.get(), block.get(), size);
        std::memcpy(grown.get() + size, chunk.data(), kChunk);
        block = std::move(grown);
        size += kChunk;
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    return times;
}

// Microseconds of appending text at the end of a bare text control and putting the caret after it.
double TimeBareAppend(QPlainTextEdit& edit, const QString& text) {
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    QTextCursor end(edit.document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    edit.setTextCursor(end);
    return timer.nsecsElapsed() / 1000.0;
}

// The same 32 rows of 16 bytes appended to a bare QPlainTextEdit, emptied each time, and to one that holds
// 65536 such rows (1 MiB as the memo shows it).
void BareControlFigures() {
    const QString row = QStringLiteral("00 01 02 03 04 05 06 07    08 09 0A 0B 0C 0D 0E 0F \n");
    const QString chunk = row.repeated(static_cast<qsizetype>(kChunk / 16));
    QPlainTextEdit empty;
    QPlainTextEdit large;
    for (QPlainTextEdit* edit : {&empty, &large}) {
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setUndoRedoEnabled(false);
        edit->setFont(QFont(QStringLiteral("Courier New")));
        edit->resize(420, 300);
        edit->show();
    }
    large.setPlainText(row.repeated(static_cast<qsizetype>(kLarge / 16)));
    std::vector<double> emptyTimes;
    std::vector<double> largeTimes;
    for (int round = 0; round < kRounds; ++round) {
        empty.clear();
        emptyTimes.push_back(TimeBareAppend(empty, chunk));
        largeTimes.push_back(TimeBareAppend(large, chunk));
    }
    const Figures e = Summary(emptyTimes);
    const Figures l = Summary(largeTimes);
    std::printf("bare QPlainTextEdit, %lu rows appended, median (minimum): at an empty document %.1f (%.1f) us, "
                "at %lu rows %.1f (%.1f) us; ratio %.2f (%.2f)\n",
                kChunk / 16, e.median, e.minimum, kLarge / 16, l.median, l.minimum, l.median / e.median,
                l.minimum / e.minimum);
}

void Show(TMyMemo& memo) {
    memo.setBytesOfEachLine(LEN_SIXTEEN);
    memo.resize(420, 300);
    memo.show();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<unsigned char> chunk(kChunk);
    for (unsigned long i = 0; i < kChunk; ++i) chunk[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> start(kLarge);
    for (unsigned long i = 0; i < kLarge; ++i) start[i] = static_cast<unsigned char>(i * 7);

    for (const bool withEvents : {false, true}) {
        TMyMemo empty;
        TMyMemo large;
        Show(empty);
        Show(large);
        large.AddBuf(start.data(), kLarge);
        std::vector<double> emptyTimes;
        std::vector<double> largeTimes;
        for (int round = 0; round < kRounds; ++round) {
            empty.Clear();
            emptyTimes.push_back(TimeAppend(empty, withEvents, chunk));
            largeTimes.push_back(TimeAppend(large, withEvents, chunk));
        }
        const Figures e = Summary(emptyTimes);
        const Figures l = Summary(largeTimes);
        std::printf("AddBuf of %lu bytes%s, median (minimum) of %d: at an empty buffer %.1f (%.1f) us, "
                    "at %lu bytes %.1f (%.1f) us; ratio %.2f (%.2f), goal <= 1.3\n",
                    kChunk, withEvents ? " with scroll and paint" : "", kRounds, e.median, e.minimum, kLarge,
                    l.median, l.minimum, l.median / e.median, l.minimum / e.minimum);
    }
    const Figures copy = Summary(TimeBlockCopies(kLarge, chunk));
    std::printf("the new block for %lu bytes alone: %.1f (%.1f) us\n", kLarge, copy.median, copy.minimum);
    BareControlFigures();
    return 0;
}

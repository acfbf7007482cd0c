// The progress of a long bus command at the right end of the status strip: a bar of the bytes done of
// the total with the time left, and a cancel button. Shown for the commands expected to take long, hidden
// when they end.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>

class QProgressBar;
class QPushButton;

class TCommandProgress : public QWidget {
    Q_OBJECT

public:
    explicit TCommandProgress(QWidget* parent = nullptr);

    // Shows the panel at 0 of totalBytes and starts the clock of the time left.
    void Start(std::uint64_t totalBytes);
    void Update(std::uint64_t doneBytes, std::uint64_t totalBytes);
    void Stop();

    QProgressBar* ProgressBar1 = nullptr;  // "done/total字节 剩余12秒"
    QPushButton* Button18 = nullptr;       // "取消"

    // What the bar shows: bytes done of the total (in KiB above 64 KiB and in MiB from 10 MiB on, to keep it
    // short), then the time left at the rate so far ("剩余12秒", "剩余2分05秒", "剩余3时20分",
    // "剩余99时以上"), which is left out before anything is done.
    static QString BarText(std::uint64_t doneBytes, std::uint64_t totalBytes, qint64 elapsedMs);

private:
    QElapsedTimer m_clock;
};

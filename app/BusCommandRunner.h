// Runs the bus work of one command on a thread of its own while the caller waits in a local event loop,
// so that the window goes on painting and answering input for the whole command; the bridge's calls,
// which can each take up to the library's answer time-out, never hold the window's thread. The lines and
// the progress the work reports are handed to the window's thread in the order they were made, and Run
// returns only once every one of them has been delivered.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "app/LogColour.h"
#include "core/Reporting.h"
#include "core/TransferEngine.h"

class BusCommandRunner : public QObject {
    Q_OBJECT

public:
    using Job = std::function<core::Outcome(const core::Reporter&)>;
    using LogLine = std::function<void(const QString& text, TColor color)>;
    using ProgressUpdate = std::function<void(std::uint64_t doneBytes, std::uint64_t totalBytes)>;

    BusCommandRunner(LogLine log, ProgressUpdate progress, QObject* parent = nullptr);
    // Cancels a job that is still running (the runner must outlive every Run).
    ~BusCommandRunner() override;

    // Runs job with a reporter whose log and progress reach the callbacks on this object's thread and
    // whose cancel flag Cancel() sets. What the job throws is thrown here, once it has ended.
    core::Outcome Run(const Job& job);
    bool running() const { return m_running; }
    // Asks the running job to stop at its next request or status poll.
    void Cancel() { m_cancel.Cancel(); }

private:
    LogLine m_log;
    ProgressUpdate m_progress;
    core::CancelFlag m_cancel;
    bool m_running = false;
};

/*
 * Runs one job on a worker thread while the calling thread spins an event loop, then returns the
 * job's outcome or rethrows what it threw. Log lines, progress and the end notice all travel as
 * events queued to the runner object, so the end is seen last. Run has to be called on the thread
 * the runner lives in, because that is where those events are delivered.
 */
#include "app/BusCommandRunner.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

namespace {

// Sinks on the worker thread that queue what they get to the runner's thread, one queued call a report,
// so that lines and progress keep their order among themselves and before the end of the job.
class RelayLog : public core::LogSink {
public:
    RelayLog(QObject& target, const BusCommandRunner::LogLine& log) : m_target(target), m_log(log) {}
    void AddLog(const std::string& text, core::Severity severity) override {
        // The lambda refers to the runner's callback through this alias, not to the relay, which
        // lives on Run's stack. Text and colour are copied into the event.
        const BusCommandRunner::LogLine& log = m_log;
        const TColor color = SeverityColour(severity);
        QMetaObject::invokeMethod(&m_target, [&log, line = QString::fromStdString(text), color] { log(line, color); },
                                  Qt::QueuedConnection);
    }

private:
    QObject& m_target;
    const BusCommandRunner::LogLine& m_log;
};

class RelayProgress : public core::ProgressSink {
public:
    RelayProgress(QObject& target, const BusCommandRunner::ProgressUpdate& progress)
        : m_target(target), m_progress(progress) {}
    void Progress(std::uint64_t doneBytes, std::uint64_t totalBytes) override {
        const BusCommandRunner::ProgressUpdate& progress = m_progress;
        QMetaObject::invokeMethod(&m_target, [&progress, doneBytes, totalBytes] { progress(doneBytes, totalBytes); },
                                  Qt::QueuedConnection);
    }

private:
    QObject& m_target;
    const BusCommandRunner::ProgressUpdate& m_progress;
};

}  // namespace

BusCommandRunner::BusCommandRunner(LogLine log, ProgressUpdate progress, QObject* parent)
    : QObject(parent), m_log(std::move(log)), m_progress(std::move(progress)) {}

BusCommandRunner::~BusCommandRunner() { m_cancel.Cancel(); }

core::Outcome BusCommandRunner::Run(const Job& job) {
    // One cancel token serves all jobs, so it is reset before the worker starts.
    m_cancel.Reset();
    m_running = true;
    RelayLog log(*this, m_log);
    RelayProgress progress(*this, m_progress);
    const core::Reporter reporter{log, &progress, &m_cancel};

    QEventLoop waiting;
    // The wait loops on this flag because exec() can return for another reason, such as the
    // application quitting, while the worker still uses these locals by reference.
    bool ended = false;
    core::Outcome outcome = core::Outcome::Failed;
    std::exception_ptr thrown;
    std::thread worker([&] {
        try {
            outcome = job(reporter);
        } catch (...) {
            // An exception leaving a std::thread would terminate the program, so it is carried
            // over to the caller.
            thrown = std::current_exception();
        }
        // Queued behind every line and progress report of the job.
        QMetaObject::invokeMethod(this, [&] {
            ended = true;
            waiting.quit();
        }, Qt::QueuedConnection);
    });
    while (!ended) waiting.exec();
    // After the join the worker can no longer touch outcome or thrown.
    worker.join();
    m_running = false;
    if (thrown) std::rethrow_exception(thrown);
    return outcome;
}

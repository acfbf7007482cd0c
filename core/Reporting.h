// How a bus command tells what it does and how it is told to stop: a log of lines with their severity, the
// bytes done of the total, and a cancel flag that the command looks at before every request and at every
// status poll. What failed comes back from the command itself (core/Failure.h), not from the log.
// The command calls the sinks on the thread it runs on; a caller that shows them elsewhere relays them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace core {

// What a log line is; the window gives each its colour.
enum class Severity {
    Info,     // a step under way ("正在执行读...") or a piece of it done
    Success,  // a request or a command that completed
    Warning,  // a command stopped on the user's request
    Error,    // a failure
};

class LogSink {
public:
    virtual ~LogSink() = default;
    // One line of the activity log, UTF-8, without the date and time (the sink adds what it shows).
    virtual void AddLog(const std::string& text, Severity severity) = 0;
};

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // doneBytes of totalBytes are through: called with 0 when the command starts and after every request
    // that completed, so the last call of a command that succeeds has doneBytes == totalBytes.
    virtual void Progress(std::uint64_t doneBytes, std::uint64_t totalBytes) = 0;
};

// Set from any thread; the command stops at its next request or status poll.
class CancelFlag {
public:
    void Cancel() { m_cancelled.store(true); }
    void Reset() { m_cancelled.store(false); }
    bool IsCancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

// What one command reports to. Only the log is required.
struct Reporter {
    LogSink& log;
    ProgressSink* progress = nullptr;
    const CancelFlag* cancel = nullptr;

    bool CancelRequested() const { return cancel != nullptr && cancel->IsCancelled(); }
};

}  // namespace core

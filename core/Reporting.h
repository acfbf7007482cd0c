// How a bus command tells what it does and how it is told to stop: a log of coloured lines, the bytes done
// of the total, and a cancel flag that the command looks at before every request and at every status poll.
// The command calls the sinks on the thread it runs on; a caller that shows them elsewhere relays them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Colour of a log line, laid out 0x00BBGGRR: blue for progress and success, red for errors.
using TColor = std::uint32_t;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;

namespace core {

class LogSink {
public:
    virtual ~LogSink() = default;
    // One line of the activity log, UTF-8, without the date and time (the sink adds what it shows).
    virtual void AddLog(const std::string& text, TColor color) = 0;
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

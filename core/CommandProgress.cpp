/*
 * Keeps a command's running count and tells the reporter's sink and log about it. A command
 * constructs the object once, asks StopBeforeRequest ahead of each request and hands the outcome
 * to Continue afterwards. Either call can write the cancel line, so the command must return as
 * soon as one of them ends it, or the line would appear twice.
 */
#include "core/CommandProgress.h"

#include "core/Text.h"

namespace core {

CommandProgress::CommandProgress(const Reporter& reporter, std::uint64_t totalBytes)
    : m_reporter(reporter), m_totalBytes(totalBytes) {
    if (m_reporter.progress) m_reporter.progress->Progress(0, m_totalBytes);
}

bool CommandProgress::StopBeforeRequest() {
    if (!m_reporter.CancelRequested()) return false;
    LogCancelled();
    return true;
}

bool CommandProgress::Continue(Outcome outcome, std::uint64_t bytes) {
    if (outcome == Outcome::Cancelled) LogCancelled();
    if (outcome != Outcome::Completed) return false;
    // Only completed requests count, so the cancel line never includes the bytes of the request
    // that was interrupted.
    m_doneBytes += bytes;
    if (m_reporter.progress) m_reporter.progress->Progress(m_doneBytes, m_totalBytes);
    return true;
}

void CommandProgress::LogCancelled() { m_reporter.log.AddLog(CancelledLine(m_doneBytes, m_totalBytes), Severity::Warning); }

// Names the request that was not sent; a bus scan passes no data address.
Result CancelledAt(std::uint8_t slaveAddress, std::optional<std::uint32_t> dataAddress) {
    Result result = Result::Of(FailureKind::Cancelled);
    result.failure.slaveAddress = slaveAddress;
    result.failure.dataAddress = dataAddress;
    return result;
}

std::string CancelledLine(std::uint64_t doneBytes, std::uint64_t totalBytes) {
    return Format("操作已取消! 已完成%llu字节, 共%llu字节", static_cast<unsigned long long>(doneBytes),
                  static_cast<unsigned long long>(totalBytes));
}

std::string ReadSummaryLine(std::uint32_t bytes) { return Format("成功读入%d字节!", static_cast<int>(bytes)); }

}  // namespace core

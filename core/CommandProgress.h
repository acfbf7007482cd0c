// The bookkeeping every bus command shares: bytes done of the total for the progress sink, the cancel flag
// looked at before each request, and the one warning line of a cancelled command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Reporting.h"
#include "core/TransferEngine.h"

namespace core {

class CommandProgress {
public:
    // Reports 0 of totalBytes.
    CommandProgress(const Reporter& reporter, std::uint64_t totalBytes);

    // Before a request: true when the command must stop there, the cancel line then written.
    bool StopBeforeRequest();
    // After a request of `bytes`: true when the command goes on (the bytes counted and reported); false
    // when it ends, with the cancel line when the engine found the flag set (a failure was logged by it).
    bool Continue(Outcome outcome, std::uint64_t bytes);

    std::uint64_t doneBytes() const { return m_doneBytes; }
    std::uint64_t totalBytes() const { return m_totalBytes; }

private:
    void LogCancelled();

    Reporter m_reporter;
    std::uint64_t m_doneBytes = 0;
    std::uint64_t m_totalBytes = 0;
};

// What a command returns when it stops before the request to slaveAddress (at dataAddress in the part).
Result CancelledAt(std::uint8_t slaveAddress, std::optional<std::uint32_t> dataAddress);

// The warning line of a cancelled command, with the bytes done before it stopped.
std::string CancelledLine(std::uint64_t doneBytes, std::uint64_t totalBytes);
// The success line of a read that completed, logged by the caller once the bytes are stored.
std::string ReadSummaryLine(std::uint32_t bytes);

}  // namespace core

// What went wrong on the bus, as data: the kind of failure (the core's kind, or one of the few of the
// module's own), the bridge's status bytes, the slave and the address it was at. The module raises it as an
// OSError whose errno is the one Linux's i2c-dev (and so smbus2) gives for the same failure.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/Failure.h"

namespace merivax_python {

// The module's own failures, beside the core's kinds (core/Failure.h), which it takes as they are.
enum class ModuleFailure {
    NoAdapter,       // the adapter asked for is not there
    VerifyMismatch,  // an EEPROM read back differs from what was written
    BadBlockLength,  // an SMBus block's count byte is beyond 32
};

struct FailureInfo {
    core::FailureKind kind = core::FailureKind::TransferFailed;
    std::optional<ModuleFailure> own;           // when set, the failure is the module's and `kind` is not read
    std::optional<std::uint8_t> libraryStatus;  // the HidSmbus_* status that failed, when one did
    std::optional<std::uint8_t> status0;        // the transfer status the bridge last reported
    std::optional<std::uint8_t> status1;
    std::optional<std::uint8_t> slave;          // 7-bit, block-select bits included
    std::optional<std::uint32_t> address;       // register or memory address the failed request began at
    std::string bridgeText;                     // the bridge's words for it, as the activity log has them
};

// The errno of a failure: EREMOTEIO for no acknowledge, ETIMEDOUT, EBUSY for a bus not free, EAGAIN for
// lost arbitration, EIO for a transfer that ended early, ECANCELED, ENODEV for an unplugged adapter,
// EBADF for a bus not open, EINVAL for arguments the library refused, ENOENT for an adapter that is not
// there (as opening a missing /dev/i2c-N gives), EPROTO for a bad block count. A refused library call
// gives ETIMEDOUT for an answer that did not come, EACCES for an adapter that may not be opened, else EIO.
int ErrnoOf(const FailureInfo& info);
// The kind's name as Python sees it ("not_acknowledged", "timed_out", ...).
const char* KindName(const FailureInfo& info);
// One line for the exception: what failed, where, and the bridge's words.
std::string DescribeFailure(const FailureInfo& info);

// Thrown by the bus work; the module turns it into merivax.BusError.
class BusFailure : public std::runtime_error {
public:
    explicit BusFailure(FailureInfo info) : std::runtime_error(DescribeFailure(info)), m_info(std::move(info)) {}
    const FailureInfo& info() const { return m_info; }

private:
    FailureInfo m_info;
};

// An EEPROM read back that differs from what was written.
class VerifyFailure : public BusFailure {
public:
    VerifyFailure(FailureInfo info, std::uint32_t differingBytes, std::uint8_t expected, std::uint8_t read)
        : BusFailure(std::move(info)), differingBytes(differingBytes), expected(expected), read(read) {}
    std::uint32_t differingBytes;
    std::uint8_t expected;
    std::uint8_t read;
};

}  // namespace merivax_python

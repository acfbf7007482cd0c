/*
 * Turns failure codes into one-line English reasons. The bus-level function picks its words by the
 * kind of failure and names the slave in those that concern one transfer; where the bridge library
 * itself gave the reason, it builds on the words for the library's status. Both functions return
 * fragments without a final full stop or a command name, so a caller can put its own prefix in
 * front.
 */
#include "cli/FailureText.h"

#include <cstdio>

#include "adapter/SlaveAddressText.h"
#include "cli/HexNumber.h"

namespace cli {
namespace {

}  // namespace

std::string libraryStatusWords(HID_SMBUS_STATUS status) {
    switch (status) {
    case HID_SMBUS_SUCCESS: return "no error";
    case HID_SMBUS_DEVICE_NOT_FOUND: return "no such adapter";
    case HID_SMBUS_INVALID_HANDLE: return "the adapter is not open";
    case HID_SMBUS_INVALID_DEVICE_OBJECT: return "the adapter's handle is no longer valid";
    case HID_SMBUS_INVALID_PARAMETER: return "the bridge library refused a parameter";
    case HID_SMBUS_INVALID_REQUEST_LENGTH: return "the bridge library refused the request's length";
    case HID_SMBUS_READ_ERROR: return "a report could not be read from the adapter";
    case HID_SMBUS_WRITE_ERROR: return "a report could not be sent to the adapter";
    case HID_SMBUS_READ_TIMED_OUT: return "the adapter did not answer in time";
    case HID_SMBUS_WRITE_TIMED_OUT: return "the adapter took no report in time";
    case HID_SMBUS_DEVICE_IO_FAILED: return "the adapter stopped answering (unplugged?)";
    case HID_SMBUS_DEVICE_ACCESS_ERROR: return "the adapter cannot be opened: no permission, or in use (see the udev rule)";
    case HID_SMBUS_DEVICE_NOT_SUPPORTED: return "the device is not a supported adapter";
    // A status without words of its own still reaches the user as a number, so the message stays
    // usable for a code that is not listed here.
    default: return "bridge library status " + hex(status);
    }
}

std::string failureReason(const core::Failure& failure, std::optional<std::uint8_t> defaultSlave) {
    // The address recorded in the failure wins over the caller's default, since it belongs to the
    // request that failed.
    const std::optional<std::uint8_t> address = failure.slaveAddress ? failure.slaveAddress : defaultSlave;
    const std::string slave = address ? "slave " + adapter::SlaveAddressText(*address) : std::string("the slave");
    switch (failure.kind) {
    case core::FailureKind::None: return "done";
    case core::FailureKind::Cancelled: return "cancelled";
    case core::FailureKind::NotOpen: return "the adapter is not open (closed, or its bridge was reset)";
    case core::FailureKind::Unplugged: return "the adapter went away: " + libraryStatusWords(failure.libraryStatus);
    case core::FailureKind::LibraryRefused:
    // Both kinds share one wording, because the library status tells what was wrong; the result
    // reads like "for slave ..., the bridge library refused a parameter".
    case core::FailureKind::BadArgument: return "for " + slave + ", " + libraryStatusWords(failure.libraryStatus);
    case core::FailureKind::NotAcknowledged: return slave + " did not acknowledge: nothing answers there, or a part busy writing";
    case core::FailureKind::BusNotFree:
        return "the bus was not free for " + slave + ": SDA or SCL held low (a slave stuck in a transfer, or no pull-ups)";
    case core::FailureKind::ArbitrationLost: return "lost the bus to another master during the transfer to " + slave;
    case core::FailureKind::ReadIncomplete: return "the read from " + slave + " ended before all its bytes came";
    case core::FailureKind::WriteIncomplete: return "the write to " + slave + " ended before all its bytes went out";
    case core::FailureKind::TimedOut:
        return "the transfer with " + slave + " did not end within the bridge's time-outs and was cancelled";
    // Leaves the switch for the text below, which adds the raw state bytes. The switch has no
    // default, so a kind added to the enum without a case here would also end up with that text.
    case core::FailureKind::TransferFailed: break;
    }
    std::string line = "the bridge reported a transfer state it does not define, for " + slave;
    // The two status bytes are added only when the failure carries a transfer result; otherwise
    // the line ends after the slave.
    if (failure.transfer)
        line += " (status " + hex(failure.transfer->status0) + ", detail " + hex(failure.transfer->status1) + ")";
    return line;
}

}  // namespace cli

/*
 * Translates the bridge library's call statuses and transfer states into failure kinds. The two
 * mappings are separate because a library call can succeed while the transfer it reports on has
 * failed.
 */
#include "core/Failure.h"

namespace core {

FailureKind KindOfLibraryStatus(HID_SMBUS_STATUS status) {
    switch (status) {
    case HID_SMBUS_SUCCESS: return FailureKind::None;
    case HID_SMBUS_DEVICE_NOT_FOUND:
    case HID_SMBUS_DEVICE_IO_FAILED: return FailureKind::Unplugged;
    case HID_SMBUS_INVALID_HANDLE: return FailureKind::NotOpen;
    case HID_SMBUS_INVALID_PARAMETER:
    case HID_SMBUS_INVALID_REQUEST_LENGTH: return FailureKind::BadArgument;
    default: return FailureKind::LibraryRefused;
    }
}

FailureKind KindOfTransferStatus(std::uint8_t status0, std::uint8_t status1) {
    if (status0 == HID_SMBUS_S0_COMPLETE) return FailureKind::None;
    // Must come before the test for other non-error states: a wait can end with the bridge still
    // busy on an unacknowledged address, and that would otherwise become TransferFailed.
    if (status0 == HID_SMBUS_S0_BUSY && status1 == HID_SMBUS_S1_BUSY_ADDRESS_NACKED) return FailureKind::NotAcknowledged;
    // Past this line status0 is error, so status1 can be read as an error detail.
    if (status0 != HID_SMBUS_S0_ERROR) return FailureKind::TransferFailed;
    switch (status1) {
    case HID_SMBUS_S1_ERROR_TIMEOUT_NACK: return FailureKind::NotAcknowledged;
    case HID_SMBUS_S1_ERROR_TIMEOUT_BUS_NOT_FREE: return FailureKind::BusNotFree;
    case HID_SMBUS_S1_ERROR_ARB_LOST: return FailureKind::ArbitrationLost;
    case HID_SMBUS_S1_ERROR_READ_INCOMPLETE: return FailureKind::ReadIncomplete;
    case HID_SMBUS_S1_ERROR_WRITE_INCOMPLETE: return FailureKind::WriteIncomplete;
    default: return FailureKind::TransferFailed;
    }
}

bool OnTheBus(FailureKind kind) {
    switch (kind) {
    case FailureKind::NotAcknowledged:
    case FailureKind::BusNotFree:
    case FailureKind::ArbitrationLost:
    case FailureKind::ReadIncomplete:
    case FailureKind::WriteIncomplete:
    case FailureKind::TransferFailed: return true;
    // TimedOut lands here too, since the engine's own limit ended that transfer.
    default: return false;
    }
}

}  // namespace core

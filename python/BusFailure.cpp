/*
 * Turns the data of one failure into the three forms an exception needs: an errno, a short kind
 * name and a line of text. Each form is chosen by the same two steps, first the module's own
 * failure and then the core's kind, so a new enumerator needs a case in all three switches. The
 * functions only read the FailureInfo and keep no state.
 */
#include "python/BusFailure.h"

#include <cerrno>
#include <cstdio>

#include "adapter/HidSmbus.h"

namespace merivax_python {

using core::FailureKind;

int ErrnoOf(const FailureInfo& info) {
    // The module's own failure must be looked at first: `kind` keeps its default of TransferFailed
    // when only `own` is set, which would turn a missing adapter into EIO instead of ENOENT.
    if (info.own) {
        switch (*info.own) {
        case ModuleFailure::NoAdapter: return ENOENT;
        case ModuleFailure::VerifyMismatch: return EIO;
        case ModuleFailure::BadBlockLength: return EPROTO;
        }
        return EIO;
    }
    switch (info.kind) {
    case FailureKind::Cancelled: return ECANCELED;
    case FailureKind::NotOpen: return EBADF;
    case FailureKind::Unplugged: return ENODEV;
    case FailureKind::LibraryRefused:
        // The library's status tells a time-out from other refusals. When no status was recorded
        // the optional is empty and equals none of these constants, so the result is EIO.
        if (info.libraryStatus == HID_SMBUS_READ_TIMED_OUT || info.libraryStatus == HID_SMBUS_WRITE_TIMED_OUT)
            return ETIMEDOUT;
        return info.libraryStatus == HID_SMBUS_DEVICE_ACCESS_ERROR ? EACCES : EIO;
    case FailureKind::BadArgument: return EINVAL;
    case FailureKind::NotAcknowledged: return EREMOTEIO;
    case FailureKind::BusNotFree: return EBUSY;
    case FailureKind::ArbitrationLost: return EAGAIN;
    case FailureKind::ReadIncomplete:
    case FailureKind::WriteIncomplete:
    case FailureKind::TransferFailed: return EIO;
    case FailureKind::TimedOut: return ETIMEDOUT;
    case FailureKind::None: break;  // not a failure; never raised
    }
    return EIO;
}

const char* KindName(const FailureInfo& info) {
    if (info.own) {
        switch (*info.own) {
        case ModuleFailure::NoAdapter: return "no_adapter";
        case ModuleFailure::VerifyMismatch: return "verify_mismatch";
        case ModuleFailure::BadBlockLength: return "bad_block_length";
        }
    }
    switch (info.kind) {
    case FailureKind::Cancelled: return "cancelled";
    case FailureKind::NotOpen: return "not_open";
    case FailureKind::Unplugged: return "unplugged";
    case FailureKind::LibraryRefused: return "library_refused";
    case FailureKind::BadArgument: return "bad_argument";
    case FailureKind::NotAcknowledged: return "not_acknowledged";
    case FailureKind::BusNotFree: return "bus_not_free";
    case FailureKind::ArbitrationLost: return "arbitration_lost";
    case FailureKind::ReadIncomplete: return "read_incomplete";
    case FailureKind::WriteIncomplete: return "write_incomplete";
    case FailureKind::TransferFailed: return "transfer_failed";
    case FailureKind::TimedOut: return "timed_out";
    case FailureKind::None: break;
    }
    // Reached for None or a value outside the enum; the name agrees with the EIO that ErrnoOf
    // gives for the same input.
    return "transfer_failed";
}

namespace {

// `digits` is a minimum width, padded with zeros, so a larger value is never cut; the longest
// text, 0x and eight digits, fits the buffer.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

const char* WhatHappened(const FailureInfo& info) {
    if (info.own) {
        switch (*info.own) {
        case ModuleFailure::NoAdapter: return "no such adapter";
        case ModuleFailure::VerifyMismatch: return "verify failed";
        case ModuleFailure::BadBlockLength: return "sent a block count beyond 32";
        }
    }
    switch (info.kind) {
    case FailureKind::Cancelled: return "cancelled";
    case FailureKind::NotOpen: return "the bus is not open";
    case FailureKind::Unplugged: return "the adapter was unplugged";
    case FailureKind::LibraryRefused: return "the bridge library failed";
    case FailureKind::BadArgument: return "the bridge library refused the arguments";
    case FailureKind::NotAcknowledged: return "did not acknowledge";
    case FailureKind::BusNotFree: return "bus not free";
    case FailureKind::ArbitrationLost: return "arbitration lost";
    case FailureKind::ReadIncomplete: return "read incomplete";
    case FailureKind::WriteIncomplete: return "write incomplete";
    case FailureKind::TransferFailed: return "transfer failed";
    case FailureKind::TimedOut: return "timed out";
    case FailureKind::None: break;
    }
    return "failed";
}

}  // namespace

// BusFailure's constructor calls this for its what() text. Parts that are not set are left out, so
// the line can be as short as "timed out" or as full as "slave 0x50 did not acknowledge at
// 0x0100", with the bridge's words in brackets after it.
std::string DescribeFailure(const FailureInfo& info) {
    std::string line;
    if (info.slave) line = "slave " + Hex(*info.slave, 2) + " ";
    line += WhatHappened(info);
    // Addresses above 0xFF get four digits and the others two: 0x1F0 is shown as 0x01F0, and 0x1F
    // stays 0x1F.
    if (info.address) line += " at " + Hex(*info.address, *info.address > 0xFFu ? 4 : 2);
    if (!info.bridgeText.empty()) line += " (" + info.bridgeText + ")";
    return line;
}

}  // namespace merivax_python

// What a bus command or a transfer returns: how it ended and, when it did not complete, what failed, as
// data. The log still tells the user in its own words; a caller that words its own reason (the command
// line, a script binding) reads this and never the log's text.
#pragma once

#include <cstdint>
#include <optional>

#include "adapter/HidSmbus.h"
#include "adapter/Reports.h"

namespace core {

// How a transfer or a command ended.
enum class Outcome { Completed, Failed, Cancelled };

// What failed. The kinds, and what each means:
//   None             nothing: the command completed.
//   Cancelled        the reporter's cancel flag stopped it, before a request or at a status poll or
//                    response (the bridge's transfer was cancelled).
//   NotOpen          the handle does not name an open adapter (closed, or its chip was reset).
//   Unplugged        the adapter went away: a library call found the device gone or failing.
//   LibraryRefused   a bridge library call failed for another reason (libraryStatus says which, e.g. an
//                    answer that did not come in time, or a malformed one).
//   BadArgument      the library refused the call's arguments (a null pointer, a count or target address
//                    length outside the bridge's range); a caller's check came too late or was missing.
//   NotAcknowledged  the slave did not acknowledge its address: nothing answers there, or a part is busy
//                    in its write cycle (the bridge's error "time-out, address not acknowledged", or busy
//                    with the address not acknowledged when the transfer was given up).
//   BusNotFree       the bridge timed out waiting for the bus to become free (SDA or SCL held low).
//   ArbitrationLost  another master took the bus during the transfer.
//   ReadIncomplete   the bridge ended a read before all its bytes came.
//   WriteIncomplete  the bridge ended a write before all its bytes went out.
//   TransferFailed   the bridge reported a transfer state that is none of the above (idle when a transfer
//                    was under way, an error detail or state byte it does not define).
//   TimedOut         the bridge kept the transfer in progress, or sent no data, past the limit its own
//                    time-outs allow ("stuck"): the engine gave up and cancelled it.
enum class FailureKind {
    None,
    Cancelled,
    NotOpen,
    Unplugged,
    LibraryRefused,
    BadArgument,
    NotAcknowledged,
    BusNotFree,
    ArbitrationLost,
    ReadIncomplete,
    WriteIncomplete,
    TransferFailed,
    TimedOut,
};

struct Failure {
    FailureKind kind = FailureKind::None;
    // The status of the library call that failed; HID_SMBUS_SUCCESS when every call succeeded and the bus
    // or the engine's own limit ended the transfer.
    HID_SMBUS_STATUS libraryStatus = HID_SMBUS_SUCCESS;
    // The last transfer status the bridge reported for the request that failed, when it reported one
    // (HidSmbus_GetTransferStatusResponse): status0 idle, busy, complete or error; status1 the detail.
    std::optional<adapter::reports::TransferStatusResponse> transfer;
    // The 8-bit slave address of the request that failed (block-select bits included), as the bridge was given it.
    std::optional<std::uint8_t> slaveAddress;
    // Where in the part the failed request began: the EEPROM memory address of an EEPROM command.
    std::optional<std::uint32_t> dataAddress;
};

// The kind of a library call's failure.
FailureKind KindOfLibraryStatus(HID_SMBUS_STATUS status);
// The kind of a transfer state that did not complete (status0 is not complete).
FailureKind KindOfTransferStatus(std::uint8_t status0, std::uint8_t status1);
// True for the kinds that a transfer state gives: the request reached the bus and the bus said no.
bool OnTheBus(FailureKind kind);

// How a command ended, with what failed. Reads as its Outcome where only the ending matters (the window,
// which shows the log).
struct Result {
    Failure failure;

    Outcome outcome() const {
        if (failure.kind == FailureKind::None) return Outcome::Completed;
        return failure.kind == FailureKind::Cancelled ? Outcome::Cancelled : Outcome::Failed;
    }
    bool completed() const { return failure.kind == FailureKind::None; }
    operator Outcome() const { return outcome(); }

    static Result Done() { return Result{}; }
    static Result Of(FailureKind kind) {
        Result result;
        result.failure.kind = kind;
        return result;
    }
};

}  // namespace core

// The command line's own English words for what failed: a bridge library status, and a bus command's
// failure as the core returns it (its kind, the slave and the part's address), each one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "adapter/HidSmbus.h"
#include "core/Failure.h"

namespace cli {

// "the adapter did not answer in time (read time-out)" for HID_SMBUS_READ_TIMED_OUT, and so on.
std::string libraryStatusWords(HID_SMBUS_STATUS status);

// Why a bus command failed, naming the slave the failed request went to (defaultSlave when the failure
// names none; "the slave" when neither is known), in both forms: "slave 0x50 (8-bit 0xA0) did not acknowledge: nothing answers there, or a
// part busy writing".
std::string failureReason(const core::Failure& failure, std::optional<std::uint8_t> defaultSlave);

}  // namespace cli

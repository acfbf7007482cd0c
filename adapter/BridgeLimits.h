// What the bridge chip takes in one request, and the ranges of its settings: the one home of these
// numbers. The library checks its arguments against them, the report codec and the simulated chip cut
// and refuse by them, and the bus core, the window and the command line size their requests by them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace adapter::limits {

constexpr std::uint16_t kMaxReadRequestBytes = 512;  // one read request (plain or after a target address)
constexpr std::uint8_t kMaxWriteRequestBytes = 61;   // one write request
constexpr std::uint8_t kMaxReadResponseBytes = 61;   // data bytes in one read response report
constexpr std::uint8_t kMaxTargetAddressBytes = 16;  // bytes sent before the read of an address read
constexpr std::uint16_t kMaxTimeoutMs = 1000;        // the write and read time-outs of the bus settings
constexpr std::uint16_t kMaxRetries = 1000;          // transfer retries of the bus settings
constexpr std::size_t kMaxUsbStringChars = 30;       // characters of a USB string the chip keeps

}  // namespace adapter::limits

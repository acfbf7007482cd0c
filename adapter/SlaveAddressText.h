// Slave addresses as people type and read them: the 7-bit form of i2c-tools (0x50), which every program
// of the command line takes and prints, beside the 8-bit form the bridge's calls and the window use (0xA0,
// bit 0 the read/write bit). One parser for every option that names a slave, so that each refuses an
// 8-bit address with the same hint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace adapter {

constexpr unsigned kLowestSevenBitAddress = 0x08;   // below: reserved on I2C (general call, CBUS, HS mode)
constexpr unsigned kHighestSevenBitAddress = 0x77;  // above: 10-bit addressing and reserved

// A 7-bit address in hex (0x optional, "0x8" and "8" alike), 0x08 to 0x77; nothing, with the reason
// (without the option's name) in `why`: a value above 0x77 that an 8-bit address could be is named in
// its 7-bit form ("0xA0 is an 8-bit address; its 7-bit form is 0x50").
std::optional<std::uint8_t> ParseSevenBitAddress(const std::string& text, std::string& why);

// "0x50 (8-bit 0xA0)" for the 8-bit form 0xA0 (bit 0 ignored).
std::string SlaveAddressText(std::uint8_t eightBitAddress);
// "0x50".
std::string SevenBitText(std::uint8_t eightBitAddress);

}  // namespace adapter

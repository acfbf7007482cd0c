// Judges the texts of the command line and builds the Job, or gives the one line that says what was wrong
// and where (the character of a bad hex string, the option, the limit). Files given with -i are read
// here and files to be written are checked here, so that bad input never reaches the bus.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Job.h"

namespace cli {

std::optional<Job> checkArguments(const Arguments& arguments, std::string& error);

// The pieces, for the parts of the runner that judge what the bus told them.
// Hex bytes from one or more texts (two digits a byte, an optional 0x, blanks between bytes allowed).
std::optional<std::vector<std::uint8_t>> parseHexBytes(const std::vector<std::string>& texts, const std::string& what,
                                                       std::string& error);
std::optional<std::uint32_t> parseDecimal(const std::string& text, std::uint32_t min, std::uint32_t max,
                                          const std::string& what, std::string& error);
std::optional<std::uint32_t> parseHexNumber(const std::string& text, std::uint32_t max, const std::string& what,
                                            std::string& error);
// A slave address in 8-bit form: even, 0x10 to 0xEE.
std::optional<std::uint8_t> parseSlaveAddress(const std::string& text, const std::string& what, std::string& error);

// Bytes of the EEPROM type (24C01 = 128 .. 24C4096 = 512 KiB).
std::uint32_t eepromBytes(int type);

}  // namespace cli

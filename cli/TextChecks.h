// The texts of the command line judged one by one: hex bytes, decimal and hex numbers, slave addresses.
// Each gives its value, or nothing with a one-line reason that names the option and, for a bad character,
// the character and where it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Hex bytes from one or more texts (two digits a byte, an optional 0x, blanks between bytes allowed); a
// word of one digit is one byte ("1" and "0x1" are 0x01).
std::optional<std::vector<std::uint8_t>> parseHexBytes(const std::vector<std::string>& texts, const std::string& what,
                                                       std::string& error);
// A decimal number, or hex after 0x (a count of 0x10 is 16).
std::optional<std::uint32_t> parseDecimal(const std::string& text, std::uint32_t min, std::uint32_t max,
                                          const std::string& what, std::string& error);
std::optional<std::uint32_t> parseHexNumber(const std::string& text, std::uint32_t max, const std::string& what,
                                            std::string& error);
// A slave address typed in 7-bit form (0x08 to 0x77, as i2cdetect shows it); its 8-bit form, which the
// bridge takes.
std::optional<std::uint8_t> parseSlaveAddress(const std::string& text, const std::string& what, std::string& error);

bool hasHexPrefix(const std::string& text);

}  // namespace cli

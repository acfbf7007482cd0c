// Numbers as the command line prints them in hex: upper-case digits after 0x, padded to a width.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// "0xA0", "0x0100".
std::string hex(std::uint32_t value, int digits = 2);

}  // namespace cli

/*
 * Formats hex numbers; the digit count is a minimum, so 0x12345 at 4 digits stays whole.
 */
#include "cli/HexNumber.h"

#include <cstdio>

namespace cli {

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

}  // namespace cli

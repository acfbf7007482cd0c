#include "components/HexText.h"

namespace {

// The digit value of one character, in 8-bit arithmetic. Codes outside 0-9 and A-F take the
// lower-case rule, so a-f give 10-15 and every other code gives some value all the same.
std::uint8_t DigitValue(std::uint8_t c)
{
    if (c >= 0x30 && c <= 0x39)
        return static_cast<std::uint8_t>(c - 48);
    if (c >= 0x41 && c <= 0x46)
        return static_cast<std::uint8_t>(c - 55);
    return static_cast<std::uint8_t>(c - 87);
}

}  // namespace

std::uint16_t HexTextToBytes(const char* text, unsigned length, std::uint8_t* out)
{
    std::uint8_t accumulator = 0;
    std::uint16_t result = 0;
    for (unsigned consumed = 1; consumed <= length; ++consumed) {
        const auto c = static_cast<std::uint8_t>(text[consumed - 1]);
        accumulator = static_cast<std::uint8_t>(accumulator * 16 + DigitValue(c));
        if (consumed % 2 == 0) {
            out[consumed / 2 - 1] = accumulator;
            result = static_cast<std::uint16_t>(result * 256 + accumulator);
            accumulator = 0;
        }
    }
    return result;
}

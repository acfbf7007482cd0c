/*
 * Turns typed hex into a 7-bit address or a reason for refusing it, and turns the 8-bit form back
 * into text. Parsing strips an optional 0x, adds up the digits and checks the range last; `why` is
 * written only on refusal.
 */
#include "adapter/SlaveAddressText.h"

#include <cctype>
#include <cstdio>

namespace adapter {
namespace {

std::string hexByte(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace

std::optional<std::uint8_t> ParseSevenBitAddress(const std::string& text, std::string& why) {
    const bool prefixed = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = prefixed ? text.substr(2) : text;
    if (digits.empty()) {
        why = "'" + text + "' is not an address in hex, such as 0x50";
        return std::nullopt;
    }
    unsigned long value = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(digits[i]);
        if (!std::isxdigit(c)) {
            // The position counts from 1 in the text as typed, prefix included: in "0x5G" the G
            // has i = 1 and is reported at character 4.
            why = "'" + text + "' is not hex: '" + digits[i] + "' at character " + std::to_string(i + 1 + (prefixed ? 2 : 0));
            return std::nullopt;
        }
        // Adding stops once the value passes 0xFFFF, so a long run of digits cannot overflow or
        // wrap back into range, yet the characters after it are still checked.
        if (value <= 0xFFFF) value = value * 16 + unsigned(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    const std::string range = " (0x08 to 0x77)";
    if (value < kLowestSevenBitAddress) {
        why = hexByte(unsigned(value)) + " is reserved on I2C" + range;
        return std::nullopt;
    }
    // 0xA1 is answered with 0x50. Above 0xFF the typed text is quoted, as the value may lack its
    // last digits.
    if (value > kHighestSevenBitAddress) {
        // 0x78..0xEF are the 8-bit forms of 0x3C..0x77, with or without the read bit.
        if (value <= 0xEF) why = hexByte(unsigned(value)) + " is an 8-bit address; its 7-bit form is " + hexByte(unsigned(value >> 1));
        else why = (value > 0xFF ? text : hexByte(unsigned(value))) + " is not a 7-bit address" + range;
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

std::string SevenBitText(std::uint8_t eightBitAddress) { return hexByte(eightBitAddress >> 1); }

std::string SlaveAddressText(std::uint8_t eightBitAddress) {
    // Bit 0 is masked, so 0xA1 and 0xA0 both print "0x50 (8-bit 0xA0)".
    return SevenBitText(eightBitAddress) + " (8-bit " + hexByte(eightBitAddress & 0xFEu) + ")";
}

}  // namespace adapter

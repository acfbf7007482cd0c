/*
 * Turns single command line texts into values, or into no value plus a reason in `error`.
 * Characters are checked before they are converted, so the standard conversions never meet a text
 * they would throw on. Numbers are built up with a ceiling and then compared with the caller's
 * limits, which makes an overlong number out of range instead of wrapped. parseDecimal() hands
 * prefixed texts to parseHexNumber() and applies its own limits to the result.
 */
#include "cli/TextChecks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "adapter/SlaveAddressText.h"
#include "cli/HexNumber.h"

namespace cli {
// True for a bare "0x" as well, so callers still have to check that digits follow.
bool hasHexPrefix(const std::string& text) { return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }

std::optional<std::vector<std::uint8_t>> parseHexBytes(const std::vector<std::string>& texts, const std::string& what,
                                                       std::string& error) {
    std::vector<std::uint8_t> bytes;
    for (const std::string& text : texts) {
        // Blanks separate bytes; each word is an even run of hex digits with an optional 0x.
        std::size_t i = 0;
        // One word per round: "0x0a1b 5" gives 0x0a and 0x1b from the first word and 0x05 from the
        // second.
        while (i < text.size()) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            if (i >= text.size()) break;
            std::size_t wordStart = i;
            if (hasHexPrefix(text.substr(i, 2))) i += 2;
            const std::size_t digitsStart = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
                if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
                    // The position counts from 1 in the whole text and not in the word: in "00 zz"
                    // the first bad character is number 4.
                    error = what + ": '" + text + "' is not hex: '" + text[i] + "' at character " + std::to_string(i + 1);
                    return std::nullopt;
                }
                ++i;
            }
            const std::size_t digits = i - digitsStart;
            if (digits == 1) {  // "1" and "0x1" are 0x01, as i2c-tools reads them
                bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(digitsStart, 1), nullptr, 16)));
                continue;
            }
            // A longer odd run, such as "abc", is refused because it does not show which byte
            // lacks a digit.
            if (digits == 0 || digits % 2 != 0) {
                error = what + ": '" + text.substr(wordStart, i - wordStart) + "' has an odd number of hex digits (" +
                        std::to_string(digits) + ")";
                return std::nullopt;
            }
            for (std::size_t d = digitsStart; d < i; d += 2)
                bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(d, 2), nullptr, 16)));
        }
    }
    return bytes;
}

std::optional<std::uint32_t> parseDecimal(const std::string& text, std::uint32_t min, std::uint32_t max,
                                          const std::string& what, std::string& error) {
    if (hasHexPrefix(text)) {  // 0x10 is 16, as i2c-tools reads a count
        // The widest limit is passed here so that a value too large for the option gets the
        // message below, which names both ends of the range.
        const auto value = parseHexNumber(text, 0xFFFFFFFFu, what, error);
        if (!value) return std::nullopt;
        if (*value < min || *value > max) {
            error = what + ": " + text + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")";
            return std::nullopt;
        }
        return value;
    }
    if (text.empty()) {
        error = what + ": '" + text + "' is not a decimal number";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            error = what + ": '" + text + "' is not a decimal number ('" + text[i] + "' at character " +
                    std::to_string(i + 1) + ")";
            return std::nullopt;
        }
    }
    // Digits past what any limit here allows make the value out of range, not a different number.
    unsigned long long value = 0;
    // The ceiling is applied after each digit, so the next multiplication cannot overflow 64 bits.
    // 1 << 40 is above every 32-bit maximum, and a value that has reached it stays there.
    for (const char c : text) value = std::min<unsigned long long>(value * 10 + unsigned(c - '0'), 1ull << 40);
    if (value < min || value > max) {
        error = what + ": " + text + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")";
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> parseHexNumber(const std::string& text, std::uint32_t max, const std::string& what,
                                            std::string& error) {
    // The prefix is optional and the digits are hex either way: "10" and "0x10" both give 16.
    const std::string digits = hasHexPrefix(text) ? text.substr(2) : text;
    if (digits.empty()) {
        error = what + ": '" + text + "' is not a hex number";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(digits[i]))) {
            // The length of the prefix is added back, so the 'g' of "0x1g" is reported as
            // character 4 of the typed text.
            error = what + ": '" + text + "' is not hex: '" + digits[i] + "' at character " +
                    std::to_string(i + 1 + (text.size() - digits.size()));
            return std::nullopt;
        }
    }
    unsigned long long value = 0;
    for (const char c : digits) {
        const auto digit = unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
        value = std::min<unsigned long long>(value * 16 + digit, 1ull << 40);
    }
    if (value > max) {
        // A value beyond 32 bits does not fit hex() and may have been cut to the ceiling, so the
        // typed text is shown instead.
        error = what + ": " + (value > 0xFFFFFFFFu ? text : hex(static_cast<std::uint32_t>(value))) + " is above " + hex(max);
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint8_t> parseSlaveAddress(const std::string& text, const std::string& what, std::string& error) {
    std::string why;
    const auto sevenBit = adapter::ParseSevenBitAddress(text, why);
    if (!sevenBit) {
        error = what + ": " + why;
        return std::nullopt;
    }
    // The 7-bit address moves up one bit and leaves bit 0 clear: 0x50 becomes 0xA0.
    return static_cast<std::uint8_t>(*sevenBit << 1);
}

}  // namespace cli

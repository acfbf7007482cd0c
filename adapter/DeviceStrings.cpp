/*
 * Turns UTF-16 device texts and USB IDs into narrow strings. Text is decoded one code point at a
 * time and encoded whole before the size check, so the limit never splits a character.
 */
#include "adapter/DeviceStrings.h"

#include <cstdio>

namespace adapter {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Picks one to four bytes by the size of the code point; the lead byte holds the top bits and each
// following byte six more. U+20AC gives E2 82 AC.
std::string utf8Of(char32_t codePoint) {
    std::string bytes;
    if (codePoint < 0x80) {
        bytes += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        bytes += static_cast<char>(0xC0 | (codePoint >> 6));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes += static_cast<char>(0xE0 | (codePoint >> 12));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (codePoint >> 18));
        bytes += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return bytes;
}

}  // namespace

std::string NarrowUtf16(const std::u16string& text, std::size_t maxBytes) {
    std::string narrow;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i];
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            // The extra increment below skips the low half, which would otherwise be read as a
            // lone surrogate.
            codePoint = 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            codePoint = kReplacementCharacter;
        }
        const std::string bytes = utf8Of(codePoint);
        // Stops rather than skips, so the result stays a prefix of the text even if a later,
        // shorter character would fit.
        if (narrow.size() + bytes.size() > maxBytes) break;
        narrow += bytes;
    }
    return narrow;
}

std::string HexId(std::uint16_t id) {
    // Four digits and the terminator; a 16-bit value never needs more.
    char text[5];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(id));
    return text;
}

}  // namespace adapter

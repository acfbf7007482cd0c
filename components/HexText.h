// Hex parameter text: two characters a byte, the last two bytes also as a big-endian 16-bit value.
#pragma once

#include <cstdint>

// Writes length / 2 bytes to out (the caller guarantees the room) and returns the last two of them,
// the earlier in the high byte; 0 for fewer than two characters. Never fails: every character maps to
// some digit value (a-f as A-F, anything else by the same arithmetic), a trailing odd character is
// dropped. Callers check the shape of the text themselves.
std::uint16_t HexTextToBytes(const char* text, unsigned length, std::uint8_t* out);

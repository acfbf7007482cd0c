/*
 * Formats a byte buffer as dump rows aligned to 16-byte addresses, building the hex cells and the
 * text column of a row in the same pass. Empty input gives an empty string.
 */
#include "cli/HexDump.h"

#include <cstdio>

namespace cli {

std::string hexDump(const std::uint8_t* data, std::size_t size, std::uint32_t firstAddress) {
    constexpr std::uint64_t kRow = 16;
    std::string out;
    if (size == 0) return out;
    // Addresses are 64-bit here because a block ending at 0xFFFFFFFF has its end at 0x100000000,
    // which 32 bits would wrap to 0.
    const std::uint64_t first = firstAddress;
    const std::uint64_t end = first + size;
    // The last address sets the width for all rows: 0xFFFF keeps 4 digits, 0x10000 needs 5.
    int digits = 4;
    while (digits < 8 && (end - 1) >> (4 * digits)) ++digits;

    // Rounds down to the row's start: 0xF8 begins in row 0xF0, with eight blank cells.
    for (std::uint64_t row = first - first % kRow; row < end; row += kRow) {
        char cell[24];
        std::snprintf(cell, sizeof cell, "%0*llx:", digits, static_cast<unsigned long long>(row));
        out += cell;
        std::string text;
        for (std::uint64_t address = row; address < row + kRow; ++address) {
            if (address < first || address >= end) {
                out += "   ";
                if (address < first) text += ' ';  // keeps the text under its cells
                continue;
            }
            const std::uint8_t value = data[address - first];
            std::snprintf(cell, sizeof cell, " %02x", value);
            out += cell;
            text += value >= 0x20 && value < 0x7F ? char(value) : '.';
        }
        out += "    ";
        out += text;
        out += '\n';
    }
    return out;
}

}  // namespace cli

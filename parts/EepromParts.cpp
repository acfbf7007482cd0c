/*
 * Looks parts up in one constant table, by index or by name; the -1 that TypeOfName gives for an
 * unknown name becomes nullptr in PartAt.
 */
#include "parts/EepromParts.h"

#include <cctype>

namespace eeprom {
namespace {

// In each row but 24C01, whose 128 bytes leave an address bit spare, blockBits covers what the
// address bytes cannot reach: 24C16 has 256 << 3 = 2048.
constexpr Part kParts[kTypeCount] = {
    {"24C01", 128, 8, 1, 0},          {"24C02", 256, 8, 1, 0},          {"24C04", 512, 16, 1, 1},
    {"24C08", 1024, 16, 1, 2},        {"24C16", 2048, 16, 1, 3},        {"24C32", 4096, 32, 2, 0},
    {"24C64", 8192, 32, 2, 0},        {"24C128", 16384, 64, 2, 0},      {"24C256", 32768, 64, 2, 0},
    {"24C512", 65536, 128, 2, 0},     {"24C1024", 131072, 256, 2, 1},   {"24C2048", 262144, 256, 2, 2},
    {"24C4096", 524288, 256, 2, 3},
};

bool SameLetters(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && b[i] == '\0';
}

}  // namespace

const Part* PartAt(int typeIndex) {
    if (typeIndex < 0 || typeIndex >= kTypeCount) return nullptr;
    return &kParts[typeIndex];
}

int TypeOfName(const std::string& name) {
    for (int type = 0; type < kTypeCount; ++type)
        if (SameLetters(name, kParts[type].name)) return type;
    return -1;
}

// Three block bits give (8 - 1) << 1 = 0x0E, none give 0; bit 0, the read/write bit, stays clear.
std::uint8_t BlockMask(const Part& part) { return static_cast<std::uint8_t>(((1u << part.blockBits) - 1u) << 1); }

}  // namespace eeprom

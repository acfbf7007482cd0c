// The 24Cxx serial EEPROM parts the programs know, in one table: the window's type list, the plans of
// the bus core, the command line's checks and the simulated parts' options are all filled from it. Plain
// C++ below every other folder, so that the simulator (which does not reach the bus core) shares it too.
//
// To add a part: one row in EepromParts.cpp. Its index is its place in the window's type list.
#pragma once

#include <cstdint>
#include <string>

namespace eeprom {

struct Part {
    const char* name;          // as the type list shows it, "24C256"
    std::uint32_t bytes;       // size of the memory array
    std::uint16_t pageBytes;   // write page of the part (the plans cap what they write at once)
    std::uint8_t addressBytes; // memory address bytes sent after the slave address: 1 or 2
    // Slave-address bits 1-3 that carry memory address bits beyond the address bytes (24C04: 1, 24C16: 3,
    // 24C1024: 1); the base address of such a part has them clear.
    std::uint8_t blockBits;
};

// The 13 parts of the type list, in list order ("24C01" .. "24C4096").
constexpr int kTypeCount = 13;

// The part at typeIndex, or nullptr outside 0..kTypeCount-1.
const Part* PartAt(int typeIndex);
// The index of the part with that name (letters in either case), or -1.
int TypeOfName(const std::string& name);
// The slave-address bits a part takes for its memory blocks, in place (bits 1-3 of the 8-bit form).
std::uint8_t BlockMask(const Part& part);

}  // namespace eeprom

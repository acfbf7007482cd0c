// Bytes as the hex dump that i2cdump and xxd users read: rows of 16 bytes on 16-byte boundaries of the
// device's addresses, the row's address in front, the bytes in hex, then the printable ones as text.
//
//   00f0:                                      4d 45 52 49 56 41 58 20    MERIVAX
//   0100: 64 65 6d 6f 20 45 45 50 52 4f 4d 20 00 01 02 03    demo EEPROM ....
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// firstAddress: the address of data[0]. The address column has 4 hex digits, more when the addresses need.
std::string hexDump(const std::uint8_t* data, std::size_t size, std::uint32_t firstAddress);

}  // namespace cli

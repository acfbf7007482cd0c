// Request planning for 24Cxx serial EEPROMs: which slave address, which address bytes and which slice of
// the data each bus request carries. Pure functions of the part type, the start address and the length;
// the window's EEPROM commands only walk the plan through the transfer engine. The parts are those of
// parts/EepromParts.h, by their index in its table.
#pragma once

#include <cstdint>
#include <vector>

#include "parts/EepromParts.h"

namespace eeprom {

// Largest write page used: longer pages of the table are written 32 bytes at a time.
constexpr std::uint16_t kMaxWritePageBytes = 32;

// Name of the part at typeIndex (UTF-8), or nullptr outside 0..kTypeCount-1.
const char* TypeName(int typeIndex);
// The part's page size as the table keeps it (8 .. 256 bytes); indices outside the table are clamped.
std::uint16_t TablePageBytes(int typeIndex);
// The page size a write uses: the table's page capped at kMaxWritePageBytes.
std::uint16_t WritePageBytes(int typeIndex);
// Address bytes of a read and of a write: one for the five small parts, two for the others (the table's
// column; indices outside the table are clamped).
int ReadAddressByteCount(int typeIndex);
int WriteAddressByteCount(int typeIndex);

// One bus request of an EEPROM transfer.
struct Request {
    std::uint32_t memoryAddress = 0;   // running address the request starts at (may pass 0xFFFF)
    std::uint32_t dataOffset = 0;      // offset of its first byte in the caller's data or destination
    std::uint16_t dataBytes = 0;       // data bytes carried (read count or write payload)
    std::uint8_t slaveAddress = 0;     // base slave address with the block-select bits ORed in
    std::uint8_t addressByteCount = 0; // 1 or 2
    std::uint8_t addressBytes[2] = {0, 0};  // high byte first when there are two
};

// Slave address and address bytes for a request starting at memoryAddress. With one address byte,
// address bits 8-10 go to slave bits 1-3; with two, address bits 16-18 do. Higher bits are dropped.
Request AddressRequest(std::uint8_t baseSlaveAddress, std::uint32_t memoryAddress, int addressByteCount);

// startAddress: the window gives the last two bytes of its hex field, the command line any address of the
// part (a 24C1024 start above 64 KiB).
// Reads of at most the bridge's largest read request each, back to back from startAddress. Only the start of a request
// sets its block-select bits, so a request may run on past a block boundary.
std::vector<Request> PlanRead(std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                              std::uint32_t lengthBytes);

// Writes that never cross a write page: first the rest of a partly covered page, then whole pages, then
// what remains.
std::vector<Request> PlanWrite(std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                               std::uint32_t lengthBytes);

}  // namespace eeprom

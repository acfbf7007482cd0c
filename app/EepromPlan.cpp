/*
 * Splits one EEPROM read or write into a list of bus requests, each with its own slave address,
 * memory address bytes and slice of the caller's data. The type index selects a row of the part
 * table and so settles the page size and the number of address bytes. PlanRead and PlanWrite then
 * walk the range from the start address, building each request with AddressRequest. No state is
 * kept between calls, and a length of zero gives an empty plan.
 */
#include "app/EepromPlan.h"

#include <algorithm>

namespace eeprom {
namespace {

struct PartType {
    const char* name;
    std::uint16_t pageBytes;
};

// The row order is the type index. ReadAddressByteCount gives the first five rows one address
// byte, so a row inserted among them would shift that limit.
constexpr PartType kParts[kTypeCount] = {
    {"24C01", 8},    {"24C02", 8},     {"24C04", 16},    {"24C08", 16},    {"24C16", 16},
    {"24C32", 32},   {"24C64", 32},    {"24C128", 64},   {"24C256", 64},   {"24C512", 128},
    {"24C1024", 256}, {"24C2048", 256}, {"24C4096", 256},
};

int ClampedIndex(int typeIndex) { return std::clamp(typeIndex, 0, kTypeCount - 1); }

}  // namespace

// A bad index gives null here, while the page and address lookups clamp it to the nearest row.
const char* TypeName(int typeIndex) {
    if (typeIndex < 0 || typeIndex >= kTypeCount) return nullptr;
    return kParts[typeIndex].name;
}

std::uint16_t TablePageBytes(int typeIndex) { return kParts[ClampedIndex(typeIndex)].pageBytes; }

std::uint16_t WritePageBytes(int typeIndex) { return std::min(TablePageBytes(typeIndex), kMaxWritePageBytes); }

int ReadAddressByteCount(int typeIndex) { return ClampedIndex(typeIndex) < 5 ? 1 : 2; }

int WriteAddressByteCount(int typeIndex) { return WritePageBytes(typeIndex) <= 16 ? 1 : 2; }

Request AddressRequest(std::uint8_t baseSlaveAddress, std::uint32_t memoryAddress, int addressByteCount) {
    Request request;
    request.memoryAddress = memoryAddress;
    if (addressByteCount == 1) {
        // Memory address bits 8 to 10 move to slave address bits 1 to 3, and the mask keeps bit 0
        // out: base 0xA0 with address 0x123 gives slave 0xA2 and address byte 0x23. The OR cannot
        // clear a bit already set in the base.
        request.slaveAddress = static_cast<std::uint8_t>(baseSlaveAddress | ((memoryAddress >> 7) & 0x0E));
        request.addressByteCount = 1;
        request.addressBytes[0] = static_cast<std::uint8_t>(memoryAddress & 0xFF);
    } else {
        request.slaveAddress = static_cast<std::uint8_t>(baseSlaveAddress | ((memoryAddress >> 15) & 0x0E));
        request.addressByteCount = 2;
        request.addressBytes[0] = static_cast<std::uint8_t>((memoryAddress >> 8) & 0xFF);
        request.addressBytes[1] = static_cast<std::uint8_t>(memoryAddress & 0xFF);
    }
    return request;
}

std::vector<Request> PlanRead(std::uint8_t baseSlaveAddress, int typeIndex, std::uint16_t startAddress,
                              std::uint32_t lengthBytes) {
    const int addressByteCount = ReadAddressByteCount(typeIndex);
    std::vector<Request> plan;
    plan.reserve(lengthBytes / kReadRequestBytes + 1);
    // Held in 32 bits so that a range running past 0xFFFF carries into the slave address bits
    // instead of wrapping to 0.
    std::uint32_t memoryAddress = startAddress;
    for (std::uint32_t offset = 0; offset < lengthBytes;) {
        const auto count = static_cast<std::uint16_t>(std::min<std::uint32_t>(kReadRequestBytes, lengthBytes - offset));
        Request request = AddressRequest(baseSlaveAddress, memoryAddress, addressByteCount);
        request.dataOffset = offset;
        request.dataBytes = count;
        plan.push_back(request);
        memoryAddress += count;
        offset += count;
    }
    return plan;
}

std::vector<Request> PlanWrite(std::uint8_t baseSlaveAddress, int typeIndex, std::uint16_t startAddress,
                               std::uint32_t lengthBytes) {
    const std::uint32_t pageBytes = WritePageBytes(typeIndex);
    const int addressByteCount = WriteAddressByteCount(typeIndex);
    std::vector<Request> plan;
    // An unaligned start can add a partial page at both ends: 18 bytes from address 15 with
    // 16-byte pages go as 1, 16 and 1.
    plan.reserve(lengthBytes / pageBytes + 2);
    std::uint32_t memoryAddress = startAddress;
    for (std::uint32_t written = 0; written < lengthBytes;) {
        // Up to the next page boundary: the first request may fill the rest of a page, later ones start aligned.
        const std::uint32_t roomInPage = pageBytes - memoryAddress % pageBytes;
        const auto count = static_cast<std::uint16_t>(std::min(roomInPage, lengthBytes - written));
        Request request = AddressRequest(baseSlaveAddress, memoryAddress, addressByteCount);
        request.dataOffset = written;
        request.dataBytes = count;
        plan.push_back(request);
        memoryAddress += count;
        written += count;
    }
    return plan;
}

}  // namespace eeprom

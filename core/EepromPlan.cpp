/*
 * Splits an EEPROM read or write into a list of bus requests without touching the bus. PlanRead
 * and PlanWrite share one loop and differ only in how many bytes may follow from a given address.
 * For each request that loop has AddressRequest encode the start, then fills in which slice of the
 * caller's data it carries. Nothing is kept between calls.
 */
#include "core/EepromPlan.h"

#include <algorithm>

#include "adapter/BridgeLimits.h"

namespace eeprom {
namespace {

// An index off either end takes the nearest part, so -1 means the first one, and PartAt is asked
// only for an index inside the table.
const Part& ClampedPart(int typeIndex) { return *PartAt(std::clamp(typeIndex, 0, kTypeCount - 1)); }

// Requests back to back from startAddress until lengthBytes are covered, each carrying as many bytes as
// roomAt(its start address) allows and no more than remain.
template <typename RoomAt>
std::vector<Request> PlanRequests(std::uint8_t baseSlaveAddress, int addressByteCount, std::uint32_t startAddress,
                                  std::uint32_t lengthBytes, RoomAt roomAt) {
    std::vector<Request> plan;
    std::uint32_t memoryAddress = startAddress;
    // A length of 0 gives an empty plan. roomAt has to return at least 1, or offset would never
    // advance, and a value that fits the 16-bit count.
    for (std::uint32_t offset = 0; offset < lengthBytes;) {
        const auto count = static_cast<std::uint16_t>(std::min(roomAt(memoryAddress), lengthBytes - offset));
        Request request = AddressRequest(baseSlaveAddress, memoryAddress, addressByteCount);
        request.dataOffset = offset;
        request.dataBytes = count;
        plan.push_back(request);
        memoryAddress += count;
        offset += count;
    }
    return plan;
}

}  // namespace

const char* TypeName(int typeIndex) {
    const Part* part = PartAt(typeIndex);
    return part ? part->name : nullptr;
}

std::uint16_t TablePageBytes(int typeIndex) { return ClampedPart(typeIndex).pageBytes; }

std::uint16_t WritePageBytes(int typeIndex) { return std::min(TablePageBytes(typeIndex), kMaxWritePageBytes); }

int ReadAddressByteCount(int typeIndex) { return ClampedPart(typeIndex).addressBytes; }

int WriteAddressByteCount(int typeIndex) { return ClampedPart(typeIndex).addressBytes; }

Request AddressRequest(std::uint8_t baseSlaveAddress, std::uint32_t memoryAddress, int addressByteCount) {
    Request request;
    request.memoryAddress = memoryAddress;
    if (addressByteCount == 1) {
        // For address 0x0300 and base 0xA0, 0x0300 >> 7 is 6, so the slave address becomes 0xA6
        // and the address byte 0x00.
        request.slaveAddress = static_cast<std::uint8_t>(baseSlaveAddress | ((memoryAddress >> 7) & 0x0E));
        request.addressByteCount = 1;
        request.addressBytes[0] = static_cast<std::uint8_t>(memoryAddress & 0xFF);
    } else {
        // For address 0x10000 and base 0xA0, the shift gives 2: slave address 0xA2, both address
        // bytes 0.
        request.slaveAddress = static_cast<std::uint8_t>(baseSlaveAddress | ((memoryAddress >> 15) & 0x0E));
        request.addressByteCount = 2;
        request.addressBytes[0] = static_cast<std::uint8_t>((memoryAddress >> 8) & 0xFF);
        request.addressBytes[1] = static_cast<std::uint8_t>(memoryAddress & 0xFF);
    }
    return request;
}

std::vector<Request> PlanRead(std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                              std::uint32_t lengthBytes) {
    return PlanRequests(baseSlaveAddress, ReadAddressByteCount(typeIndex), startAddress, lengthBytes,
                        [](std::uint32_t) { return std::uint32_t{adapter::limits::kMaxReadRequestBytes}; });
}

std::vector<Request> PlanWrite(std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                               std::uint32_t lengthBytes) {
    // With a page of 32, 40 bytes from 0x1E go out as 2, 32 and 6: 32 - 30 leaves room for 2, and
    // from 0x20 on a whole page is free.
    const std::uint32_t pageBytes = WritePageBytes(typeIndex);
    // Up to the next page boundary: the first request may fill the rest of a page, later ones start aligned.
    return PlanRequests(baseSlaveAddress, WriteAddressByteCount(typeIndex), startAddress, lengthBytes,
                        [pageBytes](std::uint32_t memoryAddress) { return pageBytes - memoryAddress % pageBytes; });
}

}  // namespace eeprom

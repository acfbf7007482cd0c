#include "sim/SimEeprom.h"

#include <algorithm>
#include <array>

#include "parts/EepromParts.h"

namespace sim {
namespace {

// The parts' own write pages, kept here apart from the parts table on purpose: the simulated part wraps a
// page write at its real page, so a plan that wrote across one (or with a page larger than the part's)
// shows up as corrupted data in the tests, whatever the table says.
constexpr std::array<int, SimEeprom::kTypeCount> kPageSizes{8, 8, 16, 16, 16, 32, 32, 64, 64, 128, 256, 256, 256};

int clampType(int typeIndex) { return std::clamp(typeIndex, 0, SimEeprom::kTypeCount - 1); }

// Address bits of the array: 7 for the 128-byte 24C01 up to 19 for the 512 KiB 24C4096. The simulated part
// works its address bytes and block bits out from its size, as the part's wiring does, not from the table's
// columns, which the plans use.
int addressBitsOfType(int typeIndex) {
    int bits = 0;
    while ((std::size_t{1} << bits) < SimEeprom::sizeOfType(typeIndex)) ++bits;
    return bits;
}

}  // namespace

SimEeprom::SimEeprom(int typeIndex, std::uint8_t baseAddress)
    : typeIndex_(clampType(typeIndex)),
      baseAddress_(static_cast<std::uint8_t>(baseAddress & 0xFE)),
      memory_(sizeOfType(typeIndex_), 0xFF) {}  // an erased part reads all ones

std::size_t SimEeprom::sizeOfType(int typeIndex) { return eeprom::PartAt(clampType(typeIndex))->bytes; }
int SimEeprom::pageSizeOfType(int typeIndex) { return kPageSizes[static_cast<std::size_t>(clampType(typeIndex))]; }
int SimEeprom::addressBytesOfType(int typeIndex) { return clampType(typeIndex) < 5 ? 1 : 2; }

int SimEeprom::pageSize() const { return pageSizeOfType(typeIndex_); }
int SimEeprom::addressBytes() const { return addressBytesOfType(typeIndex_); }
bool SimEeprom::inWriteCycle() const { return simNow() < busyUntil_; }

std::uint8_t SimEeprom::blockMask() const {
    // The address bits beyond the address bytes: none up to the 24C02 and from the 24C32 to the 24C512.
    const int blockBits = std::max(0, addressBitsOfType(typeIndex_) - 8 * addressBytes());
    return static_cast<std::uint8_t>(((1u << blockBits) - 1u) << 1);
}

std::size_t SimEeprom::blockBitsOf(std::uint8_t slaveAddress) const {
    return static_cast<std::size_t>((slaveAddress & blockMask()) >> 1);
}

bool SimEeprom::answersTo(std::uint8_t slaveAddress) const {
    // Bits 4-7 are the device type, the bits of 1-3 that carry no address bits are the chip-select pins.
    const std::uint8_t compared = static_cast<std::uint8_t>(0xFE & ~blockMask());
    return ((slaveAddress ^ baseAddress_) & compared) == 0;
}

void SimEeprom::setStuckByte(std::size_t address, std::uint8_t value) {
    address &= memory_.size() - 1;
    stuckBytes_.emplace_back(address, value);
    memory_[address] = value;
}

void SimEeprom::start(std::uint8_t slaveAddress) {
    // A (repeated) start discards a page write that was not ended by a stop.
    transactionAddress_ = slaveAddress;
    addressBytesReceived_ = 0;
    newAddress_ = 0;
    pageLatch_.clear();
}

void SimEeprom::write(const std::uint8_t* data, std::size_t count) {
    const std::size_t page = static_cast<std::size_t>(pageSize());
    for (std::size_t i = 0; i < count; ++i) {
        if (addressBytesReceived_ < addressBytes()) {
            newAddress_ = (newAddress_ << 8) | data[i];
            if (++addressBytesReceived_ == addressBytes()) {
                const std::size_t block = blockBitsOf(transactionAddress_) << (8 * addressBytes());
                pointer_ = (block | newAddress_) & (memory_.size() - 1);
            }
            continue;
        }
        // Inside a page the counter wraps: bytes beyond the page end overwrite its beginning.
        const std::size_t pageStart = pointer_ - pointer_ % page;
        pageLatch_.emplace_back(pointer_, data[i]);
        pointer_ = pageStart + (pointer_ + 1) % page;
    }
}

void SimEeprom::read(std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        data[i] = memory_[pointer_];
        pointer_ = (pointer_ + 1) % memory_.size();  // sequential reads roll over at the end of the array
    }
}

void SimEeprom::stop(SimClock::time_point at) {
    if (!pageLatch_.empty()) {
        for (const auto& [address, value] : pageLatch_) memory_[address] = value;
        for (const auto& [address, value] : stuckBytes_) memory_[address] = value;
        busyUntil_ = at + writeCycle_;
    }
    pageLatch_.clear();
    addressBytesReceived_ = 0;
    newAddress_ = 0;
}

}  // namespace sim

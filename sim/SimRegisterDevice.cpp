/*
 * Keeps one register array and one wrapping pointer that writes and reads share. start arms the
 * pointer byte and leaves the pointer itself alone, so a read after a repeated start continues at
 * the register the write before it selected.
 */
#include "sim/SimRegisterDevice.h"

#include <algorithm>

namespace sim {

SimRegisterDevice::SimRegisterDevice(std::uint8_t address, std::size_t registerCount)
    : address_(static_cast<std::uint8_t>(address & 0xFE)),
      registers_(std::clamp<std::size_t>(registerCount, 1, 256), 0) {}  // an 8-bit pointer reaches 256

bool SimRegisterDevice::answersTo(std::uint8_t slaveAddress) const { return (slaveAddress & 0xFE) == address_; }

void SimRegisterDevice::start(std::uint8_t) { pointerPending_ = true; }

void SimRegisterDevice::write(const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (pointerPending_) {
            // Reduced to the register count: with 16 registers a pointer byte of 0x12 selects
            // register 2.
            pointer_ = data[i] % registers_.size();
            pointerPending_ = false;
            continue;
        }
        registers_[pointer_] = data[i];
        pointer_ = (pointer_ + 1) % registers_.size();
    }
}

void SimRegisterDevice::read(std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        data[i] = registers_[pointer_];
        pointer_ = (pointer_ + 1) % registers_.size();
    }
}

void SimRegisterDevice::stop(SimClock::time_point) { pointerPending_ = false; }

}  // namespace sim

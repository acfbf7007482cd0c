// A register device (a sensor or port expander): the first byte written sets the register pointer, further
// bytes write registers from the pointer on, reads return registers from the pointer on; the pointer
// increments after every byte and wraps at the register count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/SimSlave.h"

namespace sim {

class SimRegisterDevice : public SimSlave {
public:
    // address in 8-bit form; registerCount at least 1.
    explicit SimRegisterDevice(std::uint8_t address, std::size_t registerCount = 256);

    std::vector<std::uint8_t>& registers() { return registers_; }
    const std::vector<std::uint8_t>& registers() const { return registers_; }
    std::uint8_t pointer() const { return static_cast<std::uint8_t>(pointer_); }
    std::uint8_t address() const { return address_; }

    bool answersTo(std::uint8_t slaveAddress) const override;
    void start(std::uint8_t slaveAddress) override;
    void write(const std::uint8_t* data, std::size_t count) override;
    void read(std::uint8_t* data, std::size_t count) override;
    void stop(SimClock::time_point at) override;

private:
    std::uint8_t address_;
    std::vector<std::uint8_t> registers_;
    std::size_t pointer_ = 0;
    bool pointerPending_ = false;  // the next byte written is the pointer
};

}  // namespace sim

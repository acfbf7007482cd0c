// A 24Cxx serial EEPROM of one of the 13 types 24C01 .. 24C4096, as real parts behave on the bus:
// one address byte up to the 24C16 and two above; the address bits that do not fit the address bytes are
// taken from slave-address bits 1-3 (24C04/08/16: address bits 8-10, 24C1024/2048/4096: bits 16-18), the
// other bits of 1-3 are the chip-select pins of the base address; page writes wrap inside their page;
// sequential reads roll over at the end of the array; after a page write the part runs its internal write
// cycle and does not acknowledge its address meanwhile.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "parts/EepromParts.h"
#include "sim/SimSlave.h"

namespace sim {

class SimEeprom : public SimSlave {
public:
    static constexpr int kTypeCount = eeprom::kTypeCount;
    static constexpr std::chrono::microseconds kDefaultWriteCycle{5000};

    // typeIndex 0..12 = 24C01 .. 24C4096 (clamped into that range); baseAddress in 8-bit form.
    explicit SimEeprom(int typeIndex, std::uint8_t baseAddress = 0xA0);

    static std::size_t sizeOfType(int typeIndex);      // bytes
    static int pageSizeOfType(int typeIndex);          // bytes
    static int addressBytesOfType(int typeIndex);      // 1 or 2

    int typeIndex() const { return typeIndex_; }
    std::uint8_t baseAddress() const { return baseAddress_; }
    std::vector<std::uint8_t>& memory() { return memory_; }  // the whole array, size of the part
    const std::vector<std::uint8_t>& memory() const { return memory_; }
    int pageSize() const;
    int addressBytes() const;
    bool inWriteCycle() const;
    std::size_t addressPointer() const { return pointer_; }  // the part's internal address counter
    void setWriteCycleTime(std::chrono::microseconds duration) { writeCycle_ = duration; }
    // Fault: a worn-out cell that keeps `value` whatever is written to it (the write itself succeeds, as
    // on a real part; only a read back shows it).
    void setStuckByte(std::size_t address, std::uint8_t value);

    bool answersTo(std::uint8_t slaveAddress) const override;
    SimClock::time_point busyUntil() const override { return busyUntil_; }
    void start(std::uint8_t slaveAddress) override;
    void write(const std::uint8_t* data, std::size_t count) override;
    void read(std::uint8_t* data, std::size_t count) override;
    void stop(SimClock::time_point at) override;

private:
    std::size_t blockBitsOf(std::uint8_t slaveAddress) const;  // slave bits 1-3 that carry address bits
    std::uint8_t blockMask() const;                            // those bits, in place

    int typeIndex_;
    std::uint8_t baseAddress_;
    std::vector<std::uint8_t> memory_;
    std::size_t pointer_ = 0;
    std::chrono::microseconds writeCycle_ = kDefaultWriteCycle;
    SimClock::time_point busyUntil_{};

    // The transaction in progress: the address bytes received so far, then the data latched for the page.
    std::uint8_t transactionAddress_ = 0;
    int addressBytesReceived_ = 0;
    std::size_t newAddress_ = 0;
    std::vector<std::pair<std::size_t, std::uint8_t>> pageLatch_;  // (address, byte) in arrival order
    std::vector<std::pair<std::size_t, std::uint8_t>> stuckBytes_;
};

}  // namespace sim

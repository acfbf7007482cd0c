// The one record of bus settings, serial string and GPIO bytes; always copied as a whole.
#pragma once

#include <cstdint>

struct AdapterSettings {
    std::uint8_t slaveAddress;       // 8-bit form, read/write bit zero
    std::uint32_t bitRate;           // Hz
    std::uint16_t readTimeout;       // ms
    std::uint16_t writeTimeout;      // ms
    std::uint16_t transferRetries;
    std::int32_t sclLowTimeout;      // 32-bit boolean
    std::int32_t autoReadRespond;    // 32-bit boolean
    char serialString[31];           // at most 30 bytes and a terminator
    std::uint8_t gpioDirection;      // bit 5: pin 5 is an output
    std::uint8_t gpioMode;
    std::uint8_t gpioSpecial;        // bit 0: clock output on
    std::uint8_t clockDivider;
    std::uint8_t gpioLatch;          // bit 5: pin 5 level
};

// Bus settings in force at every start.
namespace defaults {
constexpr std::uint8_t kSlaveAddress = 0xA0;
constexpr std::uint32_t kBitRate = 100000;
constexpr std::uint16_t kReadTimeout = 0;
constexpr std::uint16_t kWriteTimeout = 0;
constexpr std::uint16_t kTransferRetries = 0;
constexpr std::int32_t kAutoReadRespond = 0;
constexpr std::int32_t kSclLowTimeout = 0;
}  // namespace defaults

// Sets the seven bus fields to the start-up values, in this order; the serial string and the GPIO bytes
// are left as they are.
inline void SetDefaultBusSettings(AdapterSettings& settings) {
    settings.slaveAddress = defaults::kSlaveAddress;
    settings.bitRate = defaults::kBitRate;
    settings.readTimeout = defaults::kReadTimeout;
    settings.writeTimeout = defaults::kWriteTimeout;
    settings.transferRetries = defaults::kTransferRetries;
    settings.autoReadRespond = defaults::kAutoReadRespond;
    settings.sclLowTimeout = defaults::kSclLowTimeout;
}

// An I2C slave on the simulated bus. The adapter drives it with the same sequence a real master puts on
// the wires: address (acknowledged or not), bytes written, bytes read, repeated start, stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sim/SimClock.h"

namespace sim {

class SimSlave {
public:
    virtual ~SimSlave();

    // Whether the slave decodes this 8-bit address (bit 0, the read/write bit, is ignored) as its own.
    virtual bool answersTo(std::uint8_t slaveAddress) const = 0;
    // Until this moment the slave does not acknowledge any address (an EEPROM in its write cycle).
    // A slave that is never busy returns the clock's epoch.
    virtual SimClock::time_point busyUntil() const;

    // The address was acknowledged: a transaction begins (also after a repeated start).
    virtual void start(std::uint8_t slaveAddress) = 0;
    virtual void write(const std::uint8_t* data, std::size_t count) = 0;
    virtual void read(std::uint8_t* data, std::size_t count) = 0;
    // The master ends the transaction with a stop condition on the bus at the given moment.
    virtual void stop(SimClock::time_point at) = 0;

    // A fault a test or the demo can set: the slave stays on the bus but acknowledges no address, as a
    // part without power or with a broken line does. Transfers that start afterwards see it absent.
    void setAcknowledging(bool acknowledging) { acknowledging_ = acknowledging; }
    bool acknowledging() const { return acknowledging_; }

private:
    std::atomic<bool> acknowledging_{true};
};

}  // namespace sim

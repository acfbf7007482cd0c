// Helpers of the command tests (generic and EEPROM transfers through the window's buttons).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/SimSlave.h"

class TMyMemo;

namespace apptest {

// The memo's buffer as a byte vector (empty when the memo holds nothing).
std::vector<std::uint8_t> MemoBytes(const TMyMemo& memo);

// A slave that stops acknowledging after a number of completed transactions, as if it had been unplugged.
class GoesAwayAfter : public sim::SimSlave {
public:
    GoesAwayAfter(std::shared_ptr<sim::SimSlave> inner, int transactions);
    bool answersTo(std::uint8_t address) const override;
    sim::SimClock::time_point busyUntil() const override;
    void start(std::uint8_t address) override;
    void write(const std::uint8_t* data, std::size_t count) override;
    void read(std::uint8_t* data, std::size_t count) override;
    void stop(sim::SimClock::time_point at) override;

private:
    std::shared_ptr<sim::SimSlave> m_inner;
    int m_left;
};

}  // namespace apptest

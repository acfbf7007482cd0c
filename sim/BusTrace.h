// The simulated bus drawn as it would be on the wires: each transfer's start, address and direction bit,
// every data bit, the acknowledge bits, the repeated start of an address-then-read and the stop, one bit
// slot per clock at the bit rate the transfer ran at, written to a Value Change Dump.
//
// A bit slot of T: SDA changes a quarter in, SCL rises at the half and falls at the end. A start lets SDA
// fall while SCL is high, a stop lets it rise; a repeated start first releases SDA, then does the same.
// Address attempts that no slave acknowledges are drawn as the chip makes them: start, address, the
// not-acknowledge, stop. A transfer ended early (a new request, a cancel, a reset) is drawn up to that
// moment and closed with a stop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimClock.h"
#include "sim/SimTransfer.h"
#include "sim/VcdWriter.h"

namespace sim {

class BusTrace {
public:
    bool open(const std::string& path, SimClock::time_point origin) { return vcd_.open(path, origin); }
    bool close() { return vcd_.close(); }

    // Draws a transfer up to `cutoff` (its end, or the moment it was cut short). readData: the bytes the
    // slave put on the bus for a read; missing bytes are drawn as SDA released (0xFF).
    void drawTransfer(const TransferTimeline& transfer, const std::vector<std::uint8_t>& readData,
                      SimClock::time_point cutoff);

private:
    enum class Symbol : std::uint8_t { Start, RepeatedStart, Low, High, Stop };
    void draw(Symbol symbol, SimClock::time_point at, SimClock::duration bit);

    VcdWriter vcd_;
};

}  // namespace sim

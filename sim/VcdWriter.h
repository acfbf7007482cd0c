// A Value Change Dump of the two bus lines, SCL and SDA, as PulseView and sigrok's VCD input read it:
// one module "i2c" with two one-bit wires, times in nanoseconds from the moment the dump was opened, and
// only the changes written. Changes must come in time order; one that comes earlier than the last is
// written at the last time (the wires cannot go back).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "sim/SimClock.h"

namespace sim {

class VcdWriter {
public:
    // Starts a dump in `path` (replacing it) with both lines high from `origin` on; false when the file
    // cannot be written.
    bool open(const std::string& path, SimClock::time_point origin);
    bool isOpen() const { return out_.is_open(); }
    // Writes what is left and closes the file; false when the file could not be written completely.
    bool close();

    // The lines from moment t on.
    void set(SimClock::time_point t, bool scl, bool sda);
    void setScl(SimClock::time_point t, bool level) { set(t, level, sda_); }
    void setSda(SimClock::time_point t, bool level) { set(t, scl_, level); }
    bool scl() const { return scl_; }
    bool sda() const { return sda_; }
    // The time of the last change written.
    SimClock::time_point lastChange() const { return last_; }

private:
    std::ofstream out_;
    SimClock::time_point origin_{};
    SimClock::time_point last_{};
    long long lastStampNs_ = 0;  // the time stamp written last; changes at the same moment share it
    bool scl_ = true;
    bool sda_ = true;
};

}  // namespace sim

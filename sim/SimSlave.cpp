/*
 * Supplies the defaults of a slave that is never busy.
 */
#include "sim/SimSlave.h"

namespace sim {

SimSlave::~SimSlave() = default;

SimClock::time_point SimSlave::busyUntil() const { return SimClock::time_point{}; }

}  // namespace sim

// The one clock of the simulated bridge: bus timing, write cycles and USB frames all run on it.
#pragma once

#include <chrono>

namespace sim {

using SimClock = std::chrono::steady_clock;

}  // namespace sim

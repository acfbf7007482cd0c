// The one clock of the simulated bridge: bus timing, write cycles and USB frames all run on it.
//
// Simulated time is the steady clock plus the USB frame waits that were accounted instead of slept: a
// report that is due a frame later is handed over at once and the clock moves on by that frame. Waits for
// the bus itself (bits on the wires, a write cycle, a time-out) are slept, so that they take real time.
#pragma once

#include <chrono>

namespace sim {

using SimClock = std::chrono::steady_clock;

// Now, in simulated time.
SimClock::time_point simNow();
// Moves simulated time on to t (never back): the wait up to t is accounted, not slept.
void accountUntil(SimClock::time_point t);
// Sleeps until simulated time reaches t.
void sleepUntil(SimClock::time_point t);

}  // namespace sim

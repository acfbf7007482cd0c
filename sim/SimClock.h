// The one clock of the simulated bridge: bus timing, write cycles and USB frames all run on it.
//
// Simulated time is the steady clock plus the USB frame waits that were accounted instead of slept: a
// report that is due a frame later is handed over at once and the clock moves on by that frame. Waits for
// the bus itself (bits on the wires, a write cycle, a time-out) are slept, so that they take real time.
//
// What that means for measurements:
// - A duration taken on simNow() is what the same exchange takes with real USB frames: simulated time runs
//   with the steady clock between frame waits and moves on by each one, so the program's own real sleeps
//   (a 10 ms status poll) and every bus event planned after a frame keep their order and spacing.
// - Wall time is shorter by the accounted frame waits, so a bench times elapsed on simNow().
// - CPU time is untouched: a frame wait would have been spent asleep.
// - The offset is one for the whole process and only grows. A thread that sleeps while another accounts a
//   frame wakes that much later in simulated time; the program and the tests drive one adapter from one
//   thread, where this cannot happen.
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

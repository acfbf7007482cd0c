#include "sim/SimClock.h"

#include <atomic>
#include <thread>

namespace sim {
namespace {

// How far simulated time runs ahead of the steady clock; it only grows.
std::atomic<SimClock::rep> accountedAhead{0};

}  // namespace

SimClock::time_point simNow() { return SimClock::now() + SimClock::duration(accountedAhead.load()); }

void accountUntil(SimClock::time_point t) {
    const SimClock::rep ahead = (t - SimClock::now()).count();
    SimClock::rep current = accountedAhead.load();
    while (ahead > current && !accountedAhead.compare_exchange_weak(current, ahead)) {
    }
}

void sleepUntil(SimClock::time_point t) {
    std::this_thread::sleep_until(t - SimClock::duration(accountedAhead.load()));
}

}  // namespace sim

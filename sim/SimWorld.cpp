/*
 * Rounds moments up to USB frame boundaries and passes queued notices to the listeners outside the
 * lock.
 */
#include "sim/SimWorld.h"

namespace sim {

SimClock::time_point SimWorld::frameBoundary(SimClock::time_point t, bool strictly) const {
    if (frameTime.count() <= 0) return t;
    const auto frame = std::chrono::duration_cast<SimClock::duration>(frameTime);
    const auto sinceEpoch = t - epoch;
    auto frames = sinceEpoch / frame;
    // With 1000 us frames, 2300 us after the epoch becomes 3000; exactly 3000 stays, or becomes
    // 4000 when strictly.
    if (strictly || epoch + frames * frame < t) ++frames;
    return epoch + frames * frame;
}

void SimWorld::deliverNotices() {
    // Repeats until the queue is empty, because a listener may raise further notices while it is
    // called.
    for (;;) {
        std::vector<std::pair<bool, std::string>> notices;
        std::vector<HotplugListener> targets;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            if (pendingNotices.empty()) return;
            notices.swap(pendingNotices);
            for (const auto& entry : listeners) targets.push_back(entry.second);
        }
        for (const auto& [arrived, path] : notices)
            for (const auto& listener : targets) listener(arrived, path);
    }
}

}  // namespace sim

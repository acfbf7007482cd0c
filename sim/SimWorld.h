// Inside the simulated bridge: what the backend, its adapters and their open connections share.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimAdapter.h"
#include "sim/SimClock.h"

namespace sim {

using HotplugListener = std::function<void(bool arrived, const std::string& path)>;

struct SimWorld {
    // One lock for everything; never held while sleeping or while calling a listener.
    std::recursive_mutex mutex;
    std::chrono::microseconds frameTime{1000};
    SimClock::time_point epoch = simNow();  // USB frames start here
    bool resetNotices = true;
    bool refuseOpen = false;
    int nextAdapterNumber = 1;
    std::vector<std::unique_ptr<SimAdapter>> adapters;  // every adapter ever plugged, in plug order
    std::map<int, HotplugListener> listeners;
    int nextListenerId = 1;
    std::vector<std::pair<bool, std::string>> pendingNotices;

    // The first frame boundary at or after t (strictly after when `strictly`); t itself when frames are off.
    SimClock::time_point frameBoundary(SimClock::time_point t, bool strictly) const;
    // Queued under the lock, delivered by deliverNotices() once the lock is released.
    void raise(bool arrived, const std::string& path) { pendingNotices.emplace_back(arrived, path); }
    void deliverNotices();
};

}  // namespace sim

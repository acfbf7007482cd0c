#include "sim/SimConnection.h"

#include <mutex>
#include <thread>

#include "sim/SimAdapter.h"
#include "sim/SimChip.h"
#include "sim/SimWorld.h"

namespace sim {
namespace {

// A blocking read looks again this often, so that an unplug from another thread ends it.
constexpr std::chrono::milliseconds kBlockingRecheck{50};

}  // namespace

SimConnection::SimConnection(std::shared_ptr<SimWorld> world, SimAdapter& adapter)
    : world_(std::move(world)), chip_(*adapter.chip_), generation_(adapter.chip_->generation()) {}

bool SimConnection::valid() const { return chip_.plugged() && chip_.generation() == generation_; }

int SimConnection::sendFeatureReport(const std::uint8_t* data, std::size_t length) {
    int result = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(world_->mutex);
        if (valid() && data) result = chip_.featureSet(data, length, SimClock::now());
    }
    world_->deliverNotices();
    return result;
}

int SimConnection::getFeatureReport(std::uint8_t* data, std::size_t length) {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    if (!valid() || !data) return -1;
    return chip_.featureGet(data, length, SimClock::now());
}

int SimConnection::writeInterrupt(const std::uint8_t* data, std::size_t length) {
    if (!data) return -1;
    SimClock::time_point frame;
    {
        std::lock_guard<std::recursive_mutex> lock(world_->mutex);
        if (!valid()) return -1;
        frame = chip_.reserveOutFrame(SimClock::now());
    }
    std::this_thread::sleep_until(frame);  // the report travels in its USB frame
    int result = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(world_->mutex);
        if (valid()) result = chip_.interruptOut(data, length, std::max(frame, SimClock::now()));
    }
    world_->deliverNotices();
    return result;
}

int SimConnection::readInterrupt(std::uint8_t* data, std::size_t length, int timeoutMs) {
    if (!data) return -1;
    const bool blocking = timeoutMs < 0;
    const SimClock::time_point deadline = SimClock::now() + std::chrono::milliseconds(blocking ? 0 : timeoutMs);
    for (;;) {
        std::optional<SimClock::time_point> wakeAt;
        const SimClock::time_point now = SimClock::now();
        {
            std::lock_guard<std::recursive_mutex> lock(world_->mutex);
            if (!valid()) return -1;
            const int count = chip_.interruptIn(data, length, now, wakeAt);
            if (count > 0) return count;
        }
        if (!blocking && now >= deadline) return 0;
        SimClock::time_point until = blocking ? now + kBlockingRecheck : deadline;
        if (wakeAt && *wakeAt < until) until = *wakeAt;
        std::this_thread::sleep_until(until);
    }
}

bool SimConnection::serialNumber(std::u16string& serial) {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    if (!valid()) return false;
    serial = chip_.serial_;
    return true;
}

}  // namespace sim

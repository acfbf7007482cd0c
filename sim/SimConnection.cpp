#include "sim/SimConnection.h"

#include <mutex>

#include "adapter/Reports.h"
#include "adapter/SerialReport.h"
#include "sim/SimAdapter.h"
#include "sim/SimChip.h"
#include "sim/SimWorld.h"

namespace sim {
namespace {

// A waiting read looks again at least this often, so that an unplug from another thread ends the wait
// at once (as it ends a hidraw read), not only when the wait runs out.
constexpr std::chrono::milliseconds kUnplugRecheck{50};

}  // namespace

SimConnection::SimConnection(std::shared_ptr<SimWorld> world, SimAdapter& adapter)
    : world_(std::move(world)), chip_(*adapter.chip_), generation_(adapter.chip_->generation()) {}

bool SimConnection::valid() const { return chip_.plugged() && chip_.generation() == generation_; }

int SimConnection::sendFeatureReport(const std::uint8_t* data, std::size_t length) {
    int result = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(world_->mutex);
        if (valid() && data) result = chip_.featureSet(data, length, simNow());
    }
    world_->deliverNotices();
    return result;
}

int SimConnection::getFeatureReport(std::uint8_t* data, std::size_t length) {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    if (!valid() || !data) return -1;
    return chip_.featureGet(data, length, simNow());
}

int SimConnection::writeInterrupt(const std::uint8_t* data, std::size_t length) {
    if (!data) return -1;
    int result = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(world_->mutex);
        if (!valid()) return -1;
        // The report travels in its USB frame; the wait for that frame is accounted, not slept.
        const SimClock::time_point frame = chip_.reserveOutFrame(simNow());
        accountUntil(frame);
        result = chip_.interruptOut(data, length, std::max(frame, simNow()));
    }
    world_->deliverNotices();
    return result;
}

int SimConnection::readInterrupt(std::uint8_t* data, std::size_t length, int timeoutMs) {
    if (!data) return -1;
    const bool blocking = timeoutMs < 0;
    const SimClock::time_point deadline = simNow() + std::chrono::milliseconds(blocking ? 0 : timeoutMs);
    for (;;) {
        SimChip::NextInput next;
        SimClock::time_point now;
        {
            std::lock_guard<std::recursive_mutex> lock(world_->mutex);
            if (!valid()) return -1;
            now = simNow();
            const int count = chip_.interruptIn(data, length, now, next);
            if (count > 0) return count;
            // A report due in a later frame is as good as here: account the frame wait and take it.
            if (next.queuedFrame && (blocking || *next.queuedFrame <= deadline)) {
                accountUntil(*next.queuedFrame);
                continue;
            }
        }
        if (!blocking && now >= deadline) return 0;
        // Bus data still on its way, or nothing at all: wait in real time.
        SimClock::time_point until = now + kUnplugRecheck;
        if (!blocking && deadline < until) until = deadline;
        if (next.busData && *next.busData < until) until = *next.busData;
        sleepUntil(until);
    }
}

// The USB serial string and the chip's serial-string report hold the same text, so it is read through that
// report, as the hidapi backend does: a fault injected on the report (failReport of the serial-string ID)
// fails this read too.
bool SimConnection::serialNumber(std::u16string& serial) { return adapter::ReadSerialStringReport(*this, serial); }

}  // namespace sim

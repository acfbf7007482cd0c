/*
 * Keeps the set of simulated adapters, moves them on and off USB and opens connections to them.
 * The shared state lives in a SimWorld guarded by one recursive mutex. Calls that change what is
 * plugged raise their notices under that lock and deliver them only after their own block has
 * released it, so that listeners can call back in. Unplugged adapters stay in the list and are
 * merely skipped by adapters(), enumerate() and open().
 */
#include "sim/SimBackend.h"

#include <mutex>

#include "sim/SimChip.h"
#include "sim/SimConnection.h"
#include "sim/SimWorld.h"

namespace sim {
namespace {

constexpr std::uint16_t kVendorId = 0x10C4;
constexpr std::uint16_t kProductId = 0xEA90;

}  // namespace

SimBackend::SimBackend() : world_(std::make_shared<SimWorld>()) {}

SimBackend::~SimBackend() = default;

// The returned reference stays good as more adapters are plugged in, because the vector holds
// pointers and its growth does not move the adapters themselves. The running number gives each
// adapter its own path.
SimAdapter& SimBackend::plug(std::u16string serial) {
    SimAdapter* adapter = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(world_->mutex);
        const std::string path = "hid#vid_10c4&pid_ea90#sim" + std::to_string(world_->nextAdapterNumber++);
        world_->adapters.push_back(std::unique_ptr<SimAdapter>(new SimAdapter(*world_, path, std::move(serial))));
        adapter = world_->adapters.back().get();
        world_->raise(true, path);
    }
    world_->deliverNotices();
    return *adapter;
}

// For an adapter that is already unplugged the chip does nothing and raises no notice.
void SimBackend::unplug(SimAdapter& adapter) {
    {
        std::lock_guard<std::recursive_mutex> lock(world_->mutex);
        adapter.chip_->unplug(simNow());
    }
    world_->deliverNotices();
}

// The adapter returns under its old path with power-on settings, but keeps its slaves, USB strings
// and bus log.
void SimBackend::replug(SimAdapter& adapter) {
    {
        std::lock_guard<std::recursive_mutex> lock(world_->mutex);
        adapter.chip_->replug();
    }
    world_->deliverNotices();
}

std::vector<SimAdapter*> SimBackend::adapters() {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    std::vector<SimAdapter*> plugged;
    for (const auto& adapter : world_->adapters)
        if (adapter->chip_->plugged()) plugged.push_back(adapter.get());
    return plugged;
}

std::vector<SimAdapter*> SimBackend::everyAdapter() {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    std::vector<SimAdapter*> every;
    for (const auto& adapter : world_->adapters) every.push_back(adapter.get());
    return every;
}

// Zero and negative times both become zero, which switches frame timing off.
void SimBackend::setUsbFrameTime(std::chrono::microseconds frameTime) {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    world_->frameTime = frameTime.count() > 0 ? frameTime : std::chrono::microseconds::zero();
}

std::chrono::microseconds SimBackend::usbFrameTime() const {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    return world_->frameTime;
}

void SimBackend::setResetNotices(bool raise) {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    world_->resetNotices = raise;
}

void SimBackend::refuseOpen(bool refuse) {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    world_->refuseOpen = refuse;
}

int SimBackend::addHotplugListener(std::function<void(bool arrived, const std::string& path)> listener) {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    const int id = world_->nextListenerId++;
    world_->listeners.emplace(id, std::move(listener));
    return id;
}

// An id that is not registered is ignored.
void SimBackend::removeHotplugListener(int id) {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    world_->listeners.erase(id);
}

void SimBackend::notifyForeignDevice(bool arrived, const std::string& path) {
    {
        std::lock_guard<std::recursive_mutex> lock(world_->mutex);
        world_->raise(arrived, path);
    }
    world_->deliverNotices();
}

// The strings are read from the chip at each call, so a serial changed by setSerial or by a
// feature report shows up in the next enumeration.
std::vector<adapter::DeviceInfo> SimBackend::enumerate(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<adapter::DeviceInfo> found;
    // As hidapi does, 0 matches any vendor or product.
    if ((vendorId != 0 && vendorId != kVendorId) || (productId != 0 && productId != kProductId)) return found;
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    for (const auto& adapter : world_->adapters) {
        const SimChip& chip = *adapter->chip_;
        if (!chip.plugged()) continue;
        adapter::DeviceInfo info;
        info.path = chip.path();
        info.serial = chip.serial_;
        info.manufacturer = chip.manufacturer_;
        info.product = chip.product_;
        info.vendorId = kVendorId;
        info.productId = kProductId;
        info.releaseNumber = 0x0100;
        found.push_back(std::move(info));
    }
    return found;
}

// The path must match exactly, including case. Null means that opening is refused, or that no
// plugged adapter has this path.
std::unique_ptr<adapter::DeviceConnection> SimBackend::open(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(world_->mutex);
    if (world_->refuseOpen) return nullptr;
    for (const auto& adapter : world_->adapters)
        if (adapter->chip_->plugged() && adapter->path() == path)
            return std::make_unique<SimConnection>(world_, *adapter);
    return nullptr;
}

}  // namespace sim

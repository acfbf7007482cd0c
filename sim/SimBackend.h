// The simulated bridge: a device backend whose adapters answer the chip's HID reports over a virtual I2C
// bus. A full peer of the hidapi backend: the bridge library runs its real protocol code against it.
//
//   auto backend = std::make_shared<sim::SimBackend>();
//   sim::SimAdapter& adapter = backend->plug(u"MX0001");
//   adapter.addSlave(std::make_shared<sim::SimEeprom>(9));   // a 24C512 at 0xA0
//   adapter::SetDeviceBackend(backend);
//
// Timing runs on the simulated clock (SimClock.h) without threads: a transfer is busy for the time its bits
// take at the configured bit rate, and every interrupt report takes a USB frame (1 ms by default; 0 switches
// that off, which tests use for speed). Frame waits are accounted on the clock; waits for the bus are
// slept, never spun.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "sim/SimAdapter.h"
#include "sim/SimEeprom.h"
#include "sim/SimRegisterDevice.h"

namespace sim {

class SimBackend : public adapter::DeviceBackend {
public:
    SimBackend();
    ~SimBackend() override;
    SimBackend(const SimBackend&) = delete;
    SimBackend& operator=(const SimBackend&) = delete;

    // A new adapter comes onto USB; raises an arrival notice with its path.
    SimAdapter& plug(std::u16string serial = u"MX0001");
    // The adapter leaves USB: a removal notice; its open connections fail every call with -1. The object
    // stays valid (slaves, memory and logs can still be looked at) and can be plugged in again.
    void unplug(SimAdapter& adapter);
    void replug(SimAdapter& adapter);
    // Plugged adapters in plug order.
    std::vector<SimAdapter*> adapters();
    // Every adapter ever plugged, in plug order, unplugged ones included (they can be plugged in again).
    std::vector<SimAdapter*> everyAdapter();

    // One interrupt report per direction per frame; 1 ms by default, 0 = no USB timing.
    void setUsbFrameTime(std::chrono::microseconds frameTime);
    std::chrono::microseconds usbFrameTime() const;
    // A reset makes the chip re-enumerate, which raises a removal and an arrival notice (on by default).
    void setResetNotices(bool raise);
    // open() fails (returns null) while this is set.
    void refuseOpen(bool refuse);

    // Notices of plug, unplug and re-enumeration. The listener is called on the thread that caused the
    // change (inside the library call for a reset), never with an internal lock held.
    int addHotplugListener(std::function<void(bool arrived, const std::string& path)> listener);
    void removeHotplugListener(int id);
    // A HID device that is not a bridge comes or goes: only a notice, no adapter.
    void notifyForeignDevice(bool arrived, const std::string& path);

    std::vector<adapter::DeviceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<adapter::DeviceConnection> open(const std::string& path) override;

private:
    std::shared_ptr<SimWorld> world_;
};

}  // namespace sim

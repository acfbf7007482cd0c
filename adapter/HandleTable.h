// The open handles of the bridge library. A handle is an opaque 32-bit value; 0 is never one, and a value
// comes back only after some four billion further opens, so a stale handle never names a newer device.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "adapter/BridgeSession.h"
#include "adapter/HidSmbus.h"

namespace adapter {

class HandleTable {
public:
    HID_SMBUS_DEVICE add(std::shared_ptr<BridgeSession> session);
    // Null for 0, an unknown or a closed handle.
    std::shared_ptr<BridgeSession> find(HID_SMBUS_DEVICE handle) const;
    // False when the handle was not in the table.
    bool remove(HID_SMBUS_DEVICE handle);
    void removeAll();

private:
    mutable std::mutex mutex_;
    std::map<HID_SMBUS_DEVICE, std::shared_ptr<BridgeSession>> sessions_;
    std::uint32_t opened_ = 0;
};

// The one table the HidSmbus_* operations use.
HandleTable& OpenHandles();

}  // namespace adapter

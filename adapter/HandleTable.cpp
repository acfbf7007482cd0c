#include "adapter/HandleTable.h"

namespace adapter {
namespace {

// An odd multiplier makes the mapping from open count to handle a bijection on 32 bits: every value is
// used once per 2^32 opens, and handles do not look like small indices that a caller could guess.
constexpr std::uint32_t kHandleScramble = 0x9E3779B1u;

}  // namespace

HID_SMBUS_DEVICE HandleTable::add(std::shared_ptr<BridgeSession> session) {
    std::lock_guard<std::mutex> lock(mutex_);
    HID_SMBUS_DEVICE handle = 0;
    do {
        ++opened_;
        handle = opened_ * kHandleScramble;
    } while (handle == 0 || sessions_.count(handle) != 0);
    sessions_.emplace(handle, std::move(session));
    return handle;
}

std::shared_ptr<BridgeSession> HandleTable::find(HID_SMBUS_DEVICE handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = sessions_.find(handle);
    return found == sessions_.end() ? nullptr : found->second;
}

bool HandleTable::remove(HID_SMBUS_DEVICE handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.erase(handle) != 0;
}

void HandleTable::removeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.clear();
}

HandleTable& OpenHandles() {
    static HandleTable table;
    return table;
}

}  // namespace adapter

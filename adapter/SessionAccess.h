// What every handle-taking operation does first: find the open session and hold it for the exchange.
#pragma once

#include <mutex>

#include "adapter/HandleTable.h"
#include "adapter/HidSmbus.h"

namespace adapter {

// Runs exchange(session) for an open handle; an unknown, closed or reset handle gives 0x02.
template <typename Exchange>
HID_SMBUS_STATUS WithOpenSession(HID_SMBUS_DEVICE device, Exchange&& exchange) {
    const std::shared_ptr<BridgeSession> session = OpenHandles().find(device);
    if (!session) return HID_SMBUS_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(session->exchangeMutex());
    if (!session->isConnected()) return HID_SMBUS_INVALID_HANDLE;
    return exchange(*session);
}

}  // namespace adapter

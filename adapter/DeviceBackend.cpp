#include "adapter/DeviceBackend.h"

#include <mutex>

#include "adapter/HandleTable.h"

namespace adapter {
namespace {

std::mutex backendMutex;
std::shared_ptr<DeviceBackend> currentBackend;

}  // namespace

void SetDeviceBackend(std::shared_ptr<DeviceBackend> backend) {
    // Handles opened through the earlier backend name devices it owns; they end here.
    OpenHandles().removeAll();
    std::lock_guard<std::mutex> lock(backendMutex);
    currentBackend = std::move(backend);
}

std::shared_ptr<DeviceBackend> CurrentDeviceBackend() {
    std::lock_guard<std::mutex> lock(backendMutex);
    return currentBackend;
}

}  // namespace adapter

// Device notices of the simulated bridge: every plug, unplug and re-enumeration that the simulated
// backend reports becomes an arrival or removal notice with the adapter's interface path.
#pragma once

#include <memory>
#include <optional>

#include "platform/DeviceNotify.h"

namespace sim {
class SimBackend;
}

namespace platform {

class SimNotices : public DeviceNoticeSource {
public:
    // Does not keep the backend alive; once it is gone the source simply reports nothing.
    explicit SimNotices(std::weak_ptr<sim::SimBackend> backend);
    ~SimNotices() override;
    SimNotices(const SimNotices&) = delete;
    SimNotices& operator=(const SimNotices&) = delete;

    void start() override;
    void stop() override;

private:
    std::weak_ptr<sim::SimBackend> m_backend;
    std::optional<int> m_listenerId;  // set while listening
};

}  // namespace platform

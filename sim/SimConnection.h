// Inside the simulated bridge: one open handle on an adapter. Fails every call once the adapter it was
// opened on is unplugged or re-enumerates after a reset, as a stale hidraw handle does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "adapter/DeviceBackend.h"

namespace sim {

class SimAdapter;
class SimChip;
struct SimWorld;

class SimConnection : public adapter::DeviceConnection {
public:
    SimConnection(std::shared_ptr<SimWorld> world, SimAdapter& adapter);

    int sendFeatureReport(const std::uint8_t* data, std::size_t length) override;
    int getFeatureReport(std::uint8_t* data, std::size_t length) override;
    int writeInterrupt(const std::uint8_t* data, std::size_t length) override;
    int readInterrupt(std::uint8_t* data, std::size_t length, int timeoutMs) override;
    bool serialNumber(std::u16string& serial) override;

private:
    bool valid() const;  // with the world locked

    std::shared_ptr<SimWorld> world_;  // keeps the adapter alive
    SimChip& chip_;
    std::uint64_t generation_;
};

}  // namespace sim

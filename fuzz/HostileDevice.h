// A device backend that answers from fuzz input: any number of bridges with any strings, connections
// that refuse to open, and devices that fail, answer short, answer with the wrong report ID, answer with
// length fields larger than the report, send answers nobody asked for, or say nothing at all. Whatever it
// does stays within the backend interface's contract (it never writes past the caller's buffer), so
// that every fault the fuzzer finds is one of the library's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "fuzz/FuzzInput.h"

namespace fuzz {

// What the library sent to the device, so that a harness can tell whether a call reached it.
struct DeviceTraffic {
    std::size_t featureSends = 0;
    std::size_t interruptWrites = 0;
};

class HostileBackend : public adapter::DeviceBackend {
public:
    explicit HostileBackend(FuzzInput& input) : input_(input) {}

    const DeviceTraffic& traffic() const { return traffic_; }

    std::vector<adapter::DeviceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<adapter::DeviceConnection> open(const std::string& path) override;

private:
    FuzzInput& input_;
    DeviceTraffic traffic_;
};

}  // namespace fuzz

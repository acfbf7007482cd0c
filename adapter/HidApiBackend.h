// The device backend for real adapters: hidapi over Linux hidraw.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapter/DeviceBackend.h"

namespace adapter {

// The interface path of a hidraw node, the same string that device notices carry:
// "hid#vid_10c4&pid_ea90#/dev/hidraw3", lower-case.
std::string HidrawInterfacePath(std::uint16_t vendorId, std::uint16_t productId, const std::string& nodePath);
// The hidraw node of an interface path built by HidrawInterfacePath; nothing for any other string.
std::optional<std::string> HidrawNodeOfInterfacePath(const std::string& interfacePath);

class HidApiBackend : public DeviceBackend {
public:
    HidApiBackend();
    ~HidApiBackend() override;
    HidApiBackend(const HidApiBackend&) = delete;
    HidApiBackend& operator=(const HidApiBackend&) = delete;

    std::vector<DeviceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<DeviceConnection> open(const std::string& path) override;
};

}  // namespace adapter

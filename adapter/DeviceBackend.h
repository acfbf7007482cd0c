// What the bridge library needs from a transport: find bridges, open one, and exchange HID reports with it.
// Two implementations: the hidapi backend for real adapters and the simulated bridge (sim/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace adapter {

struct DeviceInfo {
    // Lower-case and containing "vid_10c4&pid_ea90", e.g. "hid#vid_10c4&pid_ea90#/dev/hidraw3"; the same
    // string that device-change notices carry for this device.
    std::string path;
    std::u16string serial;
    std::u16string manufacturer;
    std::u16string product;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t releaseNumber = 0;
};

// One open device. All calls follow hidapi's conventions: data[0] is the report ID; the result is the
// number of bytes transferred, 0 for a read that timed out, and -1 for a failure (an unplugged device
// fails every call).
class DeviceConnection {
public:
    virtual ~DeviceConnection() = default;
    virtual int sendFeatureReport(const std::uint8_t* data, std::size_t length) = 0;
    // data[0] holds the wanted report ID on entry.
    virtual int getFeatureReport(std::uint8_t* data, std::size_t length) = 0;
    virtual int writeInterrupt(const std::uint8_t* data, std::size_t length) = 0;
    virtual int readInterrupt(std::uint8_t* data, std::size_t length, int timeoutMs) = 0;
    // The USB serial number string; false when it cannot be read.
    virtual bool serialNumber(std::u16string& serial) = 0;
};

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    virtual std::vector<DeviceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<DeviceConnection> open(const std::string& path) = 0;
};

// The backend that the HidSmbus_* operations use. Set once at start-up (each program and each test
// chooses); open handles of an earlier backend become invalid.
void SetDeviceBackend(std::shared_ptr<DeviceBackend> backend);
std::shared_ptr<DeviceBackend> CurrentDeviceBackend();

}  // namespace adapter

// A scripted bridge for the bridge library's tests: records every byte the library sends and plays the
// answers a test sets up, without a device.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

#include "adapter/DeviceBackend.h"

namespace loopback {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOfHex(const char* hex);
// A 64-byte interrupt report: the given leading bytes, then zeros.
Bytes interruptReport(const char* hexPrefix);
QByteArray toByteArray(const Bytes& bytes);

// What one scripted device holds; the test keeps a pointer and looks at it after the calls.
struct DeviceState {
    adapter::DeviceInfo info;
    std::optional<std::u16string> serialNumber = u"MX0001";
    bool unplugged = false;  // every call fails with -1

    // Recorded traffic.
    std::vector<Bytes> featureSends;
    std::vector<std::uint8_t> featureGets;  // report IDs asked for
    std::vector<Bytes> interruptWrites;
    std::vector<int> readWaitsMs;           // the time-out of every interrupt read

    // Scripted answers.
    std::map<std::uint8_t, Bytes> featureAnswers;               // by report ID
    std::deque<Bytes> inputReports;                             // played by interrupt reads, in order
    std::map<std::uint8_t, std::vector<Bytes>> answersToWrite;  // queued when a report with this ID is written
};

class LoopbackBackend : public adapter::DeviceBackend {
public:
    // A bridge with the given serial and path "hid#vid_10c4&pid_ea90#/dev/hidraw<n>".
    std::shared_ptr<DeviceState> addDevice(std::u16string serial);
    bool refuseOpen = false;

    std::vector<adapter::DeviceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<adapter::DeviceConnection> open(const std::string& path) override;

private:
    std::vector<std::shared_ptr<DeviceState>> devices_;
};

}  // namespace loopback

#include "adapter/HidSmbus.h"

namespace loopback {

// A loopback backend made current, with one bridge opened through the library.
struct OpenBridge {
    std::shared_ptr<LoopbackBackend> backend;
    std::shared_ptr<DeviceState> device;
    HID_SMBUS_DEVICE handle = 0;
    HID_SMBUS_STATUS openStatus = HID_SMBUS_UNKNOWN_ERROR;
};
OpenBridge openLoopbackBridge();

}  // namespace loopback

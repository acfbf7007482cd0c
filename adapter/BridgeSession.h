// One open bridge as the operations see it: the device connection, what enumeration said about the
// device, and the input reports that arrived while another answer was awaited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

#include "adapter/DeviceBackend.h"
#include "adapter/HidSmbus.h"
#include "adapter/Reports.h"

namespace adapter {

// How long an operation waits for the answer it needs before it reports a read time-out.
constexpr int kResponseTimeoutMs = 1000;

class BridgeSession {
public:
    BridgeSession(std::unique_ptr<DeviceConnection> connection, DeviceInfo info);

    const DeviceInfo& info() const { return info_; }
    // Held by an operation for the whole of its exchange with the device.
    std::mutex& exchangeMutex() { return exchangeMutex_; }

    // False once the chip was reset: the connection is gone and the handle serves no more calls.
    bool isConnected() const { return connection_ != nullptr; }
    void disconnect() { connection_.reset(); pending_.clear(); }

    HID_SMBUS_STATUS sendFeature(const reports::ReportBytes& report);
    // Reads feature report `reportId` of `size` bytes into `report` (cut to what the device returned).
    HID_SMBUS_STATUS getFeature(std::uint8_t reportId, std::size_t size, reports::ReportBytes& report);
    HID_SMBUS_STATUS sendInterrupt(const reports::ReportBytes& report);

    // The next input report with `reportId`: first from the kept reports, else from the device within
    // `timeoutMs`. Reports of other IDs that arrive meanwhile are kept, in order, for later calls.
    HID_SMBUS_STATUS awaitInput(std::uint8_t reportId, int timeoutMs, reports::ReportBytes& report);
    // Puts a report back in front of the kept ones, as the next to be taken.
    void keepFirst(reports::ReportBytes report);
    // Collects what the device already holds, without waiting, then forgets every kept report with one of
    // `reportIds`: answers to an earlier request that must not be taken for the answer to the next one.
    HID_SMBUS_STATUS discardStale(std::initializer_list<std::uint8_t> reportIds);

    // The USB serial number string; false when the device does not give it.
    bool serialNumber(std::u16string& serial);

private:
    void keep(reports::ReportBytes report);

    std::unique_ptr<DeviceConnection> connection_;
    DeviceInfo info_;
    std::deque<reports::ReportBytes> pending_;
    std::mutex exchangeMutex_;
};

}  // namespace adapter

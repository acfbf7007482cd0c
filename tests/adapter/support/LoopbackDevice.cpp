/*
 * Stands in for the USB device in tests, entirely in memory. A connection shares its device's
 * DeviceState, so a test can script answers and inspect what was sent while the code under test
 * holds the connection. Interrupt writes are recorded and may queue scripted input reports, which
 * the reads then take in order. openLoopbackBridge puts these pieces together and installs the
 * backend before it opens the adapter.
 */
#include "LoopbackDevice.h"

#include <algorithm>
#include <cstring>

namespace loopback {

Bytes bytesOfHex(const char* hex) {
    // fromHex skips characters that are not hex digits, so the text may have spaces between its
    // bytes.
    const QByteArray bytes = QByteArray::fromHex(hex);
    return Bytes(bytes.begin(), bytes.end());
}

Bytes interruptReport(const char* hexPrefix) {
    Bytes bytes = bytesOfHex(hexPrefix);
    // "41 02" becomes those two bytes and 62 zeros; a prefix longer than 64 bytes would be cut.
    bytes.resize(64, 0);
    return bytes;
}

QByteArray toByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

namespace {

// Each call tests unplugged first, so setting it in the shared state makes a connection that is
// already open fail from its next call on.
class LoopbackConnection : public adapter::DeviceConnection {
public:
    explicit LoopbackConnection(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {}

    int sendFeatureReport(const std::uint8_t* data, std::size_t length) override {
        if (state_->unplugged) return -1;
        state_->featureSends.emplace_back(data, data + length);
        return static_cast<int>(length);
    }
    int getFeatureReport(std::uint8_t* data, std::size_t length) override {
        if (state_->unplugged) return -1;
        // On entry data[0] holds the report ID, which selects the scripted answer; it has to be
        // read before the copy below overwrites it.
        state_->featureGets.push_back(data[0]);
        const auto answer = state_->featureAnswers.find(data[0]);
        if (answer == state_->featureAnswers.end()) return -1;
        const std::size_t count = std::min(length, answer->second.size());
        std::memcpy(data, answer->second.data(), count);
        return static_cast<int>(count);
    }
    int writeInterrupt(const std::uint8_t* data, std::size_t length) override {
        if (state_->unplugged) return -1;
        state_->interruptWrites.emplace_back(data, data + length);
        // Looked up by the first byte written. The entry stays in the map, so each further write
        // with that byte queues the same reports again, behind those still waiting.
        const auto answers = state_->answersToWrite.find(data[0]);
        if (answers != state_->answersToWrite.end())
            state_->inputReports.insert(state_->inputReports.end(), answers->second.begin(), answers->second.end());
        return static_cast<int>(length);
    }
    // Nothing scripted means nothing arrives: the read reports its time-out at once, as hidapi does
    // when the wait has run out.
    int readInterrupt(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        if (state_->unplugged) return -1;
        state_->readWaitsMs.push_back(timeoutMs);
        if (state_->inputReports.empty()) return 0;
        // Copied because pop_front destroys the element. The whole report leaves the queue, so
        // whatever does not fit in length is lost to the next read.
        const Bytes report = state_->inputReports.front();
        state_->inputReports.pop_front();
        const std::size_t count = std::min(length, report.size());
        std::memcpy(data, report.data(), count);
        return static_cast<int>(count);
    }
    bool serialNumber(std::u16string& serial) override {
        if (state_->unplugged || !state_->serialNumber) return false;
        serial = *state_->serialNumber;
        return true;
    }

private:
    std::shared_ptr<DeviceState> state_;
};

}  // namespace

std::shared_ptr<DeviceState> LoopbackBackend::addDevice(std::u16string serial) {
    auto state = std::make_shared<DeviceState>();
    // Numbered by the devices added before it, which keeps the paths distinct for open: the first
    // ends in hidraw0, the second in hidraw1.
    state->info.path = "hid#vid_10c4&pid_ea90#/dev/hidraw" + std::to_string(devices_.size());
    state->info.serial = serial;
    state->info.manufacturer = u"MERIVAX";
    state->info.product = u"USB-I2C Adapter";
    state->info.vendorId = 0x10C4;
    state->info.productId = 0xEA90;
    // Kept apart from info.serial, so a test can change or clear what an open connection reports
    // without touching what enumerate lists.
    state->serialNumber = std::move(serial);
    devices_.push_back(state);
    return state;
}

std::vector<adapter::DeviceInfo> LoopbackBackend::enumerate(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<adapter::DeviceInfo> found;
    for (const auto& device : devices_)
        if (!device->unplugged && device->info.vendorId == vendorId && device->info.productId == productId)
            found.push_back(device->info);
    return found;
}

std::unique_ptr<adapter::DeviceConnection> LoopbackBackend::open(const std::string& path) {
    if (refuseOpen) return nullptr;
    for (const auto& device : devices_)
        if (device->info.path == path) return std::make_unique<LoopbackConnection>(device);
    return nullptr;
}

}  // namespace loopback

namespace loopback {

OpenBridge openLoopbackBridge() {
    OpenBridge bridge;
    bridge.backend = std::make_shared<LoopbackBackend>();
    bridge.device = bridge.backend->addDevice(u"MX0001");
    adapter::SetDeviceBackend(bridge.backend);
    // The result is stored, not checked, so the caller has to look at openStatus before using the
    // handle.
    bridge.openStatus = HidSmbus_Open(&bridge.handle, 0, MERIVAX_VID, MERIVAX_PID);
    return bridge;
}

}  // namespace loopback

#include "fuzz/HostileDevice.h"

#include <algorithm>
#include <cstring>

#include "adapter/Reports.h"

namespace fuzz {
namespace {

namespace reports = adapter::reports;

std::u16string textOf(FuzzInput& input, std::size_t mostChars) {
    std::u16string text;
    const std::size_t chars = input.below(mostChars + 1);
    for (std::size_t i = 0; i < chars; ++i) text.push_back(static_cast<char16_t>(input.u16()));
    return text;
}

// A report ID as a confused device might send it: mostly one the library knows, sometimes any byte.
std::uint8_t reportId(FuzzInput& input, std::uint8_t wanted) {
    const std::uint8_t known[] = {wanted, reports::kReadResponseId, reports::kTransferStatusResponseId,
                                  wanted, reports::kGpioConfigId, reports::kSmbusConfigId};
    const std::uint8_t choice = input.byte();
    if (choice < 0xF0) return known[choice % sizeof known];
    return input.byte();
}

// How many bytes a device call reports as transferred, for a buffer of `length`: all of them, fewer,
// none, a failure, or (a backend that overstates) more than the buffer holds.
int resultFor(FuzzInput& input, std::size_t length) {
    const int size = static_cast<int>(length);
    switch (input.below(8)) {
    case 0: return -1;
    case 1: return static_cast<int>(input.below(length + 1));
    case 2: return size + 1 + static_cast<int>(input.below(64));
    default: return size;
    }
}

// Fills `data` with a report of up to `length` bytes: a (possibly wrong) ID, then bytes from the input.
// Returns the count the call reports.
int answer(FuzzInput& input, std::uint8_t* data, std::size_t length, std::uint8_t wanted) {
    const int result = resultFor(input, length);
    if (result <= 0) return result;
    const std::size_t filled = std::min(length, static_cast<std::size_t>(result));
    data[0] = reportId(input, wanted);
    const std::vector<std::uint8_t> body = input.bytes(filled - 1);
    std::copy(body.begin(), body.end(), data + 1);
    std::fill(data + 1 + body.size(), data + filled, std::uint8_t{0});
    return result;
}

class HostileConnection : public adapter::DeviceConnection {
public:
    HostileConnection(FuzzInput& input, DeviceTraffic& traffic) : input_(input), traffic_(traffic) {}

    int sendFeatureReport(const std::uint8_t* data, std::size_t length) override {
        ++traffic_.featureSends;
        touch(data, length);
        return sendResult(length);
    }
    int getFeatureReport(std::uint8_t* data, std::size_t length) override {
        return answer(input_, data, length, data[0]);
    }
    int writeInterrupt(const std::uint8_t* data, std::size_t length) override {
        ++traffic_.interruptWrites;
        touch(data, length);
        return sendResult(length);
    }
    int readInterrupt(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        // Only a device with nothing more to say lets a wait run out; it does so at once, as if the time
        // had passed, so that a long wait costs the fuzzer nothing.
        if (timeoutMs < 0 || input_.exhausted()) return 0;
        if (input_.below(8) == 0) return 0;
        return answer(input_, data, length, reports::kTransferStatusResponseId);
    }
    bool serialNumber(std::u16string& serial) override {
        if (input_.below(6) == 0) return false;
        serial = textOf(input_, 40);
        return true;
    }

private:
    // Reads every byte the library claims to send, so that a short buffer shows up as a bad read.
    static void touch(const std::uint8_t* data, std::size_t length) {
        volatile std::uint8_t sum = 0;
        for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
    }
    int sendResult(std::size_t length) {
        switch (input_.below(8)) {
        case 0: return -1;
        case 1: return static_cast<int>(input_.below(length));
        default: return static_cast<int>(length);
        }
    }

    FuzzInput& input_;
    DeviceTraffic& traffic_;
};

}  // namespace

std::vector<adapter::DeviceInfo> HostileBackend::enumerate(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<adapter::DeviceInfo> devices(input_.below(4));
    for (adapter::DeviceInfo& device : devices) {
        device.vendorId = vendorId;
        device.productId = productId;
        device.path = "hid#vid_10c4&pid_ea90#/dev/hidraw" + std::to_string(input_.byte());
        if (input_.flag()) device.path.append(input_.below(256) * 2, 'x');  // longer than a device string
        device.serial = textOf(input_, 40);
        device.manufacturer = textOf(input_, 4);
        device.product = textOf(input_, 4);
    }
    return devices;
}

std::unique_ptr<adapter::DeviceConnection> HostileBackend::open(const std::string&) {
    if (input_.below(8) == 0) return nullptr;
    return std::make_unique<HostileConnection>(input_, traffic_);
}

}  // namespace fuzz

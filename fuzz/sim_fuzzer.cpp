// Fuzz target for the simulated bridge against a hostile host: the input sets up the bus (EEPROMs of any
// type, the register device, injected faults) and then sends any reports, of any length, as a host that
// does not follow the protocol might. The simulator decodes them with the same codecs as the library, and
// it stands in for the chip, so what it sends back must be what the chip sends:
// - no call reports more bytes than the host's buffer holds;
// - every input report is a read response or a transfer status, well formed, with its values in range;
// - every feature report it gives decodes as the report asked for;
// - bus settings it accepted read back unchanged.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "adapter/Reports.h"
#include "fuzz/FuzzInput.h"
#include "sim/SimBackend.h"

namespace {

namespace reports = adapter::reports;
using fuzz::Require;

constexpr std::size_t kMostCalls = 96;
constexpr std::size_t kLongestReport = 80;  // a little over the 64 bytes of an interrupt report

const std::uint8_t kFeatureIds[] = {reports::kResetDeviceId, reports::kGpioConfigId, reports::kGetLatchId,
                                    reports::kSetLatchId, reports::kVersionId, reports::kSmbusConfigId,
                                    reports::kLockByteId, reports::kUsbConfigId, reports::kManufacturerStringId,
                                    reports::kProductStringId, reports::kSerialStringId};
const std::uint8_t kOutIds[] = {reports::kReadRequestId, reports::kAddressReadRequestId,
                                reports::kForceReadRequestId, reports::kWriteRequestId,
                                reports::kTransferStatusRequestId, reports::kCancelTransferId};

std::uint8_t idFrom(fuzz::FuzzInput& input, const std::uint8_t* ids, std::size_t count) {
    const std::uint8_t choice = input.byte();
    return choice < 0xF0 ? ids[choice % count] : input.byte();
}

// A report of the chosen length, exactly that large on the heap: the ID, then bytes from the input.
std::vector<std::uint8_t> reportFrom(fuzz::FuzzInput& input, std::uint8_t id) {
    std::vector<std::uint8_t> bytes(1 + input.below(kLongestReport), 0);
    bytes[0] = id;
    const std::vector<std::uint8_t> body = input.bytes(bytes.size() - 1);
    std::copy(body.begin(), body.end(), bytes.begin() + 1);
    return bytes;
}

void checkInputReport(const std::uint8_t* data, std::size_t size) {
    const reports::ByteView bytes(data, size);
    if (const auto response = reports::decodeReadResponse(bytes)) {
        Require(response->status <= 3, "a read response carries a transfer state");
        return;
    }
    const auto status = reports::decodeTransferStatusResponse(bytes);
    Require(status.has_value(), "the bridge sends only read responses and transfer states");
    Require(status->status0 <= 3, "status0 is idle, busy, complete or error");
    Require(status->status1 <= 5, "status1 is one of the details of its state");
    Require(status->bytesRead <= adapter::limits::kMaxReadRequestBytes, "no more bytes read than a read can ask for");
}

void checkFeatureReport(std::uint8_t id, const std::uint8_t* data, std::size_t size) {
    const reports::ByteView bytes(data, size);
    bool decodes = true;
    switch (id) {
    case reports::kGpioConfigId: decodes = size < reports::kGpioConfigSize || reports::decodeGpioConfig(bytes); break;
    case reports::kGetLatchId: decodes = size < reports::kGetLatchSize || reports::decodeLatchValue(bytes); break;
    case reports::kVersionId: decodes = size < reports::kVersionSize || reports::decodeVersion(bytes); break;
    case reports::kSmbusConfigId: decodes = size < reports::kSmbusConfigSize || reports::decodeSmbusConfig(bytes); break;
    case reports::kLockByteId: decodes = size < reports::kLockByteSize || reports::decodeLockByte(bytes); break;
    case reports::kUsbConfigId: decodes = size < reports::kUsbConfigSize || reports::decodeUsbConfig(bytes); break;
    case reports::kManufacturerStringId:
    case reports::kProductStringId:
    case reports::kSerialStringId:
        decodes = size < reports::kUsbStringSize || reports::decodeUsbString(bytes);
        break;
    default: Require(false, "only reports the chip has are given"); break;
    }
    Require(decodes, "a feature report decodes as the report asked for");
}

class Host {
public:
    explicit Host(fuzz::FuzzInput& input) : input_(input), backend_(std::make_shared<sim::SimBackend>()) {
        // Without USB frames an answer is there at once, so that reads need not wait for it.
        backend_->setUsbFrameTime(std::chrono::microseconds(0));
        adapter_ = &backend_->plug(u"MX0001");
        for (std::size_t slave = input_.below(3); slave > 0; --slave) addSlave();
        connection_ = backend_->open(adapter_->path());
    }

    void run() {
        for (std::size_t call = 0; call < kMostCalls && !input_.exhausted() && connection_; ++call) step();
    }

private:
    void addSlave() {
        if (input_.flag())
            adapter_->addSlave(std::make_shared<sim::SimEeprom>(static_cast<int>(input_.below(sim::SimEeprom::kTypeCount)),
                                                                static_cast<std::uint8_t>(0xA0 | (input_.byte() & 0x0E))));
        else
            adapter_->addSlave(std::make_shared<sim::SimRegisterDevice>(input_.byte(), 1 + input_.below(256)));
    }

    void step() {
        switch (input_.below(8)) {
        case 0: {
            const std::vector<std::uint8_t> report = reportFrom(input_, idFrom(input_, kFeatureIds, sizeof kFeatureIds));
            const int result = connection_->sendFeatureReport(report.data(), report.size());
            Require(result == -1 || result == static_cast<int>(report.size()), "a feature report is taken whole or refused");
            if (result > 0) noteSettings(report);
            break;
        }
        case 1: {
            std::vector<std::uint8_t> buffer(1 + input_.below(kLongestReport), 0);
            const std::uint8_t id = idFrom(input_, kFeatureIds, sizeof kFeatureIds);
            buffer[0] = id;
            const int result = connection_->getFeatureReport(buffer.data(), buffer.size());
            Require(result <= static_cast<int>(buffer.size()), "no more bytes than the buffer holds");
            if (result > 0) {
                checkFeatureReport(id, buffer.data(), static_cast<std::size_t>(result));
                if (id == reports::kSmbusConfigId && expectedSettings_ &&
                    static_cast<std::size_t>(result) >= reports::kSmbusConfigSize)
                    Require(reports::encode(*reports::decodeSmbusConfig(reports::ByteView(buffer.data(), std::size_t(result)))) ==
                                reports::encode(*expectedSettings_),
                            "accepted bus settings read back");
            }
            break;
        }
        case 2:
        case 3: {
            const std::vector<std::uint8_t> report = reportFrom(input_, idFrom(input_, kOutIds, sizeof kOutIds));
            const int result = connection_->writeInterrupt(report.data(), report.size());
            Require(result == -1 || result == static_cast<int>(report.size()), "an interrupt report is taken whole or refused");
            break;
        }
        case 4:
        case 5: {
            std::vector<std::uint8_t> buffer(1 + input_.below(kLongestReport), 0);
            const int result = connection_->readInterrupt(buffer.data(), buffer.size(), 0);
            Require(result <= static_cast<int>(buffer.size()), "no more bytes than the buffer holds");
            if (result >= static_cast<int>(reports::kInterruptReportSize))
                checkInputReport(buffer.data(), static_cast<std::size_t>(result));
            break;
        }
        case 6: {
            std::u16string serial;
            if (connection_->serialNumber(serial))
                Require(serial.size() <= adapter::limits::kMaxUsbStringChars, "a serial number fits its report");
            break;
        }
        default:
            fault();
            break;
        }
    }

    // What the chip was told to use: kept until anything could have put the power-on values back.
    void noteSettings(const std::vector<std::uint8_t>& report) {
        if (report[0] == reports::kSmbusConfigId) expectedSettings_ = reports::decodeSmbusConfig(report);
        if (report[0] == reports::kResetDeviceId) {
            expectedSettings_.reset();
            connection_ = backend_->open(adapter_->path());  // the chip re-enumerated
        }
    }

    void fault() {
        switch (input_.below(7)) {
        case 0: adapter_->failReport(input_.byte(), static_cast<int>(input_.below(4)) - 1); break;
        case 1: adapter_->stallTransfers(input_.flag()); break;
        case 2:
            adapter_->dropAnswers(input_.flag() ? reports::kReadResponseId : reports::kTransferStatusResponseId,
                                  static_cast<int>(input_.below(3)));
            break;
        case 3: adapter_->unplugDuringNextTransfer(); break;
        case 4: adapter_->forceTransferError(static_cast<std::uint8_t>(input_.below(6)), input_.flag()); break;
        case 5: addSlave(); break;
        default:
            backend_->unplug(*adapter_);
            backend_->replug(*adapter_);
            expectedSettings_.reset();
            connection_ = backend_->open(adapter_->path());
            break;
        }
    }

    fuzz::FuzzInput& input_;
    std::shared_ptr<sim::SimBackend> backend_;
    sim::SimAdapter* adapter_ = nullptr;
    std::unique_ptr<adapter::DeviceConnection> connection_;
    std::optional<reports::SmbusConfig> expectedSettings_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    Host host(input);
    host.run();
    return 0;
}

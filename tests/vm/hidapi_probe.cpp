// Run in the test VM as a user in plugdev, beside a merivax-virtual-adapter serving 24C256@0x50: the same
// calls of the device-backend interface on hidapi (the adapter's hidraw node) and on the simulated backend
// in this process, side by side, so that whatever hidapi does differently shows up. One line a call:
//   VMPROBE <call>: hidapi <result> | sim <result>   (same | DIFFERENT)
// Then, after "VMPROBE-READY" on standard output, the host side stops the adapter: what a waiting read
// and the calls after it return on a removed device, against an unplug of the simulated adapter.
// Exits 1 when a call the bridge library relies on differs.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "adapter/HidApiBackend.h"
#include "adapter/Reports.h"
#include "sim/SimBackend.h"
#include "sim/SimEeprom.h"

namespace r = adapter::reports;

namespace {

constexpr int k24C256 = 8;

// Keeps the low byte of each UTF-16 unit, which is exact for ASCII text.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// What a call returned: the count, and the bytes that matter for the comparison.
std::string describe(int result, const std::uint8_t* data, int shown) {
    // Gives the count alone, or the count with the first bytes in hex: result 64 with shown 3
    // gives something like "64 [16 00 01]". Passing shown as 0 compares only the count, for
    // reports whose content may differ. A result of zero or less prints no bytes, since the buffer
    // then holds no answer.
    std::string text = std::to_string(result);
    if (result > 0 && shown > 0) {
        text += " [";
        char hex[4];
        for (int i = 0; i < std::min(result, shown); ++i) {
            std::snprintf(hex, sizeof hex, i ? " %02x" : "%02x", data[i]);
            text += hex;
        }
        text += "]";
    }
    return text;
}

// Counts only the mismatches that matter; main turns it into the exit code.
int differences = 0;
// Prints both results on one line and counts a mismatch unless the caller marked the call
// informational.
void compare(const std::string& call, const std::string& hidapi, const std::string& sim, bool informational = false) {
    const bool same = hidapi == sim;
    if (!same && !informational) ++differences;
    std::printf("VMPROBE %s: hidapi %s | sim %s   (%s)\n", call.c_str(), hidapi.c_str(), sim.c_str(),
                same ? "same" : informational ? "differs, for information" : "DIFFERENT");
    // Standard output is fully buffered when it goes to a pipe, so each line is pushed out at once
    // for whoever follows the probe.
    std::fflush(stdout);
}

using Call = std::function<std::string(adapter::DeviceConnection&)>;

// Reads a feature report into a buffer of `size` bytes, which may deliberately differ from the
// report's real size to show how each backend treats it.
std::string feature(adapter::DeviceConnection& c, std::uint8_t id, std::size_t size, int shown) {
    std::vector<std::uint8_t> buffer(size, 0);
    // The first byte tells the backend which report is wanted; the answer then overwrites the
    // buffer.
    buffer[0] = id;
    const int result = c.getFeatureReport(buffer.data(), buffer.size());
    return describe(result, buffer.data(), shown);
}

// Takes the bytes by value, so the resize works on a copy. It pads with zeros when `size` is
// larger than the encoded report and cuts the report when it is smaller, as in the 4-byte call.
std::string sendFeature(adapter::DeviceConnection& c, r::ReportBytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return std::to_string(c.sendFeatureReport(bytes.data(), bytes.size()));
}

// A request, then its answer read into a buffer of `readSize` bytes.
std::string exchange(adapter::DeviceConnection& c, r::ReportBytes request, std::size_t writeSize, std::size_t readSize) {
    // As in sendFeature, this pads or cuts: a writeSize of 2 sends a short request, 64 a full one.
    request.resize(writeSize, 0);
    const int written = c.writeInterrupt(request.data(), request.size());
    std::vector<std::uint8_t> answer(readSize, 0);
    // The read waits up to one second, and both counts go into the text, so a refused write shows
    // up beside the read that followed it.
    const int read = c.readInterrupt(answer.data(), answer.size(), 1000);
    return "write " + std::to_string(written) + ", read " + describe(read, answer.data(), 3);
}

}  // namespace

int main() {
    auto hidapi = std::make_shared<adapter::HidApiBackend>();
    auto sim = std::make_shared<sim::SimBackend>();
    sim->setUsbFrameTime(std::chrono::microseconds(0));
    // The reference is kept because this same adapter is unplugged near the end.
    sim::SimAdapter& simAdapter = sim->plug(u"MXPROBE1");
    simAdapter.addSlave(std::make_shared<sim::SimEeprom>(k24C256, 0xA0));

    const auto hidDevices = hidapi->enumerate(0x10C4, 0xEA90);
    const auto simDevices = sim->enumerate(0x10C4, 0xEA90);
    // The probe takes the first adapter found, so with more than one it couldn't tell which is the
    // virtual one.
    if (hidDevices.size() != 1) {
        std::printf("VMTEST FAIL hidapi probe: %zu adapters found, not 1\n", hidDevices.size());
        return 1;
    }
    const adapter::DeviceInfo& h = hidDevices.front();
    const adapter::DeviceInfo& s = simDevices.front();
    // Names, serials and paths belong to each side's own setup, so they are printed but not
    // counted as differences.
    compare("enumerate: serial", narrow(h.serial), narrow(s.serial), true);
    // The quotes make an empty string visible in the output.
    compare("enumerate: manufacturer", "'" + narrow(h.manufacturer) + "'", "'" + narrow(s.manufacturer) + "'", true);
    compare("enumerate: product", "'" + narrow(h.product) + "'", "'" + narrow(s.product) + "'", true);
    compare("enumerate: release number", std::to_string(h.releaseNumber), std::to_string(s.releaseNumber), true);
    compare("enumerate: path", h.path, s.path, true);

    std::unique_ptr<adapter::DeviceConnection> hc = hidapi->open(h.path);
    std::unique_ptr<adapter::DeviceConnection> sc = sim->open(s.path);
    if (!hc || !sc) {
        std::printf("VMTEST FAIL hidapi probe: open: hidapi %s, sim %s\n", hc ? "ok" : "failed", sc ? "ok" : "failed");
        return 1;
    }
    std::u16string hs, ss;
    // A failed call is shown as "failed", so it can't be mistaken for an empty serial.
    const bool hOk = hc->serialNumber(hs), sOk = sc->serialNumber(ss);
    compare("serialNumber", hOk ? narrow(hs) : "failed", sOk ? narrow(ss) : "failed", true);

    // The calls run in this order on connections that stay open, so each one meets the state left
    // by those before it. The read with nothing waiting, for instance, expects the exchange above
    // it to have taken its answer already.
    const std::vector<std::pair<std::string, Call>> calls = {
        {"get feature 0x06 (SMBus configuration), exact size",
         [](auto& c) { return feature(c, r::kSmbusConfigId, r::kSmbusConfigSize, 14); }},
        {"get feature 0x06 into 64 bytes", [](auto& c) { return feature(c, r::kSmbusConfigId, 64, 0); }},
        {"get feature 0x06 into 4 bytes", [](auto& c) { return feature(c, r::kSmbusConfigId, 4, 4); }},
        {"get feature 0x02 (GPIO configuration)", [](auto& c) { return feature(c, r::kGpioConfigId, r::kGpioConfigSize, 5); }},
        {"get feature 0x03 (latch)", [](auto& c) { return feature(c, r::kGetLatchId, r::kGetLatchSize, 0); }},
        {"get feature 0x05 (version)", [](auto& c) { return feature(c, r::kVersionId, r::kVersionSize, 3); }},
        {"get feature 0x21 (USB configuration)", [](auto& c) { return feature(c, r::kUsbConfigId, r::kUsbConfigSize, 10); }},
        {"get feature 0x24 (serial string)", [](auto& c) { return feature(c, r::kSerialStringId, r::kUsbStringSize, 0); }},
        {"get feature 0x30 (no such report)", [](auto& c) { return feature(c, 0x30, 8, 0); }},
        {"get feature 0x13 (an input report)", [](auto& c) { return feature(c, r::kReadResponseId, 64, 0); }},
        {"set feature 0x06, exact size",
         [](auto& c) { return sendFeature(c, r::encode(r::SmbusConfig{400000, 0x02, 0, 0, 0, 0, 0}), r::kSmbusConfigSize); }},
        {"set feature 0x06, 64 bytes",
         [](auto& c) { return sendFeature(c, r::encode(r::SmbusConfig{400000, 0x02, 0, 0, 0, 0, 0}), 64); }},
        {"set feature 0x06, 4 bytes",
         [](auto& c) { return sendFeature(c, r::encode(r::SmbusConfig{400000, 0x02, 0, 0, 0, 0, 0}), 4); }},
        {"read 4 bytes of the EEPROM, then force send",
         [](auto& c) {
             // Asks the part at slave address 0xA0 for 4 bytes starting at memory address 0x0000.
             r::ReportBytes request = r::encode(r::AddressReadRequest{0xA0, 4, {0x00, 0x00}});
             request.resize(64, 0);
             c.writeInterrupt(request.data(), request.size());
             // Gives the I2C transfer time to finish, so the force send below finds the bytes
             // ready.
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             return exchange(c, r::encode(r::ForceReadRequest{4}), 64, 64);
         }},
        {"read with nothing waiting (10 ms)",
         [](auto& c) {
             std::uint8_t buffer[64];
             return std::to_string(c.readInterrupt(buffer, sizeof buffer, 10));
         }},
        {"status request, 64 bytes each way",
         [](auto& c) { return exchange(c, r::encode(r::TransferStatusRequest{}), 64, 64); }},
        {"status request of 2 bytes", [](auto& c) { return exchange(c, r::encode(r::TransferStatusRequest{}), 2, 64); }},
        {"status answer into 8 bytes", [](auto& c) { return exchange(c, r::encode(r::TransferStatusRequest{}), 64, 8); }},
    };
    // Each call runs on hidapi first, then on the simulated backend, and the two texts are
    // compared.
    for (const auto& [name, call] : calls) compare(name, call(*hc), call(*sc));

    // A read waiting when the adapter goes: the host side stops the virtual adapter after READY; the
    // simulated adapter is unplugged 300 ms into its wait.
    std::printf("VMPROBE-READY\n");
    // The host acts on this marker; left in the buffer, it would not go out before the read below
    // had ended.
    std::fflush(stdout);
    // Returns the result with the time spent. The time tells a read ended by the removal from one
    // that ran its full 10 seconds.
    const auto waitingRead = [](adapter::DeviceConnection& c) {
        std::uint8_t buffer[64];
        const auto began = std::chrono::steady_clock::now();
        const int result = c.readInterrupt(buffer, sizeof buffer, 10000);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        return std::make_pair(result, ms.count());
    };
    // The hidapi read comes to its end before the thread below starts, so the 300 ms count from
    // about the beginning of the simulated read.
    const auto [hRead, hMs] = waitingRead(*hc);
    // The read blocks this thread, so the unplug has to come from another one. It is joined before
    // the later calls, which then find the adapter gone.
    std::thread unplug([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sim->unplug(simAdapter);
    });
    const auto [sRead, sMs] = waitingRead(*sc);
    unplug.join();
    // Only the results are compared. The durations depend on when the host stops the adapter, so
    // they are just printed.
    compare("read waiting at the unplug", std::to_string(hRead), std::to_string(sRead));
    std::printf("VMPROBE read waiting at the unplug ended: hidapi after %lld ms, sim after %lld ms\n",
                static_cast<long long>(hMs), static_cast<long long>(sMs));
    // These use the connections opened before the removal, not new ones, to show what an old
    // handle returns.
    const std::vector<std::pair<std::string, Call>> afterwards = {
        {"after the unplug: get feature 0x06", [](auto& c) { return feature(c, r::kSmbusConfigId, r::kSmbusConfigSize, 0); }},
        {"after the unplug: set feature 0x06",
         [](auto& c) { return sendFeature(c, r::encode(r::SmbusConfig{100000, 0x02, 0, 0, 0, 0, 0}), r::kSmbusConfigSize); }},
        {"after the unplug: write",
         [](auto& c) {
             r::ReportBytes request = r::encode(r::TransferStatusRequest{});
             request.resize(64, 0);
             return std::to_string(c.writeInterrupt(request.data(), request.size()));
         }},
        {"after the unplug: read",
         [](auto& c) {
             std::uint8_t buffer[64];
             return std::to_string(c.readInterrupt(buffer, sizeof buffer, 100));
         }},
        {"after the unplug: serial",
         [](auto& c) {
             std::u16string serial;
             return std::string(c.serialNumber(serial) ? "read" : "failed");
         }},
    };
    for (const auto& [name, call] : afterwards) compare(name, call(*hc), call(*sc));
    std::printf("VMPROBE differences that matter: %d\n", differences);
    return differences == 0 ? 0 : 1;
}

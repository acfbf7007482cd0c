// Reads a whole 24C512 (64 KiB) through the bridge library from a simulated adapter at 400 kHz with USB
// frame timing on, the way the program does it: address-then-read requests of 512 bytes, a status poll
// every 10 ms, then the read forced out and collected in responses of up to 61 bytes.
// Prints the process CPU time that the library and the simulator spent against the time the bits take
// on the bus, the wall time, and the simulated time (wall time plus the USB frame waits that the simulator
// accounts instead of sleeping). The goal is CPU under 2 % of bus time.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "adapter/HidSmbus.h"
#include "sim/SimBackend.h"

namespace {

constexpr std::uint32_t kBitRateHz = 400000;
constexpr std::uint16_t kRequestBytes = 512;
constexpr int kEepromType = 9;  // 24C512
constexpr std::chrono::milliseconds kPollInterval{10};

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Bits of one address-then-read with two address bytes: start, address, two target bytes, repeated
// start, address, the data, stop; nine bits a byte.
double busSecondsOfRequest(std::uint16_t count) {
    const double bits = 1 + 9 + 2 * 9 + 1 + 9 + 9.0 * count + 1;
    return bits / kBitRateHz;
}

bool readRequest(HID_SMBUS_DEVICE device, std::uint32_t address, std::uint8_t* destination) {
    const std::uint8_t target[2] = {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    if (HidSmbus_AddressReadRequest(device, 0xA0, kRequestBytes, 2, target) != HID_SMBUS_SUCCESS) return false;
    for (;;) {
        std::this_thread::sleep_for(kPollInterval);
        std::uint8_t status0 = 0, status1 = 0;
        std::uint16_t retries = 0, bytesRead = 0;
        if (HidSmbus_TransferStatusRequest(device) != HID_SMBUS_SUCCESS) return false;
        if (HidSmbus_GetTransferStatusResponse(device, &status0, &status1, &retries, &bytesRead) != HID_SMBUS_SUCCESS)
            return false;
        if (status0 == HID_SMBUS_S0_BUSY && status1 == HID_SMBUS_S1_BUSY_READING) continue;
        if (status0 != HID_SMBUS_S0_COMPLETE) return false;
        break;
    }
    if (HidSmbus_ForceReadResponse(device, kRequestBytes) != HID_SMBUS_SUCCESS) return false;
    std::uint16_t received = 0;
    while (received < kRequestBytes) {
        std::uint8_t status = 0, got = 0;
        std::uint8_t buffer[HID_SMBUS_MAX_READ_RESPONSE];
        if (HidSmbus_GetReadResponse(device, &status, buffer, sizeof buffer, &got) != HID_SMBUS_SUCCESS) return false;
        for (std::uint8_t i = 0; i < got && received < kRequestBytes; ++i) destination[received++] = buffer[i];
    }
    return true;
}

}  // namespace

int main() {
    auto backend = std::make_shared<sim::SimBackend>();
    backend->setUsbFrameTime(std::chrono::milliseconds(1));
    sim::SimAdapter& adapter = backend->plug(u"BENCH1");
    auto eeprom = std::make_shared<sim::SimEeprom>(kEepromType);
    for (std::size_t i = 0; i < eeprom->memory().size(); ++i)
        eeprom->memory()[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    adapter.addSlave(eeprom);
    adapter::SetDeviceBackend(backend);

    HID_SMBUS_DEVICE device = 0;
    if (HidSmbus_Open(&device, 0, MERIVAX_VID, MERIVAX_PID) != HID_SMBUS_SUCCESS ||
        HidSmbus_SetSmbusConfig(device, kBitRateHz, 0x02, 0, 0, 0, 0, 0) != HID_SMBUS_SUCCESS) {
        std::fprintf(stderr, "cannot open the simulated adapter\n");
        return 1;
    }

    const std::size_t total = eeprom->memory().size();
    std::vector<std::uint8_t> data(total);
    double busSeconds = 0;
    const double cpuStart = processCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const auto simStart = sim::simNow();
    for (std::size_t offset = 0; offset < total; offset += kRequestBytes) {
        if (!readRequest(device, static_cast<std::uint32_t>(offset), data.data() + offset)) {
            std::fprintf(stderr, "read failed at 0x%05zX\n", offset);
            return 1;
        }
        busSeconds += busSecondsOfRequest(kRequestBytes);
    }
    const double cpuSeconds = processCpuSeconds() - cpuStart;
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double simSeconds = std::chrono::duration<double>(sim::simNow() - simStart).count();

    if (data != eeprom->memory()) {
        std::fprintf(stderr, "data read differs from the EEPROM\n");
        return 1;
    }
    std::printf("24C512, %zu bytes in %zu requests at %u Hz, USB frame 1 ms, status poll every %lld ms\n", total,
                total / kRequestBytes, kBitRateHz, static_cast<long long>(kPollInterval.count()));
    std::printf("bus time   %8.3f s\n", busSeconds);
    std::printf("wall time  %8.3f s\n", wallSeconds);
    std::printf("sim time   %8.3f s  (wall time and the USB frame waits, which are accounted, not slept)\n",
                simSeconds);
    std::printf("CPU time   %8.3f s  (%.2f %% of bus time; goal under 2 %%)\n", cpuSeconds,
                100.0 * cpuSeconds / busSeconds);
    HidSmbus_Close(device);
    return 0;
}

// A simulated backend made current for the bridge library, and small drivers that follow a transfer
// through the library's operations the way the program's transfer engine does.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "adapter/HidSmbus.h"
#include "sim/SimBackend.h"

namespace simtest {

// Owns a simulated backend with USB timing off and makes it the library's backend for its lifetime.
class LibraryBench {
public:
    LibraryBench();
    ~LibraryBench();
    sim::SimBackend& backend() { return *backend_; }
    // Plugs an adapter, opens it through the library (index = its place in enumeration) and returns the handle.
    HID_SMBUS_DEVICE plugAndOpen(sim::SimAdapter*& adapter, std::uint32_t index = 0);

private:
    std::shared_ptr<sim::SimBackend> backend_;
};

struct PolledStatus {
    std::uint8_t status0 = 0;
    std::uint8_t status1 = 0;
    std::uint16_t retries = 0;
    std::uint16_t bytesRead = 0;
};

struct TransferOutcome {
    HID_SMBUS_STATUS failure = HID_SMBUS_SUCCESS;  // of the first library call that failed
    std::vector<PolledStatus> polls;               // every status the polling saw, the final one last
    std::vector<std::uint8_t> data;                // read bytes collected
    std::vector<int> responseSizes;                // bytes in each read response that carried data
    const PolledStatus& last() const { return polls.back(); }
    bool completed() const { return failure == HID_SMBUS_SUCCESS && !polls.empty() && polls.back().status0 == 2; }
};

// Polls the transfer status (a sleep before each request) while it is busy with a read or write in
// progress, as the transfer engine does; any other state ends the polling.
void pollTransfer(HID_SMBUS_DEVICE device, TransferOutcome& outcome,
                  std::chrono::microseconds interval = std::chrono::milliseconds(2));

TransferOutcome writeBytes(HID_SMBUS_DEVICE device, std::uint8_t slave, const std::vector<std::uint8_t>& bytes);
// An address-then-read (a plain read when target is empty): polls, then forces the read response and
// collects `count` bytes, also after a failed state, until a library call fails.
TransferOutcome readBytes(HID_SMBUS_DEVICE device, std::uint8_t slave, std::uint16_t count,
                          const std::vector<std::uint8_t>& target);

}  // namespace simtest

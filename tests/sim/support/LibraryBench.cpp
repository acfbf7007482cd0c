/*
 * Puts a simulated backend behind the bridge library and runs whole transfers through the
 * library's own calls. The constructor makes the backend current and the destructor takes it away
 * again, so handles are opened and used while a bench lives. A write or read issues its request,
 * lets the polling loop follow it to a final state, and gathers results in one outcome record.
 * Each step starts only if the library call before it succeeded, so the record's failure field
 * holds the status that stopped the sequence.
 */
#include "support/LibraryBench.h"

#include <thread>

#include "adapter/DeviceBackend.h"

namespace simtest {

LibraryBench::LibraryBench() : backend_(std::make_shared<sim::SimBackend>()) {
    backend_->setUsbFrameTime(std::chrono::microseconds::zero());
    adapter::SetDeviceBackend(backend_);
}

LibraryBench::~LibraryBench() { adapter::SetDeviceBackend(nullptr); }

// Sets the adapter pointer before opening, so the caller has it even when the open fails and 0
// comes back.
HID_SMBUS_DEVICE LibraryBench::plugAndOpen(sim::SimAdapter*& adapter, std::uint32_t index) {
    adapter = &backend_->plug();
    HID_SMBUS_DEVICE device = 0;
    if (HidSmbus_Open(&device, index, MERIVAX_VID, MERIVAX_PID) != HID_SMBUS_SUCCESS) return 0;
    return device;
}

void pollTransfer(HID_SMBUS_DEVICE device, TransferOutcome& outcome, std::chrono::microseconds interval) {
    for (;;) {
        std::this_thread::sleep_for(interval);
        outcome.failure = HidSmbus_TransferStatusRequest(device);
        if (outcome.failure != HID_SMBUS_SUCCESS) return;
        PolledStatus status;
        outcome.failure = HidSmbus_GetTransferStatusResponse(device, &status.status0, &status.status1,
                                                             &status.retries, &status.bytesRead);
        if (outcome.failure != HID_SMBUS_SUCCESS) return;
        outcome.polls.push_back(status);
        // Busy in status0 is not enough to go on: status1 must also say reading or writing, else
        // the loop ends with that status stored last.
        const bool inProgress = status.status0 == HID_SMBUS_S0_BUSY && (status.status1 == HID_SMBUS_S1_BUSY_READING ||
                                                                        status.status1 == HID_SMBUS_S1_BUSY_WRITING);
        if (!inProgress) return;
    }
}

TransferOutcome writeBytes(HID_SMBUS_DEVICE device, std::uint8_t slave, const std::vector<std::uint8_t>& bytes) {
    TransferOutcome outcome;
    outcome.failure = HidSmbus_WriteRequest(device, slave, bytes.data(), static_cast<std::uint8_t>(bytes.size()));
    if (outcome.failure == HID_SMBUS_SUCCESS) pollTransfer(device, outcome);
    return outcome;
}

TransferOutcome readBytes(HID_SMBUS_DEVICE device, std::uint8_t slave, std::uint16_t count,
                          const std::vector<std::uint8_t>& target) {
    TransferOutcome outcome;
    outcome.failure = target.empty()
                          ? HidSmbus_ReadRequest(device, slave, count)
                          : HidSmbus_AddressReadRequest(device, slave, count, static_cast<std::uint8_t>(target.size()),
                                                        target.data());
    if (outcome.failure != HID_SMBUS_SUCCESS) return outcome;
    pollTransfer(device, outcome);
    if (outcome.failure != HID_SMBUS_SUCCESS) return outcome;
    // A transfer that ended in any state but completed is cancelled first; the cancel's own result
    // is not kept, and the read response is still forced.
    if (!outcome.completed()) HidSmbus_CancelTransfer(device);

    outcome.failure = HidSmbus_ForceReadResponse(device, count);
    // A successful response with no bytes does not end the loop; it asks again until count bytes
    // are there or a call fails. A count of 0 skips it.
    while (outcome.failure == HID_SMBUS_SUCCESS && outcome.data.size() < count) {
        std::uint8_t status = 0;
        std::uint8_t buffer[HID_SMBUS_MAX_READ_RESPONSE] = {};
        std::uint8_t got = 0;
        outcome.failure = HidSmbus_GetReadResponse(device, &status, buffer, sizeof buffer, &got);
        if (outcome.failure == HID_SMBUS_SUCCESS && got > 0) {
            outcome.data.insert(outcome.data.end(), buffer, buffer + got);
            outcome.responseSizes.push_back(got);
        }
    }
    return outcome;
}

}  // namespace simtest

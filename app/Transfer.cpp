// The window's transfer engine methods: one request each, handed to the bus core's engine.
#include "app/main.h"

#include "core/CommandProgress.h"
#include "core/TransferEngine.h"

// One request each: no progress is shown, and RunBusCommand refuses them while another command runs.

core::AdapterSession TMainForm::Session() const { return core::AdapterSession{deviceHandle, settings, acceptedSettings}; }

bool TMainForm::TransferWrite(std::uint8_t slaveAddress, const std::uint8_t* frame, std::uint16_t length) {
    // The frame is copied: the request goes out as it was at the call.
    const std::vector<std::uint8_t> bytes(frame, frame + length);
    const core::Outcome outcome = RunBusCommand(
        [&](core::TransferEngine& engine) {
            core::CommandProgress progress(engine.reporter(), length);
            if (progress.StopBeforeRequest()) return core::Outcome::Cancelled;
            const core::Outcome written = engine.Write(slaveAddress, bytes.data(), length);
            progress.Continue(written, length);
            return written;
        },
        std::chrono::microseconds(0), length, false);
    return outcome == core::Outcome::Completed;
}

bool TMainForm::TransferRead(std::uint8_t slaveAddress, std::uint8_t* destination, std::uint16_t count,
                             std::uint8_t targetAddressSize, const std::uint8_t* targetAddress) {
    std::vector<std::uint8_t> target(HID_SMBUS_MAX_TARGET_ADDRESS, 0);
    if (targetAddress) std::copy(targetAddress, targetAddress + std::min<int>(targetAddressSize, HID_SMBUS_MAX_TARGET_ADDRESS), target.begin());
    const core::Outcome outcome = RunBusCommand(
        [&](core::TransferEngine& engine) {
            core::CommandProgress progress(engine.reporter(), count);
            if (progress.StopBeforeRequest()) return core::Outcome::Cancelled;
            const core::Outcome read = engine.Read(slaveAddress, destination, count, targetAddressSize, target.data());
            progress.Continue(read, count);
            return read;
        },
        std::chrono::microseconds(0), count, false);
    return outcome == core::Outcome::Completed;
}

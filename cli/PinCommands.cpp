/*
 * Reads the bridge's pin configuration, changes only what the job asks for and prints one line
 * with the resulting state. The configuration is written as one set of values, so both commands
 * read it first and send the untouched ones back as they were. A job that asks for no change only
 * reads and prints. A library status other than success ends the command with kExitBusFailed.
 */
#include "cli/PinCommands.h"

#include <cstdio>

#include "adapter/HidSmbus.h"
#include "cli/FailureText.h"
#include "cli/ExitCodes.h"

namespace cli {

int runGpio(const CommandContext& c) {
    const Job& job = c.job;
    const Streams& streams = c.streams;
    const core::AdapterSession& session = c.session;
    std::uint8_t direction = 0, mode = 0, special = 0, divider = 0, latch = 0;
    HID_SMBUS_STATUS status = HidSmbus_GetGpioConfig(session.handle, &direction, &mode, &special, &divider);
    if (status == HID_SMBUS_SUCCESS) status = HidSmbus_ReadLatch(session.handle, &latch);
    if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "gpio: " + libraryStatusWords(status));
    constexpr std::uint8_t kPin5 = 0x20;
    // With no --dir the present direction counts, so a level alone is accepted when pin 5 is
    // already an output.
    const bool output = job.pinOutput.value_or((direction & kPin5) != 0);
    if (job.pinHigh && !output) return fail(streams, kExitBadInput, "--level: pin 5 is an input; add --dir out");
    if (job.pinOutput) {
        // Only bit 5 moves: 0x03 becomes 0x23 for an output, and 0x23 becomes 0x03 for an input.
        direction = output ? std::uint8_t(direction | kPin5) : std::uint8_t(direction & ~kPin5);
        // Every configuration write sends the mode 0xFF, as the window does.
        status = HidSmbus_SetGpioConfig(session.handle, direction, 0xFF, special, divider);
        if (status == HID_SMBUS_SUCCESS) status = HidSmbus_ReadLatch(session.handle, &latch);
    }
    // The level comes after the direction and is skipped when a step before it failed; that status
    // reaches the common check below.
    if (status == HID_SMBUS_SUCCESS && job.pinHigh) {
        latch = *job.pinHigh ? std::uint8_t(latch | kPin5) : std::uint8_t(latch & ~kPin5);
        status = HidSmbus_WriteLatch(session.handle, latch, kPin5);
        if (status == HID_SMBUS_SUCCESS) status = HidSmbus_ReadLatch(session.handle, &latch);
    }
    if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "gpio: " + libraryStatusWords(status));
    std::fprintf(streams.out, "pin 5: %s, %s\n", (direction & kPin5) ? "output" : "input", (latch & kPin5) ? "high" : "low");
    return kExitDone;
}

int runClock(const CommandContext& c) {
    const Job& job = c.job;
    const Streams& streams = c.streams;
    const core::AdapterSession& session = c.session;
    std::uint8_t direction = 0, mode = 0, special = 0, divider = 0;
    HID_SMBUS_STATUS status = HidSmbus_GetGpioConfig(session.handle, &direction, &mode, &special, &divider);
    if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "clock: " + libraryStatusWords(status));
    if (job.clockOn || job.clockDivider) {
        // Bit 0 switches the clock output and the other bits stay: 0x06 becomes 0x07 for on, 0x07
        // becomes 0x06 for off.
        if (job.clockOn) special = *job.clockOn ? std::uint8_t(special | 0x01) : std::uint8_t(special & 0xFE);
        if (job.clockDivider) divider = *job.clockDivider;
        status = HidSmbus_SetGpioConfig(session.handle, direction, 0xFF, special, divider);
        if (status == HID_SMBUS_SUCCESS) status = HidSmbus_GetGpioConfig(session.handle, &direction, &mode, &special, &divider);
        if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "clock: " + libraryStatusWords(status));
    }
    // 48 MHz / (2 x divider); divider 0 gives 48 MHz.
    const double mhz = divider == 0 ? 48.0 : 48.0 / (2.0 * divider);
    // The divider is printed in hex: 24 shows as 18, with 48 / (2 x 24) = 1 MHz.
    std::fprintf(streams.out, "clock output: %s, divider %02X (%.6g MHz)\n", (special & 0x01) ? "on" : "off", divider, mhz);
    return kExitDone;
}

}  // namespace cli

/*
 * Registers the info subcommand and carries it out on an adapter that the context already holds
 * open. It first collects the identity strings and the bus settings from the bridge library, and
 * prints the report only once all of them have arrived. A failed query therefore ends the command
 * with the bus-failed exit code and no partial report.
 */
#include "cli/InfoCommand.h"

#include <cstdio>

#include "adapter/HidSmbus.h"
#include "cli/ExitCodes.h"
#include "cli/FailureText.h"

namespace cli {

CLI::App* addInfoCommand(CLI::App& app) {
    return app.add_subcommand("info", "The adapter's serial, part and version, and the bus settings it holds "
                                      "(after --speed, --timeout and --retries were sent)");
}

int runInfo(const CommandContext& c) {
    const HID_SMBUS_DEVICE device = c.session.handle;
    // The string calls take no buffer length, so each buffer has the library's own maximum string
    // size.
    char serial[HID_SMBUS_DEVICE_STRLEN] = {}, product[HID_SMBUS_DEVICE_STRLEN] = {};
    char vendorId[HID_SMBUS_DEVICE_STRLEN] = {}, productId[HID_SMBUS_DEVICE_STRLEN] = {};
    std::uint32_t bitRate = 0;
    std::uint8_t ownAddress = 0;  // the chip's own, not shown
    HID_SMBUS_BOOL autoRead = 0, sclLow = 0;
    std::uint16_t writeTimeout = 0, readTimeout = 0, retries = 0;
    // Each further query runs only while the status is still success, so the status left at the
    // end is that of the first failure.
    HID_SMBUS_STATUS status = HidSmbus_GetOpenedString(device, serial, HID_SMBUS_GET_SERIAL_STR);
    if (status == HID_SMBUS_SUCCESS) status = HidSmbus_GetOpenedString(device, product, HID_SMBUS_GET_PRODUCT_STR);
    if (status == HID_SMBUS_SUCCESS) status = HidSmbus_GetOpenedString(device, vendorId, HID_SMBUS_GET_VID_STR);
    if (status == HID_SMBUS_SUCCESS) status = HidSmbus_GetOpenedString(device, productId, HID_SMBUS_GET_PID_STR);
    if (status == HID_SMBUS_SUCCESS)
        status = HidSmbus_GetSmbusConfig(device, &bitRate, &ownAddress, &autoRead, &writeTimeout, &readTimeout, &sclLow,
                                         &retries);
    if (status != HID_SMBUS_SUCCESS) return fail(c.streams, kExitBusFailed, "info: " + libraryStatusWords(status));
    // A time-out of 0 means that no limit is set, so it is shown as "none" rather than "0 ms".
    const auto limit = [](std::uint16_t ms) { return ms == 0 ? std::string("none") : std::to_string(ms) + " ms"; };
    std::FILE* out = c.streams.out;
    std::fprintf(out, "serial:            %s\n", serial);
    std::fprintf(out, "product:           %s (%s:%s)\n", product, vendorId, productId);
    std::fprintf(out, "bit rate:          %u Hz\n", static_cast<unsigned>(bitRate));
    std::fprintf(out, "write time-out:    %s\n", limit(writeTimeout).c_str());
    std::fprintf(out, "read time-out:     %s\n", limit(readTimeout).c_str());
    // A retry count of 0 likewise stands for no limit, not for no retries, and the note says so.
    std::fprintf(out, "retries:           %u%s\n", static_cast<unsigned>(retries), retries == 0 ? " (no limit)" : "");
    std::fprintf(out, "SCL low time-out:  %s\n", sclLow ? "on" : "off");
    std::fprintf(out, "auto read respond: %s\n", autoRead ? "on" : "off");
    return kExitDone;
}

}  // namespace cli

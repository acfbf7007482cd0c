/*
 * Takes a checked job from its log and bridge setup through one command to the exit status. List
 * runs without an adapter session; the other commands share a context that holds the open session,
 * the log and the cancel flag. The signal handler sets that same flag and records the signal's
 * number, so the command can stop and the closing steps still run. Once a command has been tried,
 * a failure in closing replaces only a successful status, while an end signal replaces whatever
 * was there.
 */
#include "cli/Runner.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/HidSmbus.h"
#include "cli/FailureText.h"
#include "cli/BusCommands.h"
#include "cli/CliBridge.h"
#include "cli/CliLog.h"
#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"
#include "cli/InfoCommand.h"
#include "cli/Json.h"
#include "cli/PinCommands.h"
#include "core/TransferTiming.h"
#include "platform/posix/EndSignals.h"

namespace cli {
namespace {

// One flag for the whole process, since a signal handler takes no argument through which a
// command's own flag could be passed.
core::CancelFlag& interruptFlag() {
    static core::CancelFlag flag;
    return flag;
}

// The end signal that cancelled the command, 0 for none: the run then exits with 128 + its number, as a
// shell reports a program that a signal ended (130 for Ctrl-C), once the images are written back.
volatile std::sig_atomic_t endSignal = 0;

extern "C" void onInterrupt(int signal) {
    // The number is stored before the flag is raised, so a command that stops because of the flag
    // is already known to have been ended by a signal.
    endSignal = signal;
    interruptFlag().Cancel();
}

int runList(const Job& job, const Streams& streams) {
    std::uint32_t count = 0;
    const HID_SMBUS_STATUS status = HidSmbus_GetNumDevices(&count, MERIVAX_VID, MERIVAX_PID);
    if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "list: " + libraryStatusWords(status));
    std::vector<std::string> adapters;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The buffers start zeroed, so a string the library leaves unwritten prints as empty.
        char serial[HID_SMBUS_DEVICE_STRLEN] = {}, path[HID_SMBUS_DEVICE_STRLEN] = {}, product[HID_SMBUS_DEVICE_STRLEN] = {};
        HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, serial, HID_SMBUS_GET_SERIAL_STR);
        HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, path, HID_SMBUS_GET_PATH_STR);
        HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, product, HID_SMBUS_GET_PRODUCT_STR);
        // JSON entries are collected and printed after the loop as one document; plain lines go
        // out one by one.
        if (job.json) adapters.push_back(JsonObject().number("index", i).text("serial", serial).text("path", path).text("product", product).str());
        else std::fprintf(streams.out, "%u\t%s\t%s\t%s\n", i, serial, path, product);
    }
    if (job.json) std::fprintf(streams.out, "%s\n", JsonObject().raw("adapters", jsonArray(adapters)).str().c_str());
    return kExitDone;
}

}  // namespace

void cancelOnInterrupt() {
    platform::CatchEndSignals(onInterrupt);
}

int runJob(const Job& job, const Streams& streams) {
    useSimulatedClock(job.sim);
    CliLog log;
    if (!log.open(job.logPath)) return fail(streams, kExitBadInput, "--log " + job.logPath + ": cannot be written");
    log.note("$ " + job.commandLine);
    Bridge bridge;
    std::string error;
    if (!bridge.start(job, error)) return fail(streams, kExitBadInput, error);

    int code = kExitDone;
    if (job.command == Command::List) {
        code = runList(job, streams);
    } else {
        core::AdapterSession session;
        if (!openAdapter(job, session, error)) {
            code = fail(streams, kExitBusFailed, error);
        } else {
            const CommandContext context{job, streams, session, log, interruptFlag()};
            // Fast timing waits for a part in its write cycle only where one can be: EEPROM commands.
            const core::OriginalTiming original;
            const core::FastTiming generic;
            const core::FastTiming eeprom(core::FastTiming::kEepromWriteCycle);
            const bool fast = job.timing == Timing::Fast;
            const core::TransferTiming& genericTiming = fast ? static_cast<const core::TransferTiming&>(generic) : original;
            const core::TransferTiming& eepromTiming = fast ? static_cast<const core::TransferTiming&>(eeprom) : original;
            switch (job.command) {
            case Command::Scan: code = runScan(context); break;
            case Command::Read: code = runRead(context, genericTiming); break;
            case Command::Write: code = runWrite(context, genericTiming); break;
            case Command::Xfer: code = runXfer(context, genericTiming); break;
            case Command::EepromRead:
            case Command::EepromWrite:
            case Command::EepromVerify: code = runEeprom(context, eepromTiming); break;
            case Command::Gpio: code = runGpio(context); break;
            case Command::Clock: code = runClock(context); break;
            case Command::Info: code = runInfo(context); break;
            case Command::List: break;
            }
            // The commands come back here whether they worked or not, so the handle is closed on
            // both paths and before the bridge is finished.
            HidSmbus_Close(session.handle);
        }
    }
    // Data that did not reach standard output (a full disk behind a redirection) is lost: not done.
    errno = 0;
    // A flush can succeed although an earlier write failed, which only the stream's error mark
    // still shows. With errno cleared beforehand, such an old failure is not given an unrelated
    // reason.
    const bool outputWritten = std::fflush(streams.out) == 0 && !std::ferror(streams.out);
    const std::string outputReason = errno != 0 ? std::strerror(errno) : "a write failed";
    // finish() stands first in the condition so that it runs even after a failed command; behind
    // the status check it would be skipped.
    if (!bridge.finish(error) && code == kExitDone) code = fail(streams, kExitBusFailed, error);
    if (!outputWritten && code == kExitDone)
        code = fail(streams, kExitBusFailed, "standard output: cannot be written (" + outputReason + ")");
    // SIGTERM, number 15, gives 143, even if the command itself reported success.
    if (endSignal != 0) return 128 + endSignal;
    return code;
}

}  // namespace cli

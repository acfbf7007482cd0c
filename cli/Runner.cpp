#include "cli/Runner.h"

#include <chrono>
#include <csignal>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "adapter/HidApiBackend.h"
#include "adapter/HidSmbus.h"
#include "adapter/StatusText.h"
#include "cli/CheckArguments.h"
#include "cli/CliLog.h"
#include "cli/DataFiles.h"
#include "cli/ExitCodes.h"
#include "cli/HexDump.h"
#include "cli/ProgressBar.h"
#include "core/BusScan.h"
#include "core/CommandProgress.h"
#include "core/EepromCommands.h"
#include "core/EepromPlan.h"
#include "core/EepromVerify.h"
#include "core/GenericCommands.h"
#include "core/TransferEngine.h"
#include "sim/DemoBus.h"
#include "sim/SimBackend.h"
#include "sim/SimClock.h"

namespace cli {
namespace {

core::CancelFlag& interruptFlag() {
    static core::CancelFlag flag;
    return flag;
}

extern "C" void onInterrupt(int) { interruptFlag().Cancel(); }

std::string hex(std::uint32_t value, int digits = 2) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

int fail(const Streams& streams, int code, const std::string& line) {
    std::fprintf(streams.err, "merivax-cli: %s\n", line.c_str());
    return code;
}

void say(const Job& job, const Streams& streams, const char* format, ...) __attribute__((format(printf, 3, 4)));
void say(const Job& job, const Streams& streams, const char* format, ...) {
    if (job.quiet) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(streams.err, format, args);
    va_end(args);
    std::fputc('\n', streams.err);
}

// The simulated adapter accounts its USB frame waits instead of sleeping them: its own clock tells how long
// the same exchange takes with a real adapter.
bool g_simulatedClock = false;

std::chrono::steady_clock::time_point now() { return g_simulatedClock ? sim::simNow() : std::chrono::steady_clock::now(); }

// The progress sink of a long command, drawn as a bar on a terminal.
class BarProgress : public core::ProgressSink {
public:
    BarProgress(const Job& job, const Streams& streams, const char* label, std::uint64_t total)
        : m_bar(streams.err, !job.quiet, label, total, &now) {}
    void Progress(std::uint64_t doneBytes, std::uint64_t) override {
        m_done = doneBytes;
        m_bar.update(doneBytes);
    }
    std::uint64_t done() const { return m_done; }
    void finish() { m_bar.finish(); }

private:
    ProgressBar m_bar;
    std::uint64_t m_done = 0;
};

// The bridge the job runs on: the simulated one with its devices (and trace), or hidapi's.
class Bridge {
public:
    bool start(const Job& job, std::string& error) {
        if (!job.sim) {
            adapter::SetDeviceBackend(std::make_shared<adapter::HidApiBackend>());
            return true;
        }
        if (!m_devices.build(job.simDevices, error)) return false;
        m_backend = std::make_shared<sim::SimBackend>();
        m_backend->setUsbFrameTime(std::chrono::milliseconds(1));  // as a real adapter on USB
        m_adapter = &m_backend->plug(u"MXSIM0001");
        if (job.simDevices.empty()) sim::addDemoSlaves(*m_adapter);
        else m_devices.addTo(*m_adapter);
        for (const sim::SimStuckByte& fault : job.simStuckBytes)
            if (!m_devices.addStuckByte(fault, error)) return false;
        if (!job.tracePath.empty() && !m_adapter->startBusTrace(job.tracePath)) {
            error = "--trace " + job.tracePath + ": cannot be written";
            return false;
        }
        adapter::SetDeviceBackend(m_backend);
        return true;
    }
    // Ends the trace and writes the images back; false with the first problem.
    bool finish(std::string& error) {
        bool good = true;
        if (m_adapter && !m_adapter->stopBusTrace()) {
            error = "the bus trace could not be written completely";
            good = false;
        }
        std::string imageError;
        if (!m_devices.saveImages(imageError) && good) {
            error = imageError;
            good = false;
        }
        adapter::SetDeviceBackend(nullptr);
        return good;
    }

private:
    std::shared_ptr<sim::SimBackend> m_backend;
    sim::SimAdapter* m_adapter = nullptr;
    sim::SimBusDevices m_devices;
};

// Opens the adapter the job names and gives it the job's bus settings.
bool openAdapter(const Job& job, core::AdapterSession& session, std::string& error) {
    std::uint32_t count = 0;
    if (HidSmbus_GetNumDevices(&count, MERIVAX_VID, MERIVAX_PID) != HID_SMBUS_SUCCESS || count == 0) {
        error = "no adapter found";
        return false;
    }
    std::uint32_t index = job.adapterIndex.value_or(0);
    if (!job.adapterSerial.empty()) {
        bool found = false;
        for (std::uint32_t i = 0; i < count && !found; ++i) {
            char serial[HID_SMBUS_DEVICE_STRLEN] = {};
            if (HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, serial, HID_SMBUS_GET_SERIAL_STR) == HID_SMBUS_SUCCESS &&
                job.adapterSerial == serial) {
                index = i;
                found = true;
            }
        }
        if (!found) {
            error = "--adapter: no adapter with the serial " + job.adapterSerial;
            return false;
        }
    } else if (index >= count) {
        error = "--adapter: no adapter " + std::to_string(index) + " (" + std::to_string(count) + " present)";
        return false;
    }
    HID_SMBUS_STATUS status = HidSmbus_Open(&session.handle, index, MERIVAX_VID, MERIVAX_PID);
    if (status != HID_SMBUS_SUCCESS) {
        error = "adapter " + std::to_string(index) + " cannot be opened: " + StatusText(status);
        return false;
    }
    AdapterSettings& s = session.settings;
    SetDefaultBusSettings(s);
    s.slaveAddress = job.slave;
    s.bitRate = job.bitRateHz;
    s.readTimeout = s.writeTimeout = job.timeoutMs;
    s.transferRetries = job.retries;
    // The bridge's own slave address stays at its power-on 0x02: it must not answer for the target.
    status = HidSmbus_SetSmbusConfig(session.handle, s.bitRate, 0x02, 0, s.writeTimeout, s.readTimeout, 0,
                                     s.transferRetries);
    if (status != HID_SMBUS_SUCCESS) {
        error = "the adapter refused the bus settings: " + StatusText(status);
        return false;
    }
    session.accepted = s;
    return true;
}

// The one line of a command that failed on the bus: what, where, and the bridge's own words.
std::string busFailure(const std::string& what, core::Outcome outcome, const CliLog& log, std::uint8_t slave,
                       const std::string& where) {
    const std::string& reason = log.lastError();
    std::string line = what + ": ";
    if (outcome == core::Outcome::Cancelled) line += "cancelled";
    else if (reason.find("地址未确认") != std::string::npos) line += "slave " + hex(slave) + " did not acknowledge";
    else line += "failed on slave " + hex(slave);
    if (!where.empty()) line += " " + where;
    if (!reason.empty()) line += " (" + reason + ")";
    return line;
}

std::string eepromName(const Job& job) { return std::string(eeprom::TypeName(job.eepromType)) + "@" + hex(job.slave); }

double secondsSince(std::chrono::steady_clock::time_point begun) {
    return std::chrono::duration<double>(now() - begun).count();
}

int writeOutput(const Job& job, const Streams& streams, const std::vector<std::uint8_t>& bytes, std::uint32_t firstAddress) {
    if (job.outputPath.empty()) {
        const std::string dump = hexDump(bytes.data(), bytes.size(), firstAddress);
        std::fwrite(dump.data(), 1, dump.size(), streams.out);
        return kExitDone;
    }
    std::string error;
    if (!saveDataFile(job.outputPath, {firstAddress, bytes}, error)) return fail(streams, kExitBusFailed, error);
    return kExitDone;
}

// The part's slave address for a memory address (the block bits of the first request there).
std::uint8_t slaveAt(const Job& job, std::uint32_t address) {
    return eeprom::AddressRequest(job.slave, address, eeprom::ReadAddressByteCount(job.eepromType)).slaveAddress;
}

int runList(const Streams& streams) {
    std::uint32_t count = 0;
    const HID_SMBUS_STATUS status = HidSmbus_GetNumDevices(&count, MERIVAX_VID, MERIVAX_PID);
    if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "list: " + StatusText(status));
    for (std::uint32_t i = 0; i < count; ++i) {
        char serial[HID_SMBUS_DEVICE_STRLEN] = {}, path[HID_SMBUS_DEVICE_STRLEN] = {}, product[HID_SMBUS_DEVICE_STRLEN] = {};
        HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, serial, HID_SMBUS_GET_SERIAL_STR);
        HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, path, HID_SMBUS_GET_PATH_STR);
        HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, product, HID_SMBUS_GET_PRODUCT_STR);
        std::fprintf(streams.out, "%u\t%s\t%s\t%s\n", i, serial, path, product);
    }
    return kExitDone;
}

int runScan(const Job& job, const Streams& streams, const core::AdapterSession& session, CliLog& log) {
    // A probe that no slave acknowledges ends at the first status answer, whatever --timing says.
    const core::FastTiming timing;
    core::TransferEngine engine(session, core::Reporter{log, nullptr, &interruptFlag()}, timing);
    std::vector<std::uint8_t> present;
    const core::Outcome outcome = core::ScanBus(engine, job.firstAddress, job.lastAddress, present);
    if (outcome != core::Outcome::Completed)
        return fail(streams, kExitBusFailed, "scan: " + (log.lastError().empty() ? std::string("failed") : log.lastError()));
    std::fprintf(streams.out, "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n");
    for (unsigned row = 0; row < 0x80; row += 0x10) {
        std::fprintf(streams.out, "%02x:", row);
        for (unsigned address = row; address < row + 0x10; ++address) {
            if (address < job.firstAddress || address > job.lastAddress) std::fprintf(streams.out, "   ");
            else if (std::find(present.begin(), present.end(), address) != present.end())
                std::fprintf(streams.out, " %02x", address);
            else std::fprintf(streams.out, " --");
        }
        std::fputc('\n', streams.out);
    }
    return kExitDone;
}

int runRead(const Job& job, const Streams& streams, const core::AdapterSession& session, CliLog& log,
            const core::TransferTiming& timing) {
    core::TransferEngine engine(session, core::Reporter{log, nullptr, &interruptFlag()}, timing);
    std::vector<std::uint8_t> bytes(job.count);
    const auto begun = now();
    const core::Outcome outcome = core::GenericRead(engine, job.slave, job.param, bytes.data(), std::uint16_t(job.count));
    if (outcome != core::Outcome::Completed) return fail(streams, kExitBusFailed, busFailure("read", outcome, log, job.slave, ""));
    log.AddLog(core::ReadSummaryLine(job.count), clBlue);
    say(job, streams, "read %u bytes from %s in %.3f s", job.count, hex(job.slave).c_str(), secondsSince(begun));
    return writeOutput(job, streams, bytes, 0);
}

int runWrite(const Job& job, const Streams& streams, const core::AdapterSession& session, CliLog& log,
             const core::TransferTiming& timing) {
    core::TransferEngine engine(session, core::Reporter{log, nullptr, &interruptFlag()}, timing);
    std::uint32_t sent = 0;
    const auto chunk = static_cast<std::uint16_t>(HID_SMBUS_MAX_WRITE_REQUEST - job.param.size());
    const core::Outcome outcome =
        core::GenericWrite(engine, job.slave, job.param, job.data.data(), job.data.size(), chunk, sent);
    if (outcome != core::Outcome::Completed)
        return fail(streams, kExitBusFailed,
                    busFailure("write", outcome, log, job.slave, job.data.empty() ? "" : "after " + std::to_string(sent) + " bytes"));
    say(job, streams, "wrote %zu bytes to %s", job.data.empty() ? job.param.size() : job.data.size(), hex(job.slave).c_str());
    return kExitDone;
}

// Reads the job's range back and compares it with job.data; the exit status of a verify.
int verifyPart(const Job& job, const Streams& streams, core::TransferEngine& engine, CliLog& log) {
    BarProgress progress(job, streams, "verify", job.count);
    core::TransferEngine reading(engine.session(), core::Reporter{log, &progress, &interruptFlag()}, engine.timing());
    core::VerifyResult result;
    const core::Outcome outcome =
        core::EepromVerify(reading, job.slave, job.eepromType, job.start, job.data.data(), job.count, result);
    progress.finish();
    if (outcome != core::Outcome::Completed) {
        const std::uint32_t at = job.start + std::uint32_t(progress.done());
        return fail(streams, kExitBusFailed, busFailure("verify", outcome, log, slaveAt(job, at), "at " + hex(at, 4)));
    }
    if (result.differingBytes != 0) {
        return fail(streams, kExitBusFailed,
                    "verify: " + std::to_string(result.differingBytes) + " of " + std::to_string(job.count) +
                        " bytes differ; the first at " + hex(result.firstAddress, 4) + " (offset " +
                        std::to_string(result.firstAddress - job.start) + "): expected " + hex(result.expected) +
                        ", read " + hex(result.read));
    }
    say(job, streams, "verified %u bytes of %s from %s: all match", job.count, eepromName(job).c_str(), hex(job.start, 4).c_str());
    return kExitDone;
}

int runEeprom(const Job& job, const Streams& streams, const core::AdapterSession& session, CliLog& log,
              const core::TransferTiming& timing) {
    core::TransferEngine engine(session, core::Reporter{log, nullptr, &interruptFlag()}, timing);
    const auto begun = now();
    if (job.command == Command::EepromVerify) return verifyPart(job, streams, engine, log);

    if (job.command == Command::EepromRead) {
        BarProgress progress(job, streams, "read", job.count);
        core::TransferEngine reading(session, core::Reporter{log, &progress, &interruptFlag()}, timing);
        std::vector<std::uint8_t> bytes(job.count);
        const core::Outcome outcome = core::EepromRead(reading, job.slave, job.eepromType, job.start, bytes.data(), job.count);
        progress.finish();
        if (outcome != core::Outcome::Completed) {
            const std::uint32_t at = job.start + std::uint32_t(progress.done());
            return fail(streams, kExitBusFailed, busFailure("eeprom read", outcome, log, slaveAt(job, at), "at " + hex(at, 4)));
        }
        log.AddLog(core::ReadSummaryLine(job.count), clBlue);
        const double seconds = secondsSince(begun);
        say(job, streams, "read %u bytes of %s from %s in %.3f s (%.1f KiB/s)", job.count, eepromName(job).c_str(),
            hex(job.start, 4).c_str(), seconds, job.count / 1024.0 / std::max(seconds, 1e-9));
        return writeOutput(job, streams, bytes, job.start);
    }

    BarProgress progress(job, streams, "write", job.count);
    core::TransferEngine writing(session, core::Reporter{log, &progress, &interruptFlag()}, timing);
    const core::Outcome outcome =
        core::EepromWrite(writing, job.slave, job.eepromType, job.start, job.data.data(), job.count);
    progress.finish();
    if (outcome != core::Outcome::Completed) {
        const std::uint32_t at = job.start + std::uint32_t(progress.done());
        return fail(streams, kExitBusFailed, busFailure("eeprom write", outcome, log, slaveAt(job, at), "at " + hex(at, 4)));
    }
    const double seconds = secondsSince(begun);
    say(job, streams, "wrote %u bytes to %s from %s in %.3f s (%.1f KiB/s)", job.count, eepromName(job).c_str(),
        hex(job.start, 4).c_str(), seconds, job.count / 1024.0 / std::max(seconds, 1e-9));
    if (!job.verifyAfterWrite) return kExitDone;
    return verifyPart(job, streams, engine, log);
}

int runGpio(const Job& job, const Streams& streams, const core::AdapterSession& session) {
    std::uint8_t direction = 0, mode = 0, special = 0, divider = 0, latch = 0;
    HID_SMBUS_STATUS status = HidSmbus_GetGpioConfig(session.handle, &direction, &mode, &special, &divider);
    if (status == HID_SMBUS_SUCCESS) status = HidSmbus_ReadLatch(session.handle, &latch);
    if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "gpio: " + StatusText(status));
    constexpr std::uint8_t kPin5 = 0x20;
    const bool output = job.pinOutput.value_or((direction & kPin5) != 0);
    if (job.pinHigh && !output) return fail(streams, kExitBadInput, "--level: pin 5 is an input; add --dir out");
    if (job.pinOutput) {
        direction = output ? std::uint8_t(direction | kPin5) : std::uint8_t(direction & ~kPin5);
        // Every configuration write sends the mode 0xFF, as the window does.
        status = HidSmbus_SetGpioConfig(session.handle, direction, 0xFF, special, divider);
        if (status == HID_SMBUS_SUCCESS) status = HidSmbus_ReadLatch(session.handle, &latch);
    }
    if (status == HID_SMBUS_SUCCESS && job.pinHigh) {
        latch = *job.pinHigh ? std::uint8_t(latch | kPin5) : std::uint8_t(latch & ~kPin5);
        status = HidSmbus_WriteLatch(session.handle, latch, kPin5);
        if (status == HID_SMBUS_SUCCESS) status = HidSmbus_ReadLatch(session.handle, &latch);
    }
    if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "gpio: " + StatusText(status));
    std::fprintf(streams.out, "pin 5: %s, %s\n", (direction & kPin5) ? "output" : "input", (latch & kPin5) ? "high" : "low");
    return kExitDone;
}

int runClock(const Job& job, const Streams& streams, const core::AdapterSession& session) {
    std::uint8_t direction = 0, mode = 0, special = 0, divider = 0;
    HID_SMBUS_STATUS status = HidSmbus_GetGpioConfig(session.handle, &direction, &mode, &special, &divider);
    if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "clock: " + StatusText(status));
    if (job.clockOn || job.clockDivider) {
        if (job.clockOn) special = *job.clockOn ? std::uint8_t(special | 0x01) : std::uint8_t(special & 0xFE);
        if (job.clockDivider) divider = *job.clockDivider;
        status = HidSmbus_SetGpioConfig(session.handle, direction, 0xFF, special, divider);
        if (status == HID_SMBUS_SUCCESS) status = HidSmbus_GetGpioConfig(session.handle, &direction, &mode, &special, &divider);
        if (status != HID_SMBUS_SUCCESS) return fail(streams, kExitBusFailed, "clock: " + StatusText(status));
    }
    // 48 MHz / (2 x divider); divider 0 gives 48 MHz.
    const double mhz = divider == 0 ? 48.0 : 48.0 / (2.0 * divider);
    std::fprintf(streams.out, "clock output: %s, divider %02X (%.6g MHz)\n", (special & 0x01) ? "on" : "off", divider, mhz);
    return kExitDone;
}

}  // namespace

void cancelOnInterrupt() { std::signal(SIGINT, onInterrupt); }

int runJob(const Job& job, const Streams& streams) {
    g_simulatedClock = job.sim;
    CliLog log;
    if (!log.open(job.logPath)) return fail(streams, kExitBadInput, "--log " + job.logPath + ": cannot be written");
    Bridge bridge;
    std::string error;
    if (!bridge.start(job, error)) return fail(streams, kExitBadInput, error);

    int code = kExitDone;
    if (job.command == Command::List) {
        code = runList(streams);
    } else {
        core::AdapterSession session;
        if (!openAdapter(job, session, error)) {
            code = fail(streams, kExitBusFailed, error);
        } else {
            const core::OriginalTiming original;
            const core::FastTiming generic;
            const core::FastTiming eeprom(core::FastTiming::kEepromWriteCycle);
            const bool fast = job.timing == Timing::Fast;
            switch (job.command) {
            case Command::Scan: code = runScan(job, streams, session, log); break;
            case Command::Read: code = runRead(job, streams, session, log, fast ? generic : static_cast<const core::TransferTiming&>(original)); break;
            case Command::Write: code = runWrite(job, streams, session, log, fast ? generic : static_cast<const core::TransferTiming&>(original)); break;
            case Command::EepromRead:
            case Command::EepromWrite:
            case Command::EepromVerify:
                code = runEeprom(job, streams, session, log, fast ? eeprom : static_cast<const core::TransferTiming&>(original));
                break;
            case Command::Gpio: code = runGpio(job, streams, session); break;
            case Command::Clock: code = runClock(job, streams, session); break;
            case Command::List: break;
            }
            HidSmbus_Close(session.handle);
        }
    }
    if (!bridge.finish(error) && code == kExitDone) code = fail(streams, kExitBusFailed, error);
    return code;
}

}  // namespace cli

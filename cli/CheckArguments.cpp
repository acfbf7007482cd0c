/*
 * Turns the option texts into a Job, stopping at the first text that fails and leaving its reason
 * in error. checkArguments first runs checkGlobal on the options that do not depend on the
 * command, then the switch branch for the command, and last looks at the output path and at who
 * claims standard output. The write and EEPROM write or verify branches share takeData, which
 * brings a file or HEX words into job.data; checkEeprom then fits start and count to the part's
 * size. The Job reaches the caller only after every step has passed, so a half-filled one never
 * leaves.
 */
#include "cli/CheckArguments.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "cli/DataFiles.h"
#include "cli/HexNumber.h"
#include "cli/XferMessages.h"
#include "adapter/BridgeLimits.h"
#include "adapter/HidSmbus.h"
#include "core/EepromPlan.h"
#include "parts/EepromParts.h"

namespace cli {
namespace {

constexpr std::uint32_t kMaxReadCount = adapter::limits::kMaxReadRequestBytes;
// The --param bytes of a read are held to the bridge's target address size, a different limit from
// the write request size that bounds them for a write.
constexpr std::size_t kMaxReadParamBytes = adapter::limits::kMaxTargetAddressBytes;
constexpr std::size_t kMaxWriteParamBytes = adapter::limits::kMaxWriteRequestBytes - 1u;  // one data byte stays

// Names the part as the error lines show it, such as "24C01 (128 bytes)".
std::string partText(int type) {
    return std::string(eeprom::TypeName(type)) + " (" + std::to_string(eepromBytes(type)) + " bytes)";
}

}  // namespace

// The part is dereferenced without a test, so type must be the index of a known part. checkEeprom
// turns a negative index away before it calls this.
std::uint32_t eepromBytes(int type) { return eeprom::PartAt(type)->bytes; }

namespace {

// Each empty option skips its block and so keeps the Job's default. The first bad text ends the
// check with job partly filled, which is why checkArguments drops the Job on false.
bool checkGlobal(const Arguments& a, Job& job, std::string& error) {
    if (!a.adapter.empty()) {
        // Digits alone make an index and any other character makes a serial: "12" is the adapter
        // at index 12, "A12" the adapter with that serial. A serial of digits alone is therefore
        // read as an index.
        bool digits = true;
        for (const char c : a.adapter) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) {
            const auto index = parseDecimal(a.adapter, 0, 0xFFFF, "--adapter", error);
            if (!index) return false;
            job.adapterIndex = *index;
        } else {
            job.adapterSerial = a.adapter;
        }
    }
    if (!a.speedKhz.empty()) {
        const auto khz = parseDecimal(a.speedKhz, 1, 400, "--speed", error);
        if (!khz) return false;
        // The option counts kHz and the Job Hz, so 400 becomes 400000.
        job.bitRateHz = *khz * 1000u;
    }
    if (!a.timeoutMs.empty()) {
        const auto ms = parseDecimal(a.timeoutMs, 0, adapter::limits::kMaxTimeoutMs, "--timeout", error);
        if (!ms) return false;
        // The narrowing relies on the limit just given to parseDecimal; raising that limit past
        // 65535 would cut the value here.
        job.timeoutMs = static_cast<std::uint16_t>(*ms);
    }
    if (!a.retries.empty()) {
        const auto retries = parseDecimal(a.retries, 0, adapter::limits::kMaxRetries, "--retries", error);
        if (!retries) return false;
        job.retries = static_cast<std::uint16_t>(*retries);
    }
    if (!a.timing.empty()) {
        if (a.timing == "fast") job.timing = Timing::Fast;
        else if (a.timing == "original") job.timing = Timing::Original;
        else {
            error = "--timing: '" + a.timing + "' is neither fast nor original";
            return false;
        }
    }
    job.quiet = a.quiet;
    job.json = a.json;
    job.sim = a.sim;
    // Options that act on the simulated bus are refused without --sim instead of being ignored,
    // and before their texts are parsed, so the missing --sim is reported first.
    if (!a.sim && !a.simDevices.empty()) {
        error = "--sim-device: only with --sim";
        return false;
    }
    if (!a.sim && !a.tracePath.empty()) {
        error = "--trace: only with --sim (a real bus cannot be traced from here)";
        return false;
    }
    if (!a.sim && !a.simStuckBytes.empty()) {
        error = "--sim-stuck-byte: only with --sim";
        return false;
    }
    for (const std::string& text : a.simStuckBytes) {
        const auto fault = sim::parseSimStuckByte(text, error);
        if (!fault) return false;
        job.simStuckBytes.push_back(*fault);
    }
    for (const std::string& text : a.simDevices) {
        const auto option = sim::parseSimDeviceOption(text, error);
        if (!option) return false;
        job.simDevices.push_back(*option);
    }
    if (!a.tracePath.empty()) {
        // checkWritable neither creates nor truncates the file, so an argument that fails later
        // leaves the disk as it was.
        if (!checkWritable(a.tracePath, "--trace", error)) return false;
        job.tracePath = a.tracePath;
    }
    if (!a.logPath.empty()) {
        if (!checkWritable(a.logPath, "--log", error)) return false;
        job.logPath = a.logPath;
    }
    return true;
}

// An empty option succeeds and leaves format unset. That is how loadDataFile and outputFormat
// learn that they have to find the format themselves.
bool parseFormat(const Arguments& a, std::optional<DataFormat>& format, std::string& error) {
    if (a.format.empty()) return true;
    if (a.format == "raw") format = DataFormat::Raw;
    else if (a.format == "ihex") format = DataFormat::IntelHex;
    else {
        error = "--format: '" + a.format + "' is neither raw nor ihex";
        return false;
    }
    return true;
}

// The data of a write or verify: HEX words or one file.
bool takeData(const Arguments& a, bool hexAllowed, Job& job, std::optional<std::uint32_t>& fileStart, std::string& error) {
    if (!a.inputPath.empty() && !a.hexData.empty()) {
        error = "give the data as HEX bytes or with -i FILE, not both";
        return false;
    }
    if (!a.inputPath.empty()) {
        std::optional<DataFormat> format;
        if (!parseFormat(a, format, error)) return false;
        std::optional<std::uint8_t> gapFill;
        if (!a.fill.empty()) {
            const auto fill = parseHexBytes({a.fill}, "--fill", error);
            if (!fill) return false;
            if (fill->size() != 1) {
                error = "--fill: '" + a.fill + "' is not one hex byte, such as ff";
                return false;
            }
            gapFill = fill->front();
        }
        const auto loaded = loadDataFile(a.inputPath, format, error, gapFill);
        if (!loaded) return false;
        // This can only be judged after loading, because without --format the file's name or
        // content decides whether it is Intel HEX.
        if (gapFill && loaded->format != DataFormat::IntelHex) {
            error = "--fill: only for an Intel HEX file, whose records can leave gaps";
            return false;
        }
        job.data = loaded->block.bytes;
        job.inputPath = inputName(a.inputPath);
        // fileStart is set for Intel HEX alone. checkEeprom takes a set value to mean that the
        // records gave the address, even when that address is 0.
        if (loaded->format == DataFormat::IntelHex) fileStart = loaded->block.start;
        return true;
    }
    // Where hexAllowed is false, HEX words are left unread and job.data stays empty, which
    // checkEeprom then refuses. Success here does not promise data; both callers test for it
    // themselves.
    if (hexAllowed && !a.hexData.empty()) {
        const auto bytes = parseHexBytes(a.hexData, "HEX", error);
        if (!bytes) return false;
        job.data = *bytes;
    }
    return true;
}

// Standard output takes one stream of data: -o - or --trace - shares it with nothing else (the log's lines
// may go beside the command's own text).
bool checkStandardOutput(const Arguments& a, std::string& error) {
    const bool readsData = a.command == Command::Read || a.command == Command::EepromRead;
    // A read prints text unless its bytes go to -o or --json replaces the text. Of the other
    // commands, the three that write or verify count as printing nothing, and the rest count as
    // printing.
    const bool printsText = readsData ? a.outputPath.empty() && !a.json
                                      : a.command != Command::Write && a.command != Command::EepromWrite &&
                                            a.command != Command::EepromVerify;
    std::vector<std::string> users;
    if (printsText) users.push_back("the command's output");
    if (readsData && isStandardStream(a.outputPath)) users.push_back("-o -");
    if (a.json && !printsText) users.push_back("--json");
    if (isStandardStream(a.logPath)) users.push_back("--log -");
    if (isStandardStream(a.tracePath)) users.push_back("--trace -");
    // Sharing is refused only if one of the users is data that a stray line would spoil. A scan
    // with --log - has two users but no data, so it passes; adding --json makes it fail with
    // "--log -: standard output already takes the command's output". The message names the first
    // two users, so the order of the pushes above decides its wording.
    const bool data = isStandardStream(a.tracePath) || (readsData && isStandardStream(a.outputPath)) || a.json;
    if (users.size() > 1 && data) {
        error = users[1] + ": standard output already takes " + users[0] + "; give a file for one of them";
        return false;
    }
    return true;
}

// Settles type, slave, data, start and count in that order, because each step needs the one
// before: the part gives the size and the address mask, the data may bring its own start, and the
// count is checked against both. It reads job.command, which has to be set already.
bool checkEeprom(const Arguments& a, Job& job, std::string& error) {
    job.eepromType = eeprom::TypeOfName(a.type);
    if (job.eepromType < 0) {
        error = "--type: unknown type '" + a.type + "' (24C01 .. 24C4096)";
        return false;
    }
    const std::uint32_t size = eepromBytes(job.eepromType);
    if (!a.eepromAddress.empty()) {
        const auto slave = parseSlaveAddress(a.eepromAddress, "--addr", error);
        if (!slave) return false;
        job.slave = *slave;
    }
    // Bits 1-3 of the 8-bit slave address (0-2 of the 7-bit one) that the part takes for memory address bits.
    const std::uint8_t blockBits = eeprom::BlockMask(*eeprom::PartAt(job.eepromType));
    // With a mask of 0x0E, the 8-bit address 0xA2 (0x51 in 7 bits) shares bit 0x02 with it and is
    // refused. The hint clears the mask, giving 0xA0, and shifts right once to suggest 0x50.
    if (job.slave & blockBits) {
        error = "--addr: a " + std::string(eeprom::TypeName(job.eepromType)) + " takes address bits " + hex(blockBits >> 1) +
                " for its memory blocks; give an address with them clear, such as " +
                hex((job.slave & static_cast<std::uint8_t>(~blockBits)) >> 1);
        return false;
    }

    std::optional<std::uint32_t> fileStart;
    const bool writes = job.command == Command::EepromWrite || job.command == Command::EepromVerify;
    // The data is taken before --start is looked at, since only the loaded file tells whether its
    // records already give the address.
    if (writes) {
        if (!takeData(a, job.command == Command::EepromWrite, job, fileStart, error)) return false;
        if (job.data.empty()) {
            error = "no data to write: give HEX bytes or -i FILE";
            return false;
        }
    }
    if (!a.start.empty()) {
        if (fileStart) {
            error = "--start: not with an Intel HEX file, whose records give the addresses";
            return false;
        }
        const auto start = parseHexNumber(a.start, 0xFFFFFFFFu, "--start", error);
        if (!start) return false;
        job.start = *start;
    } else if (fileStart) {
        job.start = *fileStart;
    }
    // A start equal to the size is refused too, since no byte lies there. The subtraction for a
    // read's default count depends on this check: without it, size - job.start could wrap around.
    if (job.start >= size) {
        error = (fileStart ? job.inputPath + ": its data start at " : std::string("--start: ")) + hex(job.start, 4) +
                ", past the end of the " + partText(job.eepromType);
        return false;
    }

    // A write or verify covers all its data by default, a read everything from start to the end:
    // 112 bytes for a 24C01 read from 0x10.
    const std::uint32_t available = writes ? static_cast<std::uint32_t>(job.data.size()) : size - job.start;
    job.count = available;
    if (!a.count.empty()) {
        const auto count = parseDecimal(a.count, 1, 0xFFFFFFFFu, "--count", error);
        if (!count) return false;
        // A count may shorten the data but not lengthen it, so the resize at the end never pads
        // with zeros that the user did not give.
        if (writes && *count > job.data.size()) {
            error = "--count: " + a.count + " bytes, but " + (job.inputPath.empty() ? std::string("HEX") : job.inputPath) +
                    " holds " + std::to_string(job.data.size());
            return false;
        }
        job.count = *count;
    }
    // The sum is made in 64 bits because a read's --count may be as large as 0xFFFFFFFF: from
    // start 0x10 a 32-bit sum would wrap to 0x0F and pass. For a 24C01, start 0x78 with 8 bytes
    // ends exactly at 128 and is accepted, while 9 bytes make 129 and are refused.
    if (std::uint64_t{job.start} + job.count > size) {
        // The blame goes to the data when its own length overran, and to --count when that was
        // given. A read without --count cannot get here, as its default ends at the part's last
        // byte.
        error = (a.count.empty() && writes ? job.inputPath.empty() ? std::string("HEX") : job.inputPath : std::string("--count")) +
                ": " + std::to_string(job.count) + " bytes from " + hex(job.start, 4) + " run past the end of the " +
                partText(job.eepromType);
        return false;
    }
    if (writes) job.data.resize(job.count);
    job.verifyAfterWrite = a.verifyAfterWrite;
    job.skipEqual = a.skipEqual;
    return true;
}

}  // namespace

std::optional<Job> checkArguments(const Arguments& a, std::string& error) {
    Job job;
    // Set ahead of the switch because checkEeprom decides from job.command whether it needs data.
    job.command = a.command;
    job.commandLine = a.commandLine;
    if (!checkGlobal(a, job, error)) return std::nullopt;

    switch (a.command) {
    case Command::List:
        break;
    case Command::Scan:
        if (!a.range.empty()) {
            // The first dash splits the text, so "0x08-0x77" gives "0x08" and "0x77", each parsed
            // and limited by itself.
            const auto dash = a.range.find('-');
            if (dash == std::string::npos) {
                error = "--range: '" + a.range + "' is not FIRST-LAST, such as 0x08-0x77";
                return std::nullopt;
            }
            const auto first = parseHexNumber(a.range.substr(0, dash), 0x77, "--range", error);
            if (!first) return std::nullopt;
            const auto last = parseHexNumber(a.range.substr(dash + 1), 0x77, "--range", error);
            if (!last) return std::nullopt;
            // The upper bound was enforced by both parses. With first at least 0x03 and not above
            // last, last needs no lower check of its own.
            if (*first < 0x03 || *first > *last) {
                error = "--range: " + a.range + " is not a range of 7-bit addresses within 0x03-0x77";
                return std::nullopt;
            }
            job.firstAddress = static_cast<std::uint8_t>(*first);
            job.lastAddress = static_cast<std::uint8_t>(*last);
        }
        break;
    case Command::Read: {
        const auto slave = parseSlaveAddress(a.slave, "ADDR", error);
        if (!slave) return std::nullopt;
        job.slave = *slave;
        if (a.count.empty() && !a.value) {
            error = "COUNT is required (or --value, for one byte)";
            return std::nullopt;
        }
        // --value without COUNT stands for a count of 1; a COUNT given beside it is still parsed,
        // and anything but 1 is refused next.
        const auto count = a.count.empty() ? std::optional<std::uint32_t>(1) : parseDecimal(a.count, 1, kMaxReadCount, "COUNT", error);
        if (!count) return std::nullopt;
        job.count = *count;
        if (a.value && job.count != 1) {
            error = "--value: prints one byte, as i2cget does; COUNT is " + std::to_string(job.count);
            return std::nullopt;
        }
        if (a.value && (a.json || !a.outputPath.empty())) {
            error = std::string("--value: the byte alone on standard output; not with ") + (a.json ? "--json" : "-o");
            return std::nullopt;
        }
        job.value = a.value;
        const auto param = parseHexBytes({a.param}, "--param", error);
        if (!param) return std::nullopt;
        if (param->size() > kMaxReadParamBytes) {
            error = "--param: " + std::to_string(param->size()) + " bytes, the bridge sends at most " + std::to_string(kMaxReadParamBytes) + " before a read";
            return std::nullopt;
        }
        job.param = *param;
        break;
    }
    case Command::Write: {
        const auto slave = parseSlaveAddress(a.slave, "ADDR", error);
        if (!slave) return std::nullopt;
        job.slave = *slave;
        const auto param = parseHexBytes({a.param}, "--param", error);
        if (!param) return std::nullopt;
        // The limit holds even when no data follows, so a write made of --param alone must also
        // stay one byte below a full request.
        if (param->size() > kMaxWriteParamBytes) {
            error = "--param: " + std::to_string(param->size()) + " bytes, at most " + std::to_string(kMaxWriteParamBytes) + " fit a frame with data";
            return std::nullopt;
        }
        job.param = *param;
        // An Intel HEX file's start address is dropped here: a plain write has no memory address
        // apart from what --param sends, so only the bytes count.
        std::optional<std::uint32_t> ignoredStart;
        if (!takeData(a, true, job, ignoredStart, error)) return std::nullopt;
        if (job.param.empty() && job.data.empty()) {
            error = "no data to write: give HEX bytes, -i FILE or --param";
            return std::nullopt;
        }
        // Each frame is a write of its own: after the first, a register device would take the repeated
        // parameter bytes as the register address again and write the rest over the first frame's registers.
        const std::size_t frameData = HID_SMBUS_MAX_WRITE_REQUEST - job.param.size();
        // Longer data is refused only when there are --param bytes to repeat and --split-frames
        // has not agreed to it. Without --param it passes at any length, as no register address
        // would be sent twice.
        if (!job.param.empty() && !a.splitFrames && job.data.size() > frameData) {
            error = (job.inputPath.empty() ? std::string("HEX") : job.inputPath) + ": " + std::to_string(job.data.size()) +
                    " bytes do not fit one write after " + std::to_string(job.param.size()) + " --param byte" +
                    (job.param.size() == 1 ? "" : "s") + " (" + std::to_string(frameData) +
                    " fit); --split-frames writes each " + std::to_string(frameData) + " after the same --param bytes";
            return std::nullopt;
        }
        job.count = static_cast<std::uint32_t>(job.data.size());
        break;
    }
    case Command::Xfer: {
        const auto request = parseXfer(a.messages, error);
        if (!request) return std::nullopt;
        // The write half goes into job.param and job.data stays empty, so the bytes sent before
        // the read sit where a read command keeps them. A count of 0 means that nothing is read.
        job.slave = request->slave;
        job.param = request->write;
        job.count = request->readCount;
        break;
    }
    case Command::EepromRead:
    case Command::EepromWrite:
    case Command::EepromVerify:
        if (!checkEeprom(a, job, error)) return std::nullopt;
        break;
    case Command::Gpio:
        if (!a.direction.empty()) {
            if (a.direction != "in" && a.direction != "out") {
                error = "--dir: '" + a.direction + "' is neither in nor out";
                return std::nullopt;
            }
            job.pinOutput = a.direction == "out";
        }
        if (!a.level.empty()) {
            if (a.level != "high" && a.level != "low") {
                error = "--level: '" + a.level + "' is neither high nor low";
                return std::nullopt;
            }
            // The direction is settled first because this test reads it: --dir in with --level
            // high is refused, whichever came first on the command line.
            if (job.pinOutput == false) {
                error = "--level: pin 5 is made an input; a level needs --dir out";
                return std::nullopt;
            }
            job.pinHigh = a.level == "high";
        }
        break;
    case Command::Clock:
        if (a.clockOn && a.clockOff) {
            error = "--on and --off: one or the other";
            return std::nullopt;
        }
        // With neither option given, job.clockOn is left untouched, so a run that only sets the
        // divider does not also ask for the clock to be switched.
        if (a.clockOn || a.clockOff) job.clockOn = a.clockOn;
        if (!a.divider.empty()) {
            const auto divider = parseHexBytes({a.divider}, "--divider", error);
            if (!divider) return std::nullopt;
            if (divider->size() != 1) {
                error = "--divider: '" + a.divider + "' is not one hex byte, such as 04";
                return std::nullopt;
            }
            job.clockDivider = divider->front();
        }
        break;
    case Command::Info: break;
    }

    if (!a.outputPath.empty()) {
        if (!checkWritable(a.outputPath, "-o", error)) return std::nullopt;
        std::optional<DataFormat> format;
        if (!parseFormat(a, format, error)) return std::nullopt;
        job.outputPath = a.outputPath;
        job.outputFormat = outputFormat(a.outputPath, format);
    }
    // This comes last but before any output file is opened, so a clash over standard output costs
    // no existing file its content.
    if (!checkStandardOutput(a, error)) return std::nullopt;
    return job;
}

}  // namespace cli

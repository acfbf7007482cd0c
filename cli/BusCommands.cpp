/*
 * Runs the commands that talk to the bus: scan, read, write, xfer and the EEPROM ones. Each takes
 * its job, adapter session, log, streams and cancel flag from a CommandContext, builds a
 * TransferEngine on that session and hands the transfer to the core. Results go to standard output
 * or a file, and a failed transfer becomes one error line with the bus failure exit code. The log
 * must be told the slave before requests go out, which the plain commands do directly and the
 * EEPROM ones through their progress bar. An EEPROM write can end in the same verify that the
 * verify command runs.
 */
#include "cli/BusCommands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "adapter/HidSmbus.h"
#include "adapter/SlaveAddressText.h"
#include "cli/DataFiles.h"
#include "cli/DifferingRanges.h"
#include "cli/FailureText.h"
#include "cli/ExitCodes.h"
#include "cli/HexDump.h"
#include "cli/Json.h"
#include "cli/ProgressBar.h"
#include "core/BusScan.h"
#include "core/CommandProgress.h"
#include "core/EepromCommands.h"
#include "core/EepromPlan.h"
#include "core/EepromVerify.h"
#include "core/GenericCommands.h"
#include "core/TransferEngine.h"

namespace cli {
namespace {

// The part's slave address for a memory address (the block bits of a request there).
std::uint8_t slaveAt(const Job& job, std::uint32_t address) {
    return eeprom::AddressRequest(job.slave, address, eeprom::ReadAddressByteCount(job.eepromType)).slaveAddress;
}

// The progress sink of a long command, drawn as a bar on a terminal. For an EEPROM command it also tells
// the log which block's slave the next request goes to.
class BarProgress : public core::ProgressSink {
public:
    // An eepromType below zero marks a job without a part, which has no block to work out. The log
    // gets the slave of the start address here, ahead of the first Progress call.
    BarProgress(const CommandContext& c, const char* label, std::uint64_t total)
        : m_context(c), m_bar(c.streams.err, !c.job.quiet, label, total, &now) {
        if (c.job.eepromType >= 0) c.log.setSlave(slaveAt(c.job, c.job.start));
    }
    void Progress(std::uint64_t doneBytes, std::uint64_t) override {
        m_done = doneBytes;
        m_bar.update(doneBytes);
        const Job& job = m_context.job;
        // At the end of the range there is no next request, and start plus count may already lie
        // in another block, so the log keeps the last slave. With a count of 256, a report of 256
        // changes nothing.
        if (job.eepromType >= 0 && doneBytes < job.count) m_context.log.setSlave(slaveAt(job, job.start + std::uint32_t(doneBytes)));
    }
    std::uint64_t done() const { return m_done; }
    void finish() { m_bar.finish(); }

private:
    // Held by reference, so the context must outlive the bar.
    const CommandContext& m_context;
    ProgressBar m_bar;
    // The last count reported, kept so that a failure without an address of its own can still be
    // placed in the part.
    std::uint64_t m_done = 0;
};

// The one line of a command that failed on the bus: what, where in the part, and why, naming the slave.
std::string busFailure(const std::string& what, const core::Failure& failure, std::uint8_t defaultSlave,
                       const std::string& where) {
    // An empty place adds no space, giving "read: reason" rather than a gap before the colon.
    return what + (where.empty() ? "" : " " + where) + ": " + failureReason(failure, defaultSlave);
}

// Where in the part an EEPROM command stopped: the request that failed, else past the bytes done.
std::string eepromWhere(const core::Failure& failure, std::uint32_t start, std::uint64_t done) {
    // A failure that carries no address is placed at the first byte not yet reported done: start
    // 0x100 with 0x20 bytes done gives 0x120.
    return "at " + hex(failure.dataAddress.value_or(start + std::uint32_t(done)), 4);
}

std::string eepromName(const Job& job) { return std::string(eeprom::TypeName(job.eepromType)) + " at " + adapter::SlaveAddressText(job.slave); }

// The slave in both forms, for a JSON document.
JsonObject& addSlave(JsonObject& object, std::uint8_t slave) {
    // The mask clears the read/write bit, so 0xA1 is shown as 0xA0. The same object is returned,
    // so that callers can chain further fields.
    return object.text("slave", adapter::SevenBitText(slave)).text("slave_8bit", hex(slave & 0xFEu));
}

// The data read: a hex dump, the file -o names, or (--json) one document with the bytes, the file's name
// instead where -o gave one.
int writeOutput(const CommandContext& c, const std::vector<std::uint8_t>& bytes, std::uint32_t firstAddress, JsonObject json) {
    // The document arrives by value with the command's own fields in it, and the count and data
    // are added to that copy. firstAddress labels the dump lines and goes into the saved file as
    // the address of the first byte.
    const Job& job = c.job;
    const Streams& streams = c.streams;
    if (job.json) {
        json.number("count", bytes.size());
        if (job.outputPath.empty()) json.raw("bytes", jsonBytes(bytes));
        else json.text("output", job.outputPath);
        std::fprintf(streams.out, "%s\n", json.str().c_str());
        // With both --json and -o, control goes on past the document to the save below, so the
        // exit status still tells whether the file was written.
        if (job.outputPath.empty()) return kExitDone;
    }
    if (job.outputPath.empty()) {
        const std::string dump = hexDump(bytes.data(), bytes.size(), firstAddress);
        std::fwrite(dump.data(), 1, dump.size(), streams.out);
        return kExitDone;
    }
    std::string error;
    if (!saveDataFile(job.outputPath, job.outputFormat, {firstAddress, bytes}, streams.out, error)) return fail(streams, kExitBusFailed, error);
    return kExitDone;
}

}  // namespace

int runScan(const CommandContext& c) {
    const Job& job = c.job;
    const Streams& streams = c.streams;
    const core::AdapterSession& session = c.session;
    CliLog& log = c.log;
    // A probe that no slave acknowledges ends at the first status answer, whatever --timing says.
    const core::FastTiming timing;
    core::TransferEngine engine(session, core::Reporter{log, nullptr, &c.cancel}, timing);
    std::vector<std::uint8_t> present;
    // One log line for the scan, not the probe lines of every address.
    log.setMuted(true);
    // A scan that finds nobody still completes, with an empty list, and exits as done; only a
    // failed scan takes the error path. The log must be unmuted again before the note below, which
    // covers both outcomes.
    const core::Result scanned = core::ScanBus(engine, job.firstAddress, job.lastAddress, present);
    log.setMuted(false);
    std::string found;
    for (const std::uint8_t address : present) found += " " + hex(address);
    log.note("scan " + hex(job.firstAddress) + "-" + hex(job.lastAddress) + ": " +
             (scanned.completed() ? (present.empty() ? std::string("nothing answered") : std::to_string(present.size()) + " answered:" + found)
                                  : failureReason(scanned.failure, std::nullopt)));
    if (!scanned.completed()) {
        return fail(streams, kExitBusFailed, "scan: " + failureReason(scanned.failure, std::nullopt));
    }
    if (job.json) {
        std::vector<std::string> found;
        for (const std::uint8_t address : present) found.push_back(jsonString(hex(address)));
        std::fprintf(streams.out, "%s\n",
                     JsonObject().text("first", hex(job.firstAddress)).text("last", hex(job.lastAddress)).raw("present", jsonArray(found)).str().c_str());
        return kExitDone;
    }
    std::fprintf(streams.out, "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n");
    for (unsigned row = 0; row < 0x80; row += 0x10) {
        std::fprintf(streams.out, "%02x:", row);
        for (unsigned address = row; address < row + 0x10; ++address) {
            // Three cases per cell: blank for an address outside the requested range, the address
            // itself where a slave answered, and dashes where it was probed in vain. A range from
            // 0x08 leaves the first eight cells of row 00 blank.
            if (address < job.firstAddress || address > job.lastAddress) std::fprintf(streams.out, "   ");
            else if (std::find(present.begin(), present.end(), address) != present.end())
                std::fprintf(streams.out, " %02x", address);
            else std::fprintf(streams.out, " --");
        }
        std::fputc('\n', streams.out);
    }
    return kExitDone;
}

int runRead(const CommandContext& c, const core::TransferTiming& timing) {
    const Job& job = c.job;
    const Streams& streams = c.streams;
    const core::AdapterSession& session = c.session;
    CliLog& log = c.log;
    log.setSlave(job.slave);
    core::TransferEngine engine(session, core::Reporter{log, nullptr, &c.cancel}, timing);
    // The buffer is sized up front and filled by the read. The count has to fit 16 bits for the
    // call below, and --value needs at least one byte to print.
    std::vector<std::uint8_t> bytes(job.count);
    const auto begun = now();
    const core::Result read = core::GenericRead(engine, job.slave, job.param, bytes.data(), std::uint16_t(job.count));
    if (!read.completed()) return fail(streams, kExitBusFailed, busFailure("read", read.failure, job.slave, ""));
    log.AddLog(core::ReadSummaryLine(job.count), core::Severity::Success);
    say(c, "read %u bytes from %s in %.3f s", job.count, adapter::SlaveAddressText(job.slave).c_str(), secondsSince(begun));
    // --value is settled before any other output form, so with it neither a document nor a file is
    // produced.
    if (job.value) {
        std::fprintf(streams.out, "0x%02x\n", bytes.front());
        return kExitDone;
    }
    JsonObject json;
    addSlave(json, job.slave).raw("param", jsonBytes(job.param));
    // A register address of one or two bytes labels the dump (and Intel HEX records) with the registers'
    // own addresses; other parameter bytes mean nothing as an address.
    std::uint32_t firstRegister = 0;
    if (job.param.size() == 1) firstRegister = job.param[0];
    // The high byte comes first, so parameter bytes 01 20 label the data from 0x0120. With no
    // parameter bytes, or more than two, the labels start at 0.
    if (job.param.size() == 2) firstRegister = std::uint32_t(job.param[0]) << 8 | job.param[1];
    return writeOutput(c, bytes, firstRegister, json);
}

int runWrite(const CommandContext& c, const core::TransferTiming& timing) {
    const Job& job = c.job;
    const Streams& streams = c.streams;
    const core::AdapterSession& session = c.session;
    CliLog& log = c.log;
    log.setSlave(job.slave);
    core::TransferEngine engine(session, core::Reporter{log, nullptr, &c.cancel}, timing);
    std::uint32_t sent = 0;
    // Each frame repeats the parameter bytes ahead of its data, so they come off the room for
    // data: two parameter bytes leave two data bytes fewer per frame. The parameter must be
    // shorter than the request limit, or no room remains.
    const auto chunk = static_cast<std::uint16_t>(HID_SMBUS_MAX_WRITE_REQUEST - job.param.size());
    const core::Result written =
        core::GenericWrite(engine, job.slave, job.param, job.data.data(), job.data.size(), chunk, sent);
    // The count in sent places a failure partway through the data. Without data the parameter
    // bytes are the whole write, so there is no partial count to name.
    if (!written.completed())
        return fail(streams, kExitBusFailed,
                    busFailure("write", written.failure, job.slave,
                               job.data.empty() ? "" : "after " + std::to_string(sent) + " bytes"));
    // With no data, the parameter bytes are what was written, and their number is reported
    // instead.
    say(c, "wrote %zu bytes to %s", job.data.empty() ? job.param.size() : job.data.size(),
        adapter::SlaveAddressText(job.slave).c_str());
    return kExitDone;
}

int runXfer(const CommandContext& c, const core::TransferTiming& timing) {
    const Job& job = c.job;
    const Streams& streams = c.streams;
    CliLog& log = c.log;
    log.setSlave(job.slave);
    core::TransferEngine engine(c.session, core::Reporter{log, nullptr, &c.cancel}, timing);
    // A count of zero means that nothing is to be read, so the bytes in param go out as a plain
    // write. The chunk size of 1 is only a formality, as there is no data to divide.
    if (job.count == 0) {
        std::uint32_t sent = 0;
        const core::Result written = core::GenericWrite(engine, job.slave, job.param, nullptr, 0, 1, sent);
        if (!written.completed()) return fail(streams, kExitBusFailed, busFailure("xfer", written.failure, job.slave, ""));
        say(c, "wrote %zu bytes to %s", job.param.size(), adapter::SlaveAddressText(job.slave).c_str());
        return kExitDone;
    }
    std::vector<std::uint8_t> bytes(job.count);
    // The bytes in param are the written part of the transfer, and the count is the length of the
    // read that follows them.
    const core::Result read = core::GenericRead(engine, job.slave, job.param, bytes.data(), std::uint16_t(job.count));
    if (!read.completed()) return fail(streams, kExitBusFailed, busFailure("xfer", read.failure, job.slave, ""));
    log.AddLog(core::ReadSummaryLine(job.count), core::Severity::Success);
    std::string line;
    for (const std::uint8_t byte : bytes) {
        // The longest cell is " 0xff", five characters and the terminator, which fits. The space
        // is left out for the first byte, so 01 ff prints as "0x01 0xff".
        char cell[8];
        std::snprintf(cell, sizeof cell, line.empty() ? "0x%02x" : " 0x%02x", byte);
        line += cell;
    }
    std::fprintf(streams.out, "%s\n", line.c_str());
    return kExitDone;
}

// Reads the job's range back and compares it with job.data; the exit status of a verify.
int verifyPart(const CommandContext& c, core::TransferEngine& engine) {
    // The part read back here rather than by the core's verify, which keeps only the first difference:
    // a programmer's verify lists every differing range.
    constexpr std::size_t kRangesShown = 20;
    const Job& job = c.job;
    const Streams& streams = c.streams;
    CliLog& log = c.log;
    BarProgress progress(c, "verify", job.count);
    // The engine passed in reports no progress, so a second one is made on its session and timing
    // with the bar attached.
    core::TransferEngine reading(engine.session(), core::Reporter{log, &progress, &c.cancel}, engine.timing());
    std::vector<std::uint8_t> readBack(job.count);
    const core::Result read = core::EepromRead(reading, job.slave, job.eepromType, job.start, readBack.data(), job.count);
    progress.finish();
    if (!read.completed())
        return fail(streams, kExitBusFailed, busFailure("verify", read.failure, job.slave, eepromWhere(read.failure, job.start, progress.done())));
    // Two views of the same comparison: result holds the number of differing bytes and the first
    // difference, ranges the stretches they form. Both need job.data to hold at least count bytes.
    const core::VerifyResult result = core::CompareRange(job.start, job.data.data(), readBack.data(), job.count);
    const std::vector<AddressRange> ranges = differingRanges(job.start, job.data.data(), readBack.data(), job.count);
    // The verdict is about the whole range, which may span several block addresses, so the line is
    // logged without a slave.
    log.clearSlave();
    log.note("verify " + hex(job.start, 4) + "+" + std::to_string(job.count) + ": " +
             (ranges.empty() ? std::string("all match")
                             : std::to_string(result.differingBytes) + " bytes differ in " + std::to_string(ranges.size()) +
                                   " ranges: " + rangesText(ranges, kRangesShown)));
    // The document is printed for a match and a mismatch alike; a mismatch then goes on to the
    // error line and exit code below.
    if (job.json) {
        JsonObject json;
        addSlave(json.text("type", eeprom::TypeName(job.eepromType)), job.slave)
            .number("start", job.start)
            .number("count", job.count)
            .boolean("match", result.differingBytes == 0)
            .number("differing_bytes", result.differingBytes);
        if (result.differingBytes != 0) {
            json.raw("first_difference", JsonObject()
                                             .number("address", result.firstAddress)
                                             .number("expected", result.expected)
                                             .number("read", result.read)
                                             .str());
            std::vector<std::string> shown;
            // The list stops at the limit while range_count gives the full number: 35 differing
            // ranges yield 20 entries and a range_count of 35.
            for (std::size_t i = 0; i < ranges.size() && i < kRangesShown; ++i)
                shown.push_back(JsonObject().number("first", ranges[i].first).number("last", ranges[i].last).str());
            json.number("range_count", ranges.size()).raw("ranges", jsonArray(shown));
        }
        std::fprintf(streams.out, "%s\n", json.str().c_str());
    }
    // A mismatch exits with the same code as a failed read. The offset counts from the start of
    // the job: start 0x100 and a first difference at 0x10A give offset 10. The ranges are added
    // only when there are several, as a single one is placed by its first address.
    if (result.differingBytes != 0) {
        return fail(streams, kExitBusFailed,
                    "verify: " + std::to_string(result.differingBytes) + " of " + std::to_string(job.count) +
                        " bytes differ; the first at " + hex(result.firstAddress, 4) + " (offset " +
                        std::to_string(result.firstAddress - job.start) + "): expected " + hex(result.expected) +
                        ", read " + hex(result.read) +
                        (ranges.size() > 1 ? "; in " + std::to_string(ranges.size()) + " ranges: " + rangesText(ranges, kRangesShown)
                                           : std::string()));
    }
    say(c, "verified %u bytes of %s from %s: all match", job.count, eepromName(job).c_str(), hex(job.start, 4).c_str());
    return kExitDone;
}

// eeprom write --skip-equal: each write page of the range read first, and written only where it differs.
int writeDifferingPages(const CommandContext& c, core::TransferEngine& engine, BarProgress& progress) {
    const Job& job = c.job;
    const Streams& streams = c.streams;
    // No progress sink here: the core sees one page at a time, so its counts would start again
    // with each page. The bar is moved by the loop instead.
    core::TransferEngine paging(engine.session(), core::Reporter{c.log, nullptr, &c.cancel}, engine.timing());
    const std::uint32_t pageBytes = eeprom::WritePageBytes(job.eepromType);
    const std::uint32_t end = job.start + job.count;
    std::uint32_t pages = 0, written = 0, writtenBytes = 0;
    std::vector<std::uint8_t> held(pageBytes);
    for (std::uint32_t at = job.start; at < end;) {
        // Runs to the next page boundary or the end of the range, whichever is nearer. With
        // 16-byte pages and a start of 0x1A, the first piece is 6 bytes up to 0x20; whole pages
        // follow, and the last may be cut short. A piece never exceeds the page-sized buffer.
        const std::uint32_t length = std::min(end, (at / pageBytes + 1) * pageBytes) - at;
        const std::uint8_t* wanted = job.data.data() + (at - job.start);
        core::Result result = core::EepromRead(paging, job.slave, job.eepromType, at, held.data(), length);
        // A failed read must not be compared, since the buffer may hold an earlier page. It skips
        // the write and meets the same check below as a failed write.
        if (result.completed() && !std::equal(wanted, wanted + length, held.begin())) {
            result = core::EepromWrite(paging, job.slave, job.eepromType, at, wanted, length);
            ++written;
            writtenBytes += length;
        }
        if (!result.completed()) {
            progress.finish();
            // The address named is where this page's piece starts, whether the read or the write
            // failed. Pages written before it stay written.
            return fail(streams, kExitBusFailed, busFailure("eeprom write", result.failure, job.slave, "at " + hex(at, 4)));
        }
        ++pages;
        at += length;
        // Also moves the log on to the slave of the next page, which may lie in another block.
        progress.Progress(at - job.start, job.count);
    }
    progress.finish();
    say(c, "wrote %u of %u pages (%u bytes) to %s from %s; %u held the data already", written, pages, writtenBytes,
        eepromName(job).c_str(), hex(job.start, 4).c_str(), pages - written);
    return kExitDone;
}

int runEeprom(const CommandContext& c, const core::TransferTiming& timing) {
    const Job& job = c.job;
    const Streams& streams = c.streams;
    const core::AdapterSession& session = c.session;
    CliLog& log = c.log;
    // This engine has no progress sink. The verify takes its session and timing for an engine of
    // its own, as does the page-by-page write.
    core::TransferEngine engine(session, core::Reporter{log, nullptr, &c.cancel}, timing);
    const auto begun = now();
    if (job.command == Command::EepromVerify) return verifyPart(c, engine);

    if (job.command == Command::EepromRead) {
        BarProgress progress(c, "read", job.count);
        core::TransferEngine reading(session, core::Reporter{log, &progress, &c.cancel}, timing);
        std::vector<std::uint8_t> bytes(job.count);
        const core::Result read = core::EepromRead(reading, job.slave, job.eepromType, job.start, bytes.data(), job.count);
        progress.finish();
        if (!read.completed())
            return fail(streams, kExitBusFailed,
                        busFailure("eeprom read", read.failure, job.slave, eepromWhere(read.failure, job.start, progress.done())));
        log.AddLog(core::ReadSummaryLine(job.count), core::Severity::Success);
        const double seconds = secondsSince(begun);
        // The lower bound on the time keeps the rate from dividing by zero when the clock shows no
        // time passed. 32768 bytes in 2 s come out as 16.0 KiB/s.
        say(c, "read %u bytes of %s from %s in %.3f s (%.1f KiB/s)", job.count, eepromName(job).c_str(),
            hex(job.start, 4).c_str(), seconds, job.count / 1024.0 / std::max(seconds, 1e-9));
        JsonObject json;
        addSlave(json.text("type", eeprom::TypeName(job.eepromType)), job.slave).number("start", job.start);
        return writeOutput(c, bytes, job.start, json);
    }

    // Reached for a write alone, as verify and read have returned above. Both ways of writing
    // finish this bar before a verify draws its own.
    BarProgress progress(c, "write", job.count);
    if (job.skipEqual) {
        const int code = writeDifferingPages(c, engine, progress);
        // A failed write returns its own code and is not verified; otherwise the verify decides
        // the exit status. It reads the whole range, including the pages that were skipped as
        // equal.
        if (code != kExitDone || !job.verifyAfterWrite) return code;
        return verifyPart(c, engine);
    }
    core::TransferEngine writing(session, core::Reporter{log, &progress, &c.cancel}, timing);
    const core::Result written =
        core::EepromWrite(writing, job.slave, job.eepromType, job.start, job.data.data(), job.count);
    progress.finish();
    // The bar's count stays readable after finish, so the failure can be placed even when it names
    // no address.
    if (!written.completed())
        return fail(streams, kExitBusFailed,
                    busFailure("eeprom write", written.failure, job.slave, eepromWhere(written.failure, job.start, progress.done())));
    const double seconds = secondsSince(begun);
    say(c, "wrote %u bytes to %s from %s in %.3f s (%.1f KiB/s)", job.count, eepromName(job).c_str(),
        hex(job.start, 4).c_str(), seconds, job.count / 1024.0 / std::max(seconds, 1e-9));
    if (!job.verifyAfterWrite) return kExitDone;
    return verifyPart(c, engine);
}

}  // namespace cli

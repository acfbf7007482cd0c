#include "cli/IntelHex.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <srecord/input/file/intel.h>
#include <srecord/memory.h>
#include <srecord/output/file/intel.h>
#include <srecord/quit.h>
#include <srecord/record.h>

namespace cli {
namespace {

// srecord reports a fatal parse error through a quit object whose default ends the process; this one
// keeps the first message and unwinds to the caller instead. The reader's warnings come as messages too:
// a line that is not a record (skipped) or a missing end record, each a sign of a damaged or cut file
// whose data would end short; they refuse the file as well.
class KeepMessageQuit : public srecord::quit {
public:
    struct Stop {};
    std::string message;

    void fatal_error_v(const char* format, va_list args) override {
        keep(format, args, nullptr);
        throw Stop{};
    }
    void fatal_error_errno_v(const char* format, va_list args) override {
        const int error = errno;
        keep(format, args, std::strerror(error));
        throw Stop{};
    }
    void warning_v(const char*, va_list) override {}
    // The file's own fatal errors come here, already prefixed with the file name and line.
    void message_v(const char* format, va_list args) override { keep(format, args, nullptr); }
    void exit(int) override { throw Stop{}; }

private:
    void keep(const char* format, va_list args, const char* reason) {
        if (!message.empty()) return;
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        message = text;
        if (reason) message += std::string(": ") + reason;
        replace("warning: ignoring garbage lines", "a line that is not an Intel HEX record");
        replace("warning: ", "");
    }
    void replace(const std::string& from, const std::string& to) {
        if (const auto at = message.find(from); at != std::string::npos) message.replace(at, from.size(), to);
    }
};

std::string hexAddress(unsigned long address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04lX", address);
    return text;
}

}  // namespace

std::optional<AddressedBytes> readIntelHex(const std::string& path, std::string& error) {
    // srecord's open reports a missing file through the default quit; look first.
    if (!std::ifstream(path)) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    KeepMessageQuit quit;
    srecord::memory memory;
    try {
        srecord::input::pointer input = srecord::input_file_intel::create(path);
        input->set_quit(quit);
        memory.reader(input, srecord::defcon_ignore, srecord::defcon_fatal_error);
    } catch (const KeepMessageQuit::Stop&) {
        error = quit.message.empty() ? path + ": not a valid Intel HEX file" : quit.message;
        return std::nullopt;
    }
    if (!quit.message.empty()) {  // a warning: read to the end, but not to be trusted
        error = quit.message;
        return std::nullopt;
    }
    if (memory.empty()) {
        error = path + ": holds no data";
        return std::nullopt;
    }
    const unsigned long lower = memory.get_lower_bound();
    const unsigned long upper = memory.get_upper_bound();
    AddressedBytes block;
    block.start = static_cast<std::uint32_t>(lower);
    block.bytes.reserve(upper - lower);
    for (unsigned long address = lower; address < upper; ++address) {
        if (!memory.set_p(address)) {
            error = path + ": no data at " + hexAddress(address) + " (the data must be one block, from " +
                    hexAddress(lower) + " to " + hexAddress(upper - 1) + ")";
            return std::nullopt;
        }
        block.bytes.push_back(static_cast<std::uint8_t>(memory.get(address)));
    }
    return block;
}

bool writeIntelHex(const std::string& path, const AddressedBytes& block, std::string& error) {
    const std::string partial = path + ".partial";
    // srecord's open reports a failure through the default quit; make sure the file can be made first.
    if (!std::ofstream(partial, std::ios::trunc)) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    {
        srecord::output::pointer output = srecord::output_file_intel::create(partial);
        constexpr std::size_t kRecordBytes = 16;
        for (std::size_t offset = 0; offset < block.bytes.size(); offset += kRecordBytes) {
            const std::size_t count = std::min(kRecordBytes, block.bytes.size() - offset);
            const srecord::record record(srecord::record::type_data,
                                         static_cast<srecord::record::address_t>(block.start + offset),
                                         block.bytes.data() + offset, count);
            output->write(record);
        }
    }  // the end-of-file record is written as the output closes
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

}  // namespace cli

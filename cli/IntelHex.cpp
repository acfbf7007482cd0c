#include "cli/IntelHex.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <srecord/input/file/intel.h>
#include <srecord/memory.h>
#include <srecord/output/file/intel.h>
#include <srecord/quit.h>
#include <srecord/record.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "cli/HexNumber.h"
#include "platform/FileSave.h"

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

// srecord reads and writes files by name only. It is given the name of an open descriptor: a memory file
// holding the text to read, or a pipe whose other end a thread of ours drains. Neither touches the disk, so
// srecord's own file errors (which would end the process through its default quit) cannot happen, and no
// temporary file is ever left behind.
std::string descriptorName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string reason() { return std::string(" (") + std::strerror(errno) + ")"; }

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool looksLikeIntelHex(const std::vector<std::uint8_t>& content) {
    std::size_t i = 0;
    while (i < content.size() && (content[i] == ' ' || content[i] == '\t' || content[i] == '\r' || content[i] == '\n')) ++i;
    if (i >= content.size() || content[i] != ':') return false;
    ++i;
    std::vector<unsigned> bytes;
    while (i + 1 < content.size() && hexDigit(content[i]) >= 0 && hexDigit(content[i + 1]) >= 0) {
        bytes.push_back(unsigned(hexDigit(content[i]) * 16 + hexDigit(content[i + 1])));
        i += 2;
    }
    const bool lineEnds = i == content.size() || content[i] == '\r' || content[i] == '\n';
    // count, two address bytes, type, the data, checksum; the bytes add up to 0; types 00 to 05.
    if (!lineEnds || bytes.size() < 5 || bytes.size() != 5 + bytes[0] || bytes[3] > 5) return false;
    unsigned sum = 0;
    for (const unsigned b : bytes) sum += b;
    return sum % 256 == 0;
}

std::optional<AddressedBytes> parseIntelHex(const std::vector<std::uint8_t>& text, const std::string& name, std::string& error,
                                            std::optional<std::uint8_t> gapFill) {
    const int fd = ::memfd_create("merivax-cli-hex", MFD_CLOEXEC);
    if (fd < 0 || !writeAll(fd, text.data(), text.size()) || ::lseek(fd, 0, SEEK_SET) != 0) {
        error = name + ": cannot be read" + reason();
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    const std::string source = descriptorName(fd);
    // srecord's open reports a failure through the default quit; look first.
    if (!std::ifstream(source)) {
        error = name + ": cannot be read" + reason();
        ::close(fd);
        return std::nullopt;
    }
    KeepMessageQuit quit;
    srecord::memory memory;
    bool good = true;
    try {
        srecord::input::pointer input = srecord::input_file_intel::create(source);
        input->set_quit(quit);
        memory.reader(input, srecord::defcon_ignore, srecord::defcon_fatal_error);
    } catch (const KeepMessageQuit::Stop&) {
        good = false;
    }
    ::close(fd);
    // srecord names the file it read: the descriptor, which the user never saw.
    for (auto at = quit.message.find(source); at != std::string::npos; at = quit.message.find(source))
        quit.message.replace(at, source.size(), name);
    if (!good) {
        error = quit.message.empty() ? name + ": not a valid Intel HEX file" : quit.message;
        return std::nullopt;
    }
    if (!quit.message.empty()) {  // a warning: read to the end, but not to be trusted
        error = quit.message;
        return std::nullopt;
    }
    if (memory.empty()) {
        error = name + ": holds no data";
        return std::nullopt;
    }
    const unsigned long lower = memory.get_lower_bound();
    const unsigned long upper = memory.get_upper_bound();
    AddressedBytes block;
    block.start = static_cast<std::uint32_t>(lower);
    block.bytes.reserve(upper - lower);
    for (unsigned long address = lower; address < upper; ++address) {
        if (!memory.set_p(address)) {
            if (gapFill) {
                block.bytes.push_back(*gapFill);
                continue;
            }
            error = name + ": no data at " + hex(static_cast<std::uint32_t>(address), 4) + " (the data must be one block, from " +
                    hex(static_cast<std::uint32_t>(lower), 4) + " to " + hex(static_cast<std::uint32_t>(upper - 1), 4) + "; --fill XX writes the gaps as XX)";
            return std::nullopt;
        }
        block.bytes.push_back(static_cast<std::uint8_t>(memory.get(address)));
    }
    return block;
}

bool intelHexText(const AddressedBytes& block, std::vector<std::uint8_t>& text, std::string& error) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = "Intel HEX: no pipe to make it through" + reason();
        return false;
    }
    text.clear();
    std::thread drain([&text, readEnd = ends[0]] {
        std::uint8_t buffer[65536];
        for (;;) {
            const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.insert(text.end(), buffer, buffer + got);
        }
    });
    const std::string sink = descriptorName(ends[1]);
    // srecord's open reports a failure through the default quit; try the same open first.
    const int probe = ::open(sink.c_str(), O_WRONLY | O_CLOEXEC);
    const bool opened = probe >= 0;
    if (opened) ::close(probe);
    else error = "Intel HEX: " + sink + " cannot be opened" + reason();
    if (opened) {
        // srecord opens the name when it first writes: our end stays open until it has closed its own.
        srecord::output::pointer output = srecord::output_file_intel::create(sink);
        constexpr std::size_t kRecordBytes = 16;
        for (std::size_t offset = 0; offset < block.bytes.size(); offset += kRecordBytes) {
            const std::size_t count = std::min(kRecordBytes, block.bytes.size() - offset);
            const srecord::record record(srecord::record::type_data,
                                         static_cast<srecord::record::address_t>(block.start + offset),
                                         block.bytes.data() + offset, count);
            output->write(record);
        }
    }  // the end-of-file record is written as the output closes
    ::close(ends[1]);  // the last writer gone: the drain reads to the end
    drain.join();
    ::close(ends[0]);
    return opened;
}

std::optional<AddressedBytes> readIntelHex(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read" + reason();
        return std::nullopt;
    }
    const std::vector<std::uint8_t> text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = path + ": cannot be read" + reason();
        return std::nullopt;
    }
    return parseIntelHex(text, path, error);
}

bool writeIntelHex(const std::string& path, const AddressedBytes& block, std::string& error) {
    std::vector<std::uint8_t> text;
    if (!intelHexText(block, text, error)) return false;
    errno = 0;
    if (!platform::SaveFileContent(QString::fromStdString(path), QByteArrayView(text.data(), qsizetype(text.size())))) {
        error = path + ": cannot be written" + (errno != 0 ? reason() : std::string());
        return false;
    }
    return true;
}

}  // namespace cli

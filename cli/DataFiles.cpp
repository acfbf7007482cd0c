/*
 * Loads input data and saves output data as raw bytes or Intel HEX, with "-" standing for standard
 * input or output. loadDataFile settles the format and returns the bytes with their start address;
 * checkWritable tests a destination early, and saveDataFile fills it after the transfer. Failures
 * come back as one line, with the system's reason where errno gives one.
 */
#include "cli/DataFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSave.h"

namespace cli {
namespace {

// "dump.bin" gives ".", "/dump.bin" gives "/" and "out/dump.bin" gives "out".
std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads errno, so it has to be called before anything else can change it.
std::string reason() { return std::string(" (") + std::strerror(errno) + ")"; }

// Only text is lowered, so end must be given in lower case: "DUMP.HEX" matches ".hex", but nothing
// matches ".HEX".
bool endsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
    return true;
}

// The whole content of a file or of standard input, read once (a pipe cannot be read again).
bool readAll(const std::string& path, std::vector<std::uint8_t>& content, std::string& error) {
    if (isStandardStream(path)) {
        std::uint8_t buffer[65536];
        for (;;) {
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
            content.insert(content.end(), buffer, buffer + got);
            // A short read means the end or an error; ferror below tells which. The bytes that did
            // arrive are kept first, so the last partial block is not lost.
            if (got < sizeof buffer) break;
        }
        if (std::ferror(stdin)) {
            error = "standard input: cannot be read" + reason();
            return false;
        }
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read" + reason();
        return false;
    }
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": cannot be read" + reason();
        return false;
    }
    return true;
}

}  // namespace

bool isStandardStream(const std::string& path) { return path == "-"; }
std::string inputName(const std::string& path) { return isStandardStream(path) ? "standard input" : path; }
std::string outputName(const std::string& path) { return isStandardStream(path) ? "standard output" : path; }

bool isIntelHexName(const std::string& path) { return endsWith(path, ".hex") || endsWith(path, ".ihx") || endsWith(path, ".ihex"); }

std::optional<LoadedData> loadDataFile(const std::string& path, std::optional<DataFormat> format, std::string& error,
                                       std::optional<std::uint8_t> gapFill) {
    // A folder is caught before reading because opening one as a stream can succeed on Linux and
    // fail only later, with a less helpful reason.
    if (!isStandardStream(path)) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            error = path + ": cannot be read" + reason();
            return std::nullopt;
        }
        if (S_ISDIR(info.st_mode)) {
            error = path + ": is a folder, not a file";
            return std::nullopt;
        }
    }
    LoadedData loaded;
    std::vector<std::uint8_t> content;
    if (!readAll(path, content, error)) return std::nullopt;
    const std::string name = inputName(path);
    // --format wins, then the file's name, then its content. Text that looks like Intel HEX is
    // parsed as such even from standard input or a file named .bin; --format raw keeps it as plain
    // bytes.
    loaded.format = format ? *format
                    : isIntelHexName(path) || looksLikeIntelHex(content) ? DataFormat::IntelHex
                                                                         : DataFormat::Raw;
    if (loaded.format == DataFormat::IntelHex) {
        auto block = parseIntelHex(content, name, error, gapFill);
        if (!block) return std::nullopt;
        loaded.block = std::move(*block);
        return loaded;
    }
    // Only raw data is tested for being empty here; an Intel HEX file is left to parseIntelHex.
    if (content.empty()) {
        error = name + ": is empty";
        return std::nullopt;
    }
    loaded.block.bytes = std::move(content);
    return loaded;
}

// An existing file must itself be writable; for a new one its folder must be, since that is where
// the entry is made. The answer describes this moment only, so saveDataFile still reports its own
// failure.
bool checkWritable(const std::string& path, const std::string& what, std::string& error) {
    if (isStandardStream(path)) return true;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = what + " " + path + ": is a folder, not a file";
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            error = what + " " + path + ": cannot be written" + reason();
            return false;
        }
        return true;
    }
    if (::access(directoryOf(path).c_str(), W_OK) != 0) {
        error = what + " " + path + ": cannot be made" + reason();
        return false;
    }
    return true;
}

// There is no content to look at yet, so without --format the name alone decides and standard
// output gets raw bytes.
DataFormat outputFormat(const std::string& path, std::optional<DataFormat> format) {
    if (format) return *format;
    return isIntelHexName(path) ? DataFormat::IntelHex : DataFormat::Raw;
}

bool saveDataFile(const std::string& path, DataFormat format, const AddressedBytes& block, std::FILE* standardOutput,
                  std::string& error) {
    std::vector<std::uint8_t> text;
    // The conversion comes before the destination is touched, so a block that cannot be written as
    // Intel HEX leaves an existing file as it was.
    if (format == DataFormat::IntelHex && !intelHexText(block, text, error)) return false;
    const std::vector<std::uint8_t>& content = format == DataFormat::IntelHex ? text : block.bytes;
    if (isStandardStream(path)) {
        std::fwrite(content.data(), 1, content.size(), standardOutput);
        return true;
    }
    // Cleared so that a failed save that sets no errno is not given the reason of some earlier
    // call.
    errno = 0;
    if (!platform::SaveFileContent(QString::fromStdString(path),
                                   QByteArrayView(content.data(), static_cast<qsizetype>(content.size())))) {
        error = path + ": cannot be written" + (errno != 0 ? reason() : std::string());
        return false;
    }
    return true;
}

}  // namespace cli

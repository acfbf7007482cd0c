#include "cli/DataFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSave.h"

namespace cli {
namespace {

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string reason() { return std::string(" (") + std::strerror(errno) + ")"; }

// The Intel HEX text of a block, made in a file of the temporary folder (srecord writes to files only).
bool intelHexText(const AddressedBytes& block, std::vector<std::uint8_t>& text, std::string& error) {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/merivax-cli-XXXXXX.hex";
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) {
        error = name + ": cannot be made" + reason();
        return false;
    }
    ::close(fd);
    const bool written = writeIntelHex(name, block, error);
    if (written) {
        std::ifstream in(name, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(name.c_str());
    return written;
}

}  // namespace

bool isIntelHexName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".hex";
}

std::optional<AddressedBytes> loadDataFile(const std::string& path, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = path + ": cannot be read" + reason();
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        error = path + ": is a folder, not a file";
        return std::nullopt;
    }
    if (isIntelHexName(path)) return readIntelHex(path, error);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read" + reason();
        return std::nullopt;
    }
    AddressedBytes block;
    block.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": cannot be read" + reason();
        return std::nullopt;
    }
    if (block.bytes.empty()) {
        error = path + ": is empty";
        return std::nullopt;
    }
    return block;
}

bool checkWritable(const std::string& path, const std::string& what, std::string& error) {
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

bool saveDataFile(const std::string& path, const AddressedBytes& block, std::string& error) {
    std::vector<std::uint8_t> text;
    if (isIntelHexName(path) && !intelHexText(block, text, error)) return false;
    const std::vector<std::uint8_t>& content = isIntelHexName(path) ? text : block.bytes;
    // The window's save rule: a file is replaced atomically (written in place where its folder takes no new
    // file), a link is followed to the file it names, a pipe or a device is written into.
    errno = 0;
    if (!platform::SaveFileContent(QString::fromStdString(path),
                                   QByteArrayView(content.data(), static_cast<qsizetype>(content.size())))) {
        error = path + ": cannot be written" + (errno != 0 ? reason() : std::string());
        return false;
    }
    return true;
}

}  // namespace cli

// The data files of the command line: raw binary, or Intel HEX when the name ends in .hex (any case).
#pragma once

#include <optional>
#include <string>

#include "cli/IntelHex.h"

namespace cli {

bool isIntelHexName(const std::string& path);

// The file's bytes; for Intel HEX with the address of the first. Nothing, with a one-line reason, when the
// file cannot be read, is malformed or holds no data.
std::optional<AddressedBytes> loadDataFile(const std::string& path, std::string& error);

// Whether `path` can be written (an existing file replaced, or a new one made), checked before any
// bus traffic; false with a one-line reason.
bool checkWritable(const std::string& path, const std::string& what, std::string& error);

// Writes the bytes; Intel HEX records carry the addresses from block.start on. Saved as the window saves:
// a file is replaced only when it is written completely (written in place where its folder takes no new
// file), a link is followed to its target, a named pipe or a device (/dev/stdout) is written into.
bool saveDataFile(const std::string& path, const AddressedBytes& block, std::string& error);

}  // namespace cli

// The data files of the command line: raw binary or Intel HEX, by --format, else by the name (.hex, .ihx,
// .ihex, any case), else, for input, by the content; "-" is standard input or output.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "cli/IntelHex.h"

namespace cli {

enum class DataFormat { Raw, IntelHex };

// "-": standard input for a file read, standard output for a file written.
bool isStandardStream(const std::string& path);
// The name for messages: the path, or "standard input" / "standard output" for "-".
std::string inputName(const std::string& path);
std::string outputName(const std::string& path);

bool isIntelHexName(const std::string& path);

struct LoadedData {
    AddressedBytes block;  // for Intel HEX, at the address of its first byte
    DataFormat format = DataFormat::Raw;
};

// The file's bytes (or standard input's), in `format` or the one its name or content shows. Nothing, with a
// one-line reason, when it cannot be read, is malformed or holds no data.
// gapFill: what the gaps between Intel HEX records become (none: a gap is refused).
std::optional<LoadedData> loadDataFile(const std::string& path, std::optional<DataFormat> format, std::string& error,
                                       std::optional<std::uint8_t> gapFill = std::nullopt);

// Whether `path` can be written (an existing file replaced, or a new one made), checked before any
// bus traffic; false with a one-line reason. "-" always can.
bool checkWritable(const std::string& path, const std::string& what, std::string& error);

// The format a file written to `path` gets: `format`, else Intel HEX for its name, else raw.
DataFormat outputFormat(const std::string& path, std::optional<DataFormat> format);

// Writes the bytes; Intel HEX records carry the addresses from block.start on. "-" goes to `standardOutput`
// (whose errors the runner reports when it flushes it). Other names are saved by platform/FileSave.h's
// rule: a file is replaced only when it is written completely, a link is followed to its target, a pipe, a
// device or an open descriptor (/dev/stdout, /dev/fd/N) is written as it is.
bool saveDataFile(const std::string& path, DataFormat format, const AddressedBytes& block, std::FILE* standardOutput,
                  std::string& error);

}  // namespace cli

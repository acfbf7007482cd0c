// Intel HEX files, read and written through srecord's library (the codec programmers' tools share).
// A file holds one block of bytes at the addresses its records give; a block with a gap is refused, since
// every transfer here covers one range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct AddressedBytes {
    std::uint32_t start = 0;
    std::vector<std::uint8_t> bytes;
};

// The block of an Intel HEX file; nothing, with a one-line reason naming the file (and the line or the
// address where it can), when the file is unreadable, malformed, empty or has a gap.
std::optional<AddressedBytes> readIntelHex(const std::string& path, std::string& error);

// Writes the block as Intel HEX (extended linear address records above 64 KiB) to a file beside `path`
// that then replaces it, so that a failure leaves the old file; false with a one-line reason.
bool writeIntelHex(const std::string& path, const AddressedBytes& block, std::string& error);

}  // namespace cli

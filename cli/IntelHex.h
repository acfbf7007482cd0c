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

// Whether the content starts as Intel HEX does: its first line a valid record (':', the byte count, the
// address, a type 00 to 05, the data and a checksum that adds up).
bool looksLikeIntelHex(const std::vector<std::uint8_t>& content);

// The block that Intel HEX text holds; nothing, with a one-line reason that begins with `name` (and gives
// the line or the address where it can), when the text is malformed, empty or has a gap.
// gapFill: the value of the bytes between records; without one, a gap is refused.
std::optional<AddressedBytes> parseIntelHex(const std::vector<std::uint8_t>& text, const std::string& name,
                                            std::string& error, std::optional<std::uint8_t> gapFill = std::nullopt);
// The Intel HEX text of a block (extended linear address records above 64 KiB, the end record last); false
// with a one-line reason when the system gives no pipe to make it through. No file is made.
bool intelHexText(const AddressedBytes& block, std::vector<std::uint8_t>& text, std::string& error);

// The block of an Intel HEX file, as parseIntelHex; its reasons name the file.
std::optional<AddressedBytes> readIntelHex(const std::string& path, std::string& error);
// Writes the block as Intel HEX by the save rule of platform/FileSave.h (a failure leaves the old file);
// false with a one-line reason.
bool writeIntelHex(const std::string& path, const AddressedBytes& block, std::string& error);

}  // namespace cli

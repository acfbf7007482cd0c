/*
 * Compares two buffers byte by byte and gathers the mismatches into inclusive address ranges,
 * which a second function turns into short text for a message. Both buffers must hold at least
 * count bytes; a count of 0 gives no ranges.
 */
#include "cli/DifferingRanges.h"

#include "cli/HexNumber.h"

namespace cli {
std::vector<AddressRange> differingRanges(std::uint32_t startAddress, const std::uint8_t* expected, const std::uint8_t* read,
                                          std::uint32_t count) {
    std::vector<AddressRange> ranges;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (expected[i] == read[i]) continue;
        const std::uint32_t at = startAddress + i;
        // With startAddress 0x0200 and differences at indexes 1, 2 and 5, the ranges are
        // 0x0201-0x0202 and 0x0205 alone.
        if (!ranges.empty() && ranges.back().last + 1 == at) ranges.back().last = at;
        else ranges.push_back({at, at});
    }
    return ranges;
}

std::string rangesText(const std::vector<AddressRange>& ranges, std::size_t shown) {
    std::string text;
    for (std::size_t i = 0; i < ranges.size() && i < shown; ++i) {
        if (i) text += ", ";
        text += hex(ranges[i].first, 4);
        if (ranges[i].last != ranges[i].first) text += "-" + hex(ranges[i].last, 4);
    }
    if (ranges.size() > shown) text += ", and " + std::to_string(ranges.size() - shown) + " more";
    return text;
}

}  // namespace cli

#include "cli/DifferingRanges.h"

#include <cstdio>

namespace cli {
namespace {

std::string address(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

std::vector<AddressRange> differingRanges(std::uint32_t startAddress, const std::uint8_t* expected, const std::uint8_t* read,
                                          std::uint32_t count) {
    std::vector<AddressRange> ranges;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (expected[i] == read[i]) continue;
        const std::uint32_t at = startAddress + i;
        if (!ranges.empty() && ranges.back().last + 1 == at) ranges.back().last = at;
        else ranges.push_back({at, at});
    }
    return ranges;
}

std::string rangesText(const std::vector<AddressRange>& ranges, std::size_t shown) {
    std::string text;
    for (std::size_t i = 0; i < ranges.size() && i < shown; ++i) {
        if (i) text += ", ";
        text += address(ranges[i].first);
        if (ranges[i].last != ranges[i].first) text += "-" + address(ranges[i].last);
    }
    if (ranges.size() > shown) text += ", and " + std::to_string(ranges.size() - shown) + " more";
    return text;
}

}  // namespace cli

// The runs of differing bytes that a verify found, as a programmer's verify lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct AddressRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;  // inclusive
};

// The runs of consecutive addresses where `expected` and `read` differ, from startAddress on.
std::vector<AddressRange> differingRanges(std::uint32_t startAddress, const std::uint8_t* expected, const std::uint8_t* read,
                                          std::uint32_t count);

// "0x0101-0x0102, 0x0110" for the first `shown` ranges, then ", and N more".
std::string rangesText(const std::vector<AddressRange>& ranges, std::size_t shown);

}  // namespace cli

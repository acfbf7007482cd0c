// Verify of an EEPROM range: after a write, the same range read back and compared with what was written.
// Shared by the window ("写入并校验") and the command line (eeprom write --verify, eeprom verify).
#pragma once

#include <cstdint>

#include "core/TransferEngine.h"

namespace core {

struct VerifyResult {
    std::uint32_t differingBytes = 0;  // 0: the part holds what was expected
    std::uint32_t firstAddress = 0;    // memory address of the first difference
    std::uint8_t expected = 0;         // the byte written there
    std::uint8_t read = 0;             // the byte read back
};

// Reads lengthBytes from startAddress back (as EepromRead does) and compares them with `expected`.
// Completed when the part could be read, with the comparison in `result` and one line in the log: a success
// when every byte matches, an error with the first differing address, both bytes and the count otherwise.
// A read that does not complete ends it as EepromRead does (its own lines and failure, no comparison).
Result EepromVerify(TransferEngine& engine, std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                     const std::uint8_t* expected, std::uint32_t lengthBytes, VerifyResult& result);

// Compares two ranges of lengthBytes: the count of differences and the first of them (its offset from 0
// added to startAddress).
VerifyResult CompareRange(std::uint32_t startAddress, const std::uint8_t* expected, const std::uint8_t* read,
                          std::uint32_t lengthBytes);

}  // namespace core

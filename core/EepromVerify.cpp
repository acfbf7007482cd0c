/*
 * Reads an EEPROM range back into a temporary buffer and compares it byte by byte with the
 * expected data. The bus work is left to EepromRead, and CompareRange is a plain memory comparison
 * that needs no engine. The Result tells only how the read ended; whether the bytes match is in
 * the VerifyResult.
 */
#include "core/EepromVerify.h"

#include <vector>

#include "core/EepromCommands.h"
#include "core/Text.h"

namespace core {

VerifyResult CompareRange(std::uint32_t startAddress, const std::uint8_t* expected, const std::uint8_t* read,
                          std::uint32_t lengthBytes) {
    VerifyResult result;
    for (std::uint32_t i = 0; i < lengthBytes; ++i) {
        if (expected[i] == read[i]) continue;
        // The old count is tested, so only the first difference is recorded while later ones are
        // just counted.
        if (result.differingBytes++ == 0) {
            result.firstAddress = startAddress + i;
            result.expected = expected[i];
            result.read = read[i];
        }
    }
    return result;
}

Result EepromVerify(TransferEngine& engine, std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                    const std::uint8_t* expected, std::uint32_t lengthBytes, VerifyResult& result) {
    // Cleared first so that a read that stops early leaves no earlier comparison behind.
    result = VerifyResult{};
    engine.reporter().log.AddLog("正在校验...", Severity::Info);
    std::vector<std::uint8_t> readBack(lengthBytes);
    const Result read = EepromRead(engine, baseSlaveAddress, typeIndex, startAddress, readBack.data(), lengthBytes);
    // After an incomplete read the buffer may still hold its initial zeros, which must not be
    // compared.
    if (!read.completed()) return read;
    result = CompareRange(startAddress, expected, readBack.data(), lengthBytes);
    if (result.differingBytes == 0) {
        engine.reporter().log.AddLog(Format("校验成功! %u字节与写入的一致", lengthBytes), Severity::Success);
    } else {
        engine.reporter().log.AddLog(Format("校验失败! 地址%04X 写入%02X 读出%02X, 共%u字节不一致", result.firstAddress,
                                            result.expected, result.read, result.differingBytes),
                                     Severity::Error);
    }
    return Result::Done();
}

}  // namespace core

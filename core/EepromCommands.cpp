#include "core/EepromCommands.h"

#include <algorithm>
#include <vector>

#include "core/CommandProgress.h"
#include "core/Text.h"

namespace core {

Outcome EepromRead(TransferEngine& engine, std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                   std::uint8_t* destination, std::uint32_t lengthBytes) {
    CommandProgress progress(engine.reporter(), lengthBytes);
    for (const eeprom::Request& request : eeprom::PlanRead(baseSlaveAddress, typeIndex, startAddress, lengthBytes)) {
        if (progress.StopBeforeRequest()) return Outcome::Cancelled;
        const Outcome outcome = engine.Read(request.slaveAddress, destination + request.dataOffset, request.dataBytes,
                                            request.addressByteCount, request.addressBytes);
        if (!progress.Continue(outcome, request.dataBytes)) return outcome;
    }
    return Outcome::Completed;
}

Outcome EepromWrite(TransferEngine& engine, std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                    const std::uint8_t* data, std::uint32_t lengthBytes) {
    CommandProgress progress(engine.reporter(), lengthBytes);
    // Two address bytes and one write page at most.
    std::uint8_t frame[2 + eeprom::kMaxWritePageBytes];
    std::uint32_t written = 0;
    for (const eeprom::Request& request : eeprom::PlanWrite(baseSlaveAddress, typeIndex, startAddress, lengthBytes)) {
        if (progress.StopBeforeRequest()) return Outcome::Cancelled;
        std::copy(request.addressBytes, request.addressBytes + request.addressByteCount, frame);
        std::copy(data + request.dataOffset, data + request.dataOffset + request.dataBytes,
                  frame + request.addressByteCount);
        const Outcome outcome = engine.Write(request.slaveAddress, frame,
                                             static_cast<std::uint16_t>(request.addressByteCount + request.dataBytes));
        if (!progress.Continue(outcome, request.dataBytes)) return outcome;
        written += request.dataBytes;
    }
    engine.reporter().log.AddLog(Format("成功写入%d字节!", static_cast<int>(written)), clBlue);
    return Outcome::Completed;
}

std::chrono::microseconds ExpectedEepromReadTime(const TransferTiming& timing, int typeIndex, std::uint16_t startAddress,
                                                 std::uint32_t lengthBytes, std::uint32_t bitRateHz) {
    std::chrono::microseconds total{0};
    for (const eeprom::Request& request : eeprom::PlanRead(0, typeIndex, startAddress, lengthBytes))
        total += timing.ExpectedTransferTime(BusBits(request.addressByteCount, request.dataBytes, 2), bitRateHz);
    return total;
}

std::chrono::microseconds ExpectedEepromWriteTime(const TransferTiming& timing, int typeIndex, std::uint16_t startAddress,
                                                  std::uint32_t lengthBytes, std::uint32_t bitRateHz) {
    std::chrono::microseconds total{0};
    for (const eeprom::Request& request : eeprom::PlanWrite(0, typeIndex, startAddress, lengthBytes))
        total += timing.ExpectedTransferTime(BusBits(request.addressByteCount + request.dataBytes, 0, 1), bitRateHz);
    return total;
}

}  // namespace core

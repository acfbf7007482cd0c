/*
 * Carries out EEPROM reads and writes as the series of requests that the eeprom planner makes of a
 * range, and estimates how long such a series takes. Both commands follow the same loop: check for
 * cancel, send one request, count its bytes, and stop at the first request that does not complete.
 * The estimates walk the same plans without touching the bus.
 */
#include "core/EepromCommands.h"

#include <algorithm>
#include <vector>

#include "core/CommandProgress.h"
#include "core/Text.h"

namespace core {

namespace {

// A request's failure, placed in the part.
Result At(const eeprom::Request& request, Result result) {
    // Overwrites the failure's addresses with those of the planned request, since the engine is
    // given the memory address only as raw address bytes.
    result.failure.slaveAddress = request.slaveAddress;
    result.failure.dataAddress = request.memoryAddress;
    return result;
}

}  // namespace

Result EepromRead(TransferEngine& engine, std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                  std::uint8_t* destination, std::uint32_t lengthBytes) {
    CommandProgress progress(engine.reporter(), lengthBytes);
    for (const eeprom::Request& request : eeprom::PlanRead(baseSlaveAddress, typeIndex, startAddress, lengthBytes)) {
        if (progress.StopBeforeRequest()) return CancelledAt(request.slaveAddress, request.memoryAddress);
        // Each request fills its own slice of destination, so after a cancel or failure the slices
        // read earlier stay filled.
        const Result result = engine.Read(request.slaveAddress, destination + request.dataOffset, request.dataBytes,
                                          request.addressByteCount, request.addressBytes);
        if (!progress.Continue(result, request.dataBytes)) return At(request, result);
    }
    return Result::Done();
}

Result EepromWrite(TransferEngine& engine, std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                   const std::uint8_t* data, std::uint32_t lengthBytes) {
    // The total is the data alone; the address bytes sent with each request are not counted.
    CommandProgress progress(engine.reporter(), lengthBytes);
    // Two address bytes and one write page at most.
    std::uint8_t frame[2 + eeprom::kMaxWritePageBytes];
    std::uint32_t written = 0;
    for (const eeprom::Request& request : eeprom::PlanWrite(baseSlaveAddress, typeIndex, startAddress, lengthBytes)) {
        if (progress.StopBeforeRequest()) return CancelledAt(request.slaveAddress, request.memoryAddress);
        // The address bytes go first and the data directly behind them, in one write: with 2
        // address bytes and 16 data bytes the engine gets 18 bytes, the data starting at frame[2].
        // The buffer is reused, so only that length is valid.
        std::copy(request.addressBytes, request.addressBytes + request.addressByteCount, frame);
        std::copy(data + request.dataOffset, data + request.dataOffset + request.dataBytes,
                  frame + request.addressByteCount);
        const Result result = engine.Write(request.slaveAddress, frame,
                                           static_cast<std::uint16_t>(request.addressByteCount + request.dataBytes));
        // Stopping here does not undo anything: requests already completed have changed the part.
        if (!progress.Continue(result, request.dataBytes)) return At(request, result);
        written += request.dataBytes;
    }
    engine.reporter().log.AddLog(Format("成功写入%d字节!", static_cast<int>(written)), Severity::Success);
    return Result::Done();
}

std::chrono::microseconds ExpectedEepromReadTime(const TransferTiming& timing, int typeIndex, std::uint16_t startAddress,
                                                 std::uint32_t lengthBytes, std::uint32_t bitRateHz) {
    std::chrono::microseconds total{0};
    // The slave address does not enter the sum, so 0 serves as the base.
    for (const eeprom::Request& request : eeprom::PlanRead(0, typeIndex, startAddress, lengthBytes))
        total += timing.ExpectedTransferTime(BusBits(request.addressByteCount, request.dataBytes, 2), bitRateHz);
    return total;
}

std::chrono::microseconds ExpectedEepromWriteTime(const TransferTiming& timing, int typeIndex, std::uint16_t startAddress,
                                                  std::uint32_t lengthBytes, std::uint32_t bitRateHz) {
    std::chrono::microseconds total{0};
    // Address and data bytes travel in the same direction in a write, so they are added together,
    // where the read estimate passes them separately.
    for (const eeprom::Request& request : eeprom::PlanWrite(0, typeIndex, startAddress, lengthBytes))
        total += timing.ExpectedTransferTime(BusBits(request.addressByteCount + request.dataBytes, 0, 1), bitRateHz);
    return total;
}

}  // namespace core

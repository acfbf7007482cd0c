/*
 * Sends a generic slave read as one request and a generic write as one or more frames through the
 * transfer engine. CommandProgress surrounds each request: it is asked for a cancel before the
 * request and given the result afterwards. In a write, one frame buffer is reused, with the
 * parameter bytes fixed at its front and the data behind them replaced for each chunk.
 */
#include "core/GenericCommands.h"

#include <algorithm>

#include "core/CommandProgress.h"
#include "core/Text.h"

namespace core {

Result GenericRead(TransferEngine& engine, std::uint8_t slaveAddress, const std::vector<std::uint8_t>& parameterBytes,
                   std::uint8_t* destination, std::uint16_t count) {
    CommandProgress progress(engine.reporter(), count);
    if (progress.StopBeforeRequest()) return CancelledAt(slaveAddress, std::nullopt);
    std::uint8_t target[HID_SMBUS_MAX_TARGET_ADDRESS] = {};
    // Parameter bytes beyond the target buffer are dropped. With none at all the size is 0, which
    // makes the engine issue a plain read.
    const std::size_t targetBytes = std::min<std::size_t>(parameterBytes.size(), sizeof target);
    std::copy(parameterBytes.begin(), parameterBytes.begin() + long(targetBytes), target);
    const Result result =
        engine.Read(slaveAddress, destination, count, static_cast<std::uint8_t>(targetBytes), target);
    progress.Continue(result, count);
    return result;
}

Result GenericWrite(TransferEngine& engine, std::uint8_t slaveAddress, const std::vector<std::uint8_t>& parameterBytes,
                    const std::uint8_t* data, std::size_t dataBytes, std::uint16_t chunkBytes,
                    std::uint32_t& sentBytes) {
    std::uint8_t frame[HID_SMBUS_MAX_WRITE_REQUEST] = {};
    const std::size_t parameterCount = std::min<std::size_t>(parameterBytes.size(), sizeof frame);
    std::copy(parameterBytes.begin(), parameterBytes.begin() + long(parameterCount), frame);

    if (dataBytes == 0) {
        // The parameter bytes alone, for example a register pointer.
        CommandProgress progress(engine.reporter(), parameterCount);
        if (progress.StopBeforeRequest()) return CancelledAt(slaveAddress, std::nullopt);
        const Result result = engine.Write(slaveAddress, frame, static_cast<std::uint16_t>(parameterCount));
        progress.Continue(result, parameterCount);
        return result;
    }

    const std::size_t room = sizeof frame - parameterCount;
    // A chunkBytes of 0 counts as 1 so the loop can advance, and a large one is cut to the space
    // behind the parameter bytes: 2 of them in a 61-byte frame leave 59.
    const std::size_t chunk = std::min<std::size_t>(std::max<std::uint16_t>(chunkBytes, 1), room);
    CommandProgress progress(engine.reporter(), dataBytes);
    sentBytes = 0;
    while (sentBytes < dataBytes) {
        if (progress.StopBeforeRequest()) return CancelledAt(slaveAddress, std::nullopt);
        const std::size_t n = std::min<std::size_t>(chunk, dataBytes - sentBytes);
        // The parameter bytes are repeated unchanged in every frame, not advanced by the bytes
        // already sent. A shorter last chunk leaves old bytes behind it in the buffer, which the
        // length passed to Write excludes.
        std::copy(data + sentBytes, data + sentBytes + n, frame + parameterCount);
        const Result result = engine.Write(slaveAddress, frame, static_cast<std::uint16_t>(parameterCount + n));
        if (!progress.Continue(result, n)) return result;
        sentBytes += static_cast<std::uint32_t>(n);
    }
    engine.reporter().log.AddLog(Format("成功写入%d字节!", static_cast<int>(sentBytes)), Severity::Success);
    return Result::Done();
}

std::chrono::microseconds ExpectedGenericWriteTime(const TransferTiming& timing, std::size_t parameterCount,
                                                   std::size_t dataBytes, std::uint16_t chunkBytes,
                                                   std::uint32_t bitRateHz) {
    const std::size_t chunk = std::max<std::size_t>(chunkBytes, 1);
    // Rounds up: 130 bytes in chunks of 32 give (130 + 31) / 32 = 5 chunks. With 2 parameter bytes
    // each is timed as a full 34-byte frame, although the last carries only 2 data bytes, so the
    // estimate leans high.
    const std::size_t chunks = std::max<std::size_t>(1, (dataBytes + chunk - 1) / chunk);
    // Without data the estimate is one frame with one data byte. chunkBytes is not cut to the
    // frame's room here as GenericWrite does, so the caller's limit on it matters.
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(parameterCount + std::min(chunk, std::max<std::size_t>(dataBytes, 1)));
    return static_cast<std::int64_t>(chunks) * timing.ExpectedTransferTime(BusBits(frameBytes, 0, 1), bitRateHz);
}

}  // namespace core

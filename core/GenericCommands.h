// The generic read and write of a slave: a few parameter bytes (a register address, say) ahead of the
// data, through the transfer engine. The callers check their input first (lengths and sizes below); these
// do the bus work, the progress and the cancel, and the write's summary line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/TransferEngine.h"

namespace core {

// One read of count bytes (1..512) into destination, the parameter bytes (0..16) sent first as its target
// address (none: a plain read). The caller stores the bytes and logs ReadSummaryLine on Completed. A
// failure (a cancel too) names the slave.
Result GenericRead(TransferEngine& engine, std::uint8_t slaveAddress, const std::vector<std::uint8_t>& parameterBytes,
                    std::uint8_t* destination, std::uint16_t count);

// Writes dataBytes of data in chunks of at most chunkBytes, each frame the parameter bytes followed by the
// chunk (parameter bytes + chunkBytes <= 61, chunkBytes >= 1). sentBytes counts the data bytes written so
// far: after a failure or a cancel it holds those of the chunks that completed. Logs "成功写入%d字节!" when
// every chunk completed. With no data at all, the parameter bytes alone (1..61) go out in one frame with
// no summary and sentBytes untouched. A failure (a cancel too) names the slave.
Result GenericWrite(TransferEngine& engine, std::uint8_t slaveAddress, const std::vector<std::uint8_t>& parameterBytes,
                     const std::uint8_t* data, std::size_t dataBytes, std::uint16_t chunkBytes,
                     std::uint32_t& sentBytes);

// How long the write of dataBytes in chunks of chunkBytes behind parameterCount bytes is expected to take.
std::chrono::microseconds ExpectedGenericWriteTime(const TransferTiming& timing, std::size_t parameterCount,
                                                   std::size_t dataBytes, std::uint16_t chunkBytes,
                                                   std::uint32_t bitRateHz);

}  // namespace core

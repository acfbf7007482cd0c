// EEPROM read and write of a 24Cxx part: the requests of EepromPlan walked through the transfer engine,
// each with its block-select bits in the slave address and its address bytes in front. The callers check
// their input first; these do the bus work, the progress and the cancel, and the write's summary line.
//
//   core::AdapterSession session{handle, settings, settings};   // settings the bridge accepted
//   core::TransferEngine engine(session, core::Reporter{log, &progress, &cancel});
//   std::vector<std::uint8_t> bytes(32768);
//   const core::Result read = core::EepromRead(engine, 0xA0, 8 /* 24C256 */, 0x0000, bytes.data(), 32768);
//   if (read.completed()) log.AddLog(core::ReadSummaryLine(32768), core::Severity::Success);
//   else ... read.failure.kind, read.failure.slaveAddress, read.failure.dataAddress ...
#pragma once

#include <chrono>
#include <cstdint>

#include "core/EepromPlan.h"
#include "core/TransferEngine.h"

namespace core {

// Reads lengthBytes from startAddress into destination (room for lengthBytes), in requests of at most 512
// bytes. Stops at the first request that does not complete; the caller then discards the destination, and
// on Completed stores it and logs ReadSummaryLine. A failure (a cancel too) names the slave address and the
// memory address of the request it stopped at.
Result EepromRead(TransferEngine& engine, std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                  std::uint8_t* destination, std::uint32_t lengthBytes);

// Writes lengthBytes (at least 1) from startAddress in requests that never cross a write page, the next
// one as soon as the engine reports the previous complete. Stops at the first request that does not
// complete (the pages written stay written); logs "成功写入%d字节!" when all completed. A failure names
// the request it stopped at, as EepromRead's does.
Result EepromWrite(TransferEngine& engine, std::uint8_t baseSlaveAddress, int typeIndex, std::uint32_t startAddress,
                   const std::uint8_t* data, std::uint32_t lengthBytes);

// How long the read or the write is expected to take with the given timing, at the bridge's bit rate.
std::chrono::microseconds ExpectedEepromReadTime(const TransferTiming& timing, int typeIndex, std::uint16_t startAddress,
                                                 std::uint32_t lengthBytes, std::uint32_t bitRateHz);
std::chrono::microseconds ExpectedEepromWriteTime(const TransferTiming& timing, int typeIndex, std::uint16_t startAddress,
                                                  std::uint32_t lengthBytes, std::uint32_t bitRateHz);

}  // namespace core

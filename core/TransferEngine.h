// The transfer engine: one bridge request followed to its end by status polls, with its progress and
// errors in the log and what failed in its result. Read and Write are the window's TransferRead and
// TransferWrite: the same bridge calls in the same order, the same lines with the same severities; a
// failure writes one error line and the caller adds nothing. On top of that the engine gives up on a transfer that stays in progress past
// StuckTransferLimit ("传输超时!"), and stops at the next status poll when the reporter's cancel flag is
// set: the bridge's transfer is cancelled and the outcome is Cancelled, with no line (the command that
// asked for the request says what was cancelled).
//
// That is the engine with the original timing, the default. With FastTiming (the command line's) the same
// lines come from a quicker rhythm: the first status request when the bits should be through, a read's
// data asked for as soon as the slave has acknowledged and logged as it arrives ("读完成!" after the
// pieces, the odd piece of a read longer than one response first), an address that is not acknowledged waited for while a part may be in its write cycle (then a
// read ends at once, without asking for data that cannot come), and busy with the address acknowledged
// waited through. Every wait keeps the same bounds.
//
//   core::TransferEngine engine(session, {log, &progress, &cancel});
//   const core::Result written = engine.Write(0xA0, frame, 3);
//   if (!written.completed()) ... written.failure.kind, .transfer->status0, .slaveAddress ...
//
// The engine holds no state between calls; it reads the session afresh on every call. It blocks its thread
// for the whole transfer (sleeping between polls), so a window runs it off its own thread.
#pragma once

#include <cstdint>
#include <optional>

#include "core/AdapterSession.h"
#include "core/Failure.h"
#include "core/Reporting.h"
#include "core/TransferTiming.h"

namespace core {

class TransferEngine {
public:
    // The session and the timing must outlive the engine; the reporter is copied (its sinks must outlive it).
    TransferEngine(const AdapterSession& session, const Reporter& reporter,
                   const TransferTiming& timing = DefaultTiming());

    // Writes length bytes (1..61, the bridge's largest write) to the slave. A failure names the slave.
    Result Write(std::uint8_t slaveAddress, const std::uint8_t* data, std::uint16_t length);
    // Reads count bytes (1..512) into destination, after sending the first targetAddressSize bytes of
    // targetAddress (0: a plain read, targetAddress may then be null). A failed transfer state is logged and
    // the read still collects what the bridge delivers: only a failed call or a missing byte ends it (the
    // failure then carries the transfer state as well). A failure names the slave.
    Result Read(std::uint8_t slaveAddress, std::uint8_t* destination, std::uint16_t count,
                std::uint8_t targetAddressSize, const std::uint8_t* targetAddress);

    const Reporter& reporter() const { return m_reporter; }
    const AdapterSession& session() const { return m_session; }
    const TransferTiming& timing() const { return m_timing; }

    static const TransferTiming& DefaultTiming();

private:
    bool IsOpen();
    Result WriteTransfer(std::uint8_t slaveAddress, const std::uint8_t* data, std::uint16_t length);
    Result ReadTransfer(std::uint8_t slaveAddress, std::uint8_t* destination, std::uint16_t count,
                        std::uint8_t targetAddressSize, const std::uint8_t* targetAddress);
    Result PollUntilSettled(std::optional<std::uint8_t> busyDetail, std::uint64_t busBits,
                            std::uint16_t bridgeTimeoutMs, adapter::reports::TransferStatusResponse& settled);
    Result StreamRead(std::uint8_t* destination, std::uint16_t count, std::uint64_t busBits);
    Result CollectReadResponse(std::uint8_t* destination, std::uint16_t count, std::uint64_t busBits,
                               std::uint16_t bridgeTimeoutMs, const adapter::reports::TransferStatusResponse& settled);
    std::uint16_t BridgeReadTimeoutMs() const;
    std::uint16_t BridgeWriteTimeoutMs() const;
    std::uint32_t BridgeBitRateHz() const;

    const AdapterSession& m_session;
    Reporter m_reporter;
    const TransferTiming& m_timing;
};

}  // namespace core

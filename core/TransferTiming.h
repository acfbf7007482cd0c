// The rhythm of the transfer engine's conversation with the bridge, as a strategy of its own: how long it
// waits before each status request, and how long a request is therefore expected to take. The engine
// asks its timing at every poll; another rhythm (one that asks sooner, or paces by the part's
// acknowledgement) is another TransferTiming given to the engine, with the engine's steps unchanged.
//
// Also here: the bits a request puts on the bus, and the bound after which the engine calls a transfer
// stuck, both of which depend on the bus and not on the rhythm.
#pragma once

#include <chrono>
#include <cstdint>

#include "adapter/BridgeLimits.h"


namespace core {

// Where the engine stands when it is about to ask for the status again.
struct PollPoint {
    int pollsSoFar = 0;                    // status answers already taken for this request
    std::chrono::microseconds sinceRequest{0};
    std::chrono::microseconds busTime{0};  // the time the request's bits take on the bus
};

class TransferTiming {
public:
    virtual ~TransferTiming() = default;
    // Called after a request was accepted and after every status answer that kept the transfer waiting,
    // before the next status request.
    virtual void WaitBeforeStatusRequest(const PollPoint& point) const = 0;
    // How long one request of busBits on the bus is expected to take from request to its last answer.
    virtual std::chrono::microseconds ExpectedTransferTime(std::uint64_t busBits, std::uint32_t bitRateHz) const = 0;
    // How long after its request a transfer whose address is not acknowledged yet (the bridge retrying
    // it) is still waited for: an EEPROM does not acknowledge during its internal write cycle. Zero: the
    // first such answer fails the transfer, as the window's engine does.
    virtual std::chrono::microseconds UnacknowledgedAllowance() const { return std::chrono::microseconds::zero(); }
    // Whether a read's data is asked for as soon as the slave has acknowledged and taken as it arrives,
    // instead of after the bridge reports the whole read complete.
    virtual bool StreamsReadData() const { return false; }
    // Whether busy with the address acknowledged (the moment between the address and the first data bit,
    // which a poll that follows the part closely can meet) is waited through like the transfer in
    // progress; the window's engine takes it as a failure.
    virtual bool WaitsThroughAcknowledge() const { return false; }
};

// The program's own rhythm: every status request 10 ms after the request or the previous answer.
class OriginalTiming : public TransferTiming {
public:
    static constexpr std::chrono::milliseconds kPollInterval{10};

    void WaitBeforeStatusRequest(const PollPoint& point) const override;
    std::chrono::microseconds ExpectedTransferTime(std::uint64_t busBits, std::uint32_t bitRateHz) const override;
};

// As fast as the bus and USB allow: the first status request when the request's bits should be through,
// the next ones back to back (each exchange takes its USB frames anyway), a read's data streamed, and a
// part in its write cycle waited for (the bridge retrying its address) for up to `unacknowledgedAllowance`.
// Every wait stays bounded: by the bus time, and by the engine's stuck-transfer limit.
class FastTiming : public TransferTiming {
public:
    // The longest internal write cycle of 24Cxx parts.
    static constexpr std::chrono::milliseconds kEepromWriteCycle{10};
    // Between status requests that follow each other; USB paces them, this only keeps a backend without
    // USB frames (the simulator in tests) from spinning.
    static constexpr std::chrono::microseconds kPollGap{100};

    explicit FastTiming(std::chrono::microseconds unacknowledgedAllowance = std::chrono::microseconds::zero())
        : m_allowance(unacknowledgedAllowance) {}

    void WaitBeforeStatusRequest(const PollPoint& point) const override;
    std::chrono::microseconds ExpectedTransferTime(std::uint64_t busBits, std::uint32_t bitRateHz) const override;
    std::chrono::microseconds UnacknowledgedAllowance() const override { return m_allowance; }
    bool StreamsReadData() const override { return true; }
    bool WaitsThroughAcknowledge() const override { return true; }

private:
    std::chrono::microseconds m_allowance;
};

// Bits on the bus: every byte takes 9 clocks (8 data, 1 acknowledge); each addressed phase (the write of a
// target address, the read) adds its address byte, plus a start and a stop condition.
std::uint64_t BusBits(std::uint32_t writeBytes, std::uint32_t readBytes, std::uint32_t phases);
std::chrono::microseconds BusTime(std::uint64_t busBits, std::uint32_t bitRateHz);

// What the engine waits beyond the bridge's own time-out and the bus time before it calls a transfer
// stuck (and the least it waits when the bridge has no time-out): room for USB, polls and a busy machine.
constexpr std::chrono::milliseconds kStuckTransferMargin{500};

// How long a transfer may stay in progress, or its read response keep the engine waiting, before the
// engine gives up: the time-out the bridge is running with (the last one it accepted, at most its 1000 ms
// maximum; the maximum when it accepted none) plus the bus time at the bit rate it is running with, plus
// kStuckTransferMargin. bridgeTimeoutMs selects the read or the write time-out of the settings.
std::chrono::milliseconds StuckTransferLimit(std::uint16_t bridgeTimeoutMs, std::uint64_t busBits,
                                             std::uint32_t bitRateHz);

}  // namespace core

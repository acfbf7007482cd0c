// The timeline of one transfer on the simulated bus, planned when the request arrives: how long the
// address is retried, when the slave acknowledges, when each byte is on the wires and when the stop comes.
// The chip's transfer status at any moment is read off this plan.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/SimClock.h"

namespace sim {

enum class TransferKind { Write, Read, AddressRead };

struct TransferRequest {
    TransferKind kind = TransferKind::Write;
    std::uint8_t slaveAddress = 0;
    std::vector<std::uint8_t> written;  // the data of a write, the target address of an address-then-read
    std::uint16_t readCount = 0;
};

// The bus settings that shape a transfer.
struct BusTiming {
    std::uint32_t bitRateHz = 100000;
    std::uint16_t timeoutMs = 0;   // the write or read time-out that applies; 0 = none
    std::uint16_t retryLimit = 0;  // 0 = no limit
};

struct TransferStatus {
    std::uint8_t status0 = 0;
    std::uint8_t status1 = 0;
    std::uint16_t retries = 0;
    std::uint16_t bytesRead = 0;
};

class TransferTimeline {
public:
    // slaveReadyAt: from when the addressed slave acknowledges; nothing when no slave answers the address.
    TransferTimeline(TransferRequest request, BusTiming timing, SimClock::time_point begin,
                     std::optional<SimClock::time_point> slaveReadyAt);

    const TransferRequest& request() const { return request_; }
    bool acknowledged() const { return acknowledged_; }
    // The moment the transfer leaves the busy state; nothing while it retries for ever or is stalled.
    std::optional<SimClock::time_point> end() const;
    bool finishedBy(SimClock::time_point t) const;
    // Whether the bytes of the transfer reach the slave (and, for a read, the chip's buffer).
    bool movesData() const;

    TransferStatus statusAt(SimClock::time_point t) const;
    std::uint16_t bytesReadAt(SimClock::time_point t) const;
    // When the first `count` bytes of the read have arrived in the chip's buffer.
    SimClock::time_point bytesReadyAt(std::uint16_t count) const;
    SimClock::time_point stopAt() const { return stop_; }

    // The plan as it is on the wires, for drawing the bus: the bit time, the address attempts that were
    // not acknowledged (each start, address, not-acknowledge, stop), the attempt that was, and whether the
    // transfer hangs after its address (stalled) or retries until something ends it (endless).
    SimClock::time_point begin() const { return begin_; }
    SimClock::duration bitTime() const { return bitTime_; }
    SimClock::duration attemptTime() const { return attemptTime_; }
    std::uint16_t unacknowledgedAttempts() const { return nackedAttempts_; }
    SimClock::time_point acknowledgedAttemptAt() const { return ackAttempt_; }
    bool stalled() const { return stalled_; }
    bool endless() const { return endless_; }

    // Faults and endings.
    void forceError(std::uint8_t status1, bool keepData);
    void stall();
    // Ended by a later request, a reset or an unplug: a transfer still running stops where it is.
    void abortAt(SimClock::time_point t);
    bool aborted() const { return abortedAt_.has_value(); }
    // Cancelled: as an abort, and the status is idle from then on even for a transfer that had ended.
    void cancelAt(SimClock::time_point t);

private:
    SimClock::duration bits(std::int64_t count) const;
    SimClock::time_point readStart() const;
    std::uint16_t retriesAt(SimClock::time_point t) const;

    TransferRequest request_;
    SimClock::duration bitTime_;
    SimClock::duration attemptTime_;  // start, address byte with its acknowledge bit, stop
    SimClock::time_point begin_;
    bool acknowledged_ = false;
    bool endless_ = false;             // retries for ever: no limit and no time-out
    std::uint16_t nackedAttempts_ = 0;
    SimClock::time_point ackAttempt_{};  // start of the attempt that was acknowledged
    SimClock::time_point dataStart_{};   // the first data bit after the acknowledged address
    SimClock::time_point stop_{};        // the end: stop condition, or the moment the chip gives up
    bool failed_ = false;
    std::uint8_t failStatus1_ = 0;
    bool keepData_ = true;
    bool stalled_ = false;
    std::optional<SimClock::time_point> abortedAt_;
    std::optional<SimClock::time_point> idleFrom_;
};

}  // namespace sim

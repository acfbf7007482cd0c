/*
 * Plans a whole transfer in the constructor as a set of moments, which the status queries then
 * compare with the time they are asked about. The plan has one of three outcomes: acknowledged,
 * given up or endless. forceError, stall, abortAt and cancelAt lay flags over it without moving
 * its moments, so the order in which the queries test those flags decides what is reported.
 */
#include "sim/SimTransfer.h"

#include <algorithm>
#include <limits>

namespace sim {
namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

std::uint16_t saturate16(std::int64_t value) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 0xFFFF));
}

// Bits on the wires after the acknowledged address: 9 a byte (eight and the acknowledge), the repeated
// start and the second address byte of an address-then-read, and the stop.
std::int64_t dataBitsOf(const TransferRequest& request) {
    const std::int64_t written = static_cast<std::int64_t>(request.written.size());
    const std::int64_t read = request.readCount;
    switch (request.kind) {
    case TransferKind::Write: return 9 * written + 1;
    case TransferKind::Read: return 9 * read + 1;
    // Two address bytes and four bytes read take 18 + 1 + 9 + 36 + 1 = 65 bits.
    case TransferKind::AddressRead: return 9 * written + 1 + 9 + 9 * read + 1;
    }
    return 1;
}

}  // namespace

// attemptTime_ is computed through bits(), which reads bitTime_, so bitTime_ must stay declared
// before it in the class.
TransferTimeline::TransferTimeline(TransferRequest request, BusTiming timing, SimClock::time_point begin,
                                   std::optional<SimClock::time_point> slaveReadyAt)
    : request_(std::move(request)),
      // At least the clock's nanosecond: a bit rate above 1 GHz (the chip takes any rate above 0) would
      // make a bit, and an address attempt, take no time at all, and the attempts could not be counted.
      bitTime_(std::chrono::duration_cast<SimClock::duration>(std::chrono::nanoseconds(
          std::max<std::int64_t>(1, 1000000000LL / std::max<std::uint32_t>(timing.bitRateHz, 1))))),
      attemptTime_(bits(11)),
      begin_(begin) {
    // The first attempt that starts once the slave is ready is acknowledged.
    std::int64_t ackedAttempt = kNever;
    if (slaveReadyAt) {
        const auto wait = *slaveReadyAt - begin;
        // Rounds up to a whole attempt: at 100 kHz an attempt takes 110 us, so a slave ready after
        // 250 us misses attempts 0 to 2 and acknowledges number 3, which starts at 330 us.
        ackedAttempt = wait <= SimClock::duration::zero() ? 0 : (wait + attemptTime_ - SimClock::duration(1)) / attemptTime_;
    }
    // The first attempt is not a retry, so a limit of 3 allows four attempts.
    const std::int64_t attemptLimit = timing.retryLimit > 0 ? std::int64_t{timing.retryLimit} + 1 : kNever;
    const std::optional<SimClock::time_point> timeoutAt =
        timing.timeoutMs > 0 ? std::optional(begin + std::chrono::milliseconds(timing.timeoutMs)) : std::nullopt;

    // The limit is tested first because kNever is below no limit, which keeps it out of the
    // multiplication, where it would overflow. Only the start of the attempt has to lie before the
    // time-out; the data after it may run past.
    const bool ackedInTime = ackedAttempt < attemptLimit &&
                             (!timeoutAt || begin + attemptTime_ * ackedAttempt < *timeoutAt);
    if (ackedInTime) {
        acknowledged_ = true;
        nackedAttempts_ = saturate16(ackedAttempt);
        ackAttempt_ = begin + attemptTime_ * ackedAttempt;
        dataStart_ = ackAttempt_ + bits(10);  // start and the address byte
        stop_ = dataStart_ + bits(dataBitsOf(request_));
        return;
    }
    if (attemptLimit == kNever && !timeoutAt) {
        endless_ = true;
        return;
    }
    // The chip gives up when the retries are spent or the time-out passes, whichever comes first.
    failed_ = true;
    failStatus1_ = 0;
    stop_ = attemptLimit != kNever ? begin + attemptTime_ * attemptLimit : SimClock::time_point::max();
    if (timeoutAt) stop_ = std::min(stop_, *timeoutAt);
    // With 110 us attempts and a limit of 3, stop_ lies 440 us on and the division gives 4, so the
    // limit caps the count at 3 retries. With only a 1 ms time-out the count is 9.
    nackedAttempts_ = saturate16(attemptLimit != kNever ? std::min<std::int64_t>(timing.retryLimit, (stop_ - begin) / attemptTime_)
                                                        : (stop_ - begin) / attemptTime_);
}

SimClock::duration TransferTimeline::bits(std::int64_t count) const { return bitTime_ * count; }

SimClock::time_point TransferTimeline::readStart() const {
    if (request_.kind != TransferKind::AddressRead) return dataStart_;
    return dataStart_ + bits(9 * static_cast<std::int64_t>(request_.written.size()) + 1 + 9);
}

std::optional<SimClock::time_point> TransferTimeline::end() const {
    // Tested first, since an abort is the one thing that gives an endless or stalled transfer an
    // end.
    if (abortedAt_) return abortedAt_;
    if (endless_ || stalled_) return std::nullopt;
    return stop_;
}

bool TransferTimeline::finishedBy(SimClock::time_point t) const {
    const auto ending = end();
    return ending && t >= *ending;
}

bool TransferTimeline::movesData() const { return acknowledged_ && !stalled_ && !(failed_ && !keepData_); }

std::uint16_t TransferTimeline::retriesAt(SimClock::time_point t) const {
    if (acknowledged_ && t >= ackAttempt_) return nackedAttempts_;
    if (failed_ && t >= stop_) return nackedAttempts_;
    return saturate16((t - begin_) / attemptTime_);
}

std::uint16_t TransferTimeline::bytesReadAt(SimClock::time_point t) const {
    if (request_.kind == TransferKind::Write || !movesData()) return 0;
    if (abortedAt_) t = std::min(t, *abortedAt_);
    if (t >= stop_) return request_.readCount;
    const auto start = readStart();
    if (t < start) return 0;
    // A byte counts once its acknowledge bit is over: at 100 kHz that is every 90 us, so 200 us
    // after the start two bytes have arrived.
    return static_cast<std::uint16_t>(std::min<std::int64_t>((t - start) / bits(9), request_.readCount));
}

SimClock::time_point TransferTimeline::bytesReadyAt(std::uint16_t count) const {
    if (count >= request_.readCount) return stop_;
    return readStart() + bits(9 * static_cast<std::int64_t>(count));
}

TransferStatus TransferTimeline::statusAt(SimClock::time_point t) const {
    if ((abortedAt_ && t >= *abortedAt_) || (idleFrom_ && t >= *idleFrom_)) return {};  // idle
    const std::uint8_t inProgress = request_.kind == TransferKind::Write ? 3 : 2;
    if (stalled_) return {1, inProgress, 0, 0};
    // An endless transfer has to be excluded here: its stop_ keeps the default value, the clock's
    // epoch, and would seem long past.
    if (!endless_ && t >= stop_) {
        if (failed_) return {3, failStatus1_, nackedAttempts_, bytesReadAt(t)};
        return {2, 0, nackedAttempts_, request_.readCount};
    }
    if (!acknowledged_ || t < ackAttempt_) return {1, 1, retriesAt(t), 0};
    if (t < dataStart_) return {1, 0, nackedAttempts_, 0};
    return {1, inProgress, nackedAttempts_, bytesReadAt(t)};
}

// The planned moments stay, so statusAt shows the error only from stop_ on.
void TransferTimeline::forceError(std::uint8_t status1, bool keepData) {
    failed_ = true;
    failStatus1_ = status1;
    keepData_ = keepData;
}

void TransferTimeline::stall() { stalled_ = true; }

void TransferTimeline::abortAt(SimClock::time_point t) {
    // The first abort wins, and a transfer that ends exactly at t counts as finished and keeps its
    // own ending.
    if (!abortedAt_ && !finishedBy(t)) abortedAt_ = t;
}

void TransferTimeline::cancelAt(SimClock::time_point t) {
    abortAt(t);
    if (!idleFrom_) idleFrom_ = t;
}

}  // namespace sim

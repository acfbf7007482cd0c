#include "core/TransferTiming.h"

#include <algorithm>
#include <thread>

namespace core {

using std::chrono::microseconds;
using std::chrono::milliseconds;

void OriginalTiming::WaitBeforeStatusRequest(const PollPoint&) const { std::this_thread::sleep_for(kPollInterval); }

microseconds OriginalTiming::ExpectedTransferTime(std::uint64_t busBits, std::uint32_t bitRateHz) const {
    // Polls of 10 ms (each followed by a status request and its answer, about a USB frame each) until one
    // falls after the end of the transfer on the bus.
    constexpr microseconds kRound = kPollInterval + milliseconds(2);
    const microseconds bus = BusTime(busBits, bitRateHz);
    const auto rounds = std::max<std::int64_t>(1, (bus + kRound - microseconds(1)) / kRound);
    return rounds * kRound;
}

void FastTiming::WaitBeforeStatusRequest(const PollPoint& point) const {
    // The first question when the bits should be through (never longer than the bus time); then at once.
    microseconds wait = kPollGap;
    if (point.pollsSoFar == 0 && point.busTime > point.sinceRequest) wait = std::max(wait, point.busTime - point.sinceRequest);
    std::this_thread::sleep_for(std::min(wait, std::max(point.busTime, kPollGap)));
}

microseconds FastTiming::ExpectedTransferTime(std::uint64_t busBits, std::uint32_t bitRateHz) const {
    // The bus time, the request's USB frame and the answer's.
    return BusTime(busBits, bitRateHz) + milliseconds(2);
}

std::uint64_t BusBits(std::uint32_t writeBytes, std::uint32_t readBytes, std::uint32_t phases) {
    return 9ull * (writeBytes + readBytes + phases) + 2ull * phases;
}

microseconds BusTime(std::uint64_t busBits, std::uint32_t bitRateHz) {
    // A bit rate below 1 kHz is not one the bridge runs at: it is taken as 1 kHz.
    const std::uint64_t rate = std::max<std::uint32_t>(bitRateHz, 1000);
    return microseconds((busBits * 1000000 + rate - 1) / rate);
}

milliseconds StuckTransferLimit(std::uint16_t bridgeTimeoutMs, std::uint64_t busBits, std::uint32_t bitRateHz) {
    const milliseconds timeout(std::min(bridgeTimeoutMs, adapter::limits::kMaxTimeoutMs));
    const milliseconds bus = std::chrono::ceil<milliseconds>(BusTime(busBits, bitRateHz));
    return timeout + bus + kStuckTransferMargin;
}

}  // namespace core

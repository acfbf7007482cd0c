/*
 * Moves HID reports between one device connection and the operations above it, turning byte counts
 * and -1 into status bytes. Input reports read while waiting for another ID go into a bounded
 * queue, which later waits search before they touch the device. A request that expects a fresh
 * answer needs the stale ones dropped before it is sent, or the wait would return an old one.
 * Nothing here takes the exchange mutex, so the caller must hold it across the whole request and
 * answer.
 */
#include "adapter/BridgeSession.h"

#include <algorithm>
#include <chrono>

namespace adapter {
namespace {

// Enough for a whole 512-byte read (nine responses) with room for stray reports; the oldest go first.
constexpr std::size_t kMaxKeptReports = 64;

// Sorts a transfer result into failed, short or complete: for a length of 5, -1 is an I/O failure,
// 3 gives shortStatus and 5 is success. The sign is tested first because a negative result cast to
// size_t would look like a huge, complete transfer.
HID_SMBUS_STATUS statusOfSend(int result, std::size_t length, HID_SMBUS_STATUS shortStatus) {
    if (result < 0) return HID_SMBUS_DEVICE_IO_FAILED;
    if (static_cast<std::size_t>(result) < length) return shortStatus;
    return HID_SMBUS_SUCCESS;
}

// The bytes that one interrupt read brought into `buffer`; count is positive.
reports::ReportBytes receivedPart(const reports::ReportBytes& buffer, int count) {
    // Cuts to the bytes received, so a short report carries no leftovers from an earlier read into
    // the same buffer.
    const std::size_t size = std::min(buffer.size(), static_cast<std::size_t>(count));
    return reports::ReportBytes(buffer.data(), buffer.data() + size);
}

}  // namespace

BridgeSession::BridgeSession(std::unique_ptr<DeviceConnection> connection, DeviceInfo info)
    : connection_(std::move(connection)), info_(std::move(info)) {}

HID_SMBUS_STATUS BridgeSession::sendFeature(const reports::ReportBytes& report) {
    if (!connection_) return HID_SMBUS_INVALID_HANDLE;
    return statusOfSend(connection_->sendFeatureReport(report.data(), report.size()), report.size(),
                        HID_SMBUS_WRITE_ERROR);
}

// The size must be at least 1, since the first byte carries the wanted ID. Success says only that
// the device answered: the report may come back shorter than asked, so callers must check its
// length before decoding.
HID_SMBUS_STATUS BridgeSession::getFeature(std::uint8_t reportId, std::size_t size, reports::ReportBytes& report) {
    if (!connection_) return HID_SMBUS_INVALID_HANDLE;
    report.assign(size, 0);
    report[0] = reportId;
    const int result = connection_->getFeatureReport(report.data(), report.size());
    if (result < 0) return HID_SMBUS_DEVICE_IO_FAILED;
    report.resize(std::min(report.size(), static_cast<std::size_t>(result)));
    return HID_SMBUS_SUCCESS;
}

HID_SMBUS_STATUS BridgeSession::sendInterrupt(const reports::ReportBytes& report) {
    if (!connection_) return HID_SMBUS_INVALID_HANDLE;
    return statusOfSend(connection_->writeInterrupt(report.data(), report.size()), report.size(),
                        HID_SMBUS_WRITE_ERROR);
}

HID_SMBUS_STATUS BridgeSession::awaitInput(std::uint8_t reportId, int timeoutMs, reports::ReportBytes& report) {
    // Reading r[0] relies on no kept report being empty; reads that return 0 or less never reach
    // the queue.
    const auto kept = std::find_if(pending_.begin(), pending_.end(),
                                   [reportId](const reports::ReportBytes& r) { return r[0] == reportId; });
    if (kept != pending_.end()) {
        report = std::move(*kept);
        pending_.erase(kept);
        return HID_SMBUS_SUCCESS;
    }
    if (!connection_) return HID_SMBUS_INVALID_HANDLE;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    reports::ReportBytes incoming(reports::kInterruptReportSize);
    for (;;) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Clamped to 0 because hidapi takes a negative time-out as "wait forever". With 0 the read
        // is a poll, so even an expired or zero time-out looks at the device once.
        const int waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(remaining.count(), 0));
        const int result = connection_->readInterrupt(incoming.data(), incoming.size(), waitMs);
        if (result < 0) return HID_SMBUS_DEVICE_IO_FAILED;
        // Nothing arrived within the wait: the connection's read has used up the time that was left.
        if (result == 0) return HID_SMBUS_READ_TIMED_OUT;
        reports::ReportBytes arrived = receivedPart(incoming, result);
        if (arrived[0] == reportId) {
            report = std::move(arrived);
            return HID_SMBUS_SUCCESS;
        }
        keep(std::move(arrived));
        // Without this check a device that keeps sending reports of other IDs could hold the loop
        // past the deadline.
        if (Clock::now() >= deadline) return HID_SMBUS_READ_TIMED_OUT;
    }
}

// When the queue is full this drops the newest report at the back, where keep drops the oldest at
// the front; otherwise the report just put back would be the one lost. The report must not be
// empty.
void BridgeSession::keepFirst(reports::ReportBytes report) {
    pending_.push_front(std::move(report));
    if (pending_.size() > kMaxKeptReports) pending_.pop_back();
}

HID_SMBUS_STATUS BridgeSession::discardStale(std::initializer_list<std::uint8_t> reportIds) {
    if (!connection_) return HID_SMBUS_INVALID_HANDLE;
    reports::ReportBytes incoming(reports::kInterruptReportSize);
    // Bounded, so that a device that streams reports cannot hold the call.
    for (std::size_t i = 0; i < kMaxKeptReports; ++i) {
        const int result = connection_->readInterrupt(incoming.data(), incoming.size(), 0);
        // An I/O failure returns before the erase below, so stale reports may still be queued
        // then.
        if (result < 0) return HID_SMBUS_DEVICE_IO_FAILED;
        if (result == 0) break;
        keep(receivedPart(incoming, result));
    }
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [reportIds](const reports::ReportBytes& r) {
                                      return std::find(reportIds.begin(), reportIds.end(), r[0]) != reportIds.end();
                                  }),
                   pending_.end());
    return HID_SMBUS_SUCCESS;
}

bool BridgeSession::serialNumber(std::u16string& serial) {
    return connection_ && connection_->serialNumber(serial);
}

void BridgeSession::keep(reports::ReportBytes report) {
    pending_.push_back(std::move(report));
    if (pending_.size() > kMaxKeptReports) pending_.pop_front();
}

}  // namespace adapter

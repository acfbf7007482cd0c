#include "core/TransferEngine.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "adapter/StatusText.h"
#include "core/Text.h"

namespace core {
namespace {

using Clock = std::chrono::steady_clock;
using TransferStatus = adapter::reports::TransferStatusResponse;

Result LibraryFailure(HID_SMBUS_STATUS status, const std::optional<TransferStatus>& transfer = std::nullopt) {
    Result result = Result::Of(KindOfLibraryStatus(status));
    result.failure.libraryStatus = status;
    result.failure.transfer = transfer;
    return result;
}

Result TransferFailure(FailureKind kind, const TransferStatus& transfer) {
    Result result = Result::Of(kind);
    result.failure.transfer = transfer;
    return result;
}

// Every failure of a request names the slave it was addressed to.
Result AddressedTo(std::uint8_t slaveAddress, Result result) {
    if (!result.completed()) result.failure.slaveAddress = slaveAddress;
    return result;
}

}  // namespace

TransferEngine::TransferEngine(const AdapterSession& session, const Reporter& reporter, const TransferTiming& timing)
    : m_session(session), m_reporter(reporter), m_timing(timing) {}

const TransferTiming& TransferEngine::DefaultTiming() {
    static const OriginalTiming timing;
    return timing;
}

std::uint16_t TransferEngine::BridgeReadTimeoutMs() const {
    return m_session.accepted ? m_session.accepted->readTimeout : adapter::limits::kMaxTimeoutMs;
}

std::uint16_t TransferEngine::BridgeWriteTimeoutMs() const {
    return m_session.accepted ? m_session.accepted->writeTimeout : adapter::limits::kMaxTimeoutMs;
}

std::uint32_t TransferEngine::BridgeBitRateHz() const {
    return m_session.accepted ? m_session.accepted->bitRate : m_session.settings.bitRate;
}

bool TransferEngine::IsOpen() {
    HID_SMBUS_BOOL opened = 0;
    if (HidSmbus_IsOpened(m_session.handle, &opened) != HID_SMBUS_SUCCESS || !opened) {
        m_reporter.log.AddLog("设备未打开!", Severity::Error);
        return false;
    }
    return true;
}

// Asks for the transfer status (after the timing's wait) while the bridge reports busy with busyDetail
// (when given), the state that keeps a transfer waiting, or busy with the address not acknowledged while
// the timing's allowance for that lasts. Failed after one error line when a status call fails (no cancel)
// or when the transfer is still in progress past the stuck limit (cancelled: TimedOut); Cancelled when the
// cancel flag is found set before a status request (the bridge's transfer cancelled, no line). Completed
// with the state that ended the wait, which the caller judges.
Result TransferEngine::PollUntilSettled(std::optional<std::uint8_t> busyDetail, std::uint64_t busBits,
                                         std::uint16_t bridgeTimeoutMs, TransferStatus& settled) {
    const std::chrono::milliseconds limit = StuckTransferLimit(bridgeTimeoutMs, busBits, BridgeBitRateHz());
    const std::chrono::microseconds allowance = m_timing.UnacknowledgedAllowance();
    PollPoint point;
    point.busTime = busyDetail ? BusTime(busBits, BridgeBitRateHz()) : std::chrono::microseconds::zero();
    const Clock::time_point started = Clock::now();
    std::optional<TransferStatus> seen;
    for (;;) {
        point.sinceRequest = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
        m_timing.WaitBeforeStatusRequest(point);
        ++point.pollsSoFar;
        if (m_reporter.CancelRequested()) {
            HidSmbus_CancelTransfer(m_session.handle);
            Result cancelled = Result::Of(FailureKind::Cancelled);
            cancelled.failure.transfer = seen;
            return cancelled;
        }
        const HID_SMBUS_STATUS pollStatus = HidSmbus_TransferStatusRequest(m_session.handle);
        if (pollStatus != HID_SMBUS_SUCCESS) {
            m_reporter.log.AddLog(StatusText(pollStatus), Severity::Error);
            return LibraryFailure(pollStatus, seen);
        }
        settled = TransferStatus{};
        const HID_SMBUS_STATUS responseStatus = HidSmbus_GetTransferStatusResponse(
            m_session.handle, &settled.status0, &settled.status1, &settled.retries, &settled.bytesRead);
        const Clock::duration elapsed = Clock::now() - started;
        const bool busy = responseStatus == HID_SMBUS_SUCCESS && settled.status0 == HID_SMBUS_S0_BUSY;
        const bool inProgress = busy && busyDetail &&
                                (settled.status1 == *busyDetail ||
                                 (m_timing.WaitsThroughAcknowledge() && settled.status1 == HID_SMBUS_S1_BUSY_ADDRESS_ACKED));
        const bool partBusy = busy && settled.status1 == HID_SMBUS_S1_BUSY_ADDRESS_NACKED && elapsed < allowance;
        if (responseStatus == HID_SMBUS_SUCCESS) seen = settled;
        if (inProgress || partBusy) {
            if (elapsed < limit) continue;
            m_reporter.log.AddLog("传输超时!", Severity::Error);
            HidSmbus_CancelTransfer(m_session.handle);
            return TransferFailure(FailureKind::TimedOut, settled);
        }
        if (responseStatus != HID_SMBUS_SUCCESS) {
            m_reporter.log.AddLog("无法读到状态: " + StatusText(responseStatus), Severity::Error);
            return LibraryFailure(responseStatus, seen);
        }
        return Result::Done();
    }
}

Result TransferEngine::Write(std::uint8_t slaveAddress, const std::uint8_t* data, std::uint16_t length) {
    return AddressedTo(slaveAddress, WriteTransfer(slaveAddress, data, length));
}

Result TransferEngine::Read(std::uint8_t slaveAddress, std::uint8_t* destination, std::uint16_t count,
                            std::uint8_t targetAddressSize, const std::uint8_t* targetAddress) {
    return AddressedTo(slaveAddress, ReadTransfer(slaveAddress, destination, count, targetAddressSize, targetAddress));
}

Result TransferEngine::WriteTransfer(std::uint8_t slaveAddress, const std::uint8_t* data, std::uint16_t length) {
    if (!IsOpen()) return Result::Of(FailureKind::NotOpen);

    // Callers keep a write to at most 61 bytes, so the bridge's 8-bit count carries all of it.
    const HID_SMBUS_STATUS requestStatus =
        HidSmbus_WriteRequest(m_session.handle, slaveAddress, data, static_cast<std::uint8_t>(length));
    if (requestStatus != HID_SMBUS_SUCCESS) {
        m_reporter.log.AddLog(StatusText(requestStatus), Severity::Error);
        return LibraryFailure(requestStatus);
    }
    m_reporter.log.AddLog("正在执行写...", Severity::Info);

    TransferStatus settled;
    const Result polled =
        PollUntilSettled(HID_SMBUS_S1_BUSY_WRITING, BusBits(length, 0, 1), BridgeWriteTimeoutMs(), settled);
    if (!polled.completed()) return polled;
    if (settled.status0 == HID_SMBUS_S0_COMPLETE) {
        m_reporter.log.AddLog(Format("写成功! 重试次数%d 写字节%d", settled.retries, length), Severity::Success);
        return Result::Done();
    }
    m_reporter.log.AddLog(
        Format("写失败! 重试次数%d", settled.retries) + TransferStatusText(settled.status0, settled.status1),
        Severity::Error);
    HidSmbus_CancelTransfer(m_session.handle);
    return TransferFailure(KindOfTransferStatus(settled.status0, settled.status1), settled);
}

Result TransferEngine::ReadTransfer(std::uint8_t slaveAddress, std::uint8_t* destination, std::uint16_t count,
                                    std::uint8_t targetAddressSize, const std::uint8_t* targetAddress) {
    if (!IsOpen()) return Result::Of(FailureKind::NotOpen);

    const HID_SMBUS_STATUS requestStatus =
        targetAddressSize != 0
            ? HidSmbus_AddressReadRequest(m_session.handle, slaveAddress, count, targetAddressSize, targetAddress)
            : HidSmbus_ReadRequest(m_session.handle, slaveAddress, count);
    if (requestStatus != HID_SMBUS_SUCCESS) {
        m_reporter.log.AddLog(StatusText(requestStatus), Severity::Error);
        return LibraryFailure(requestStatus);
    }
    m_reporter.log.AddLog("正在执行读...", Severity::Info);

    const std::uint32_t phases = targetAddressSize != 0 ? 2 : 1;
    const std::uint64_t busBits = BusBits(targetAddressSize, count, phases);
    if (m_timing.StreamsReadData()) return StreamRead(destination, count, busBits);
    TransferStatus settled;
    const Result polled = PollUntilSettled(HID_SMBUS_S1_BUSY_READING, busBits, BridgeReadTimeoutMs(), settled);
    if (!polled.completed()) return polled;
    if (settled.status0 == HID_SMBUS_S0_COMPLETE) {
        m_reporter.log.AddLog(Format("读完成! 重试次数%d 读字节%d", settled.retries, settled.bytesRead),
                              Severity::Success);
    } else {
        // A failed state does not end the read: the bridge may still hand over what it has read.
        m_reporter.log.AddLog(Format("读失败! 重试次数%d 读字节%d", settled.retries, settled.bytesRead) +
                                  TransferStatusText(settled.status0, settled.status1),
                              Severity::Error);
        HidSmbus_CancelTransfer(m_session.handle);
    }

    const HID_SMBUS_STATUS forceStatus = HidSmbus_ForceReadResponse(m_session.handle, count);
    if (forceStatus != HID_SMBUS_SUCCESS) {
        m_reporter.log.AddLog(StatusText(forceStatus), Severity::Error);
        return LibraryFailure(forceStatus, settled);
    }
    return CollectReadResponse(destination, count, busBits, BridgeReadTimeoutMs(), settled);
}

// The read of fast timing: one status answer (more while the part may still be in its write cycle) to see
// that the slave acknowledged, then the data asked for at once and taken as the bus delivers it. An
// address that is not acknowledged ends the read there, after its error line and a cancel: no data follows.
//
// The bridge sends what a force-send asks for in reports of up to 61 bytes, each once its bytes are in,
// and the USB takes one report a frame. Asked for all at once, the odd piece (512 = 8 x 61 + 24) is the
// last report: its few bytes are through less than a frame after the full report before it, which holds
// that frame, so the read's last bytes waited a whole frame more (at 400 kHz the 24 bytes follow 0.54 ms
// behind, every request). So the odd piece is asked for first, on its own, and the rest once it has
// arrived (never two force-sends outstanding): the last report is then a full one whose bytes come a
// whole report's bus time after the one before it. The odd piece is asked for before the status request,
// not after its answer: a frame later the reports that pile up meanwhile would not have caught up with
// the bus by the end of a 512-byte read at 400 kHz.
Result TransferEngine::StreamRead(std::uint8_t* destination, std::uint16_t count, std::uint64_t busBits) {
    const std::uint16_t lead =
        count > HID_SMBUS_MAX_READ_RESPONSE ? static_cast<std::uint16_t>(count % HID_SMBUS_MAX_READ_RESPONSE) : 0;
    if (lead != 0) {
        const HID_SMBUS_STATUS leadStatus = HidSmbus_ForceReadResponse(m_session.handle, lead);
        if (leadStatus != HID_SMBUS_SUCCESS) {
            m_reporter.log.AddLog(StatusText(leadStatus), Severity::Error);
            return LibraryFailure(leadStatus);
        }
    }
    TransferStatus settled;
    const Result polled = PollUntilSettled(std::nullopt, busBits, BridgeReadTimeoutMs(), settled);
    if (!polled.completed()) return polled;
    const bool failed = settled.status0 != HID_SMBUS_S0_BUSY && settled.status0 != HID_SMBUS_S0_COMPLETE;
    const bool notAcknowledged = (settled.status0 == HID_SMBUS_S0_BUSY && settled.status1 == HID_SMBUS_S1_BUSY_ADDRESS_NACKED) ||
                                 (settled.status0 == HID_SMBUS_S0_ERROR && settled.status1 == HID_SMBUS_S1_ERROR_TIMEOUT_NACK);
    if (failed || notAcknowledged) {
        m_reporter.log.AddLog(Format("读失败! 重试次数%d 读字节%d", settled.retries, settled.bytesRead) +
                                  TransferStatusText(settled.status0, settled.status1),
                              Severity::Error);
        HidSmbus_CancelTransfer(m_session.handle);
        if (notAcknowledged || settled.status0 == HID_SMBUS_S0_IDLE)
            return TransferFailure(KindOfTransferStatus(settled.status0, settled.status1), settled);
    }
    // After a failed state the cancel has ended the odd piece's force-send, and whatever the bridge still
    // has is asked for whole, as the original read does (an odd piece already sent is taken first).
    const std::uint16_t first = failed ? 0 : lead;
    if (first != 0) {
        const Result leadCollected = CollectReadResponse(destination, first, busBits, BridgeReadTimeoutMs(), settled);
        if (!leadCollected.completed()) return leadCollected;
    }
    const auto rest = static_cast<std::uint16_t>(count - first);
    const HID_SMBUS_STATUS forceStatus = HidSmbus_ForceReadResponse(m_session.handle, rest);
    if (forceStatus != HID_SMBUS_SUCCESS) {
        m_reporter.log.AddLog(StatusText(forceStatus), Severity::Error);
        return LibraryFailure(forceStatus, settled);
    }
    const Result collected = CollectReadResponse(destination + first, rest, busBits, BridgeReadTimeoutMs(), settled);
    if (collected.completed() && !failed)
        m_reporter.log.AddLog(Format("读完成! 重试次数%d 读字节%d", settled.retries, count), Severity::Success);
    return collected;
}

// Takes read responses until count bytes have arrived, logging each piece; a surplus beyond what is still
// expected is dropped. Responses that keep coming without data for longer than the stuck limit end the
// read (TimedOut), as a cancel flag found set before a response does. A failure carries `settled`, the
// transfer status the read was judged by.
Result TransferEngine::CollectReadResponse(std::uint8_t* destination, std::uint16_t count, std::uint64_t busBits,
                                           std::uint16_t bridgeTimeoutMs, const TransferStatus& settled) {
    const std::chrono::milliseconds limit = StuckTransferLimit(bridgeTimeoutMs, busBits, BridgeBitRateHz());
    std::uint8_t response[HID_SMBUS_MAX_READ_RESPONSE];
    std::uint16_t received = 0;
    Clock::time_point lastDelivery = Clock::now();
    while (received < count) {
        if (m_reporter.CancelRequested()) {
            HidSmbus_CancelTransfer(m_session.handle);
            return TransferFailure(FailureKind::Cancelled, settled);
        }
        std::uint8_t responseStatus = 0;
        std::uint8_t responseBytes = 0;
        const HID_SMBUS_STATUS status =
            HidSmbus_GetReadResponse(m_session.handle, &responseStatus, response, sizeof response, &responseBytes);
        if (status != HID_SMBUS_SUCCESS) {
            m_reporter.log.AddLog("无法取得数据! " + StatusText(status), Severity::Error);
            return LibraryFailure(status, settled);
        }
        if (responseBytes == 0) {
            if (Clock::now() - lastDelivery < limit) continue;
            m_reporter.log.AddLog("传输超时!", Severity::Error);
            HidSmbus_CancelTransfer(m_session.handle);
            return TransferFailure(FailureKind::TimedOut, settled);
        }
        const std::uint16_t taken = std::min<std::uint16_t>(
            std::min<std::uint16_t>(responseBytes, sizeof response), static_cast<std::uint16_t>(count - received));
        std::memcpy(destination + received, response, taken);
        received = static_cast<std::uint16_t>(received + taken);
        m_reporter.log.AddLog(Format("读取%d字节", taken), Severity::Info);
        lastDelivery = Clock::now();
    }
    return Result::Done();
}

}  // namespace core

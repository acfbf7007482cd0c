#include "core/TransferEngine.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "adapter/StatusText.h"
#include "core/Text.h"

namespace core {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// What the bridge said of the transfer when it stopped reporting it as in progress.
struct TransferEngine::Settled {
    std::uint8_t status0 = 0;
    std::uint8_t status1 = 0;
    std::uint16_t retries = 0;
    std::uint16_t bytesRead = 0;
};

TransferEngine::TransferEngine(const AdapterSession& session, const Reporter& reporter, const TransferTiming& timing)
    : m_session(session), m_reporter(reporter), m_timing(timing) {}

const TransferTiming& TransferEngine::DefaultTiming() {
    static const OriginalTiming timing;
    return timing;
}

std::uint16_t TransferEngine::BridgeReadTimeoutMs() const {
    return m_session.accepted ? m_session.accepted->readTimeout : kBridgeMaxTimeoutMs;
}

std::uint16_t TransferEngine::BridgeWriteTimeoutMs() const {
    return m_session.accepted ? m_session.accepted->writeTimeout : kBridgeMaxTimeoutMs;
}

std::uint32_t TransferEngine::BridgeBitRateHz() const {
    return m_session.accepted ? m_session.accepted->bitRate : m_session.settings.bitRate;
}

bool TransferEngine::IsOpen() {
    HID_SMBUS_BOOL opened = 0;
    if (HidSmbus_IsOpened(m_session.handle, &opened) != HID_SMBUS_SUCCESS || !opened) {
        m_reporter.log.AddLog("设备未打开!", clRed);
        return false;
    }
    return true;
}

// Asks for the transfer status (after the timing's wait) while the bridge reports busy with busyDetail
// (when given), the state that keeps a transfer waiting, or busy with the address not acknowledged while
// the timing's allowance for that lasts. Failed after one red line when a status call fails (no cancel)
// or when the transfer is still in progress past the stuck limit (cancelled); Cancelled when the cancel
// flag is found set before a status request (the bridge's transfer cancelled, no line). Completed with
// the state that ended the wait, which the caller judges.
Outcome TransferEngine::PollUntilSettled(std::optional<std::uint8_t> busyDetail, std::uint64_t busBits,
                                         std::uint16_t bridgeTimeoutMs, Settled& settled) {
    const std::chrono::milliseconds limit = StuckTransferLimit(bridgeTimeoutMs, busBits, BridgeBitRateHz());
    const std::chrono::microseconds allowance = m_timing.UnacknowledgedAllowance();
    PollPoint point;
    point.busTime = busyDetail ? BusTime(busBits, BridgeBitRateHz()) : std::chrono::microseconds::zero();
    const Clock::time_point started = Clock::now();
    for (;;) {
        point.sinceRequest = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
        m_timing.WaitBeforeStatusRequest(point);
        ++point.pollsSoFar;
        if (m_reporter.CancelRequested()) {
            HidSmbus_CancelTransfer(m_session.handle);
            return Outcome::Cancelled;
        }
        const HID_SMBUS_STATUS pollStatus = HidSmbus_TransferStatusRequest(m_session.handle);
        if (pollStatus != HID_SMBUS_SUCCESS) {
            m_reporter.log.AddLog(StatusText(pollStatus), clRed);
            return Outcome::Failed;
        }
        settled = Settled{};
        const HID_SMBUS_STATUS responseStatus = HidSmbus_GetTransferStatusResponse(
            m_session.handle, &settled.status0, &settled.status1, &settled.retries, &settled.bytesRead);
        const Clock::duration elapsed = Clock::now() - started;
        const bool busy = responseStatus == HID_SMBUS_SUCCESS && settled.status0 == HID_SMBUS_S0_BUSY;
        const bool inProgress = busy && busyDetail &&
                                (settled.status1 == *busyDetail ||
                                 (m_timing.WaitsThroughAcknowledge() && settled.status1 == HID_SMBUS_S1_BUSY_ADDRESS_ACKED));
        const bool partBusy = busy && settled.status1 == HID_SMBUS_S1_BUSY_ADDRESS_NACKED && elapsed < allowance;
        if (inProgress || partBusy) {
            if (elapsed < limit) continue;
            m_reporter.log.AddLog("传输超时!", clRed);
            HidSmbus_CancelTransfer(m_session.handle);
            return Outcome::Failed;
        }
        if (responseStatus != HID_SMBUS_SUCCESS) {
            m_reporter.log.AddLog("无法读到状态: " + StatusText(responseStatus), clRed);
            return Outcome::Failed;
        }
        return Outcome::Completed;
    }
}

Outcome TransferEngine::Write(std::uint8_t slaveAddress, const std::uint8_t* data, std::uint16_t length) {
    if (!IsOpen()) return Outcome::Failed;

    // Callers keep a write to at most 61 bytes, so the bridge's 8-bit count carries all of it.
    const HID_SMBUS_STATUS requestStatus =
        HidSmbus_WriteRequest(m_session.handle, slaveAddress, data, static_cast<std::uint8_t>(length));
    if (requestStatus != HID_SMBUS_SUCCESS) {
        m_reporter.log.AddLog(StatusText(requestStatus), clRed);
        return Outcome::Failed;
    }
    m_reporter.log.AddLog("正在执行写...", clBlue);

    Settled settled;
    const Outcome polled =
        PollUntilSettled(HID_SMBUS_S1_BUSY_WRITING, BusBits(length, 0, 1), BridgeWriteTimeoutMs(), settled);
    if (polled != Outcome::Completed) return polled;
    if (settled.status0 == HID_SMBUS_S0_COMPLETE) {
        m_reporter.log.AddLog(Format("写成功! 重试次数%d 写字节%d", settled.retries, length), clBlue);
        return Outcome::Completed;
    }
    m_reporter.log.AddLog(
        Format("写失败! 重试次数%d", settled.retries) + TransferStatusText(settled.status0, settled.status1), clRed);
    HidSmbus_CancelTransfer(m_session.handle);
    return Outcome::Failed;
}

Outcome TransferEngine::Read(std::uint8_t slaveAddress, std::uint8_t* destination, std::uint16_t count,
                                     std::uint8_t targetAddressSize, const std::uint8_t* targetAddress) {
    if (!IsOpen()) return Outcome::Failed;

    const HID_SMBUS_STATUS requestStatus =
        targetAddressSize != 0
            ? HidSmbus_AddressReadRequest(m_session.handle, slaveAddress, count, targetAddressSize, targetAddress)
            : HidSmbus_ReadRequest(m_session.handle, slaveAddress, count);
    if (requestStatus != HID_SMBUS_SUCCESS) {
        m_reporter.log.AddLog(StatusText(requestStatus), clRed);
        return Outcome::Failed;
    }
    m_reporter.log.AddLog("正在执行读...", clBlue);

    const std::uint32_t phases = targetAddressSize != 0 ? 2 : 1;
    const std::uint64_t busBits = BusBits(targetAddressSize, count, phases);
    if (m_timing.StreamsReadData()) return StreamRead(destination, count, busBits);
    Settled settled;
    const Outcome polled =
        PollUntilSettled(HID_SMBUS_S1_BUSY_READING, busBits, BridgeReadTimeoutMs(), settled);
    if (polled != Outcome::Completed) return polled;
    if (settled.status0 == HID_SMBUS_S0_COMPLETE) {
        m_reporter.log.AddLog(Format("读完成! 重试次数%d 读字节%d", settled.retries, settled.bytesRead), clBlue);
    } else {
        // A failed state does not end the read: the bridge may still hand over what it has read.
        m_reporter.log.AddLog(Format("读失败! 重试次数%d 读字节%d", settled.retries, settled.bytesRead) +
                                  TransferStatusText(settled.status0, settled.status1),
                              clRed);
        HidSmbus_CancelTransfer(m_session.handle);
    }

    const HID_SMBUS_STATUS forceStatus = HidSmbus_ForceReadResponse(m_session.handle, count);
    if (forceStatus != HID_SMBUS_SUCCESS) {
        m_reporter.log.AddLog(StatusText(forceStatus), clRed);
        return Outcome::Failed;
    }
    return CollectReadResponse(destination, count, busBits, BridgeReadTimeoutMs());
}

// The read of fast timing: one status answer (more while the part may still be in its write cycle) to see
// that the slave acknowledged, then the data asked for at once and taken as the bus delivers it. An
// address that is not acknowledged ends the read there, after its red line and a cancel: no data follows.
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
Outcome TransferEngine::StreamRead(std::uint8_t* destination, std::uint16_t count, std::uint64_t busBits) {
    const std::uint16_t lead =
        count > HID_SMBUS_MAX_READ_RESPONSE ? static_cast<std::uint16_t>(count % HID_SMBUS_MAX_READ_RESPONSE) : 0;
    if (lead != 0) {
        const HID_SMBUS_STATUS leadStatus = HidSmbus_ForceReadResponse(m_session.handle, lead);
        if (leadStatus != HID_SMBUS_SUCCESS) {
            m_reporter.log.AddLog(StatusText(leadStatus), clRed);
            return Outcome::Failed;
        }
    }
    Settled settled;
    const Outcome polled = PollUntilSettled(std::nullopt, busBits, BridgeReadTimeoutMs(), settled);
    if (polled != Outcome::Completed) return polled;
    const bool failed = settled.status0 != HID_SMBUS_S0_BUSY && settled.status0 != HID_SMBUS_S0_COMPLETE;
    const bool notAcknowledged = (settled.status0 == HID_SMBUS_S0_BUSY && settled.status1 == HID_SMBUS_S1_BUSY_ADDRESS_NACKED) ||
                                 (settled.status0 == HID_SMBUS_S0_ERROR && settled.status1 == HID_SMBUS_S1_ERROR_TIMEOUT_NACK);
    if (failed || notAcknowledged) {
        m_reporter.log.AddLog(Format("读失败! 重试次数%d 读字节%d", settled.retries, settled.bytesRead) +
                                  TransferStatusText(settled.status0, settled.status1),
                              clRed);
        HidSmbus_CancelTransfer(m_session.handle);
        if (notAcknowledged || settled.status0 == HID_SMBUS_S0_IDLE) return Outcome::Failed;
    }
    // After a failed state the cancel has ended the odd piece's force-send, and whatever the bridge still
    // has is asked for whole, as the original read does (an odd piece already sent is taken first).
    const std::uint16_t first = failed ? 0 : lead;
    if (first != 0) {
        const Outcome leadCollected = CollectReadResponse(destination, first, busBits, BridgeReadTimeoutMs());
        if (leadCollected != Outcome::Completed) return leadCollected;
    }
    const auto rest = static_cast<std::uint16_t>(count - first);
    const HID_SMBUS_STATUS forceStatus = HidSmbus_ForceReadResponse(m_session.handle, rest);
    if (forceStatus != HID_SMBUS_SUCCESS) {
        m_reporter.log.AddLog(StatusText(forceStatus), clRed);
        return Outcome::Failed;
    }
    const Outcome collected = CollectReadResponse(destination + first, rest, busBits, BridgeReadTimeoutMs());
    if (collected == Outcome::Completed && !failed)
        m_reporter.log.AddLog(Format("读完成! 重试次数%d 读字节%d", settled.retries, count), clBlue);
    return collected;
}

// Takes read responses until count bytes have arrived, logging each piece; a surplus beyond what is still
// expected is dropped. Responses that keep coming without data for longer than the stuck limit end the
// read, as a cancel flag found set before a response does.
Outcome TransferEngine::CollectReadResponse(std::uint8_t* destination, std::uint16_t count,
                                                    std::uint64_t busBits, std::uint16_t bridgeTimeoutMs) {
    const std::chrono::milliseconds limit = StuckTransferLimit(bridgeTimeoutMs, busBits, BridgeBitRateHz());
    std::uint8_t response[HID_SMBUS_MAX_READ_RESPONSE];
    std::uint16_t received = 0;
    Clock::time_point lastDelivery = Clock::now();
    while (received < count) {
        if (m_reporter.CancelRequested()) {
            HidSmbus_CancelTransfer(m_session.handle);
            return Outcome::Cancelled;
        }
        std::uint8_t responseStatus = 0;
        std::uint8_t responseBytes = 0;
        const HID_SMBUS_STATUS status =
            HidSmbus_GetReadResponse(m_session.handle, &responseStatus, response, sizeof response, &responseBytes);
        if (status != HID_SMBUS_SUCCESS) {
            m_reporter.log.AddLog("无法取得数据! " + StatusText(status), clRed);
            return Outcome::Failed;
        }
        if (responseBytes == 0) {
            if (Clock::now() - lastDelivery < limit) continue;
            m_reporter.log.AddLog("传输超时!", clRed);
            HidSmbus_CancelTransfer(m_session.handle);
            return Outcome::Failed;
        }
        const std::uint16_t taken = std::min<std::uint16_t>(
            std::min<std::uint16_t>(responseBytes, sizeof response), static_cast<std::uint16_t>(count - received));
        std::memcpy(destination + received, response, taken);
        received = static_cast<std::uint16_t>(received + taken);
        m_reporter.log.AddLog(Format("读取%d字节", taken), clBlue);
        lastDelivery = Clock::now();
    }
    return Outcome::Completed;
}

}  // namespace core

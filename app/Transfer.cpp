// The transfer engine: one bridge request followed to its end by status polls every 10 ms.
#include "app/main.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "adapter/StatusText.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kPollInterval{10};
// However short the transfer, the engine waits at least this long before it gives up on a stuck bridge.
constexpr milliseconds kMinTransferLimit{2000};

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Bits on the bus: every byte takes 9 clocks (8 data, 1 acknowledge); each addressed phase adds its
// address byte, plus a start and a stop condition.
std::uint64_t BusBits(std::uint32_t writeBytes, std::uint32_t readBytes, std::uint32_t phases) {
    return 9ull * (writeBytes + readBytes + phases) + 2ull * phases;
}

// How long the engine lets the bridge keep a transfer in progress (or keep a response waiting) before it
// calls the transfer stuck: four times the bridge's own time-out plus the bus time, never under two seconds.
// With time-outs of 0 the bridge waits forever by itself, so only the floor and the bus time remain.
milliseconds TransferLimit(std::uint16_t timeoutMs, std::uint64_t busBits, std::uint32_t bitRateHz) {
    const std::uint64_t rate = std::max<std::uint32_t>(bitRateHz, 1000);
    const std::uint64_t busMs = (busBits * 1000 + rate - 1) / rate;
    return std::max(kMinTransferLimit, milliseconds(4 * (timeoutMs + busMs)));
}

// What the bridge said of the transfer when it stopped reporting it as in progress.
struct SettledTransfer {
    std::uint8_t status0 = 0;
    std::uint8_t status1 = 0;
    std::uint16_t retries = 0;
    std::uint16_t bytesRead = 0;
};

// Asks for the transfer status every 10 ms (the first 10 ms after the request) while the bridge reports
// busy with busyDetail, the one state that keeps a transfer waiting. False after one red line when a status
// call fails (no cancel) or when the transfer is still in progress after limit (cancelled). True with the
// state that ended the wait, which the caller judges.
bool PollUntilSettled(TMainForm& form, std::uint8_t busyDetail, milliseconds limit, SettledTransfer& settled) {
    const Clock::time_point started = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(kPollInterval);
        const HID_SMBUS_STATUS pollStatus = HidSmbus_TransferStatusRequest(form.deviceHandle);
        if (pollStatus != HID_SMBUS_SUCCESS) {
            form.AddLog(Utf8(StatusText(pollStatus)), clRed);
            return false;
        }
        settled = SettledTransfer{};
        const HID_SMBUS_STATUS responseStatus = HidSmbus_GetTransferStatusResponse(
            form.deviceHandle, &settled.status0, &settled.status1, &settled.retries, &settled.bytesRead);
        if (responseStatus == HID_SMBUS_SUCCESS && settled.status0 == HID_SMBUS_S0_BUSY &&
            settled.status1 == busyDetail) {
            if (Clock::now() - started < limit) continue;
            form.AddLog(QString::fromUtf8("传输超时!"), clRed);
            HidSmbus_CancelTransfer(form.deviceHandle);
            return false;
        }
        if (responseStatus != HID_SMBUS_SUCCESS) {
            form.AddLog(QString::fromUtf8("无法读到状态: ") + Utf8(StatusText(responseStatus)), clRed);
            return false;
        }
        return true;
    }
}

}  // namespace

bool TMainForm::TransferWrite(std::uint8_t slaveAddress, const std::uint8_t* frame, std::uint16_t length) {
    HID_SMBUS_BOOL opened = 0;
    if (HidSmbus_IsOpened(deviceHandle, &opened) != HID_SMBUS_SUCCESS || !opened) {
        AddLog(QString::fromUtf8("设备未打开!"), clRed);
        return false;
    }

    // Callers keep a write to at most 61 bytes, so the bridge's 8-bit count carries all of it.
    const HID_SMBUS_STATUS requestStatus =
        HidSmbus_WriteRequest(deviceHandle, slaveAddress, frame, static_cast<std::uint8_t>(length));
    if (requestStatus != HID_SMBUS_SUCCESS) {
        AddLog(Utf8(StatusText(requestStatus)), clRed);
        return false;
    }
    AddLog(QString::fromUtf8("正在执行写..."), clBlue);

    const milliseconds limit = TransferLimit(settings.writeTimeout, BusBits(length, 0, 1), settings.bitRate);
    SettledTransfer settled;
    if (!PollUntilSettled(*this, HID_SMBUS_S1_BUSY_WRITING, limit, settled)) return false;
    if (settled.status0 == HID_SMBUS_S0_COMPLETE) {
        AddLog(QString::asprintf("写成功! 重试次数%d 写字节%d", settled.retries, length), clBlue);
        return true;
    }
    AddLog(QString::asprintf("写失败! 重试次数%d", settled.retries) +
               Utf8(TransferStatusText(settled.status0, settled.status1)),
           clRed);
    HidSmbus_CancelTransfer(deviceHandle);
    return false;
}

bool TMainForm::TransferRead(std::uint8_t slaveAddress, std::uint8_t* destination, std::uint16_t count,
                             std::uint8_t targetAddressSize, const std::uint8_t* targetAddress) {
    HID_SMBUS_BOOL opened = 0;
    if (HidSmbus_IsOpened(deviceHandle, &opened) != HID_SMBUS_SUCCESS || !opened) {
        AddLog(QString::fromUtf8("设备未打开!"), clRed);
        return false;
    }

    const HID_SMBUS_STATUS requestStatus =
        targetAddressSize != 0
            ? HidSmbus_AddressReadRequest(deviceHandle, slaveAddress, count, targetAddressSize, targetAddress)
            : HidSmbus_ReadRequest(deviceHandle, slaveAddress, count);
    if (requestStatus != HID_SMBUS_SUCCESS) {
        AddLog(Utf8(StatusText(requestStatus)), clRed);
        return false;
    }
    AddLog(QString::fromUtf8("正在执行读..."), clBlue);

    const std::uint32_t phases = targetAddressSize != 0 ? 2 : 1;
    const milliseconds limit =
        TransferLimit(settings.readTimeout, BusBits(targetAddressSize, count, phases), settings.bitRate);
    SettledTransfer settled;
    if (!PollUntilSettled(*this, HID_SMBUS_S1_BUSY_READING, limit, settled)) return false;
    if (settled.status0 == HID_SMBUS_S0_COMPLETE) {
        AddLog(QString::asprintf("读完成! 重试次数%d 读字节%d", settled.retries, settled.bytesRead), clBlue);
    } else {
        // A failed state does not end the read: the bridge may still hand over what it has read.
        AddLog(QString::asprintf("读失败! 重试次数%d 读字节%d", settled.retries, settled.bytesRead) +
                   Utf8(TransferStatusText(settled.status0, settled.status1)),
               clRed);
        HidSmbus_CancelTransfer(deviceHandle);
    }

    const HID_SMBUS_STATUS forceStatus = HidSmbus_ForceReadResponse(deviceHandle, count);
    if (forceStatus != HID_SMBUS_SUCCESS) {
        AddLog(Utf8(StatusText(forceStatus)), clRed);
        return false;
    }

    std::uint8_t response[HID_SMBUS_MAX_READ_RESPONSE];
    std::uint16_t received = 0;
    Clock::time_point lastDelivery = Clock::now();
    while (received < count) {
        std::uint8_t responseStatus = 0;
        std::uint8_t responseBytes = 0;
        const HID_SMBUS_STATUS status = HidSmbus_GetReadResponse(deviceHandle, &responseStatus, response,
                                                                 sizeof response, &responseBytes);
        if (status != HID_SMBUS_SUCCESS) {
            AddLog(QString::fromUtf8("无法取得数据! ") + Utf8(StatusText(status)), clRed);
            return false;
        }
        if (responseBytes == 0) {
            if (Clock::now() - lastDelivery < limit) continue;
            AddLog(QString::fromUtf8("传输超时!"), clRed);
            HidSmbus_CancelTransfer(deviceHandle);
            return false;
        }
        // The destination holds exactly count bytes: a surplus beyond what is still expected is dropped.
        const std::uint16_t taken = std::min<std::uint16_t>(
            std::min<std::uint16_t>(responseBytes, sizeof response), static_cast<std::uint16_t>(count - received));
        std::memcpy(destination + received, response, taken);
        received = static_cast<std::uint16_t>(received + taken);
        AddLog(QString::asprintf("读取%d字节", taken), clBlue);
        lastDelivery = Clock::now();
    }
    return true;
}

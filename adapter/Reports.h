// The bridge chip's HID reports: one struct, one encoder and one decoder per report, for both directions.
// The bridge library encodes requests and decodes answers with these; the simulated bridge does the reverse
// with the very same functions, so a layout fix here is a fix for both.
//
// Byte 0 of every report is its ID. Multi-byte numbers are big-endian unless a field says otherwise.
// Encoders never fail: a field too long for its report is cut to what fits and its length byte says so.
// Decoders check the shape only (ID, size, length fields that fit the data) and never read past `size`;
// value ranges the chip enforces (counts, time-outs, retries) are the caller's to check, see adapter/BridgeLimits.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adapter/BridgeLimits.h"

namespace adapter::reports {

using ReportBytes = std::vector<std::uint8_t>;

// A read-only run of report bytes; converts from a vector or from pointer and size.
struct ByteView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ByteView() = default;
    ByteView(const std::uint8_t* bytes, std::size_t byteCount) : data(bytes), size(byteCount) {}
    ByteView(const ReportBytes& bytes) : data(bytes.data()), size(bytes.size()) {}  // NOLINT: implicit on purpose
};

// Report IDs.
constexpr std::uint8_t kResetDeviceId = 0x01;
constexpr std::uint8_t kGpioConfigId = 0x02;
constexpr std::uint8_t kGetLatchId = 0x03;
constexpr std::uint8_t kSetLatchId = 0x04;
constexpr std::uint8_t kVersionId = 0x05;
constexpr std::uint8_t kSmbusConfigId = 0x06;
constexpr std::uint8_t kReadRequestId = 0x10;
constexpr std::uint8_t kAddressReadRequestId = 0x11;
constexpr std::uint8_t kForceReadRequestId = 0x12;
constexpr std::uint8_t kReadResponseId = 0x13;
constexpr std::uint8_t kWriteRequestId = 0x14;
constexpr std::uint8_t kTransferStatusRequestId = 0x15;
constexpr std::uint8_t kTransferStatusResponseId = 0x16;
constexpr std::uint8_t kCancelTransferId = 0x17;
constexpr std::uint8_t kLockByteId = 0x20;
constexpr std::uint8_t kUsbConfigId = 0x21;
constexpr std::uint8_t kManufacturerStringId = 0x22;
constexpr std::uint8_t kProductStringId = 0x23;
constexpr std::uint8_t kSerialStringId = 0x24;

// Report sizes in bytes, ID included.
constexpr std::size_t kInterruptReportSize = 64;
constexpr std::size_t kResetDeviceSize = 2;
constexpr std::size_t kGpioConfigSize = 5;
constexpr std::size_t kGetLatchSize = 2;
constexpr std::size_t kSetLatchSize = 3;
constexpr std::size_t kVersionSize = 3;
constexpr std::size_t kSmbusConfigSize = 14;
constexpr std::size_t kLockByteSize = 2;
constexpr std::size_t kUsbConfigSize = 10;
constexpr std::size_t kUsbStringSize = 63;  // ID, length, 0x03, 30 UTF-16LE characters

constexpr std::uint8_t kUsbStringDescriptorType = 0x03;

// The report ID of a non-empty report, or nothing.
std::optional<std::uint8_t> reportIdOf(ByteView bytes);

// ---- Feature reports ----

// 0x01, set: the chip resets and re-enumerates.
struct ResetDevice {};
ReportBytes encode(const ResetDevice& report);
std::optional<ResetDevice> decodeResetDevice(ByteView bytes);

// 0x02, get and set.
struct GpioConfig {
    std::uint8_t direction = 0;     // bit n = 1: pin n is an output
    std::uint8_t drive = 0;         // bit n = 1: push-pull, 0: open-drain
    std::uint8_t special = 0;       // bit 0 clock output on pin 7, bit 1 pin 0 toggles on writes, bit 2 pin 1 on reads
    std::uint8_t clockDivider = 0;  // 48 MHz / (2 * divider), 0 = 48 MHz
};
ReportBytes encode(const GpioConfig& report);
std::optional<GpioConfig> decodeGpioConfig(ByteView bytes);

// 0x03, get: the pin levels.
struct LatchValue {
    std::uint8_t latch = 0;
};
ReportBytes encode(const LatchValue& report);
std::optional<LatchValue> decodeLatchValue(ByteView bytes);

// 0x04, set: only pins whose mask bit is 1 change.
struct SetLatch {
    std::uint8_t value = 0;
    std::uint8_t mask = 0;
};
ReportBytes encode(const SetLatch& report);
std::optional<SetLatch> decodeSetLatch(ByteView bytes);

// 0x05, get.
struct Version {
    std::uint8_t partNumber = 0;
    std::uint8_t deviceVersion = 0;
};
ReportBytes encode(const Version& report);
std::optional<Version> decodeVersion(ByteView bytes);

// 0x06, get and set.
struct SmbusConfig {
    std::uint32_t bitRateHz = 0;
    std::uint8_t slaveAddress = 0;     // the chip's own address, 8-bit form
    std::uint8_t autoReadRespond = 0;  // 0/1
    std::uint16_t writeTimeoutMs = 0;  // 0 = none
    std::uint16_t readTimeoutMs = 0;   // 0 = none
    std::uint8_t sclLowTimeout = 0;    // 0/1
    std::uint16_t retries = 0;         // 0 = no limit
};
ReportBytes encode(const SmbusConfig& report);
std::optional<SmbusConfig> decodeSmbusConfig(ByteView bytes);

// 0x20, get and set.
struct LockByte {
    std::uint8_t lockBits = 0;
};
ReportBytes encode(const LockByte& report);
std::optional<LockByte> decodeLockByte(ByteView bytes);

// 0x21, get and set. VID and PID travel little-endian.
struct UsbConfig {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t maxPower2mA = 0;
    std::uint8_t powerMode = 0;
    std::uint16_t releaseNumber = 0;
    std::uint8_t programMask = 0;
};
ReportBytes encode(const UsbConfig& report);
std::optional<UsbConfig> decodeUsbConfig(ByteView bytes);

// 0x22 manufacturer, 0x23 product, 0x24 serial; get and set. Up to 30 UTF-16LE characters.
struct UsbString {
    std::uint8_t reportId = kSerialStringId;
    std::u16string text;
};
ReportBytes encode(const UsbString& report);
// Accepts any of the three IDs; refuses a length byte below 2, odd, or beyond the data.
std::optional<UsbString> decodeUsbString(ByteView bytes);

// ---- Interrupt reports (64 bytes) ----

// 0x10, OUT.
struct ReadRequest {
    std::uint8_t slaveAddress = 0;  // 8-bit form, bit 0 ignored
    std::uint16_t count = 0;        // 1..512
};
ReportBytes encode(const ReadRequest& report);
std::optional<ReadRequest> decodeReadRequest(ByteView bytes);

// 0x11, OUT: the target address goes out first, then a repeated start and the read.
struct AddressReadRequest {
    std::uint8_t slaveAddress = 0;
    std::uint16_t count = 0;                  // 1..512
    std::vector<std::uint8_t> targetAddress;  // 1..16 bytes
};
ReportBytes encode(const AddressReadRequest& report);
std::optional<AddressReadRequest> decodeAddressReadRequest(ByteView bytes);

// 0x12, OUT: asks the chip to send what it has read, as 0x13 reports.
struct ForceReadRequest {
    std::uint16_t count = 0;  // 1..512
};
ReportBytes encode(const ForceReadRequest& report);
std::optional<ForceReadRequest> decodeForceReadRequest(ByteView bytes);

// 0x13, IN.
struct ReadResponse {
    std::uint8_t status = 0;          // as status0 of the transfer status
    std::vector<std::uint8_t> data;   // 0..61 bytes
};
ReportBytes encode(const ReadResponse& report);
std::optional<ReadResponse> decodeReadResponse(ByteView bytes);

// 0x14, OUT.
struct WriteRequest {
    std::uint8_t slaveAddress = 0;
    std::vector<std::uint8_t> data;  // 1..61 bytes
};
ReportBytes encode(const WriteRequest& report);
std::optional<WriteRequest> decodeWriteRequest(ByteView bytes);

// 0x15, OUT.
struct TransferStatusRequest {};
ReportBytes encode(const TransferStatusRequest& report);
std::optional<TransferStatusRequest> decodeTransferStatusRequest(ByteView bytes);

// 0x16, IN.
struct TransferStatusResponse {
    std::uint8_t status0 = 0;
    std::uint8_t status1 = 0;
    std::uint16_t retries = 0;
    std::uint16_t bytesRead = 0;
};
ReportBytes encode(const TransferStatusResponse& report);
std::optional<TransferStatusResponse> decodeTransferStatusResponse(ByteView bytes);

// 0x17, OUT.
struct CancelTransfer {};
ReportBytes encode(const CancelTransfer& report);
std::optional<CancelTransfer> decodeCancelTransfer(ByteView bytes);

}  // namespace adapter::reports

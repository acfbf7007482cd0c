/*
 * Translates between report structs and the raw bytes exchanged with the bridge, one encode and
 * decode pair per report kind. Encoders start from a zeroed report of fixed size with the ID in
 * byte 0 and fill in fields at fixed offsets; data that is too long is cut, not refused. Decoders
 * check the ID and the length before they touch a field and return nothing when the bytes do not
 * fit. Multi-byte numbers are big-endian except for the USB vendor and product IDs and the string
 * characters. The functions keep no state, so they can be called in any order.
 */
#include "adapter/Reports.h"

#include <algorithm>

namespace adapter::reports {
namespace {

// The fixed byte that follows the ID of the reset, status-request and cancel reports.
constexpr std::uint8_t kCommandByte = 0x01;

// Writes the high byte first: 0x1234 becomes 12 34. The caller guarantees that offset + 1 lies
// inside the report, since nothing is checked here.
void putU16BigEndian(ReportBytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

// Splits the value into two halves, high half first. A bit rate of 100000 is 0x000186A0 and is
// written as 00 01 86 A0.
void putU32BigEndian(ReportBytes& bytes, std::size_t offset, std::uint32_t value) {
    putU16BigEndian(bytes, offset, static_cast<std::uint16_t>(value >> 16));
    putU16BigEndian(bytes, offset + 2, static_cast<std::uint16_t>(value));
}

// Low byte first, so 0x1234 becomes 34 12. Mixing this up with the big-endian writer compiles
// without complaint and swaps the bytes on the wire.
void putU16LittleEndian(ReportBytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Reads two bytes without a length check; the decoders call it only after checking that the report
// reaches that far.
std::uint16_t u16BigEndian(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::uint32_t u32BigEndian(const std::uint8_t* bytes) {
    // The upper half is widened to 32 unsigned bits before the shift; a 16-bit value would be
    // promoted to int, and shifting a high bit into its sign is not wanted.
    return (static_cast<std::uint32_t>(u16BigEndian(bytes)) << 16) | u16BigEndian(bytes + 2);
}

std::uint16_t u16LittleEndian(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// A zeroed report of `size` bytes with its ID in byte 0.
ReportBytes blankReport(std::uint8_t id, std::size_t size) {
    // The size must be at least 1 for the ID to have a place. Zero filling also means that unused
    // bytes at the end go out as 0 and not as leftovers from memory.
    ReportBytes bytes(size, 0);
    bytes[0] = id;
    return bytes;
}

// True when the view holds at least `minimumSize` bytes and starts with `id`.
bool hasShape(ByteView bytes, std::uint8_t id, std::size_t minimumSize) {
    // The null and size tests come first so that byte 0 is read only when it exists. Longer input
    // passes, because interrupt reports arrive padded beyond their fields.
    return bytes.data != nullptr && bytes.size >= minimumSize && bytes.data[0] == id;
}

ReportBytes encodeCommand(std::uint8_t id, std::size_t size) {
    ReportBytes bytes = blankReport(id, size);
    bytes[1] = kCommandByte;
    return bytes;
}

// Asks for two bytes only, not the full report size, because nothing after the command byte
// carries meaning. Any other value in byte 1 is rejected.
bool isCommand(ByteView bytes, std::uint8_t id) {
    return hasShape(bytes, id, 2) && bytes.data[1] == kCommandByte;
}

// One struct serves three string reports, so the decoder needs this test in place of a single
// expected ID.
bool isUsbStringId(std::uint8_t id) {
    return id == kManufacturerStringId || id == kProductStringId || id == kSerialStringId;
}

// A counted run of bytes, as the target address, the read data and the write data travel: a length byte
// at `lengthOffset`, the bytes right after it. Cut to `maxCount` bytes.
void putCounted(ReportBytes& bytes, std::size_t lengthOffset, const std::vector<std::uint8_t>& run,
                std::size_t maxCount) {
    // The report must have room for lengthOffset + 1 + maxCount bytes. Cutting the run to maxCount
    // is what keeps the copy below inside it, and the length byte states the cut count, so both
    // always agree.
    const std::size_t count = std::min(run.size(), maxCount);
    bytes[lengthOffset] = static_cast<std::uint8_t>(count);
    std::copy_n(run.begin(), count, bytes.begin() + static_cast<std::ptrdiff_t>(lengthOffset + 1));
}

// The counted run of a report whose shape was checked up to its length byte; nothing when the length byte
// says more than `maxCount` or more than the report holds.
std::optional<std::vector<std::uint8_t>> countedRun(ByteView bytes, std::size_t lengthOffset, std::size_t maxCount) {
    const std::size_t count = bytes.data[lengthOffset];
    const std::size_t first = lengthOffset + 1;
    // The length byte comes from outside and is checked against the real size before any copy.
    // With lengthOffset 2 and a count of 5, the run ends at 3 + 5 = 8, so a report of 7 bytes is
    // refused and one of 8 passes.
    if (count > maxCount || first + count > bytes.size) return std::nullopt;
    // Copies just the counted bytes, so padding after the run does not become data. A count of 0
    // gives an empty vector, which differs from no result.
    return std::vector<std::uint8_t>(bytes.data + first, bytes.data + first + count);
}

}  // namespace

// Lets a caller find out which decoder fits before choosing one; an empty view has no ID and gives
// nothing.
std::optional<std::uint8_t> reportIdOf(ByteView bytes) {
    if (bytes.data == nullptr || bytes.size == 0) return std::nullopt;
    return bytes.data[0];
}

// ---- 0x01 ----
ReportBytes encode(const ResetDevice&) { return encodeCommand(kResetDeviceId, kResetDeviceSize); }

// The struct has no fields to fill, so the result only tells whether the bytes are a valid reset
// command.
std::optional<ResetDevice> decodeResetDevice(ByteView bytes) {
    if (!isCommand(bytes, kResetDeviceId)) return std::nullopt;
    return ResetDevice{};
}

// ---- 0x02 ----
ReportBytes encode(const GpioConfig& report) {
    ReportBytes bytes = blankReport(kGpioConfigId, kGpioConfigSize);
    bytes[1] = report.direction;
    bytes[2] = report.drive;
    bytes[3] = report.special;
    bytes[4] = report.clockDivider;
    return bytes;
}

// Every value of the four bytes is accepted as it stands; only the ID and the length can make this
// fail.
std::optional<GpioConfig> decodeGpioConfig(ByteView bytes) {
    if (!hasShape(bytes, kGpioConfigId, kGpioConfigSize)) return std::nullopt;
    GpioConfig report;
    report.direction = bytes.data[1];
    report.drive = bytes.data[2];
    report.special = bytes.data[3];
    report.clockDivider = bytes.data[4];
    return report;
}

// ---- 0x03 ----
ReportBytes encode(const LatchValue& report) {
    // Reading the latch and setting it are separate reports with their own IDs. This one holds a
    // single value, while SetLatch adds a mask.
    ReportBytes bytes = blankReport(kGetLatchId, kGetLatchSize);
    bytes[1] = report.latch;
    return bytes;
}

std::optional<LatchValue> decodeLatchValue(ByteView bytes) {
    if (!hasShape(bytes, kGetLatchId, kGetLatchSize)) return std::nullopt;
    return LatchValue{bytes.data[1]};
}

// ---- 0x04 ----
ReportBytes encode(const SetLatch& report) {
    ReportBytes bytes = blankReport(kSetLatchId, kSetLatchSize);
    // Value first, then mask, and decodeSetLatch relies on the same order. Both are bytes, so an
    // exchange would go unnoticed by the compiler.
    bytes[1] = report.value;
    bytes[2] = report.mask;
    return bytes;
}

std::optional<SetLatch> decodeSetLatch(ByteView bytes) {
    if (!hasShape(bytes, kSetLatchId, kSetLatchSize)) return std::nullopt;
    return SetLatch{bytes.data[1], bytes.data[2]};
}

// ---- 0x05 ----
ReportBytes encode(const Version& report) {
    ReportBytes bytes = blankReport(kVersionId, kVersionSize);
    bytes[1] = report.partNumber;
    bytes[2] = report.deviceVersion;
    return bytes;
}

std::optional<Version> decodeVersion(ByteView bytes) {
    if (!hasShape(bytes, kVersionId, kVersionSize)) return std::nullopt;
    return Version{bytes.data[1], bytes.data[2]};
}

// ---- 0x06 ----
ReportBytes encode(const SmbusConfig& report) {
    ReportBytes bytes = blankReport(kSmbusConfigId, kSmbusConfigSize);
    // The bit rate fills bytes 1 to 4, which is why the slave address follows at 5. The later
    // 16-bit fields take 7-8, 9-10 and 12-13, so a change in one width moves everything after it.
    putU32BigEndian(bytes, 1, report.bitRateHz);
    bytes[5] = report.slaveAddress;
    bytes[6] = report.autoReadRespond;
    putU16BigEndian(bytes, 7, report.writeTimeoutMs);
    putU16BigEndian(bytes, 9, report.readTimeoutMs);
    bytes[11] = report.sclLowTimeout;
    putU16BigEndian(bytes, 12, report.retries);
    return bytes;
}

// Mirrors the offsets of the encoder above; the two must be changed together. Limits such as the
// largest timeout are not tested here but in HidSmbus_SetSmbusConfig.
std::optional<SmbusConfig> decodeSmbusConfig(ByteView bytes) {
    if (!hasShape(bytes, kSmbusConfigId, kSmbusConfigSize)) return std::nullopt;
    SmbusConfig report;
    report.bitRateHz = u32BigEndian(bytes.data + 1);
    report.slaveAddress = bytes.data[5];
    report.autoReadRespond = bytes.data[6];
    report.writeTimeoutMs = u16BigEndian(bytes.data + 7);
    report.readTimeoutMs = u16BigEndian(bytes.data + 9);
    report.sclLowTimeout = bytes.data[11];
    report.retries = u16BigEndian(bytes.data + 12);
    return report;
}

// ---- 0x20 ----
ReportBytes encode(const LockByte& report) {
    ReportBytes bytes = blankReport(kLockByteId, kLockByteSize);
    bytes[1] = report.lockBits;
    return bytes;
}

std::optional<LockByte> decodeLockByte(ByteView bytes) {
    if (!hasShape(bytes, kLockByteId, kLockByteSize)) return std::nullopt;
    return LockByte{bytes.data[1]};
}

// ---- 0x21 ----
ReportBytes encode(const UsbConfig& report) {
    ReportBytes bytes = blankReport(kUsbConfigId, kUsbConfigSize);
    // Two byte orders meet in this report: vendor and product ID go low byte first, the release
    // number below goes high byte first. The decoder makes the same distinction.
    putU16LittleEndian(bytes, 1, report.vendorId);
    putU16LittleEndian(bytes, 3, report.productId);
    bytes[5] = report.maxPower2mA;
    bytes[6] = report.powerMode;
    putU16BigEndian(bytes, 7, report.releaseNumber);
    bytes[9] = report.programMask;
    return bytes;
}

std::optional<UsbConfig> decodeUsbConfig(ByteView bytes) {
    if (!hasShape(bytes, kUsbConfigId, kUsbConfigSize)) return std::nullopt;
    UsbConfig report;
    report.vendorId = u16LittleEndian(bytes.data + 1);
    report.productId = u16LittleEndian(bytes.data + 3);
    report.maxPower2mA = bytes.data[5];
    report.powerMode = bytes.data[6];
    report.releaseNumber = u16BigEndian(bytes.data + 7);
    report.programMask = bytes.data[9];
    return report;
}

// ---- 0x22 / 0x23 / 0x24 ----
ReportBytes encode(const UsbString& report) {
    // The ID comes from the struct, since manufacturer, product and serial strings share this
    // layout. It is not checked here, but decodeUsbString refuses any ID other than those three.
    ReportBytes bytes = blankReport(report.reportId, kUsbStringSize);
    const std::size_t charCount = std::min(report.text.size(), limits::kMaxUsbStringChars);
    // The length counts itself, the type byte and two bytes per character, but not the report ID.
    // A text of 3 characters gives 2 + 2 * 3 = 8.
    bytes[1] = static_cast<std::uint8_t>(2 + 2 * charCount);
    bytes[2] = kUsbStringDescriptorType;
    // Characters start at byte 3, after ID, length and type, with two bytes each: character 2 sits
    // at bytes 7 and 8.
    for (std::size_t i = 0; i < charCount; ++i)
        putU16LittleEndian(bytes, 3 + 2 * i, static_cast<std::uint16_t>(report.text[i]));
    return bytes;
}

std::optional<UsbString> decodeUsbString(ByteView bytes) {
    if (bytes.data == nullptr || bytes.size < 3 || !isUsbStringId(bytes.data[0])) return std::nullopt;
    const std::size_t lengthBytes = bytes.data[1];  // counts itself and the type byte
    // An odd length would leave half a character, and one below 2 would make the subtraction
    // further down wrap around. A length of exactly 2 is valid and means an empty string.
    if (lengthBytes < 2 || lengthBytes % 2 != 0 || lengthBytes > 2 + 2 * limits::kMaxUsbStringChars) return std::nullopt;
    // The extra 1 is the report ID, which the length leaves out. A length of 8 therefore needs 9
    // bytes, and a report that was cut short is refused before its characters are read.
    if (1 + lengthBytes > bytes.size) return std::nullopt;
    if (bytes.data[2] != kUsbStringDescriptorType) return std::nullopt;
    UsbString report;
    report.reportId = bytes.data[0];
    const std::size_t charCount = (lengthBytes - 2) / 2;
    for (std::size_t i = 0; i < charCount; ++i)
        report.text.push_back(static_cast<char16_t>(u16LittleEndian(bytes.data + 3 + 2 * i)));
    return report;
}

// ---- 0x10 ----
ReportBytes encode(const ReadRequest& report) {
    // The report is padded to the full interrupt size, although only its first four bytes carry
    // fields.
    ReportBytes bytes = blankReport(kReadRequestId, kInterruptReportSize);
    bytes[1] = report.slaveAddress;
    putU16BigEndian(bytes, 2, report.count);
    return bytes;
}

// Checks no more than the four bytes it reads, so a request without padding is accepted too. The
// count is not range-checked here.
std::optional<ReadRequest> decodeReadRequest(ByteView bytes) {
    if (!hasShape(bytes, kReadRequestId, 4)) return std::nullopt;
    return ReadRequest{bytes.data[1], u16BigEndian(bytes.data + 2)};
}

// ---- 0x11 ----
namespace {
// ID, slave address and the two count bytes come before it, so the length of the target address is
// byte 4 and the address itself starts at byte 5.
constexpr std::size_t kTargetAddressLengthOffset = 4;
}

ReportBytes encode(const AddressReadRequest& report) {
    ReportBytes bytes = blankReport(kAddressReadRequestId, kInterruptReportSize);
    bytes[1] = report.slaveAddress;
    putU16BigEndian(bytes, 2, report.count);
    putCounted(bytes, kTargetAddressLengthOffset, report.targetAddress, limits::kMaxTargetAddressBytes);
    return bytes;
}

std::optional<AddressReadRequest> decodeAddressReadRequest(ByteView bytes) {
    // The + 1 makes sure that the length byte itself exists, which countedRun takes for granted;
    // countedRun then checks the bytes behind it.
    if (!hasShape(bytes, kAddressReadRequestId, kTargetAddressLengthOffset + 1)) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> address =
        countedRun(bytes, kTargetAddressLengthOffset, limits::kMaxTargetAddressBytes);
    // A length of 0 gets past this point and yields an empty address; the minimum of one byte is
    // enforced in HidSmbus_AddressReadRequest.
    if (!address) return std::nullopt;
    AddressReadRequest report;
    report.slaveAddress = bytes.data[1];
    report.count = u16BigEndian(bytes.data + 2);
    report.targetAddress = std::move(*address);
    return report;
}

// ---- 0x12 ----
ReportBytes encode(const ForceReadRequest& report) {
    ReportBytes bytes = blankReport(kForceReadRequestId, kInterruptReportSize);
    // There is no slave address in this report, so the count starts at byte 1 and not at byte 2 as
    // in a read request.
    putU16BigEndian(bytes, 1, report.count);
    return bytes;
}

std::optional<ForceReadRequest> decodeForceReadRequest(ByteView bytes) {
    if (!hasShape(bytes, kForceReadRequestId, 3)) return std::nullopt;
    return ForceReadRequest{u16BigEndian(bytes.data + 1)};
}

// ---- 0x13 and 0x14: status or slave address, then the counted data ----
namespace {
// Shared by read responses and write requests: byte 1 holds the status or the slave address, byte
// 2 the length, and the data starts at byte 3.
constexpr std::size_t kDataLengthOffset = 2;
}

ReportBytes encode(const ReadResponse& report) {
    ReportBytes bytes = blankReport(kReadResponseId, kInterruptReportSize);
    bytes[1] = report.status;
    // Also used to put back the unread rest of a response, which HidSmbus_GetReadResponse decodes
    // again later; a rest that came from decodeReadResponse is within the limit and is not cut.
    putCounted(bytes, kDataLengthOffset, report.data, limits::kMaxReadResponseBytes);
    return bytes;
}

std::optional<ReadResponse> decodeReadResponse(ByteView bytes) {
    if (!hasShape(bytes, kReadResponseId, kDataLengthOffset + 1)) return std::nullopt;
    // A length byte that promises more than arrived makes the whole report invalid; no shortened
    // data is returned.
    std::optional<std::vector<std::uint8_t>> data = countedRun(bytes, kDataLengthOffset, limits::kMaxReadResponseBytes);
    if (!data) return std::nullopt;
    return ReadResponse{bytes.data[1], std::move(*data)};
}

ReportBytes encode(const WriteRequest& report) {
    ReportBytes bytes = blankReport(kWriteRequestId, kInterruptReportSize);
    bytes[1] = report.slaveAddress;
    // Data beyond the limit is dropped without notice, so callers have to check the length first,
    // as HidSmbus_WriteRequest does.
    putCounted(bytes, kDataLengthOffset, report.data, limits::kMaxWriteRequestBytes);
    return bytes;
}

std::optional<WriteRequest> decodeWriteRequest(ByteView bytes) {
    if (!hasShape(bytes, kWriteRequestId, kDataLengthOffset + 1)) return std::nullopt;
    // Same layout as a read response but with the limit for writes, so the two limits may differ
    // without a change here.
    std::optional<std::vector<std::uint8_t>> data = countedRun(bytes, kDataLengthOffset, limits::kMaxWriteRequestBytes);
    if (!data) return std::nullopt;
    return WriteRequest{bytes.data[1], std::move(*data)};
}

// ---- 0x15 ----
ReportBytes encode(const TransferStatusRequest&) {
    // Unlike the reset command, which has a report size of its own, this one is padded to the size
    // of the interrupt reports.
    return encodeCommand(kTransferStatusRequestId, kInterruptReportSize);
}

std::optional<TransferStatusRequest> decodeTransferStatusRequest(ByteView bytes) {
    if (!isCommand(bytes, kTransferStatusRequestId)) return std::nullopt;
    return TransferStatusRequest{};
}

// ---- 0x16 ----
ReportBytes encode(const TransferStatusResponse& report) {
    ReportBytes bytes = blankReport(kTransferStatusResponseId, kInterruptReportSize);
    bytes[1] = report.status0;
    bytes[2] = report.status1;
    putU16BigEndian(bytes, 3, report.retries);
    putU16BigEndian(bytes, 5, report.bytesRead);
    return bytes;
}

std::optional<TransferStatusResponse> decodeTransferStatusResponse(ByteView bytes) {
    // Seven is the end of the last field: bytesRead occupies bytes 5 and 6. Padding after it is
    // ignored.
    if (!hasShape(bytes, kTransferStatusResponseId, 7)) return std::nullopt;
    TransferStatusResponse report;
    report.status0 = bytes.data[1];
    report.status1 = bytes.data[2];
    report.retries = u16BigEndian(bytes.data + 3);
    report.bytesRead = u16BigEndian(bytes.data + 5);
    return report;
}

// ---- 0x17 ----
ReportBytes encode(const CancelTransfer&) { return encodeCommand(kCancelTransferId, kInterruptReportSize); }

// Accepts the report on its ID and command byte alone, like the other two commands; the padding is
// not looked at.
std::optional<CancelTransfer> decodeCancelTransfer(ByteView bytes) {
    if (!isCommand(bytes, kCancelTransferId)) return std::nullopt;
    return CancelTransfer{};
}

}  // namespace adapter::reports

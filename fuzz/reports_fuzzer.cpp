// Fuzz target for the HID report codecs (adapter/Reports.h). The input is one report as it might come
// from a device or a host; every decoder is tried on it, and what a decoder accepts must be exactly what
// the bytes say: encoding it again gives back the bytes that the layout defines. The input also chooses the
// fields of one report of each kind; its encoding must decode to the same fields, cut as the encoder says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "adapter/Reports.h"
#include "fuzz/FuzzInput.h"

namespace {

namespace reports = adapter::reports;
using reports::ByteView;
using reports::ReportBytes;
using fuzz::Require;

// How many leading bytes of an accepted report its layout defines; the rest of the report is padding.
using DefinedLength = std::size_t (*)(ByteView bytes);

template <std::size_t N>
std::size_t fixed(ByteView) { return N; }
// ID, then `Header` bytes up to and including a length byte that counts the data after it.
template <std::size_t LengthOffset>
std::size_t counted(ByteView bytes) { return LengthOffset + 1 + bytes.data[LengthOffset]; }
std::size_t usbString(ByteView bytes) { return 1 + bytes.data[1]; }

template <typename Report>
void checkDecoder(ByteView bytes, std::optional<Report> (*decode)(ByteView), DefinedLength defined,
                  std::size_t encodedSize) {
    const std::optional<Report> decoded = decode(bytes);
    if (!decoded) return;
    const std::size_t length = defined(bytes);
    Require(length <= bytes.size, "an accepted report holds every byte its layout defines");
    const ReportBytes encoded = reports::encode(*decoded);
    Require(encoded.size() == encodedSize, "a report encodes to its own size");
    Require(std::equal(bytes.data, bytes.data + length, encoded.begin()),
            "decoding then encoding gives back the defined bytes");
    Require(std::all_of(encoded.begin() + static_cast<std::ptrdiff_t>(length), encoded.end(),
                        [](std::uint8_t b) { return b == 0; }),
            "an encoded report is zero after its defined bytes");
}

void decodeEverything(ByteView bytes) {
    constexpr std::size_t kIn = reports::kInterruptReportSize;
    checkDecoder(bytes, reports::decodeResetDevice, fixed<2>, reports::kResetDeviceSize);
    checkDecoder(bytes, reports::decodeGpioConfig, fixed<reports::kGpioConfigSize>, reports::kGpioConfigSize);
    checkDecoder(bytes, reports::decodeLatchValue, fixed<reports::kGetLatchSize>, reports::kGetLatchSize);
    checkDecoder(bytes, reports::decodeSetLatch, fixed<reports::kSetLatchSize>, reports::kSetLatchSize);
    checkDecoder(bytes, reports::decodeVersion, fixed<reports::kVersionSize>, reports::kVersionSize);
    checkDecoder(bytes, reports::decodeSmbusConfig, fixed<reports::kSmbusConfigSize>, reports::kSmbusConfigSize);
    checkDecoder(bytes, reports::decodeLockByte, fixed<reports::kLockByteSize>, reports::kLockByteSize);
    checkDecoder(bytes, reports::decodeUsbConfig, fixed<reports::kUsbConfigSize>, reports::kUsbConfigSize);
    checkDecoder(bytes, reports::decodeUsbString, usbString, reports::kUsbStringSize);
    checkDecoder(bytes, reports::decodeReadRequest, fixed<4>, kIn);
    checkDecoder(bytes, reports::decodeAddressReadRequest, counted<4>, kIn);
    checkDecoder(bytes, reports::decodeForceReadRequest, fixed<3>, kIn);
    checkDecoder(bytes, reports::decodeReadResponse, counted<2>, kIn);
    checkDecoder(bytes, reports::decodeWriteRequest, counted<2>, kIn);
    checkDecoder(bytes, reports::decodeTransferStatusRequest, fixed<2>, kIn);
    checkDecoder(bytes, reports::decodeTransferStatusResponse, fixed<7>, kIn);
    checkDecoder(bytes, reports::decodeCancelTransfer, fixed<2>, kIn);

    const std::optional<std::uint8_t> id = reports::reportIdOf(bytes);
    Require(id.has_value() == (bytes.size > 0), "every non-empty report has an ID");
    if (id) Require(*id == bytes.data[0], "the ID is byte 0");
}

// Encoders never fail: what they write, the decoder reads back, with over-long runs cut to what fits.
void encodeFromChoices(fuzz::FuzzInput& input) {
    auto run = [&input](std::size_t most) { return input.bytes(input.below(most + 1)); };
    auto cut = [](std::vector<std::uint8_t> bytes, std::size_t most) {
        if (bytes.size() > most) bytes.resize(most);
        return bytes;
    };

    {
        reports::ReadResponse response{input.byte(), run(80)};
        const auto back = reports::decodeReadResponse(reports::encode(response));
        Require(back && back->status == response.status &&
                    back->data == cut(response.data, adapter::limits::kMaxReadResponseBytes),
                "a read response survives its encoding");
    }
    {
        reports::WriteRequest request{input.byte(), run(80)};
        const auto back = reports::decodeWriteRequest(reports::encode(request));
        Require(back && back->slaveAddress == request.slaveAddress &&
                    back->data == cut(request.data, adapter::limits::kMaxWriteRequestBytes),
                "a write request survives its encoding");
    }
    {
        reports::AddressReadRequest request{input.byte(), input.u16(), run(24)};
        const auto back = reports::decodeAddressReadRequest(reports::encode(request));
        Require(back && back->slaveAddress == request.slaveAddress && back->count == request.count &&
                    back->targetAddress == cut(request.targetAddress, adapter::limits::kMaxTargetAddressBytes),
                "an address-read request survives its encoding");
    }
    {
        reports::UsbString text;
        const std::uint8_t ids[] = {reports::kManufacturerStringId, reports::kProductStringId,
                                    reports::kSerialStringId};
        text.reportId = ids[input.below(3)];
        const std::size_t chars = input.below(40);
        for (std::size_t i = 0; i < chars; ++i) text.text.push_back(static_cast<char16_t>(input.u16()));
        const auto back = reports::decodeUsbString(reports::encode(text));
        Require(back && back->reportId == text.reportId &&
                    back->text == text.text.substr(0, adapter::limits::kMaxUsbStringChars),
                "a USB string survives its encoding");
    }
    {
        reports::SmbusConfig config{input.u32(), input.byte(), input.byte(), input.u16(),
                                    input.u16(), input.byte(), input.u16()};
        const ReportBytes encoded = reports::encode(config);
        const auto back = reports::decodeSmbusConfig(encoded);
        Require(back && reports::encode(*back) == encoded && back->bitRateHz == config.bitRateHz &&
                    back->readTimeoutMs == config.readTimeoutMs && back->retries == config.retries,
                "the bus settings survive their encoding");
    }
    {
        reports::TransferStatusResponse status{input.byte(), input.byte(), input.u16(), input.u16()};
        const auto back = reports::decodeTransferStatusResponse(reports::encode(status));
        Require(back && back->status0 == status.status0 && back->status1 == status.status1 &&
                    back->retries == status.retries && back->bytesRead == status.bytesRead,
                "a transfer status survives its encoding");
    }
    {
        reports::UsbConfig config{input.u16(), input.u16(), input.byte(), input.byte(), input.u16(), input.byte()};
        const auto back = reports::decodeUsbConfig(reports::encode(config));
        Require(back && back->vendorId == config.vendorId && back->productId == config.productId &&
                    back->releaseNumber == config.releaseNumber && back->programMask == config.programMask,
                "the USB configuration survives its encoding");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that a read past the report is a read past its allocation.
    const std::vector<std::uint8_t> report(data, data + size);
    decodeEverything(ByteView(report.data(), report.size()));
    fuzz::FuzzInput input(data, size);
    encodeFromChoices(input);
    return 0;
}

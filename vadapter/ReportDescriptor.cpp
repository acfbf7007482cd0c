/*
 * Builds the HID report descriptor from a table of the bridge's reports. BridgeReports() holds the
 * ID, direction and length of each report, and BridgeReportDescriptor() walks it, writing four
 * short items per report inside one application collection. Lengths in the table leave out the
 * report ID, while the sizes in adapter/Reports.h include it, hence the subtraction of one. A
 * report added to the table appears in the descriptor without further changes.
 */
#include "vadapter/ReportDescriptor.h"

#include "adapter/Reports.h"

namespace vadapter {
namespace {

namespace r = adapter::reports;

// An interrupt report without its ID byte.
constexpr std::size_t kInterruptLength = r::kInterruptReportSize - 1;

// Short items of the HID descriptor language: the tag byte holds the size code of the data after it.
void item(std::vector<std::uint8_t>& out, std::uint8_t tag, std::uint32_t value) {
    // Picks the shortest form that holds the value, low byte first: usage page 0xFF00 becomes 06
    // 00 FF.
    if (value <= 0xFF) {
        out.push_back(std::uint8_t(tag | 1));
        out.push_back(std::uint8_t(value));
    } else if (value <= 0xFFFF) {
        out.push_back(std::uint8_t(tag | 2));
        out.push_back(std::uint8_t(value));
        out.push_back(std::uint8_t(value >> 8));
    } else {
        // Size code 3 stands for four data bytes, not three.
        out.push_back(std::uint8_t(tag | 3));
        for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(value >> shift));
    }
}

// Logical minimum and maximum are signed: 255 needs two bytes, or it reads as -1.
void signedItem(std::vector<std::uint8_t>& out, std::uint8_t tag, std::int32_t value) {
    // 0 fits one byte and gives 15 00; 255 takes two and gives 26 FF 00. Values must fit 16 bits.
    if (value >= -128 && value <= 127) {
        out.push_back(std::uint8_t(tag | 1));
        out.push_back(std::uint8_t(value));
    } else {
        out.push_back(std::uint8_t(tag | 2));
        out.push_back(std::uint8_t(value));
        out.push_back(std::uint8_t(value >> 8));
    }
}

// The low two bits of each tag are clear, since item() and signedItem() put the size code there.
constexpr std::uint8_t kUsagePage = 0x04, kLogicalMinimum = 0x14, kLogicalMaximum = 0x24, kReportSize = 0x74,
                       kReportId = 0x84, kReportCount = 0x94, kUsage = 0x08, kCollection = 0xA0,
                       kEndCollection = 0xC0, kInput = 0x80, kOutput = 0x90, kFeature = 0xB0;
constexpr std::uint32_t kVendorPage = 0xFF00;
constexpr std::uint8_t kApplication = 0x01;
// Only the variable bit is set; data and absolute are the zero settings of their bits.
constexpr std::uint8_t kDataVariableAbsolute = 0x02;

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<DeclaredReport>& BridgeReports() {
    static const std::vector<DeclaredReport> reports = {
        {r::kResetDeviceId, ReportKind::Feature, r::kResetDeviceSize - 1},
        {r::kGpioConfigId, ReportKind::Feature, r::kGpioConfigSize - 1},
        {r::kGetLatchId, ReportKind::Feature, r::kGetLatchSize - 1},
        {r::kSetLatchId, ReportKind::Feature, r::kSetLatchSize - 1},
        {r::kVersionId, ReportKind::Feature, r::kVersionSize - 1},
        {r::kSmbusConfigId, ReportKind::Feature, r::kSmbusConfigSize - 1},
        {r::kReadRequestId, ReportKind::Output, kInterruptLength},
        {r::kAddressReadRequestId, ReportKind::Output, kInterruptLength},
        {r::kForceReadRequestId, ReportKind::Output, kInterruptLength},
        {r::kReadResponseId, ReportKind::Input, kInterruptLength},
        {r::kWriteRequestId, ReportKind::Output, kInterruptLength},
        {r::kTransferStatusRequestId, ReportKind::Output, kInterruptLength},
        {r::kTransferStatusResponseId, ReportKind::Input, kInterruptLength},
        {r::kCancelTransferId, ReportKind::Output, kInterruptLength},
        {r::kLockByteId, ReportKind::Feature, r::kLockByteSize - 1},
        {r::kUsbConfigId, ReportKind::Feature, r::kUsbConfigSize - 1},
        {r::kManufacturerStringId, ReportKind::Feature, r::kUsbStringSize - 1},
        {r::kProductStringId, ReportKind::Feature, r::kUsbStringSize - 1},
        {r::kSerialStringId, ReportKind::Feature, r::kUsbStringSize - 1},
    };
    return reports;
}

std::vector<std::uint8_t> BridgeReportDescriptor() {
    std::vector<std::uint8_t> d;
    item(d, kUsagePage, kVendorPage);
    item(d, kUsage, 0x01);
    item(d, kCollection, kApplication);
    signedItem(d, kLogicalMinimum, 0);
    signedItem(d, kLogicalMaximum, 0xFF);
    // Usage page, logical range and report size are global items: set once, they hold for each
    // report below.
    item(d, kReportSize, 8);
    for (const DeclaredReport& report : BridgeReports()) {
        item(d, kReportId, report.id);
        item(d, kReportCount, std::uint32_t(report.length));
        // A usage is a local item that the next main item uses up, so it is repeated for each
        // report.
        item(d, kUsage, 0x01);
        const std::uint8_t main =
            report.kind == ReportKind::Feature ? kFeature : report.kind == ReportKind::Input ? kInput : kOutput;
        item(d, main, kDataVariableAbsolute);
    }
    // The end of a collection carries no data, so its tag goes out bare, with size code 0.
    d.push_back(kEndCollection);
    return d;
}

}  // namespace vadapter

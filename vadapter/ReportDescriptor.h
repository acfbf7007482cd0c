// The HID report descriptor of the virtual adapter: every report of the bridge, each with its ID, its
// direction and the length of its fields, in a vendor-defined usage page, as the chip declares them. The
// kernel's HID layer takes the lengths from here; hidraw passes the reports through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vadapter {

enum class ReportKind { Feature, Input, Output };

struct DeclaredReport {
    std::uint8_t id;
    ReportKind kind;
    std::size_t length;  // bytes after the report ID
};

// The bridge's reports, in ID order.
const std::vector<DeclaredReport>& BridgeReports();

std::vector<std::uint8_t> BridgeReportDescriptor();

}  // namespace vadapter

/*
 * Fetches the serial-string feature report into a full-size buffer and lets the shared decoder
 * check the bytes received; the caller's string changes only on success.
 */
#include "adapter/SerialReport.h"

#include "adapter/Reports.h"

namespace adapter {

bool ReadSerialStringReport(DeviceConnection& connection, std::u16string& serial) {
    reports::ReportBytes report(reports::kUsbStringSize, 0);
    report[0] = reports::kSerialStringId;
    const int received = connection.getFeatureReport(report.data(), report.size());
    if (received <= 0) return false;
    const auto decoded = reports::decodeUsbString(reports::ByteView(report.data(), std::size_t(received)));
    // The decoder accepts any of the three string IDs, so the ID is checked here too.
    if (!decoded || decoded->reportId != reports::kSerialStringId) return false;
    serial = decoded->text;
    return true;
}

}  // namespace adapter

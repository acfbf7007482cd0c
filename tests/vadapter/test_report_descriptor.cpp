// The virtual adapter's report descriptor, read back with a parser of the HID descriptor language of its
// own: every report of the bridge with its ID, its direction and the length of its fields.
#include <QtTest>

#include <cstdint>
#include <map>
#include <vector>

#include "vadapter/ReportDescriptor.h"

namespace {

struct Parsed {
    char kind;  // 'F', 'I', 'O'
    int bytes;
};

// Global items (report ID, size, count, logical range) carry over from one main item to the next; the
// logical range is a signed number, as HID report descriptors encode it.
struct ParseResult {
    std::map<int, Parsed> reports;
    std::vector<std::pair<int, int>> logicalRanges;  // at every main item
    int openCollections = 0;
    bool wellFormed = true;
};

ParseResult parse(const std::vector<std::uint8_t>& d) {
    ParseResult result;
    int reportId = -1, reportSize = 0, reportCount = 0, logicalMin = 0, logicalMax = 0;
    for (std::size_t i = 0; i < d.size();) {
        const std::uint8_t prefix = d[i];
        const int size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + size > d.size()) {
            result.wellFormed = false;
            break;
        }
        std::uint32_t value = 0;
        for (int b = 0; b < size; ++b) value |= std::uint32_t(d[i + 1 + b]) << (8 * b);
        std::int32_t signedValue = std::int32_t(value);
        if (size == 1) signedValue = std::int8_t(value);
        if (size == 2) signedValue = std::int16_t(value);
        const std::uint8_t tag = prefix & 0xFC;
        switch (tag) {
        case 0x84: reportId = int(value); break;
        case 0x74: reportSize = int(value); break;
        case 0x94: reportCount = int(value); break;
        case 0x14: logicalMin = signedValue; break;
        case 0x24: logicalMax = signedValue; break;
        case 0xA0: ++result.openCollections; break;
        case 0xC0: --result.openCollections; break;
        case 0x80:
        case 0x90:
        case 0xB0: {
            const char kind = tag == 0x80 ? 'I' : tag == 0x90 ? 'O' : 'F';
            if (result.reports.count(reportId)) result.wellFormed = false;
            result.reports[reportId] = Parsed{kind, reportSize * reportCount / 8};
            result.logicalRanges.emplace_back(logicalMin, logicalMax);
            break;
        }
        default: break;
        }
        i += 1 + size;
    }
    return result;
}

}  // namespace

class ReportDescriptorTest : public QObject {
    Q_OBJECT
private slots:
    void declaresEveryReportAtItsLength_data();
    void declaresEveryReportAtItsLength();
    void isOneCollectionOfWholeBytes();
};

// The bridge's reports: the bytes after the ID (interrupt reports 64 bytes with it).
void ReportDescriptorTest::declaresEveryReportAtItsLength_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<char>("kind");
    QTest::addColumn<int>("bytes");
    const struct { int id; char kind; int bytes; const char* name; } table[] = {
        {0x01, 'F', 1, "reset device"},          {0x02, 'F', 4, "GPIO configuration"},
        {0x03, 'F', 1, "get GPIO values"},       {0x04, 'F', 2, "set GPIO values"},
        {0x05, 'F', 2, "version"},               {0x06, 'F', 13, "SMBus configuration"},
        {0x10, 'O', 63, "data read request"},    {0x11, 'O', 63, "data write-read request"},
        {0x12, 'O', 63, "data read force send"}, {0x13, 'I', 63, "data read response"},
        {0x14, 'O', 63, "data write"},           {0x15, 'O', 63, "transfer status request"},
        {0x16, 'I', 63, "transfer status response"}, {0x17, 'O', 63, "cancel transfer"},
        {0x20, 'F', 1, "lock byte"},             {0x21, 'F', 9, "USB configuration"},
        {0x22, 'F', 62, "manufacturer string"},  {0x23, 'F', 62, "product string"},
        {0x24, 'F', 62, "serial string"},
    };
    for (const auto& row : table) QTest::newRow(row.name) << row.id << row.kind << row.bytes;
}

void ReportDescriptorTest::declaresEveryReportAtItsLength() {
    QFETCH(int, id);
    QFETCH(char, kind);
    QFETCH(int, bytes);
    const ParseResult parsed = parse(vadapter::BridgeReportDescriptor());
    QVERIFY(parsed.wellFormed);
    QCOMPARE(int(parsed.reports.size()), 19);
    QVERIFY(parsed.reports.count(id));
    QCOMPARE(parsed.reports.at(id).kind, kind);
    QCOMPARE(parsed.reports.at(id).bytes, bytes);
}

void ReportDescriptorTest::isOneCollectionOfWholeBytes() {
    const ParseResult parsed = parse(vadapter::BridgeReportDescriptor());
    QVERIFY(parsed.wellFormed);
    QCOMPARE(parsed.openCollections, 0);
    // Every field is a byte from 0 to 255: a one-byte 0xFF would read as -1.
    for (const auto& range : parsed.logicalRanges) QCOMPARE(range, std::make_pair(0, 255));
    // The kernel takes descriptors of up to 4096 bytes.
    QVERIFY(vadapter::BridgeReportDescriptor().size() <= 4096);
}

QTEST_APPLESS_MAIN(ReportDescriptorTest)
#include "test_report_descriptor.moc"

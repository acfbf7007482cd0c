// The bridge's reports, byte for byte: what every encoder produces, that every decoder reads the same
// fields back, and that malformed reports are refused.
#include <QtTest>

#include <functional>

#include "adapter/Reports.h"
#include "support/LoopbackDevice.h"

namespace reports = adapter::reports;
using loopback::bytesOfHex;
using loopback::interruptReport;
using loopback::toByteArray;

using Encoder = std::function<reports::ReportBytes()>;
// Decodes and, if that succeeds, encodes the result again.
using Reencoder = std::function<std::optional<reports::ReportBytes>(reports::ByteView)>;
using Decoder = std::function<bool(reports::ByteView)>;
// Compares the report encoders and decoders with fixed byte strings. One table of valid reports
// serves two tests: the first encodes a value and compares the bytes, the second decodes those
// bytes, encodes the result again and expects the same bytes. A second table holds damaged reports
// that the decoders must refuse. The rows carry the encoders and decoders as std::function values,
// so that report types with different structs fit one column, and these types need metatype
// declarations for that.
Q_DECLARE_METATYPE(Encoder)
Q_DECLARE_METATYPE(Reencoder)
Q_DECLARE_METATYPE(Decoder)

namespace {

// Wraps a decoder so that its report type disappears from the signature. Report is deduced from
// the function pointer and then selects the matching encode overload, so a decoder cannot be
// paired with the wrong encoder.
template <typename Report>
Reencoder reencoder(std::optional<Report> (*decode)(reports::ByteView)) {
    return [decode](reports::ByteView bytes) -> std::optional<reports::ReportBytes> {
        const std::optional<Report> report = decode(bytes);
        // A refused report comes out as an empty optional, which the test reports as a failure
        // before it compares any bytes.
        if (!report) return std::nullopt;
        return reports::encode(*report);
    };
}

// Keeps only whether decoding succeeded, which is all that the malformed rows need.
template <typename Report>
Decoder decoder(std::optional<Report> (*decode)(reports::ByteView)) {
    return [decode](reports::ByteView bytes) { return decode(bytes).has_value(); };
}

// A string report: ID, length, 0x03, then the UTF-16LE units given in hex, padded to 63 bytes.
reports::ReportBytes stringReport(const QByteArray& head) {
    QByteArray bytes = QByteArray::fromHex(head);
    // The head may be at most 63 bytes long, or the padding count would be negative. Those 63
    // bytes are the ID, the length, the type and 30 two-byte units.
    bytes.append(QByteArray(63 - bytes.size(), '\0'));
    return reports::ReportBytes(bytes.begin(), bytes.end());
}

// A manufacturer string whose length byte claims 31 characters, in a block roomy enough to hold them.
reports::ReportBytes overlongStringReport() {
    // 31 characters need 3 + 62 = 65 bytes, so 70 hold them. A check against the data size alone
    // would accept this report; only the limit of 30 characters can refuse it.
    reports::ReportBytes bytes(70, 0x41);
    bytes[0] = reports::kManufacturerStringId;
    // The length byte counts itself and the type byte besides the text: 2 + 62 = 64.
    bytes[1] = 2 + 2 * 31;
    bytes[2] = reports::kUsbStringDescriptorType;
    return bytes;
}

}  // namespace

class TestReports : public QObject {
    Q_OBJECT

private slots:
    void encodesEveryReport_data();
    void encodesEveryReport();
    // Reusing the table means that a report added there is tested in both directions.
    void decodesWhatItEncodes_data() { encodesEveryReport_data(); }
    void decodesWhatItEncodes();
    void refusesMalformedReports_data();
    void refusesMalformedReports();
};

void TestReports::encodesEveryReport_data() {
    QTest::addColumn<Encoder>("encode");
    QTest::addColumn<Reencoder>("reencode");
    QTest::addColumn<QByteArray>("expected");

    // The expected bytes serve both tests, so they must be the report in its final form, after any
    // cutting and padding.
    auto row = [](const char* name, Encoder encode, Reencoder reencode, const reports::ReportBytes& expected) {
        QTest::newRow(name) << encode << reencode << toByteArray(expected);
    };

    row("0x01 reset", [] { return reports::encode(reports::ResetDevice{}); },
        reencoder(reports::decodeResetDevice), bytesOfHex("0101"));
    row("0x02 gpio configuration", [] { return reports::encode(reports::GpioConfig{0x20, 0xFF, 0x01, 0x05}); },
        reencoder(reports::decodeGpioConfig), bytesOfHex("0220ff0105"));
    row("0x03 latch", [] { return reports::encode(reports::LatchValue{0x24}); },
        reencoder(reports::decodeLatchValue), bytesOfHex("0324"));
    row("0x04 set latch", [] { return reports::encode(reports::SetLatch{0xA5, 0x20}); },
        reencoder(reports::decodeSetLatch), bytesOfHex("04a520"));
    row("0x05 version", [] { return reports::encode(reports::Version{0x0C, 0x01}); },
        reencoder(reports::decodeVersion), bytesOfHex("050c01"));
    row("0x06 smbus configuration, numbers big-endian",
        [] {
            // On the wire the order is bit rate, address, auto-read flag, write time-out, read
            // time-out, SCL flag, retries. 400000 is 00 06 1a 80, 258 is 01 02, 1000 is 03 e8 and
            // 515 is 02 03; as the bytes within each number differ, a swapped pair would show.
            reports::SmbusConfig config;
            config.bitRateHz = 400000;
            config.slaveAddress = 0xA0;
            config.autoReadRespond = 1;
            config.writeTimeoutMs = 258;
            config.readTimeoutMs = 1000;
            config.sclLowTimeout = 1;
            config.retries = 515;
            return reports::encode(config);
        },
        reencoder(reports::decodeSmbusConfig), bytesOfHex("0600061a80a001010203e80102" "03"));
    row("0x20 lock byte", [] { return reports::encode(reports::LockByte{0x0F}); },
        reencoder(reports::decodeLockByte), bytesOfHex("200f"));
    // Only the two ids are low byte first: 0x10C4 becomes c4 10 and 0xEA90 becomes 90 ea, while
    // 0x0102 further on stays 01 02.
    row("0x21 usb configuration, ids little-endian",
        [] { return reports::encode(reports::UsbConfig{0x10C4, 0xEA90, 0x32, 0x01, 0x0102, 0xFF}); },
        reencoder(reports::decodeUsbConfig), bytesOfHex("21c41090ea32010102ff"));
    // Two characters give the length 2 + 2 * 2 = 6, and each unit is sent low byte first, so A is
    // 41 00.
    row("0x22 manufacturer string", [] { return reports::encode(reports::UsbString{0x22, u"AB"}); },
        reencoder(reports::decodeUsbString), stringReport("2206034100" "4200"));
    row("0x23 product string, non-ASCII character",
        [] { return reports::encode(reports::UsbString{0x23, u"\u6d4b"}); },
        reencoder(reports::decodeUsbString), stringReport("2304034b6d"));
    // The 31st character is dropped and the length byte follows the cut text: 2 + 2 * 30 = 62, or
    // 3e. The report is then full, without padding.
    row("0x24 serial string, cut at 30 characters",
        [] { return reports::encode(reports::UsbString{0x24, std::u16string(31, u'x')}); },
        reencoder(reports::decodeUsbString), stringReport("243e03" + QByteArray("7800").repeated(30)));
    // An empty text is valid: the length 02 covers just the length and type bytes.
    row("0x24 empty serial string", [] { return reports::encode(reports::UsbString{0x24, u""}); },
        reencoder(reports::decodeUsbString), stringReport("240203"));

    row("0x10 read request", [] { return reports::encode(reports::ReadRequest{0xA0, 258}); },
        reencoder(reports::decodeReadRequest), interruptReport("10a00102"));
    // The byte count 512 is sent as 02 00; the next 02 is the number of target address bytes that
    // follow.
    row("0x11 address read request",
        [] { return reports::encode(reports::AddressReadRequest{0xA1, 512, {0x12, 0x34}}); },
        reencoder(reports::decodeAddressReadRequest), interruptReport("11a10200021234"));
    row("0x11 target address cut at 16 bytes",
        [] {
            std::vector<std::uint8_t> address(17);
            // Gives each address byte its own value, e0 to f0, so the expected report shows that
            // the last one is dropped and the first 16 keep their order. The count byte says 10,
            // that is 16.
            for (std::size_t i = 0; i < address.size(); ++i) address[i] = static_cast<std::uint8_t>(0xE0 + i);
            return reports::encode(reports::AddressReadRequest{0xA0, 1, address});
        },
        reencoder(reports::decodeAddressReadRequest),
        interruptReport("11a0000110e0e1e2e3e4e5e6e7e8e9eaebecedeeef"));
    row("0x12 force read", [] { return reports::encode(reports::ForceReadRequest{0x01FF}); },
        reencoder(reports::decodeForceReadRequest), interruptReport("1201ff"));
    row("0x13 read response", [] { return reports::encode(reports::ReadResponse{2, {1, 2, 3}}); },
        reencoder(reports::decodeReadResponse), interruptReport("130203010203"));
    // The largest payload: three leading bytes and 61 data bytes, 3d, fill the 64-byte report
    // exactly.
    row("0x13 full read response",
        [] { return reports::encode(reports::ReadResponse{2, std::vector<std::uint8_t>(61, 0x5A)}); },
        reencoder(reports::decodeReadResponse),
        interruptReport(("13023d" + QByteArray("5a").repeated(61)).constData()));
    row("0x14 write request", [] { return reports::encode(reports::WriteRequest{0xA0, {0x00, 0x10, 0xAB}}); },
        reencoder(reports::decodeWriteRequest), interruptReport("14a0030010ab"));
    // One byte too many is cut silently by the encoder, and the length byte gives the 61 bytes
    // kept, not the 62 passed in.
    row("0x14 write data cut at 61 bytes",
        [] { return reports::encode(reports::WriteRequest{0xA0, std::vector<std::uint8_t>(62, 0x77)}); },
        reencoder(reports::decodeWriteRequest),
        interruptReport(("14a03d" + QByteArray("77").repeated(61)).constData()));
    row("0x15 transfer status request", [] { return reports::encode(reports::TransferStatusRequest{}); },
        reencoder(reports::decodeTransferStatusRequest), interruptReport("1501"));
    // The last two fields are 16-bit numbers, high byte first: 0x0102 as 01 02 and 0x0200 as 02
    // 00.
    row("0x16 transfer status response",
        [] { return reports::encode(reports::TransferStatusResponse{3, 2, 0x0102, 0x0200}); },
        reencoder(reports::decodeTransferStatusResponse), interruptReport("16030201020200"));
    row("0x17 cancel", [] { return reports::encode(reports::CancelTransfer{}); },
        reencoder(reports::decodeCancelTransfer), interruptReport("1701"));
}

void TestReports::encodesEveryReport() {
    QFETCH(Encoder, encode);
    QFETCH(QByteArray, expected);
    // Compared as hex text, so that a failure prints readable bytes.
    QCOMPARE(toByteArray(encode()).toHex(), expected.toHex());
}

void TestReports::decodesWhatItEncodes() {
    QFETCH(Reencoder, reencode);
    QFETCH(QByteArray, expected);
    const reports::ReportBytes bytes(expected.begin(), expected.end());
    // For the rows with cut data the input is the cut report, so the second encoding has nothing
    // left to shorten and must give the same bytes.
    const std::optional<reports::ReportBytes> again = reencode(bytes);
    QVERIFY(again.has_value());
    QCOMPARE(toByteArray(*again).toHex(), expected.toHex());
}

void TestReports::refusesMalformedReports_data() {
    QTest::addColumn<Decoder>("decode");
    QTest::addColumn<QByteArray>("bytes");

    auto row = [](const char* name, Decoder decode, const reports::ReportBytes& bytes) {
        QTest::newRow(name) << decode << toByteArray(bytes);
    };

    // An empty report has no ID byte to look at, so the size must be checked before the first byte
    // is read.
    row("reset: empty", decoder(reports::decodeResetDevice), {});
    row("reset: no command byte", decoder(reports::decodeResetDevice), bytesOfHex("01"));
    row("reset: wrong command byte", decoder(reports::decodeResetDevice), bytesOfHex("0100"));
    row("gpio: short", decoder(reports::decodeGpioConfig), bytesOfHex("02200101"));
    row("gpio: wrong id", decoder(reports::decodeGpioConfig), bytesOfHex("0320ff0105"));
    row("latch: short", decoder(reports::decodeLatchValue), bytesOfHex("03"));
    row("set latch: short", decoder(reports::decodeSetLatch), bytesOfHex("0420"));
    row("version: short", decoder(reports::decodeVersion), bytesOfHex("0501"));
    // 13 of the 14 bytes: the retries number has lost its low byte. The next row has the full
    // length, so there only the ID can be the reason for the refusal.
    row("smbus configuration: short", decoder(reports::decodeSmbusConfig), bytesOfHex("0600061a80a001010203e80102"));
    row("smbus configuration: wrong id", decoder(reports::decodeSmbusConfig),
        bytesOfHex("0700061a80a001010203e8010203"));
    row("lock byte: short", decoder(reports::decodeLockByte), bytesOfHex("20"));
    row("usb configuration: short", decoder(reports::decodeUsbConfig), bytesOfHex("21c41090ea32010102"));
    // The length 6 promises two characters, but the data ends after the first.
    row("string: length beyond the data", decoder(reports::decodeUsbString), bytesOfHex("2406034100"));
    row("string: length beyond 30 characters", decoder(reports::decodeUsbString),
        overlongStringReport());
    // A length of 5 leaves three bytes of text, which is one and a half UTF-16 units.
    row("string: odd length", decoder(reports::decodeUsbString), stringReport("2205034100"));
    // Taking the two leading bytes off a length of 1 would go below zero, so the decoder has to
    // refuse it before it works out a character count.
    row("string: length below its own two bytes", decoder(reports::decodeUsbString), stringReport("220103"));
    row("string: not a string descriptor", decoder(reports::decodeUsbString), stringReport("2204044100"));
    row("string: wrong id", decoder(reports::decodeUsbString), stringReport("2504034100"));

    row("read request: short", decoder(reports::decodeReadRequest), bytesOfHex("10a001"));
    row("address read: short", decoder(reports::decodeAddressReadRequest), bytesOfHex("11a00001"));
    // The count 0x11 asks for 17 address bytes. The padded report has room for them, so the limit
    // of 16 must be checked on its own.
    row("address read: target address over 16", decoder(reports::decodeAddressReadRequest),
        interruptReport("11a0000111"));
    // The count 5 is within the limit, but just one address byte follows.
    row("address read: target address beyond the data", decoder(reports::decodeAddressReadRequest),
        bytesOfHex("11a000010512"));
    row("force read: short", decoder(reports::decodeForceReadRequest), bytesOfHex("1201"));
    row("read response: short", decoder(reports::decodeReadResponse), bytesOfHex("1302"));
    row("read response: wrong id", decoder(reports::decodeReadResponse), interruptReport("16020301"));
    // 0x3e is 62, one more than fits behind the three leading bytes of a 64-byte report.
    row("read response: length over 61", decoder(reports::decodeReadResponse), interruptReport("13023e"));
    // The length 5 is allowed in itself, but three data bytes follow; the length has to be checked
    // against the bytes received too.
    row("read response: length beyond the data", decoder(reports::decodeReadResponse), bytesOfHex("130205010203"));
    row("write request: length over 61", decoder(reports::decodeWriteRequest), interruptReport("14a03e"));
    row("write request: length beyond the data", decoder(reports::decodeWriteRequest), bytesOfHex("14a00501"));
    row("status request: wrong command byte", decoder(reports::decodeTransferStatusRequest), interruptReport("1500"));
    // Six of the seven bytes: the second 16-bit number is incomplete.
    row("status response: short", decoder(reports::decodeTransferStatusResponse), bytesOfHex("160302010202"));
    row("status response: wrong id", decoder(reports::decodeTransferStatusResponse),
        interruptReport("13030201020200"));
    row("cancel: short", decoder(reports::decodeCancelTransfer), bytesOfHex("17"));
}

void TestReports::refusesMalformedReports() {
    QFETCH(Decoder, decode);
    QFETCH(QByteArray, bytes);
    // Copied into a block of exactly the report's size, so that a read past the end shows under a checker.
    const reports::ReportBytes exact(bytes.begin(), bytes.end());
    // Refusal is an empty optional, which the wrapped decoder turns into false.
    QVERIFY(!decode(exact));
}

QTEST_APPLESS_MAIN(TestReports)
#include "test_reports.moc"

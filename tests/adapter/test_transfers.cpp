// The bridge library's transfer, settings and pin operations over a scripted bridge: the bytes they send,
// the answers they read, the requests they refuse, and how they match answers to requests.
#include <QtTest>

#include <cstring>
#include <functional>

#include "adapter/BridgeSession.h"
#include "adapter/HidSmbus.h"
#include "support/LoopbackDevice.h"

using loopback::bytesOfHex;
using loopback::interruptReport;
using loopback::toByteArray;

using Operation = std::function<HID_SMBUS_STATUS(HID_SMBUS_DEVICE)>;
// QTest keeps table cells by meta type, so this registration is what lets Operation be a column
// for addColumn and QFETCH. It has to stand outside any namespace.
Q_DECLARE_METATYPE(Operation)

namespace {

// Stand-ins for out-arguments the table rows do not look at.
std::uint8_t byteOut;
std::uint16_t wordOut;
std::uint32_t longOut;
HID_SMBUS_BOOL flagOut;
std::uint8_t bufferOut[64];
char textOut[HID_SMBUS_DEVICE_STRLEN];
// Only the first three bytes are set and the rest are zero. The array is long enough for the
// 61-byte write that is accepted and the 62-byte one that is refused.
const std::uint8_t kData[64] = {0x00, 0x10, 0xAB};
// Sixteen bytes, the longest target address the library accepts; the first two show up in the
// address read report.
const std::uint8_t kTargetAddress[16] = {0x12, 0x34};

// Fixes the address at 0xA0 and both flags at 0, so that a row varies only the values whose limits
// it tests. The write time-out comes before the read time-out, as in the library call.
HID_SMBUS_STATUS setConfig(HID_SMBUS_DEVICE d, std::uint32_t bitRate, std::uint16_t writeTimeout,
                           std::uint16_t readTimeout, std::uint16_t retries) {
    return HidSmbus_SetSmbusConfig(d, bitRate, 0xA0, 0, writeTimeout, readTimeout, 0, retries);
}

// Reports are compared as hex text so that a mismatch prints readable bytes.
QByteArray hexOf(const loopback::Bytes& bytes) { return toByteArray(bytes).toHex(); }

}  // namespace

// Each row runs against a bridge freshly opened by init(). The tests script the device side
// through three containers: featureAnswers holds replies to feature reads by report id,
// answersToWrite holds input reports released by a write with that id, and inputReports holds what
// is already waiting. What the library did is then read back from featureSends, interruptWrites,
// featureGets and readWaitsMs. Operations are stored in the tables as functions taking the handle,
// since no handle exists yet when a _data function runs.
class TestTransfers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendsRequests_data();
    void sendsRequests();
    void readsSettingsAndPins();
    void readsTransferStatusAndData();
    void checksArgumentsLikeTheChip_data();
    void checksArgumentsLikeTheChip();
    void matchesTheStatusAnswerByReportId_data();
    void matchesTheStatusAnswerByReportId();
    void keepsReadDataThatDidNotFitTheBuffer();
    void emptyReadResponseGivesNoBytes();
    void newTransferDropsReadDataOfTheLastOne_data();
    void newTransferDropsReadDataOfTheLastOne();
    void silentDeviceTimesOut_data();
    void silentDeviceTimesOut();
    void malformedAnswerIsReadError_data();
    void malformedAnswerIsReadError();
    void unpluggedDeviceFails_data();
    void unpluggedDeviceFails();

private:
    // Replaced before every row, so the recorded reports and waits belong to that row alone and
    // the tests can compare exact counts.
    loopback::OpenBridge bridge_;
};

// QTest calls this before every row, not just once per test function. If the open fails, the row's
// test body is not run.
void TestTransfers::init() {
    bridge_ = loopback::openLoopbackBridge();
    QCOMPARE(bridge_.openStatus, HID_SMBUS_SUCCESS);
}

// Runs after every row, failed ones included, so the backend is cleared before the next init()
// opens a bridge.
void TestTransfers::cleanup() { adapter::SetDeviceBackend(nullptr); }

// The feature column says which of the two channels has to carry the report. Expected bytes are
// kept as hex text, starting with the report id.
void TestTransfers::sendsRequests_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("feature");
    QTest::addColumn<QByteArray>("expected");

    // The expected bytes come from interruptReport, which yields a longer report than the hex
    // alone, while the feature rows below state their full length.
    auto interrupt = [](const char* name, Operation op, const loopback::Bytes& bytes) {
        QTest::newRow(name) << op << false << hexOf(bytes);
    };
    auto feature = [](const char* name, Operation op, const char* hex) {
        QTest::newRow(name) << op << true << hexOf(bytesOfHex(hex));
    };

    // The length goes out high byte first: 258 is 0x0102, sent as 01 02. A length with two
    // different bytes makes a swapped order visible.
    interrupt("read", [](HID_SMBUS_DEVICE d) { return HidSmbus_ReadRequest(d, 0xA0, 258); },
              interruptReport("10a00102"));
    // After the id and slave address come the length 512 as 02 00, the address count 02, and then
    // only the two counted bytes 12 34 of the 16-byte array.
    interrupt("address read", [](HID_SMBUS_DEVICE d) { return HidSmbus_AddressReadRequest(d, 0xA1, 512, 2, kTargetAddress); },
              interruptReport("11a10200021234"));
    interrupt("force read", [](HID_SMBUS_DEVICE d) { return HidSmbus_ForceReadResponse(d, 61); },
              interruptReport("12003d"));
    // The count takes a single byte here, unlike the read lengths. The data starts with 00, so
    // code that treated it as a terminated string would lose it.
    interrupt("write", [](HID_SMBUS_DEVICE d) { return HidSmbus_WriteRequest(d, 0xA0, kData, 3); },
              interruptReport("14a0030010ab"));
    interrupt("status request", [](HID_SMBUS_DEVICE d) { return HidSmbus_TransferStatusRequest(d); },
              interruptReport("1501"));
    interrupt("cancel", [](HID_SMBUS_DEVICE d) { return HidSmbus_CancelTransfer(d); }, interruptReport("1701"));

    // Write time-out ahead of the read time-out in the arguments, and in the report too.
    feature("bus settings",
            [](HID_SMBUS_DEVICE d) { return HidSmbus_SetSmbusConfig(d, 100000, 0xA0, 0, 1000, 25, 1, 3); },
            "06000186a0a00003e800190100" "03");
    // Reads as id 06, bit rate 400000 as 00 06 1a 80, address 50, auto-read 01, two zero
    // time-outs, SCL-low 01 and zero retries. The flags passed were 5 and -1; copying their low
    // bytes would have sent 05 and ff.
    feature("bus settings, any true flag sent as 1",
            [](HID_SMBUS_DEVICE d) { return HidSmbus_SetSmbusConfig(d, 400000, 0x50, 5, 0, 0, -1, 0); },
            "0600061a80500100000000010000");
    // The four arguments follow the id in the order they are passed, one byte each.
    feature("gpio configuration", [](HID_SMBUS_DEVICE d) { return HidSmbus_SetGpioConfig(d, 0x20, 0xFF, 0x01, 0x05); },
            "0220ff0105");
    // Writing the latch uses report id 0x04, whereas reading it back uses 0x03.
    feature("latch", [](HID_SMBUS_DEVICE d) { return HidSmbus_WriteLatch(d, 0x24, 0x20); }, "042420");
    feature("reset", [](HID_SMBUS_DEVICE d) { return HidSmbus_Reset(d); }, "0101");
}

// Expects exactly one report on the chosen channel and none on the other, so an extra report fails
// the row just as wrong bytes do.
void TestTransfers::sendsRequests() {
    QFETCH(Operation, operation);
    QFETCH(bool, feature);
    QFETCH(QByteArray, expected);

    QCOMPARE(operation(bridge_.handle), HID_SMBUS_SUCCESS);
    const auto& sent = feature ? bridge_.device->featureSends : bridge_.device->interruptWrites;
    const auto& other = feature ? bridge_.device->interruptWrites : bridge_.device->featureSends;
    QCOMPARE(sent.size(), std::size_t{1});
    QCOMPARE(hexOf(sent.front()), expected);
    QVERIFY(other.empty());
}

// Scripts the three feature answers up front and then reads them through the getters. Neighbouring
// fields hold different values, so mixing up two of them would be noticed.
void TestTransfers::readsSettingsAndPins() {
    // Splits into id 06, bit rate 00061a80 (400000), address a0, auto-read 01, write time-out 0102
    // (258), read time-out 03e8 (1000), SCL-low 01 and retries 0203 (515).
    bridge_.device->featureAnswers[0x06] = bytesOfHex("0600061a80a0010102" "03e8010203");
    bridge_.device->featureAnswers[0x02] = bytesOfHex("0220ff0105");
    bridge_.device->featureAnswers[0x03] = bytesOfHex("0324");

    std::uint32_t bitRate = 0;
    std::uint8_t address = 0;
    HID_SMBUS_BOOL autoRead = 0, sclLow = 0;
    std::uint16_t writeTimeout = 0, readTimeout = 0, retries = 0;
    QCOMPARE(HidSmbus_GetSmbusConfig(bridge_.handle, &bitRate, &address, &autoRead, &writeTimeout, &readTimeout,
                                     &sclLow, &retries),
             HID_SMBUS_SUCCESS);
    QCOMPARE(bitRate, 400000u);
    QCOMPARE(address, 0xA0);
    QCOMPARE(autoRead, 1);
    QCOMPARE(writeTimeout, 258);
    QCOMPARE(readTimeout, 1000);
    QCOMPARE(sclLow, 1);
    QCOMPARE(retries, 515);

    std::uint8_t direction = 0, mode = 0, special = 0, divider = 0, latch = 0;
    QCOMPARE(HidSmbus_GetGpioConfig(bridge_.handle, &direction, &mode, &special, &divider), HID_SMBUS_SUCCESS);
    QCOMPARE(direction, 0x20);
    QCOMPARE(mode, 0xFF);
    QCOMPARE(special, 0x01);
    QCOMPARE(divider, 0x05);
    QCOMPARE(HidSmbus_ReadLatch(bridge_.handle, &latch), HID_SMBUS_SUCCESS);
    QCOMPARE(latch, 0x24);

    // One feature read per getter, in call order, and nothing sent: reading settings must not
    // change them.
    QCOMPARE(bridge_.device->featureGets, (std::vector<std::uint8_t>{0x06, 0x02, 0x03}));
    QVERIFY(bridge_.device->featureSends.empty());
}

// The two exchanges have the same shape: a request is written, which releases the scripted answer,
// and a separate call then collects it.
void TestTransfers::readsTransferStatusAndData() {
    // After id 16 come status bytes 03 and 02, retries 0102 (258) and bytes read 0200 (512), both
    // numbers high byte first.
    bridge_.device->answersToWrite[0x15] = {interruptReport("16030201020200")};
    // After id 13 come the status 02, the count 03 and then the data itself.
    bridge_.device->answersToWrite[0x12] = {interruptReport("130203aabbcc")};

    std::uint8_t status0 = 0, status1 = 0;
    std::uint16_t retries = 0, bytesRead = 0;
    QCOMPARE(HidSmbus_TransferStatusRequest(bridge_.handle), HID_SMBUS_SUCCESS);
    QCOMPARE(HidSmbus_GetTransferStatusResponse(bridge_.handle, &status0, &status1, &retries, &bytesRead),
             HID_SMBUS_SUCCESS);
    QCOMPARE(status0, 3);
    QCOMPARE(status1, 2);
    QCOMPARE(retries, 258);
    QCOMPARE(bytesRead, 512);

    std::uint8_t status = 0, count = 0;
    std::uint8_t buffer[61] = {};
    QCOMPARE(HidSmbus_ForceReadResponse(bridge_.handle, 3), HID_SMBUS_SUCCESS);
    QCOMPARE(HidSmbus_GetReadResponse(bridge_.handle, &status, buffer, sizeof buffer, &count), HID_SMBUS_SUCCESS);
    QCOMPARE(status, 2);
    QCOMPARE(count, 3);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer), count).toHex(), QByteArray("aabbcc"));
}

// Brackets each limit with the last accepted and first refused value: reads and forced reads take
// 1 to 512 bytes, target addresses 1 to 16, writes 1 to 61, time-outs and retries at most 1000,
// and the bit rate must not be 0. Bad lengths give the request-length status; null pointers and
// bad settings give the parameter status.
void TestTransfers::checksArgumentsLikeTheChip_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("expected");

    auto row = [](const char* name, Operation op, HID_SMBUS_STATUS status) {
        QTest::newRow(name) << op << int{status};
    };
    const HID_SMBUS_STATUS length = HID_SMBUS_INVALID_REQUEST_LENGTH;
    const HID_SMBUS_STATUS parameter = HID_SMBUS_INVALID_PARAMETER;
    const HID_SMBUS_STATUS accepted = HID_SMBUS_SUCCESS;

    row("read 0", [](HID_SMBUS_DEVICE d) { return HidSmbus_ReadRequest(d, 0xA0, 0); }, length);
    row("read 1", [](HID_SMBUS_DEVICE d) { return HidSmbus_ReadRequest(d, 0xA0, 1); }, accepted);
    row("read 512", [](HID_SMBUS_DEVICE d) { return HidSmbus_ReadRequest(d, 0xA0, 512); }, accepted);
    row("read 513", [](HID_SMBUS_DEVICE d) { return HidSmbus_ReadRequest(d, 0xA0, 513); }, length);
    row("address read 0", [](HID_SMBUS_DEVICE d) { return HidSmbus_AddressReadRequest(d, 0xA0, 0, 1, kTargetAddress); }, length);
    row("address read 513", [](HID_SMBUS_DEVICE d) { return HidSmbus_AddressReadRequest(d, 0xA0, 513, 1, kTargetAddress); }, length);
    row("address read, no target address", [](HID_SMBUS_DEVICE d) { return HidSmbus_AddressReadRequest(d, 0xA0, 8, 0, kTargetAddress); }, length);
    row("address read, 16 address bytes", [](HID_SMBUS_DEVICE d) { return HidSmbus_AddressReadRequest(d, 0xA0, 8, 16, kTargetAddress); }, accepted);
    row("address read, 17 address bytes", [](HID_SMBUS_DEVICE d) { return HidSmbus_AddressReadRequest(d, 0xA0, 8, 17, kTargetAddress); }, length);
    // The lengths are valid here, so the null pointer is the only possible cause of the refusal,
    // and it is reported as a parameter error instead of a length error.
    row("address read, null address", [](HID_SMBUS_DEVICE d) { return HidSmbus_AddressReadRequest(d, 0xA0, 8, 1, nullptr); }, parameter);
    row("force read 0", [](HID_SMBUS_DEVICE d) { return HidSmbus_ForceReadResponse(d, 0); }, length);
    row("force read 512", [](HID_SMBUS_DEVICE d) { return HidSmbus_ForceReadResponse(d, 512); }, accepted);
    row("force read 513", [](HID_SMBUS_DEVICE d) { return HidSmbus_ForceReadResponse(d, 513); }, length);
    row("write 0", [](HID_SMBUS_DEVICE d) { return HidSmbus_WriteRequest(d, 0xA0, kData, 0); }, length);
    // A write report has three bytes before its data (id, address, count), so 61 data bytes bring
    // it to 64.
    row("write 61", [](HID_SMBUS_DEVICE d) { return HidSmbus_WriteRequest(d, 0xA0, kData, 61); }, accepted);
    row("write 62", [](HID_SMBUS_DEVICE d) { return HidSmbus_WriteRequest(d, 0xA0, kData, 62); }, length);
    row("write 255", [](HID_SMBUS_DEVICE d) { return HidSmbus_WriteRequest(d, 0xA0, kData, 255); }, length);
    row("write, null data", [](HID_SMBUS_DEVICE d) { return HidSmbus_WriteRequest(d, 0xA0, nullptr, 1); }, parameter);

    row("time-outs and retries at 1000", [](HID_SMBUS_DEVICE d) { return setConfig(d, 100000, 1000, 1000, 1000); }, accepted);
    row("write time-out 1001", [](HID_SMBUS_DEVICE d) { return setConfig(d, 100000, 1001, 0, 0); }, parameter);
    row("read time-out 1001", [](HID_SMBUS_DEVICE d) { return setConfig(d, 100000, 0, 1001, 0); }, parameter);
    // Read as a signed 16-bit number, 65535 would be -1 and slip under an upper limit of 1000.
    row("read time-out 65535", [](HID_SMBUS_DEVICE d) { return setConfig(d, 100000, 0, 65535, 0); }, parameter);
    row("retries 1001", [](HID_SMBUS_DEVICE d) { return setConfig(d, 100000, 0, 0, 1001); }, parameter);
    row("bit rate 0", [](HID_SMBUS_DEVICE d) { return setConfig(d, 0, 0, 0, 0); }, parameter);
    row("bit rate 1", [](HID_SMBUS_DEVICE d) { return setConfig(d, 1, 0, 0, 0); }, accepted);

    // From here on a row has one bad argument and usable values elsewhere, so that each check is
    // exercised on its own.
    row("read response, null status", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetReadResponse(d, nullptr, bufferOut, 61, &byteOut); }, parameter);
    row("read response, null buffer", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetReadResponse(d, &byteOut, nullptr, 61, &byteOut); }, parameter);
    row("read response, null count", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetReadResponse(d, &byteOut, bufferOut, 61, nullptr); }, parameter);
    row("read response, empty buffer", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetReadResponse(d, &byteOut, bufferOut, 0, &byteOut); }, parameter);
    row("status response, null retries", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetTransferStatusResponse(d, &byteOut, &byteOut, nullptr, &wordOut); }, parameter);
    row("bus settings, null bit rate", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetSmbusConfig(d, nullptr, &byteOut, &flagOut, &wordOut, &wordOut, &flagOut, &wordOut); }, parameter);
    row("gpio configuration, null divider", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetGpioConfig(d, &byteOut, &byteOut, &byteOut, nullptr); }, parameter);
    row("latch, null value", [](HID_SMBUS_DEVICE d) { return HidSmbus_ReadLatch(d, nullptr); }, parameter);
    row("serial, null length", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetSerialString(d, textOut, nullptr); }, parameter);
    row("opened string, null buffer", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetOpenedString(d, nullptr, 3); }, parameter);
    // The buffer is valid in this row and the next, which leaves the option number as the reason
    // for the refusal.
    row("opened string, option 0", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetOpenedString(d, textOut, 0); }, parameter);
    row("opened string, option 7", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetOpenedString(d, textOut, 7); }, parameter);
}

// Accepted operations have to send exactly one report, so an accepted getter cannot be added to
// this table: it would send none and fail the count.
void TestTransfers::checksArgumentsLikeTheChip() {
    QFETCH(Operation, operation);
    QFETCH(int, expected);

    QCOMPARE(int{operation(bridge_.handle)}, expected);
    const std::size_t reportsSent = bridge_.device->featureSends.size() + bridge_.device->interruptWrites.size();
    if (expected == HID_SMBUS_SUCCESS) {
        QCOMPARE(reportsSent, std::size_t{1});
    } else {
        // A refusal has to come before any traffic. Sends, feature reads and waits for input are
        // all checked, because the refused operations include both requests and getters.
        QCOMPARE(reportsSent, std::size_t{0});
        QVERIFY(bridge_.device->featureGets.empty());
        QVERIFY(bridge_.device->readWaitsMs.empty());
    }
}

// Reports in waitingBefore are on the device before the status request; those in answer arrive
// only once it is written. The readData column is hex text, and empty means that no read data may
// be found afterwards.
void TestTransfers::matchesTheStatusAnswerByReportId_data() {
    QTest::addColumn<QStringList>("waitingBefore");
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QByteArray>("readData");

    QTest::newRow("read data waiting before the request")
        << QStringList{"130203a1a2a3"} << QStringList{"16020000000003"} << QByteArray("a1a2a3");
    QTest::newRow("read data arriving ahead of the answer")
        << QStringList{} << QStringList{"130203a1a2a3", "16020000000003"} << QByteArray("a1a2a3");
    // The late answer has first status byte 01 and the fresh one 02. Returning the waiting report
    // would give a state from before the request, so it has to be passed over.
    QTest::newRow("late answer to an earlier request waiting")
        << QStringList{"16010200000000"} << QStringList{"16020000000003"} << QByteArray();
    // A report with id 7f is neither a status answer nor read data; it has to be skipped without
    // ending the wait for the real answer.
    QTest::newRow("report of an unknown kind ahead of the answer")
        << QStringList{} << QStringList{"7f0102", "16020000000003"} << QByteArray();
}

// First checks that the right status answer was picked, then that read data met on the way was
// kept for GetReadResponse.
void TestTransfers::matchesTheStatusAnswerByReportId() {
    QFETCH(QStringList, waitingBefore);
    QFETCH(QStringList, answer);
    QFETCH(QByteArray, readData);

    for (const QString& hex : waitingBefore) bridge_.device->inputReports.push_back(interruptReport(hex.toLatin1()));
    for (const QString& hex : answer)
        bridge_.device->answersToWrite[0x15].push_back(interruptReport(hex.toLatin1()));

    // Filled with values the answer does not contain. Several expected results are 0, so starting
    // from 0 would hide an output that was never written.
    std::uint8_t status0 = 0xEE, status1 = 0xEE;
    std::uint16_t retries = 0xEEEE, bytesRead = 0xEEEE;
    QCOMPARE(HidSmbus_TransferStatusRequest(bridge_.handle), HID_SMBUS_SUCCESS);
    QCOMPARE(HidSmbus_GetTransferStatusResponse(bridge_.handle, &status0, &status1, &retries, &bytesRead),
             HID_SMBUS_SUCCESS);
    QCOMPARE(status0, HID_SMBUS_S0_COMPLETE);
    QCOMPARE(status1, 0);
    QCOMPARE(retries, 0);
    QCOMPARE(bytesRead, 3);

    std::uint8_t status = 0, count = 0;
    std::uint8_t buffer[61] = {};
    const HID_SMBUS_STATUS collected = HidSmbus_GetReadResponse(bridge_.handle, &status, buffer, 61, &count);
    // With no read data expected, the call has to time out. That also shows that the stale status
    // answer and the unknown report were not handed out as data.
    if (readData.isEmpty()) {
        QCOMPARE(collected, HID_SMBUS_READ_TIMED_OUT);
    } else {
        QCOMPARE(collected, HID_SMBUS_SUCCESS);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer), count).toHex(), readData);
    }
}

// Reads a 20-byte response through an 8-byte buffer. What does not fit has to be kept and given
// out by later calls, ahead of the next report.
void TestTransfers::keepsReadDataThatDidNotFitTheBuffer() {
    // The count 0x14 is 20, and the loop below fills those bytes with 0 to 19 so that lost,
    // repeated or reordered bytes show in the final comparison.
    loopback::Bytes response = interruptReport("130214");
    for (std::uint8_t i = 0; i < 20; ++i) response[3 + i] = i;
    bridge_.device->inputReports.push_back(response);
    bridge_.device->inputReports.push_back(interruptReport("130201ff"));

    QByteArray received;
    std::vector<int> pieces;
    for (int call = 0; call < 4; ++call) {
        std::uint8_t status = 0, count = 0;
        // One byte longer than the size passed to the call; the ninth byte stays 0 unless the
        // library writes too far.
        std::uint8_t buffer[9] = {};
        QCOMPARE(HidSmbus_GetReadResponse(bridge_.handle, &status, buffer, 8, &count), HID_SMBUS_SUCCESS);
        // Pieces cut from one report have to repeat its status, not just the first of them.
        QCOMPARE(status, 2);
        QCOMPARE(buffer[8], 0);  // nothing beyond the size given
        pieces.push_back(count);
        received.append(reinterpret_cast<const char*>(buffer), count);
    }
    // The 20 bytes come out as 8, 8 and 4. The third call returns a short piece and does not top
    // it up from the second report, whose single byte ff arrives in the fourth.
    QCOMPARE(pieces, (std::vector<int>{8, 8, 4, 1}));
    QCOMPARE(received.toHex(), QByteArray("000102030405060708090a0b0c0d0e0f10111213ff"));
}

// A report carrying no data is still an answer: the call succeeds with count 0 and passes on the
// status, where a silent device would give a time-out.
void TestTransfers::emptyReadResponseGivesNoBytes() {
    bridge_.device->inputReports.push_back(interruptReport("130300"));  // status 3, no data
    // Starts at 99 so that the 0 expected below must have been written by the call.
    std::uint8_t status = 0, count = 99;
    std::uint8_t buffer[61];
    std::memset(buffer, 0xEE, sizeof buffer);
    QCOMPARE(HidSmbus_GetReadResponse(bridge_.handle, &status, buffer, sizeof buffer, &count), HID_SMBUS_SUCCESS);
    QCOMPARE(status, 3);
    QCOMPARE(count, 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer), sizeof buffer), QByteArray(sizeof buffer, '\xEE'));
}

// Covers the three requests that start a transfer. The lambdas are wrapped in Operation explicitly
// because the row's << deduces the type, and a bare closure would not match the column.
void TestTransfers::newTransferDropsReadDataOfTheLastOne_data() {
    QTest::addColumn<Operation>("request");
    QTest::newRow("read") << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_ReadRequest(d, 0xA0, 3); });
    QTest::newRow("address read")
        << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_AddressReadRequest(d, 0xA0, 3, 1, kTargetAddress); });
    QTest::newRow("write") << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_WriteRequest(d, 0xA0, kData, 1); });
}

// Read data carries nothing that ties it to a request, so leftovers would be taken for the result
// of the new transfer. The test plants one in each place where they can sit and expects only the
// new bytes.
void TestTransfers::newTransferDropsReadDataOfTheLastOne() {
    QFETCH(Operation, request);
    // Left over from a read whose data was never collected: one piece already taken in, one still on the device.
    bridge_.device->inputReports.push_back(interruptReport("130203010203"));
    bridge_.device->answersToWrite[0x15] = {interruptReport("16020000000000")};
    std::uint8_t s0, s1;
    std::uint16_t retries, bytesRead;
    // This exchange is here for its side effect: while looking for the status answer, the library
    // takes in the waiting 010203 report and keeps it.
    QCOMPARE(HidSmbus_TransferStatusRequest(bridge_.handle), HID_SMBUS_SUCCESS);
    QCOMPARE(HidSmbus_GetTransferStatusResponse(bridge_.handle, &s0, &s1, &retries, &bytesRead), HID_SMBUS_SUCCESS);
    // Has to be queued after the status exchange; any earlier and it might be taken in along with
    // the first one, leaving nothing on the device for the request to discard.
    bridge_.device->inputReports.push_back(interruptReport("130203040506"));

    QCOMPARE(request(bridge_.handle), HID_SMBUS_SUCCESS);
    bridge_.device->answersToWrite[0x12] = {interruptReport("130203a1a2a3")};
    // Forcing the read response belongs to the transfer under way. The answer it releases is the
    // only data that may come out below; a surviving leftover would appear as 010203 or 040506.
    QCOMPARE(HidSmbus_ForceReadResponse(bridge_.handle, 3), HID_SMBUS_SUCCESS);

    std::uint8_t status = 0, count = 0;
    std::uint8_t buffer[61] = {};
    QCOMPARE(HidSmbus_GetReadResponse(bridge_.handle, &status, buffer, 61, &count), HID_SMBUS_SUCCESS);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer), count).toHex(), QByteArray("a1a2a3"));
}

// Both calls that wait for an input report are covered; nothing is scripted for either, so no
// answer can come.
void TestTransfers::silentDeviceTimesOut_data() {
    QTest::addColumn<Operation>("operation");
    QTest::newRow("status response") << Operation([](HID_SMBUS_DEVICE d) {
        return HidSmbus_GetTransferStatusResponse(d, &byteOut, &byteOut, &wordOut, &wordOut);
    });
    QTest::newRow("read response") << Operation([](HID_SMBUS_DEVICE d) {
        return HidSmbus_GetReadResponse(d, &byteOut, bufferOut, 61, &byteOut);
    });
}

// Checks the length of the waits as recorded by the device, as well as the resulting status.
void TestTransfers::silentDeviceTimesOut() {
    QFETCH(Operation, operation);
    QCOMPARE(operation(bridge_.handle), HID_SMBUS_READ_TIMED_OUT);
    // Every wait is bounded (hidapi takes a negative wait as "forever"), and the answer was waited for.
    const std::vector<int>& waits = bridge_.device->readWaitsMs;
    // Also guards the last check: max_element on an empty list would return the end iterator,
    // which must not be dereferenced.
    QVERIFY(!waits.empty());
    for (int wait : waits) QVERIFY2(wait >= 0 && wait <= adapter::kResponseTimeoutMs, qPrintable(QString::number(wait)));
    // Polling with zero waits alone, such as 0, 0, 0, would satisfy the bounds above but give the
    // device no time to answer.
    QVERIFY(*std::max_element(waits.begin(), waits.end()) > 0);
}

// Each answer breaks one rule: too few bytes, a count that cannot be true, or the wrong id. A
// featureId of 0 can mark interrupt reports because none of the feature answers here uses that id.
void TestTransfers::malformedAnswerIsReadError_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("featureId");  // the feature report that gets this answer; 0: an interrupt report
    QTest::addColumn<QByteArray>("answer");

    auto statusResponse = [](HID_SMBUS_DEVICE d) {
        return HidSmbus_GetTransferStatusResponse(d, &byteOut, &byteOut, &wordOut, &wordOut);
    };
    auto readResponse = [](HID_SMBUS_DEVICE d) { return HidSmbus_GetReadResponse(d, &byteOut, bufferOut, 61, &byteOut); };
    auto gpioConfig = [](HID_SMBUS_DEVICE d) { return HidSmbus_GetGpioConfig(d, &byteOut, &byteOut, &byteOut, &byteOut); };
    // Six bytes where a full status answer has seven, so the bytes-read field lacks its low half.
    QTest::newRow("status response cut short") << Operation(statusResponse) << 0 << QByteArray("160200000000");
    // The count 0x3e is 62, one more than the 61 data bytes that follow, which is also the most a
    // read response may carry.
    QTest::newRow("read response longer than a report can hold")
        << Operation(readResponse) << 0 << QByteArray("13023e" + QByteArray("00").repeated(61));
    // Claims five data bytes but brings two. Trusting the count would read past the end of what
    // was received.
    QTest::newRow("read response longer than what arrived") << Operation(readResponse) << 0 << QByteArray("1302050102");
    QTest::newRow("gpio configuration cut short") << Operation(gpioConfig) << 0x02 << QByteArray("0220ff01");
    // The length is right and the fields look plausible; only the leading 03 in place of 02 gives
    // it away.
    QTest::newRow("gpio configuration under another report's id")
        << Operation(gpioConfig) << 0x02 << QByteArray("0320ff0105");
    // Ends after the bit rate: 5 bytes of the 14 in a full settings report.
    QTest::newRow("bus settings cut short") << Operation([](HID_SMBUS_DEVICE d) {
        return HidSmbus_GetSmbusConfig(d, &longOut, &byteOut, &flagOut, &wordOut, &wordOut, &flagOut, &wordOut);
    }) << 0x06 << QByteArray("0600061a80");
    QTest::newRow("latch without its value")
        << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_ReadLatch(d, &byteOut); }) << 0x03 << QByteArray("03");
}

// The same status is expected whichever channel the bad answer came through, and it has to differ
// from the time-out given when nothing arrives.
void TestTransfers::malformedAnswerIsReadError() {
    QFETCH(Operation, operation);
    QFETCH(int, featureId);
    QFETCH(QByteArray, answer);
    // Uses the raw bytes, not interruptReport, since its longer result would undo the shortened
    // answers.
    const loopback::Bytes bytes = bytesOfHex(answer.constData());
    if (featureId != 0)
        bridge_.device->featureAnswers[static_cast<std::uint8_t>(featureId)] = bytes;
    else
        bridge_.device->inputReports.push_back(bytes);
    QCOMPARE(operation(bridge_.handle), HID_SMBUS_READ_ERROR);
}

// Mixes calls that send with calls that wait or read, because each path to the device has to
// notice the loss by itself.
void TestTransfers::unpluggedDeviceFails_data() {
    QTest::addColumn<Operation>("operation");
    QTest::newRow("read") << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_ReadRequest(d, 0xA0, 1); });
    QTest::newRow("write") << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_WriteRequest(d, 0xA0, kData, 1); });
    QTest::newRow("force read") << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_ForceReadResponse(d, 1); });
    QTest::newRow("status request") << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_TransferStatusRequest(d); });
    QTest::newRow("status response") << Operation([](HID_SMBUS_DEVICE d) {
        return HidSmbus_GetTransferStatusResponse(d, &byteOut, &byteOut, &wordOut, &wordOut);
    });
    QTest::newRow("read response") << Operation([](HID_SMBUS_DEVICE d) {
        return HidSmbus_GetReadResponse(d, &byteOut, bufferOut, 61, &byteOut);
    });
    QTest::newRow("cancel") << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_CancelTransfer(d); });
    QTest::newRow("bus settings") << Operation([](HID_SMBUS_DEVICE d) { return setConfig(d, 100000, 0, 0, 0); });
    QTest::newRow("gpio configuration") << Operation([](HID_SMBUS_DEVICE d) {
        return HidSmbus_GetGpioConfig(d, &byteOut, &byteOut, &byteOut, &byteOut);
    });
    QTest::newRow("latch") << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_ReadLatch(d, &byteOut); });
    QTest::newRow("serial") << Operation([](HID_SMBUS_DEVICE d) {
        return HidSmbus_GetSerialString(d, textOut, &byteOut);
    });
    QTest::newRow("reset") << Operation([](HID_SMBUS_DEVICE d) { return HidSmbus_Reset(d); });
}

// The device goes away only after init() has opened it, so the failure comes from the operation.
// Even the two response calls have to report the I/O failure here and not a time-out.
void TestTransfers::unpluggedDeviceFails() {
    QFETCH(Operation, operation);
    bridge_.device->unplugged = true;
    QCOMPARE(operation(bridge_.handle), HID_SMBUS_DEVICE_IO_FAILED);

    // The handle stays open until it is closed, and still names its device, so that the removal notice of
    // this adapter can be told from that of another.
    HID_SMBUS_BOOL opened = 0;
    // This query and the path query below still have to succeed after the failed operation, so
    // neither may depend on the device answering.
    QCOMPARE(HidSmbus_IsOpened(bridge_.handle, &opened), HID_SMBUS_SUCCESS);
    QCOMPARE(opened, 1);
    char path[HID_SMBUS_DEVICE_STRLEN] = {};
    QCOMPARE(HidSmbus_GetOpenedString(bridge_.handle, path, HID_SMBUS_GET_PATH_STR), HID_SMBUS_SUCCESS);
    QCOMPARE(QByteArray(path), QByteArray::fromStdString(bridge_.device->info.path));
}

QTEST_APPLESS_MAIN(TestTransfers)
#include "test_transfers.moc"

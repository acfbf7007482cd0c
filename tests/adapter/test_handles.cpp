// Finding, naming, opening, closing and resetting bridges through the library, over loopback bridges.
#include <QtTest>

#include <cstring>
#include <functional>
#include <set>

#include "adapter/HidSmbus.h"
#include "support/LoopbackDevice.h"

using Operation = std::function<HID_SMBUS_STATUS(HID_SMBUS_DEVICE)>;
// Drives the library's handle and string calls against scripted bridges and checks the returned
// status, the output arguments and the traffic the device recorded. Tests that need a bridge make
// a loopback backend current first, either directly or through openLoopbackBridge, and the cleanup
// slot runs after each of them. Data functions supply the rows that the test function of the same
// name fetches. For refused handles a row carries the library call itself as a std::function,
// which must be a declared metatype to be stored in a test table.
Q_DECLARE_METATYPE(Operation)

namespace {

// Output targets for calls whose results are not looked at. They have static storage because the
// operations in the test table run long after the data function has returned.
std::uint8_t byteOut;
std::uint8_t bufferOut[64];
char textOut[HID_SMBUS_DEVICE_STRLEN];
const std::uint8_t kData[1] = {0x55};

// A device-string buffer with guard bytes behind it, to see that nothing is written past its 260 bytes.
struct GuardedText {
    // This value occurs in none of the texts the tests expect, so a byte written by the library
    // cannot pass for an untouched one.
    static constexpr char kGuard = '\x7E';
    char bytes[HID_SMBUS_DEVICE_STRLEN + 16];
    // The whole buffer is filled, not just the tail, so a test can also check the unused part
    // behind a short text.
    GuardedText() { std::memset(bytes, kGuard, sizeof bytes); }
    // The argument is the index of the first byte that must be untouched; the check runs from
    // there to the end of the extra 16 bytes.
    bool guardIntact(std::size_t from) const {
        for (std::size_t i = from; i < sizeof bytes; ++i)
            if (bytes[i] != kGuard) return false;
        return true;
    }
};

bool isOpened(HID_SMBUS_DEVICE handle) {
    // Starts at a value that is neither true nor false, so a call that reports success without
    // writing its answer does not count as open.
    HID_SMBUS_BOOL opened = -1;
    const HID_SMBUS_STATUS status = HidSmbus_IsOpened(handle, &opened);
    return status == HID_SMBUS_SUCCESS && opened == 1;
}

}  // namespace

class TestHandles : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot after every test function and every data row, even a failed one, so
    // it is the place to let go of the backend a row installed.
    void cleanup() { adapter::SetDeviceBackend(nullptr); }

    void countsBridges();
    void openCloseAndIsOpened();
    void handlesAreNotReused();
    void closedOrUnknownHandleIsRefused_data();
    void closedOrUnknownHandleIsRefused();
    void failedOpenLeavesHandleAlone_data();
    void failedOpenLeavesHandleAlone();
    void resetEndsTheHandle();
    void failedResetKeepsTheHandle();
    void newBackendEndsOpenHandles();
    void deviceStrings_data();
    void deviceStrings();
    void deviceStringOfMissingIndex();
    void longTextsAreCutToTheBuffer_data();
    void longTextsAreCutToTheBuffer();
    void serialString_data();
    void serialString();
    void unreadableSerial();
    void hidGuid();
};

void TestHandles::countsBridges() {
    auto backend = std::make_shared<loopback::LoopbackBackend>();
    backend->addDevice(u"A1");
    backend->addDevice(u"B2");
    adapter::SetDeviceBackend(backend);
    // Differs from both counts expected below, so the first comparison also proves that the call
    // wrote its result.
    std::uint32_t count = 99;
    QCOMPARE(HidSmbus_GetNumDevices(&count, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
    QCOMPARE(count, 2u);
    // Finding no matching bridge is a success with a count of zero, not an error; the count of 2
    // from the call before must be overwritten.
    QCOMPARE(HidSmbus_GetNumDevices(&count, MERIVAX_VID, 0x0001), HID_SMBUS_SUCCESS);
    QCOMPARE(count, 0u);
    QCOMPARE(HidSmbus_GetNumDevices(nullptr, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_INVALID_PARAMETER);
}

void TestHandles::openCloseAndIsOpened() {
    auto backend = std::make_shared<loopback::LoopbackBackend>();
    backend->addDevice(u"A1");
    backend->addDevice(u"B2");
    adapter::SetDeviceBackend(backend);

    HID_SMBUS_DEVICE first = 0, second = 0;
    QCOMPARE(HidSmbus_Open(&first, 0, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
    QCOMPARE(HidSmbus_Open(&second, 1, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
    // Zero must never be handed out, as it stands for no handle.
    QVERIFY(first != 0);
    QVERIFY(second != 0 && second != first);
    QVERIFY(isOpened(first));
    QVERIFY(isOpened(second));

    QCOMPARE(HidSmbus_Close(first), HID_SMBUS_SUCCESS);
    // A closed handle is reported as not open, with success.
    HID_SMBUS_BOOL opened = -1;
    QCOMPARE(HidSmbus_IsOpened(first, &opened), HID_SMBUS_SUCCESS);
    QCOMPARE(opened, 0);
    // IsOpened accepts a closed handle and answers 0, while Close refuses it. The second bridge
    // must not notice either call.
    QCOMPARE(HidSmbus_Close(first), HID_SMBUS_INVALID_HANDLE);
    QVERIFY(isOpened(second));

    // The handle is open at this point, so the refusal can only be due to the null output pointer.
    QCOMPARE(HidSmbus_IsOpened(second, nullptr), HID_SMBUS_INVALID_PARAMETER);
}

void TestHandles::handlesAreNotReused() {
    loopback::OpenBridge bridge = loopback::openLoopbackBridge();
    QCOMPARE(bridge.openStatus, HID_SMBUS_SUCCESS);
    // The set starts with the first handle, so the loop also notices if that one comes back.
    // insert().second is false for a value already present.
    std::set<HID_SMBUS_DEVICE> seen{bridge.handle};
    QCOMPARE(HidSmbus_Close(bridge.handle), HID_SMBUS_SUCCESS);
    for (int i = 0; i < 1000; ++i) {
        HID_SMBUS_DEVICE handle = 0;
        QCOMPARE(HidSmbus_Open(&handle, 0, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
        QVERIFY(handle != 0);
        QVERIFY2(seen.insert(handle).second, "a closed handle came back");
        QCOMPARE(HidSmbus_Close(handle), HID_SMBUS_SUCCESS);
    }
    // The first handle is long closed and stays so, though its device is open again under other handles.
    HID_SMBUS_DEVICE current = 0;
    // The device has to be open again here: a stale handle that was matched to its device instead
    // of its own opening would now look alive.
    QCOMPARE(HidSmbus_Open(&current, 0, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
    QVERIFY(!isOpened(bridge.handle));
}

void TestHandles::closedOrUnknownHandleIsRefused_data() {
    QTest::addColumn<Operation>("operation");
    // The parameter type turns each lambda into an Operation before it is streamed; Qt Test
    // requires a value to have exactly the type of its column.
    auto row = [](const char* name, Operation op) { QTest::newRow(name) << op; };
    row("close", [](HID_SMBUS_DEVICE d) { return HidSmbus_Close(d); });
    row("reset", [](HID_SMBUS_DEVICE d) { return HidSmbus_Reset(d); });
    row("read", [](HID_SMBUS_DEVICE d) { return HidSmbus_ReadRequest(d, 0xA0, 1); });
    row("write", [](HID_SMBUS_DEVICE d) { return HidSmbus_WriteRequest(d, 0xA0, kData, 1); });
    row("status request", [](HID_SMBUS_DEVICE d) { return HidSmbus_TransferStatusRequest(d); });
    row("read response", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetReadResponse(d, &byteOut, bufferOut, 61, &byteOut); });
    row("cancel", [](HID_SMBUS_DEVICE d) { return HidSmbus_CancelTransfer(d); });
    row("bus settings", [](HID_SMBUS_DEVICE d) { return HidSmbus_SetSmbusConfig(d, 100000, 0xA0, 0, 0, 0, 0, 0); });
    row("latch", [](HID_SMBUS_DEVICE d) { return HidSmbus_WriteLatch(d, 0, 0x20); });
    row("serial", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetSerialString(d, textOut, &byteOut); });
    row("opened string", [](HID_SMBUS_DEVICE d) { return HidSmbus_GetOpenedString(d, textOut, 3); });
}

void TestHandles::closedOrUnknownHandleIsRefused() {
    QFETCH(Operation, operation);
    loopback::OpenBridge bridge = loopback::openLoopbackBridge();
    QCOMPARE(bridge.openStatus, HID_SMBUS_SUCCESS);
    // A second handle on the bridge that is already open. Closing it yields a handle that was once
    // valid, while bridge.handle must stay usable.
    HID_SMBUS_DEVICE closed = 0;
    QCOMPARE(HidSmbus_Open(&closed, 0, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
    QCOMPARE(HidSmbus_Close(closed), HID_SMBUS_SUCCESS);

    // Besides zero and a closed handle, two near misses of the live one are tried: its successor,
    // and the same value with the top bit flipped, which would slip through a lookup that ignores
    // the high bits.
    for (HID_SMBUS_DEVICE handle : {HID_SMBUS_DEVICE{0}, closed, bridge.handle + 1, bridge.handle ^ 0x80000000u})
        QCOMPARE(operation(handle), HID_SMBUS_INVALID_HANDLE);
    // Refusal must come before any traffic: a wrong handle may not send a report to a bridge that
    // happens to be open, nor close or reset it.
    QVERIFY(bridge.device->featureSends.empty());
    QVERIFY(bridge.device->interruptWrites.empty());
    QVERIFY(isOpened(bridge.handle));
}

void TestHandles::failedOpenLeavesHandleAlone_data() {
    // The rows tell two failures apart: an index with no bridge behind it, such as 2 when the
    // bridges are 0 and 1, and a bridge that exists but cannot be opened.
    QTest::addColumn<int>("devices");
    QTest::addColumn<bool>("refuseOpen");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::newRow("no bridge") << 0 << false << 0 << int{HID_SMBUS_DEVICE_NOT_FOUND};
    QTest::newRow("index past the last bridge") << 2 << false << 2 << int{HID_SMBUS_DEVICE_NOT_FOUND};
    QTest::newRow("device refuses to open") << 1 << true << 0 << int{HID_SMBUS_DEVICE_ACCESS_ERROR};
}

void TestHandles::failedOpenLeavesHandleAlone() {
    QFETCH(int, devices);
    QFETCH(bool, refuseOpen);
    QFETCH(int, index);
    QFETCH(int, expected);
    auto backend = std::make_shared<loopback::LoopbackBackend>();
    // Gives the bridges the serials S0, S1 and so on; the single character holds a digit only for
    // fewer than ten devices.
    for (int i = 0; i < devices; ++i) backend->addDevice(u"S" + std::u16string(1, char16_t(u'0' + i)));
    backend->refuseOpen = refuseOpen;
    adapter::SetDeviceBackend(backend);

    // A recognisable non-zero value, so that even a failed open that merely cleared the handle
    // would be caught.
    HID_SMBUS_DEVICE handle = 0x12345678;
    QCOMPARE(int{HidSmbus_Open(&handle, static_cast<std::uint32_t>(index), MERIVAX_VID, MERIVAX_PID)}, expected);
    QCOMPARE(handle, 0x12345678u);
}

void TestHandles::resetEndsTheHandle() {
    loopback::OpenBridge bridge = loopback::openLoopbackBridge();
    QCOMPARE(HidSmbus_Reset(bridge.handle), HID_SMBUS_SUCCESS);
    QCOMPARE(bridge.device->featureSends.size(), std::size_t{1});
    // The reset report is its ID 0x01 followed by the command byte 0x01.
    QCOMPARE(loopback::toByteArray(bridge.device->featureSends.front()).toHex(), QByteArray("0101"));

    // After a reset the handle is in a state of its own: it is no longer open and takes no
    // operation, yet one Close is still owed and accepted.
    QVERIFY(!isOpened(bridge.handle));
    QCOMPARE(HidSmbus_ReadLatch(bridge.handle, &byteOut), HID_SMBUS_INVALID_HANDLE);
    QCOMPARE(HidSmbus_Reset(bridge.handle), HID_SMBUS_INVALID_HANDLE);
    // Reset and then close is the normal sequence: the close still succeeds, once.
    QCOMPARE(HidSmbus_Close(bridge.handle), HID_SMBUS_SUCCESS);
    QCOMPARE(HidSmbus_Close(bridge.handle), HID_SMBUS_INVALID_HANDLE);
    // Still the one report from the first reset, so neither the refused second reset nor the two
    // closes sent a feature report.
    QCOMPARE(bridge.device->featureSends.size(), std::size_t{1});
}

void TestHandles::failedResetKeepsTheHandle() {
    loopback::OpenBridge bridge = loopback::openLoopbackBridge();
    // With every device call failing, the reset report cannot be delivered. The handle then has to
    // stay open, and closing it must succeed although the device is gone.
    bridge.device->unplugged = true;
    QCOMPARE(HidSmbus_Reset(bridge.handle), HID_SMBUS_DEVICE_IO_FAILED);
    QVERIFY(isOpened(bridge.handle));
    QCOMPARE(HidSmbus_Close(bridge.handle), HID_SMBUS_SUCCESS);
}

void TestHandles::newBackendEndsOpenHandles() {
    loopback::OpenBridge bridge = loopback::openLoopbackBridge();
    QVERIFY(isOpened(bridge.handle));
    // Opening the second bridge makes a new backend current, which ends the handles of the one
    // before. Both bridges are the first of their backend, yet their handles must differ.
    loopback::OpenBridge next = loopback::openLoopbackBridge();
    QVERIFY(!isOpened(bridge.handle));
    QVERIFY(isOpened(next.handle));
    QVERIFY(next.handle != bridge.handle);
}

void TestHandles::deviceStrings_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("1 vendor id") << 1 << QByteArray("10C4");
    QTest::newRow("2 product id") << 2 << QByteArray("EA90");
    QTest::newRow("3 path") << 3 << QByteArray("hid#vid_10c4&pid_ea90#/dev/hidraw0");
    QTest::newRow("4 serial") << 4 << QByteArray("MX0001");
    QTest::newRow("5 manufacturer") << 5 << QByteArray("MERIVAX");
    QTest::newRow("6 product") << 6 << QByteArray("USB-I2C Adapter");
    // A null QByteArray marks an option that must be refused. QByteArray("") would not do, since
    // it is empty but not null and would mean a successful empty text.
    QTest::newRow("0 no such option") << 0 << QByteArray();
    QTest::newRow("7 no such option") << 7 << QByteArray();
}

void TestHandles::deviceStrings() {
    QFETCH(int, option);
    QFETCH(QByteArray, text);
    loopback::OpenBridge bridge = loopback::openLoopbackBridge();
    const HID_SMBUS_STATUS expected = text.isNull() ? HID_SMBUS_INVALID_PARAMETER : HID_SMBUS_SUCCESS;

    // The same text is asked for in two ways, by index without opening and through the open
    // handle, and both must agree.
    GuardedText enumerated, opened;
    QCOMPARE(HidSmbus_GetString(0, MERIVAX_VID, MERIVAX_PID, enumerated.bytes, static_cast<std::uint8_t>(option)),
             expected);
    QCOMPARE(HidSmbus_GetOpenedString(bridge.handle, opened.bytes, static_cast<std::uint8_t>(option)), expected);
    // After a refusal the buffers may hold guard bytes only and no terminator, so reading them as
    // C strings would run past their end.
    if (expected != HID_SMBUS_SUCCESS) return;
    QCOMPARE(QByteArray(enumerated.bytes), text);
    QCOMPARE(QByteArray(opened.bytes), text);
    // The extra one skips the terminator: for the four letters of 10C4, the bytes from index 5 on
    // must be untouched.
    QVERIFY(enumerated.guardIntact(static_cast<std::size_t>(text.size()) + 1));
}

void TestHandles::deviceStringOfMissingIndex() {
    loopback::OpenBridge bridge = loopback::openLoopbackBridge();
    // There is one bridge, at index 0, so index 1 is the first missing one.
    QCOMPARE(HidSmbus_GetString(1, MERIVAX_VID, MERIVAX_PID, textOut, 4), HID_SMBUS_DEVICE_NOT_FOUND);
    QCOMPARE(HidSmbus_GetString(0, MERIVAX_VID, MERIVAX_PID, nullptr, 4), HID_SMBUS_INVALID_PARAMETER);
}

void TestHandles::longTextsAreCutToTheBuffer_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QByteArray>("text");
    // 259 letters are the most that fit, because the last of the 260 bytes is taken by the
    // terminator.
    QTest::newRow("300 letters") << QString(300, u'P') << QByteArray(259, 'P');
    QTest::newRow("Chinese") << QString::fromUtf8("测试适配器") << QByteArray("测试适配器");
    // 257 letters and a three-byte character make 260 bytes, leaving no room for the terminator.
    // The character is dropped whole, not split into invalid UTF-8.
    QTest::newRow("a character that would not fit whole")
        << QString(257, u'a') + QString::fromUtf8("测") << QByteArray(257, 'a');
    // The surrogate pair becomes a single four-byte sequence. The expected literal is split before
    // the b, which would otherwise be read as another hex digit of the escape.
    QTest::newRow("a character beyond the basic plane")
        << QString::fromUtf8("a\U0001F600b") << QByteArray("a\xF0\x9F\x98\x80" "b");
    // Half a surrogate pair has no UTF-8 form, so U+FFFD, the bytes EF BF BD, takes its place and
    // the text goes on after it.
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + u'z' << QByteArray("\xEF\xBF\xBDz");
}

void TestHandles::longTextsAreCutToTheBuffer() {
    QFETCH(QString, product);
    QFETCH(QByteArray, text);
    auto backend = std::make_shared<loopback::LoopbackBackend>();
    auto device = backend->addDevice(u"MX0001");
    // Set before the bridge is opened, so that both the enumeration and the open handle see the
    // long name.
    device->info.product = product.toStdU16String();
    adapter::SetDeviceBackend(backend);
    HID_SMBUS_DEVICE handle = 0;
    QCOMPARE(HidSmbus_Open(&handle, 0, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);

    GuardedText enumerated, opened;
    QCOMPARE(HidSmbus_GetString(0, MERIVAX_VID, MERIVAX_PID, enumerated.bytes, HID_SMBUS_GET_PRODUCT_STR),
             HID_SMBUS_SUCCESS);
    QCOMPARE(HidSmbus_GetOpenedString(handle, opened.bytes, HID_SMBUS_GET_PRODUCT_STR), HID_SMBUS_SUCCESS);
    QCOMPARE(QByteArray(enumerated.bytes), text);
    QCOMPARE(QByteArray(opened.bytes), text);
    // A cut text may fill the buffer to its last byte, so the guard is checked only from index 260
    // on.
    QVERIFY(enumerated.guardIntact(HID_SMBUS_DEVICE_STRLEN));
    QVERIFY(opened.guardIntact(HID_SMBUS_DEVICE_STRLEN));
}

void TestHandles::serialString_data() {
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("short") << QString("MX0001") << QByteArray("MX0001");
    QTest::newRow("30 characters") << QString(30, u'7') << QByteArray(30, '7');
    QTest::newRow("40 characters, cut at 30") << QString(40, u'8') << QByteArray(30, '8');
    QTest::newRow("empty") << QString() << QByteArray("");
    // The limit of 30 counts UTF-8 bytes: of these eleven characters, 33 bytes in all, the first
    // ten fit exactly.
    QTest::newRow("Chinese, 3 bytes a character")
        << QString::fromUtf8("序列号一二三四五六七八") << QByteArray("序列号一二三四五六七");
}

void TestHandles::serialString() {
    QFETCH(QString, serial);
    QFETCH(QByteArray, text);
    loopback::OpenBridge bridge = loopback::openLoopbackBridge();
    // Changed after the open and still expected below from both calls, so the serial has to come
    // from the device at the time of the call, not from a copy taken at opening.
    bridge.device->serialNumber = serial.toStdU16String();

    GuardedText buffer;
    std::uint8_t length = 0xEE;
    QCOMPARE(HidSmbus_GetSerialString(bridge.handle, buffer.bytes, &length), HID_SMBUS_SUCCESS);
    // The text has no terminator, so its end is known only from the length the call returns.
    QCOMPARE(QByteArray(buffer.bytes, length), text);
    // Not terminated: the byte after the characters is left as it was.
    QVERIFY(buffer.guardIntact(length));

    GuardedText opened;
    QCOMPARE(HidSmbus_GetOpenedString(bridge.handle, opened.bytes, HID_SMBUS_GET_SERIAL_STR), HID_SMBUS_SUCCESS);
    // The device-string buffer has room for the whole serial.
    QCOMPARE(QByteArray(opened.bytes), serial.toUtf8());
}

void TestHandles::unreadableSerial() {
    loopback::OpenBridge bridge = loopback::openLoopbackBridge();
    // No value at all means the device fails to deliver its serial, unlike an empty string, which
    // is a valid serial of length 0.
    bridge.device->serialNumber.reset();
    std::uint8_t length = 0xEE;
    QCOMPARE(HidSmbus_GetSerialString(bridge.handle, textOut, &length), HID_SMBUS_DEVICE_IO_FAILED);
    QCOMPARE(length, 0xEE);
    // The serial is still unreadable here, yet the null buffer is what gets reported: arguments
    // are checked ahead of the device's answer.
    QCOMPARE(HidSmbus_GetSerialString(bridge.handle, nullptr, &length), HID_SMBUS_INVALID_PARAMETER);
}

void TestHandles::hidGuid() {
    // One byte more than a GUID has, to show that the call writes 16 bytes and no more.
    std::uint8_t guid[17];
    std::memset(guid, 0xEE, sizeof guid);
    QCOMPARE(HidSmbus_GetHidGuid(guid), HID_SMBUS_SUCCESS);
    // The first three GUID fields are stored little-endian, so b2551e4d stands for 4D1E55B2, while
    // the last eight bytes keep their order. The final ee is the untouched extra byte.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(guid), 17).toHex(),
             QByteArray("b2551e4d6ff1cf1188cb001111000030ee"));
    QCOMPARE(HidSmbus_GetHidGuid(nullptr), HID_SMBUS_INVALID_PARAMETER);
}

QTEST_APPLESS_MAIN(TestHandles)
#include "test_handles.moc"

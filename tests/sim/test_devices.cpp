// Finding, opening, closing, resetting and unplugging simulated adapters through the bridge library.
#include <QtTest>

#include <string>
#include <utility>
#include <vector>

#include "adapter/HidSmbus.h"
#include "sim/SimBackend.h"
#include "support/LibraryBench.h"

namespace {

using Notice = std::pair<bool, std::string>;

// Hands back the text as read and passes the library's status out through status when the caller
// gives a pointer. The buffer starts zeroed, so a call that writes nothing yields an empty string
// instead of stray bytes.
std::string deviceString(std::uint32_t index, std::uint8_t option, HID_SMBUS_STATUS* status = nullptr) {
    char text[HID_SMBUS_DEVICE_STRLEN] = {};
    const HID_SMBUS_STATUS result = HidSmbus_GetString(index, MERIVAX_VID, MERIVAX_PID, text, option);
    if (status) *status = result;
    return text;
}

// A failed call gives an empty string, which cannot match an adapter's path in the comparisons
// below.
std::string openedPath(HID_SMBUS_DEVICE device) {
    char text[HID_SMBUS_DEVICE_STRLEN] = {};
    if (HidSmbus_GetOpenedString(device, text, HID_SMBUS_GET_PATH_STR) != HID_SMBUS_SUCCESS) return {};
    return text;
}

// Needs both a successful call and a nonzero flag, so a handle the library rejects also reads as
// not open.
bool isOpened(HID_SMBUS_DEVICE device) {
    HID_SMBUS_BOOL opened = 0;
    return HidSmbus_IsOpened(device, &opened) == HID_SMBUS_SUCCESS && opened != 0;
}

}  // namespace

// Each test builds its own LibraryBench, so adapters, handles and listeners do not carry over from
// one test to the next. The tests act on the simulated side through bench.backend() and the
// SimAdapter, then check what the HidSmbus calls report. Qt Test runs serialString_data first and
// then calls serialString once for each of its rows.
class TestDevices : public QObject {
    Q_OBJECT

private slots:
    void twoAdaptersEnumerateInPlugOrderAndTheFirstOpens() {
        simtest::LibraryBench bench;
        sim::SimAdapter& first = bench.backend().plug(u"MX0001");
        sim::SimAdapter& second = bench.backend().plug(u"MX0002");

        std::uint32_t count = 0;
        QCOMPARE(HidSmbus_GetNumDevices(&count, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
        QCOMPARE(count, 2u);
        QCOMPARE(deviceString(0, HID_SMBUS_GET_SERIAL_STR), std::string("MX0001"));
        QCOMPARE(deviceString(1, HID_SMBUS_GET_SERIAL_STR), std::string("MX0002"));
        QCOMPARE(deviceString(1, HID_SMBUS_GET_PATH_STR), second.path());
        HID_SMBUS_STATUS beyond = HID_SMBUS_SUCCESS;
        // Two adapters take indexes 0 and 1, so 2 is the first index past the end.
        deviceString(2, HID_SMBUS_GET_SERIAL_STR, &beyond);
        QCOMPARE(beyond, HID_SMBUS_DEVICE_NOT_FOUND);

        // Paths are lower-case and carry the bridge's IDs, as device notices do.
        for (const sim::SimAdapter* adapter : {&first, &second}) {
            QVERIFY(adapter->path().find("vid_10c4&pid_ea90") != std::string::npos);
            QCOMPARE(QString::fromStdString(adapter->path()), QString::fromStdString(adapter->path()).toLower());
        }
        QVERIFY(first.path() != second.path());

        HID_SMBUS_DEVICE device = 0;
        // Index 0 must mean the same adapter here as in the enumeration above, which the path and
        // serial checks below confirm.
        QCOMPARE(HidSmbus_Open(&device, 0, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
        QCOMPARE(openedPath(device), first.path());
        char serial[HID_SMBUS_SERIAL_STRLEN] = {};
        std::uint8_t length = 0;
        QCOMPARE(HidSmbus_GetSerialString(device, serial, &length), HID_SMBUS_SUCCESS);
        QCOMPARE(std::string(serial, length), std::string("MX0001"));
    }

    void openCloseAndIsOpened() {
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        QVERIFY(isOpened(device));
        QCOMPARE(HidSmbus_Close(device), HID_SMBUS_SUCCESS);
        QVERIFY(!isOpened(device));
        // Closing makes the handle invalid for good: a second close and a latch read are both
        // refused as a bad handle, not as an I/O failure.
        QCOMPARE(HidSmbus_Close(device), HID_SMBUS_INVALID_HANDLE);
        std::uint8_t latch = 0;
        QCOMPARE(HidSmbus_ReadLatch(device, &latch), HID_SMBUS_INVALID_HANDLE);

        // The adapter is still plugged in, so index 0 is found and the open itself fails. That is
        // why an access error is expected and not HID_SMBUS_DEVICE_NOT_FOUND.
        bench.backend().refuseOpen(true);
        HID_SMBUS_DEVICE refused = 0;
        QCOMPARE(HidSmbus_Open(&refused, 0, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_DEVICE_ACCESS_ERROR);
    }

    void serialString_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << "MX0001" << "MX0001";
        QTest::newRow("thirty characters") << QString(30, 'S') << QString(30, 'S');
        QTest::newRow("longer ones are cut to thirty") << QString(31, 'S') << QString(30, 'S');
    }
    void serialString() {
        QFETCH(QString, serial);
        QFETCH(QString, expected);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // The serial changes after the adapter was opened, so the call has to return the present
        // serial and not one remembered from the open.
        adapter->setSerial(serial.toStdU16String());
        char text[HID_SMBUS_SERIAL_STRLEN] = {};
        // Starts at a value no row expects, so a length that was left unwritten would show in the
        // comparison.
        std::uint8_t length = 0xFF;
        QCOMPARE(HidSmbus_GetSerialString(device, text, &length), HID_SMBUS_SUCCESS);
        QCOMPARE(QString::fromLatin1(text, length), expected);
    }

    void plugAndUnplugRaiseNotices() {
        simtest::LibraryBench bench;
        std::vector<Notice> notices;
        // Registered before plugAndOpen, so that the adapter's own arrival is the first notice
        // recorded.
        const int listener = bench.backend().addHotplugListener(
            [&notices](bool arrived, const std::string& path) { notices.emplace_back(arrived, path); });

        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // A notice for some other device reaches the listener too, with its path unchanged.
        // Listeners therefore have to compare paths themselves.
        bench.backend().notifyForeignDevice(true, "hid#vid_046d&pid_c52b#/dev/hidraw9");
        bench.backend().unplug(*adapter);
        const std::vector<Notice> expected{{true, adapter->path()},
                                           {true, "hid#vid_046d&pid_c52b#/dev/hidraw9"},
                                           {false, adapter->path()}};
        QCOMPARE(notices, expected);

        // The handle stays in the library's table, but the device behind it is gone.
        QVERIFY(isOpened(device));
        QCOMPARE(openedPath(device), adapter->path());
        std::uint8_t latch = 0;
        QCOMPARE(HidSmbus_ReadLatch(device, &latch), HID_SMBUS_DEVICE_IO_FAILED);
        // Starts at 99 so that the 0 expected below must have been written by the call.
        std::uint32_t count = 99;
        QCOMPARE(HidSmbus_GetNumDevices(&count, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
        QCOMPARE(count, 0u);

        // The same adapter comes back under the same path, but it takes a new open to talk to it:
        // the fresh handle reads the latch where the old one failed.
        bench.backend().replug(*adapter);
        QCOMPARE(notices.back(), Notice(true, adapter->path()));
        HID_SMBUS_DEVICE again = 0;
        QCOMPARE(HidSmbus_Open(&again, 0, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
        QCOMPARE(HidSmbus_ReadLatch(again, &latch), HID_SMBUS_SUCCESS);

        bench.backend().removeHotplugListener(listener);
        bench.backend().unplug(*adapter);
        // Three notices up to the unplug and one for the replug make four. The last unplug adds
        // none, because the listener was removed before it.
        QCOMPARE(notices.size(), expected.size() + 1);
    }

    void resetReEnumeratesWithPowerOnSettings() {
        simtest::LibraryBench bench;
        std::vector<Notice> notices;
        bench.backend().addHotplugListener(
            [&notices](bool arrived, const std::string& path) { notices.emplace_back(arrived, path); });
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // Drops the arrival notice from plugging in, so that only the two notices of the reset are
        // compared.
        notices.clear();
        // These settings are put in place so that the reset has something to undo. The checks
        // further down read them from the adapter and through a new handle.
        QCOMPARE(HidSmbus_SetSmbusConfig(device, 400000, 0xA0, 0, 10, 20, 1, 3), HID_SMBUS_SUCCESS);
        QCOMPARE(HidSmbus_SetGpioConfig(device, 0x20, 0xFF, 0x01, 12), HID_SMBUS_SUCCESS);
        QCOMPARE(HidSmbus_WriteLatch(device, 0x00, 0x20), HID_SMBUS_SUCCESS);

        QCOMPARE(HidSmbus_Reset(device), HID_SMBUS_SUCCESS);
        const std::vector<Notice> expected{{false, adapter->path()}, {true, adapter->path()}};
        QCOMPARE(notices, expected);
        // After a reset the handle no longer counts as open, yet closing it still succeeds once.
        // This differs from a handle that was already closed, where a second close gives
        // HID_SMBUS_INVALID_HANDLE.
        QVERIFY(!isOpened(device));
        QCOMPARE(HidSmbus_Close(device), HID_SMBUS_SUCCESS);

        const sim::SmbusConfig smbus = adapter->smbusConfig();
        const sim::SmbusConfig powerOn = sim::SimAdapter::powerOnSmbusConfig();
        QCOMPARE(smbus.bitRate, powerOn.bitRate);
        QCOMPARE(smbus.retries, powerOn.retries);
        QCOMPARE(smbus.sclLowTimeout, powerOn.sclLowTimeout);
        QCOMPARE(smbus.readTimeoutMs, powerOn.readTimeoutMs);

        HID_SMBUS_DEVICE again = 0;
        QCOMPARE(HidSmbus_Open(&again, 0, MERIVAX_VID, MERIVAX_PID), HID_SMBUS_SUCCESS);
        // The 0xAA start values make it visible if the call succeeds without filling its outputs.
        std::uint8_t direction = 0xAA, mode = 0xAA, special = 0xAA, divider = 0xAA, latch = 0;
        QCOMPARE(HidSmbus_GetGpioConfig(again, &direction, &mode, &special, &divider), HID_SMBUS_SUCCESS);
        QCOMPARE(HidSmbus_ReadLatch(again, &latch), HID_SMBUS_SUCCESS);
        const sim::GpioState gpio = sim::SimAdapter::powerOnGpio();
        QCOMPARE(direction, gpio.direction);
        QCOMPARE(special, gpio.special);
        QCOMPARE(divider, gpio.divider);
        QCOMPARE(latch, gpio.latch);
    }
};

// Supplies main() with a QCoreApplication and no GUI. The .moc include that follows is needed
// because a class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDevices)
#include "test_devices.moc"

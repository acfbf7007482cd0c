// Bus settings, GPIO configuration, latch and clock output of a simulated adapter, set and read back
// through the bridge library.
#include <QtTest>

#include "adapter/DeviceBackend.h"
#include "adapter/HidSmbus.h"
#include "adapter/Reports.h"
#include "sim/SimBackend.h"
#include "support/LibraryBench.h"

// The tests work at two levels. Those with a LibraryBench go through the HidSmbus calls and
// compare the result with the state the SimAdapter holds, so an error that setting and reading
// back share cannot cancel itself out. Those with a bare SimBackend open a connection and exchange
// encoded reports directly, which reaches behaviour below the library, such as refused reports,
// USB strings and the lock byte. Each data row gets a new bench or backend.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void smbusSettingsRoundTrip_data() {
        QTest::addColumn<uint>("bitRate");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("autoRead");
        QTest::addColumn<int>("writeTimeout");
        QTest::addColumn<int>("readTimeout");
        QTest::addColumn<int>("sclLow");
        QTest::addColumn<int>("retries");
        QTest::newRow("program defaults") << 100000u << 0xA0 << 0 << 0 << 0 << 0 << 0;
        // The values differ from one another, so two fields swapped on the way would show. The row
        // of limits cannot do this for the time-outs, since both are 1000 there.
        QTest::newRow("fast, every option") << 400000u << 0x5A << 1 << 25 << 250 << 1 << 7;
        // 1000 is the highest time-out and retry count accepted. chipRefusesSettingsOutOfRange
        // tries 1001, so the two tests together pin the limit from both sides.
        QTest::newRow("the chip's limits") << 1u << 0xFE << 0 << 1000 << 1000 << 0 << 1000;
    }
    void smbusSettingsRoundTrip() {
        QFETCH(uint, bitRate);
        QFETCH(int, address);
        QFETCH(int, autoRead);
        QFETCH(int, writeTimeout);
        QFETCH(int, readTimeout);
        QFETCH(int, sclLow);
        QFETCH(int, retries);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // The table holds plain ints, so the arguments are narrowed to the widths the call takes.
        // The rows stay within 8 bits for the address and 16 bits for time-outs and retries, so
        // nothing is cut off.
        QCOMPARE(HidSmbus_SetSmbusConfig(device, bitRate, static_cast<std::uint8_t>(address), autoRead,
                                         static_cast<std::uint16_t>(writeTimeout),
                                         static_cast<std::uint16_t>(readTimeout), sclLow,
                                         static_cast<std::uint16_t>(retries)),
                 HID_SMBUS_SUCCESS);

        // What the chip holds, field by field: a swapped pair of time-outs shows here.
        const sim::SmbusConfig held = adapter->smbusConfig();
        QCOMPARE(held.bitRate, bitRate);
        // QCOMPARE wants both sides to be of one type, hence the casts to int on the narrow
        // fields.
        QCOMPARE(int(held.address), address);
        QCOMPARE(int(held.autoReadRespond), autoRead);
        QCOMPARE(int(held.writeTimeoutMs), writeTimeout);
        QCOMPARE(int(held.readTimeoutMs), readTimeout);
        QCOMPARE(int(held.sclLowTimeout), sclLow);
        QCOMPARE(int(held.retries), retries);

        std::uint32_t gotBitRate = 0;
        std::uint8_t gotAddress = 0;
        // Starts at -1 because 0 and 1 are both valid answers; a flag the call leaves untouched
        // would then show.
        HID_SMBUS_BOOL gotAutoRead = -1, gotSclLow = -1;
        std::uint16_t gotWriteTimeout = 0, gotReadTimeout = 0, gotRetries = 0;
        QCOMPARE(HidSmbus_GetSmbusConfig(device, &gotBitRate, &gotAddress, &gotAutoRead, &gotWriteTimeout,
                                         &gotReadTimeout, &gotSclLow, &gotRetries),
                 HID_SMBUS_SUCCESS);
        QCOMPARE(gotBitRate, bitRate);
        QCOMPARE(int(gotAddress), address);
        QCOMPARE(int(gotAutoRead), autoRead);
        QCOMPARE(int(gotWriteTimeout), writeTimeout);
        QCOMPARE(int(gotReadTimeout), readTimeout);
        QCOMPARE(int(gotSclLow), sclLow);
        QCOMPARE(int(gotRetries), retries);
    }

    // The chip itself refuses settings beyond its ranges and keeps what it had.
    void chipRefusesSettingsOutOfRange_data() {
        QTest::addColumn<int>("field");
        QTest::newRow("bit rate 0") << 0;
        QTest::newRow("write time-out 1001 ms") << 1;
        QTest::newRow("read time-out 1001 ms") << 2;
        QTest::newRow("1001 retries") << 3;
    }
    // Sends the report straight to the chip, without the library in between, so that the refusal
    // seen is the chip's own.
    void chipRefusesSettingsOutOfRange() {
        QFETCH(int, field);
        sim::SimBackend backend;
        sim::SimAdapter& adapter = backend.plug();
        const auto connection = backend.open(adapter.path());
        QVERIFY(connection);
        // A starting point with each field in range. One row then spoils one field, so a refusal
        // can be put down to that field alone.
        adapter::reports::SmbusConfig config{400000, 0xA0, 0, 10, 10, 0, 5};
        if (field == 0) config.bitRateHz = 0;
        if (field == 1) config.writeTimeoutMs = 1001;
        if (field == 2) config.readTimeoutMs = 1001;
        if (field == 3) config.retries = 1001;
        const auto report = adapter::reports::encode(config);
        // A refused report shows as -1, where an accepted one returns the number of bytes sent, as
        // in usbStringsRoundTrip.
        QCOMPARE(connection->sendFeatureReport(report.data(), report.size()), -1);
        // The report also carried 400000 Hz and 5 retries, which were valid in most rows. Finding
        // the power-on values still there shows that a report is refused as a whole and not
        // applied field by field.
        QCOMPARE(adapter.smbusConfig().bitRate, sim::SimAdapter::powerOnSmbusConfig().bitRate);
        QCOMPARE(adapter.smbusConfig().retries, sim::SimAdapter::powerOnSmbusConfig().retries);
    }

    // Bit 0 of special turns the clock on. Its rate is 48 MHz / (2 * divider), with divider 0
    // standing for the full 48 MHz. Divider 1 gives 24 MHz, and 255 gives 48,000,000 / 510 =
    // 94,117.6, cut to 94117.
    void gpioConfigurationAndClockOutput_data() {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("special");
        QTest::addColumn<int>("divider");
        QTest::addColumn<uint>("clockHz");
        // Divider 0 would mean 48 MHz with the clock on. With bit 0 of special clear, the output
        // must be 0 Hz whatever the divider.
        QTest::newRow("pin 5 output, clock off") << 0x20 << 0xFF << 0x00 << 0 << 0u;
        QTest::newRow("clock on, divider 0 gives 48 MHz") << 0x80 << 0xFF << 0x01 << 0 << 48000000u;
        QTest::newRow("clock on, divider 1") << 0x80 << 0x80 << 0x01 << 1 << 24000000u;
        QTest::newRow("clock on, divider 255") << 0xA0 << 0xFF << 0x07 << 255 << 94117u;
    }
    void gpioConfigurationAndClockOutput() {
        QFETCH(int, direction);
        QFETCH(int, mode);
        QFETCH(int, special);
        QFETCH(int, divider);
        QFETCH(uint, clockHz);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // Counted as a difference, so that configuration writes made while plugging in and opening
        // do not matter.
        const int writesBefore = adapter->configWrites();
        QCOMPARE(HidSmbus_SetGpioConfig(device, static_cast<std::uint8_t>(direction), static_cast<std::uint8_t>(mode),
                                        static_cast<std::uint8_t>(special), static_cast<std::uint8_t>(divider)),
                 HID_SMBUS_SUCCESS);
        // One call must reach the chip as exactly one configuration write.
        QCOMPARE(adapter->configWrites(), writesBefore + 1);
        QCOMPARE(int(adapter->gpio().direction), direction);
        QCOMPARE(int(adapter->gpio().mode), mode);
        QCOMPARE(adapter->clockOutputHz(), clockHz);

        std::uint8_t gotDirection = 0, gotMode = 0, gotSpecial = 0, gotDivider = 0;
        QCOMPARE(HidSmbus_GetGpioConfig(device, &gotDirection, &gotMode, &gotSpecial, &gotDivider), HID_SMBUS_SUCCESS);
        QCOMPARE(int(gotDirection), direction);
        QCOMPARE(int(gotMode), mode);
        QCOMPARE(int(gotSpecial), special);
        QCOMPARE(int(gotDivider), divider);
    }

    // The expected result is (before & ~mask) | (value & mask). For before 0xFF, value 0x00 and
    // mask 0x20 that is 0xDF: bit 5 is cleared and the others stay.
    void latchChangesOnlyMaskedPins_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("after");
        QTest::newRow("pin 5 low") << 0xFF << 0x00 << 0x20 << 0xDF;
        QTest::newRow("pin 5 high") << 0x00 << 0xFF << 0x20 << 0x20;
        // 0x5A and 0xA5 are bitwise opposites, so a single pin that wrongly changes, or wrongly
        // stays, alters the result.
        QTest::newRow("empty mask changes nothing") << 0x5A << 0xA5 << 0x00 << 0x5A;
        QTest::newRow("full mask takes the value") << 0x5A << 0xA5 << 0xFF << 0xA5;
    }
    void latchChangesOnlyMaskedPins() {
        QFETCH(int, before);
        QFETCH(int, value);
        QFETCH(int, mask);
        QFETCH(int, after);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // Copies the whole state and changes only the latch, so direction, mode and the clock
        // settings stay as they were when the start value goes in.
        sim::GpioState gpio = adapter->gpio();
        gpio.latch = static_cast<std::uint8_t>(before);
        adapter->setGpio(gpio);
        QCOMPARE(HidSmbus_WriteLatch(device, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(mask)),
                 HID_SMBUS_SUCCESS);
        std::uint8_t latch = 0;
        QCOMPARE(HidSmbus_ReadLatch(device, &latch), HID_SMBUS_SUCCESS);
        QCOMPARE(int(latch), after);
        QCOMPARE(int(adapter->gpio().latch), after);
    }

    // Reports that the program does not use still answer as the chip's do.
    void usbStringsRoundTrip_data() {
        QTest::addColumn<int>("reportId");
        QTest::newRow("manufacturer") << int(adapter::reports::kManufacturerStringId);
        QTest::newRow("product") << int(adapter::reports::kProductStringId);
        QTest::newRow("serial") << int(adapter::reports::kSerialStringId);
    }
    void usbStringsRoundTrip() {
        QFETCH(int, reportId);
        namespace reports = adapter::reports;
        sim::SimBackend backend;
        sim::SimAdapter& adapter = backend.plug(u"MX0001");
        const auto connection = backend.open(adapter.path());
        QVERIFY(connection);
        // The first two characters lie outside Latin-1, so the text survives the round trip only
        // if full 16-bit units are carried.
        const std::u16string text = u"串号-0123456789-0123456789-ABC";  // 30 characters
        const auto sent = reports::encode(reports::UsbString{static_cast<std::uint8_t>(reportId), text});
        QCOMPARE(connection->sendFeatureReport(sent.data(), sent.size()), int(sent.size()));

        reports::ReportBytes answer(reports::kUsbStringSize, 0);
        // The first byte of the buffer names the report being asked for, so it has to be set
        // before the call.
        answer[0] = static_cast<std::uint8_t>(reportId);
        QVERIFY(connection->getFeatureReport(answer.data(), answer.size()) > 0);
        const auto decoded = reports::decodeUsbString(answer);
        QVERIFY(decoded);
        QCOMPARE(int(decoded->reportId), reportId);
        QVERIFY(decoded->text == text);
        // Only the serial string is visible outside its own report. Writing the manufacturer or
        // product string must leave both the adapter's serial and the enumerated one at MX0001.
        const bool isSerial = reportId == reports::kSerialStringId;
        QCOMPARE(adapter.serial() == text, isSerial);
        QCOMPARE(backend.enumerate(MERIVAX_VID, MERIVAX_PID).front().serial == text, isSerial);
    }

    void versionAndLockByte() {
        namespace reports = adapter::reports;
        sim::SimBackend backend;
        sim::SimAdapter& adapter = backend.plug();
        const auto connection = backend.open(adapter.path());
        QVERIFY(connection);
        reports::ReportBytes version(reports::kVersionSize, 0);
        version[0] = reports::kVersionId;
        QCOMPARE(connection->getFeatureReport(version.data(), version.size()), int(reports::kVersionSize));
        QVERIFY(reports::decodeVersion(version));

        // Lock bits are one-time programmable: a cleared bit cannot be set again.
        const auto clearLow = reports::encode(reports::LockByte{0xF0});
        // Asking for 0xFF after 0xF0 is accepted as a report but cannot bring the low four bits
        // back: 0xF0 & 0xFF is still 0xF0.
        const auto setAll = reports::encode(reports::LockByte{0xFF});
        QCOMPARE(connection->sendFeatureReport(clearLow.data(), clearLow.size()), int(clearLow.size()));
        QCOMPARE(connection->sendFeatureReport(setAll.data(), setAll.size()), int(setAll.size()));
        reports::ReportBytes lock(reports::kLockByteSize, 0);
        lock[0] = reports::kLockByteId;
        QVERIFY(connection->getFeatureReport(lock.data(), lock.size()) > 0);
        QCOMPARE(int(reports::decodeLockByte(lock)->lockBits), 0xF0);
    }

    void failedReportFailsTheCall_data() {
        QTest::addColumn<int>("reportId");
        QTest::newRow("GPIO configuration") << int(adapter::reports::kGpioConfigId);
        QTest::newRow("latch") << int(adapter::reports::kGetLatchId);
    }
    void failedReportFailsTheCall() {
        QFETCH(int, reportId);
        simtest::LibraryBench bench;
        sim::SimAdapter* adapter = nullptr;
        const HID_SMBUS_DEVICE device = bench.plugAndOpen(adapter);
        // Makes the next report with this ID fail, once. The library must turn that into
        // HID_SMBUS_DEVICE_IO_FAILED and work normally on the following call.
        adapter->failReport(static_cast<std::uint8_t>(reportId), 1);
        std::uint8_t a = 0, b = 0, c = 0, d = 0;
        // Picks the library call that uses the report under test, so both rows share the same two
        // checks. ReadLatch only needs the first of the four outputs.
        const auto call = [&] {
            return reportId == adapter::reports::kGpioConfigId ? HidSmbus_GetGpioConfig(device, &a, &b, &c, &d)
                                                               : HidSmbus_ReadLatch(device, &a);
        };
        QCOMPARE(call(), HID_SMBUS_DEVICE_IO_FAILED);
        QCOMPARE(call(), HID_SMBUS_SUCCESS);  // failed once only
    }
};

// Makes a main() without a GUI that runs the slots of TestSettings.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"

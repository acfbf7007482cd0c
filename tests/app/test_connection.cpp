// Connecting, disconnecting, resetting, and the notices of bridges that come and go, on the simulated
// bridge: what the log says, what the window shows and whether the window counts as connected.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "adapter/HidSmbus.h"
#include "adapter/StatusText.h"
#include "app/StatusBar.h"
#include "platform/DeviceNotify.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"

namespace {

constexpr std::uint8_t kResetReport = 0x01;
constexpr std::uint8_t kGpioConfigReport = 0x02;
constexpr std::uint8_t kSmbusConfigReport = 0x06;

// A scenario drives the window and returns the status text that the library gives for the step that it
// made fail ("" when nothing is made to fail); expected lines name it as kStatusLine.
using Scenario = QString (*)(AppFixture&);
const QString kStatusLine = QStringLiteral("<status of the failed step>");

QString statusText(HID_SMBUS_STATUS status) { return QString::fromStdString(StatusText(status)); }

LogLine blue(const QString& text) { return {text, clBlue}; }
LogLine red(const QString& text) { return {text, clRed}; }

const QString kTitle = u"MERIVAX适配器"_qs;
const QString kConnectedTitle = u"MERIVAX适配器<MX0001>"_qs;

QString justConnect(AppFixture& app) {
    app.connect();
    return {};
}

QString openRefused(AppFixture& app) {
    app.backend().refuseOpen(true);
    app.connect();
    HID_SMBUS_DEVICE probe = 0;
    return statusText(HidSmbus_Open(&probe, 0, MERIVAX_VID, MERIVAX_PID));
}

QString smbusConfigFails(AppFixture& app) {
    app.adapter().failReport(kSmbusConfigReport);
    app.connect();
    return statusText(HidSmbus_SetSmbusConfig(app.form().deviceHandle, 100000, 0xA0, 0, 0, 0, 0, 0));
}

QString gpioConfigFails(AppFixture& app) {
    app.adapter().failReport(kGpioConfigReport);
    app.connect();
    std::uint8_t direction, mode, special, divider;
    return statusText(HidSmbus_GetGpioConfig(app.form().deviceHandle, &direction, &mode, &special, &divider));
}

QString failedSetUpThenPressAgain(AppFixture& app) {
    const QString status = smbusConfigFails(app);
    app.form().Button7Click();
    return status;
}

QString connectThenDisconnect(AppFixture& app) {
    app.connect();
    app.form().Button7Click();
    return {};
}

QString connectThenReset(AppFixture& app) {
    app.connect();
    app.form().Button6Click();
    app.processPostedEvents();
    return {};
}

QString resetNeverConnected(AppFixture& app) {
    app.form().Button6Click();
    return {};
}

QString resetAfterDisconnect(AppFixture& app) {
    connectThenDisconnect(app);
    app.form().Button6Click();
    return {};
}

QString resetRefused(AppFixture& app) {
    app.connect();
    app.adapter().failReport(kResetReport);
    app.form().Button6Click();
    return {};
}

}  // namespace

Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(QList<LogLine>)

class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void stateTable_data();
    void stateTable();
    void notices_data();
    void notices();
    void unplugOfOpenAdapterStopsPollingAndReleasesHandle();
    void connectGivesTheRecordsBusSettingsAndReadsPins();
    void serialStringOfThirtyCharacters();
    void closingTheWindowClosesAnOpenAdapter();
};

void ConnectionTest::stateTable_data() {
    QTest::addColumn<bool>("plugAdapter");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QList<LogLine>>("expectedLog");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("button7");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("panel0");

    const QString open = u"设备打开成功!"_qs;
    const QString setAddress = QStringLiteral("Set Address successful");
    const QString configRead = u"读取设备配置完成!"_qs;
    const QString on = u"设备已连接  |"_qs;
    const QString off = u"设备未连接"_qs;

    QTest::newRow("no adapter attached") << false << &justConnect
                                         << QList<LogLine>{red(u"没有找到KORVELD设备!"_qs)} << false << u"连接"_qs
                                         << kTitle << off;
    QTest::newRow("open refused") << true << &openRefused << QList<LogLine>{red(kStatusLine)} << false << u"连接"_qs
                                  << kTitle << off;
    QTest::newRow("every set-up step succeeds")
        << true << &justConnect << QList<LogLine>{blue(open), blue(setAddress), blue(configRead)} << true
        << u"断开"_qs << kConnectedTitle << on;
    // A failed set-up step leaves the adapter open and the window connected, without a refresh.
    QTest::newRow("bus settings refused") << true << &smbusConfigFails
                                          << QList<LogLine>{blue(open), red(kStatusLine)} << true << u"连接"_qs
                                          << kTitle << off;
    QTest::newRow("GPIO configuration fails")
        << true << &gpioConfigFails << QList<LogLine>{blue(open), blue(setAddress), red(kStatusLine)} << true
        << u"连接"_qs << kTitle << off;
    QTest::newRow("pressing again after a failed set-up disconnects")
        << true << &failedSetUpThenPressAgain
        << QList<LogLine>{blue(open), red(kStatusLine), blue(u"设备已断开!"_qs)} << false << u"连接"_qs << kTitle
        << off;
    QTest::newRow("disconnect") << true << &connectThenDisconnect
                                << QList<LogLine>{blue(open), blue(setAddress), blue(configRead),
                                                  blue(u"设备已断开!"_qs)}
                                << false << u"连接"_qs << kTitle << off;
    // The chip re-enumerates after a reset: its arrival is announced like any other.
    QTest::newRow("reset and close")
        << true << &connectThenReset
        << QList<LogLine>{blue(open), blue(setAddress), blue(configRead), blue(u"设备复位完成!"_qs),
                          blue(u"设备关闭完成!"_qs), blue(u"新的KORVELD设备插上!"_qs)}
        << false << u"连接"_qs << kTitle << off;
    QTest::newRow("reset, never connected") << true << &resetNeverConnected << QList<LogLine>{} << false
                                            << u"连接"_qs << kTitle << off;
    QTest::newRow("reset after a disconnect")
        << true << &resetAfterDisconnect
        << QList<LogLine>{blue(open), blue(setAddress), blue(configRead), blue(u"设备已断开!"_qs)} << false
        << u"连接"_qs << kTitle << off;
    QTest::newRow("reset refused")
        << true << &resetRefused
        << QList<LogLine>{blue(open), blue(setAddress), blue(configRead), red(u"设备复位失败!"_qs)} << true
        << u"断开"_qs << kConnectedTitle << on;
}

void ConnectionTest::stateTable() {
    QFETCH(bool, plugAdapter);
    QFETCH(Scenario, scenario);
    QFETCH(QList<LogLine>, expectedLog);
    QFETCH(bool, connected);
    QFETCH(QString, button7);
    QFETCH(QString, title);
    QFETCH(QString, panel0);

    AppFixture app(plugAdapter);
    const QString status = scenario(app);
    for (LogLine& line : expectedLog) {
        if (line.text == kStatusLine) {
            QVERIFY2(!status.isEmpty() && status != statusText(HID_SMBUS_SUCCESS), qPrintable(status));
            line.text = status;
        }
    }

    QCOMPARE(app.takeNewLog(), expectedLog);
    QCOMPARE(app.form().connected, connected);
    QCOMPARE(app.form().Button7->text(), button7);
    QCOMPARE(app.form().windowTitle(), title);
    QCOMPARE(app.form().StatusBar1->panelText(0), panel0);
    const bool controlsOn = app.form().Button7->text() == u"断开"_qs;
    for (QWidget* control : {static_cast<QWidget*>(app.form().Button1), static_cast<QWidget*>(app.form().Button2),
                             static_cast<QWidget*>(app.form().Button6), static_cast<QWidget*>(app.form().GroupBox4),
                             static_cast<QWidget*>(app.form().GroupBox7)})
        QCOMPARE(control->isEnabled(), controlsOn);
}

namespace {

const QString kForeignDevice = QStringLiteral("hid#vid_046d&pid_c52b&mi_02#/dev/hidraw7");

QString unplugOwn(AppFixture& app) {
    app.backend().unplug(app.adapter());
    return {};
}

QString plugAndUnplugAnother(AppFixture& app) {
    sim::SimAdapter& other = app.backend().plug(u"MX0002");
    app.processPostedEvents();
    app.backend().unplug(other);
    return {};
}

QString plugAnother(AppFixture& app) {
    app.backend().plug(u"MX0002");
    return {};
}

QString foreignRemoved(AppFixture& app) {
    app.backend().notifyForeignDevice(false, kForeignDevice.toStdString());
    return {};
}

QString foreignArrived(AppFixture& app) {
    app.backend().notifyForeignDevice(true, kForeignDevice.toStdString());
    return {};
}

QString upperCaseOtherBridgeRemoved(AppFixture& app) {
    app.backend().notifyForeignDevice(false, "HID#VID_10C4&PID_EA90#SIM99");
    return {};
}

QString upperCaseOwnRemoved(AppFixture& app) {
    app.backend().notifyForeignDevice(false, QString::fromStdString(app.adapter().path()).toUpper().toStdString());
    return {};
}

// Names longer than the 259 bytes that the window keeps of them: only what is kept is searched.
QString longNameWithPatternInFront(AppFixture& app) {
    app.backend().notifyForeignDevice(true, "hid#vid_10c4&pid_ea90#" + std::string(400, 'x'));
    return {};
}

QString longNameWithPatternBeyondTheKeptBytes(AppFixture& app) {
    app.backend().notifyForeignDevice(true, "hid#" + std::string(255, 'x') + "#vid_10c4&pid_ea90");
    return {};
}

}  // namespace

void ConnectionTest::notices_data() {
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QList<LogLine>>("expectedLog");
    QTest::addColumn<bool>("connected");

    const LogLine arrival = blue(u"新的KORVELD设备插上!"_qs);
    const LogLine ownRemoved = red(u"当前KORVELD设备拔出"_qs);
    const LogLine otherRemoved = red(u"有KORVELD设备拔出"_qs);

    QTest::newRow("open adapter unplugged") << true << &unplugOwn << QList<LogLine>{ownRemoved} << false;
    QTest::newRow("another bridge unplugged") << true << &plugAndUnplugAnother
                                              << QList<LogLine>{arrival, otherRemoved} << true;
    QTest::newRow("bridge unplugged, none open") << false << &unplugOwn << QList<LogLine>{} << false;
    QTest::newRow("bridge plugged in, connected") << true << &plugAnother << QList<LogLine>{arrival} << true;
    QTest::newRow("bridge plugged in, not connected") << false << &plugAnother << QList<LogLine>{arrival} << false;
    QTest::newRow("other HID device removed") << true << &foreignRemoved << QList<LogLine>{} << true;
    QTest::newRow("other HID device arrived") << true << &foreignArrived << QList<LogLine>{} << true;
    QTest::newRow("upper-case name of another bridge") << true << &upperCaseOtherBridgeRemoved
                                                       << QList<LogLine>{otherRemoved} << true;
    QTest::newRow("upper-case name of the open adapter") << true << &upperCaseOwnRemoved
                                                         << QList<LogLine>{ownRemoved} << false;
    QTest::newRow("long name, pattern kept") << false << &longNameWithPatternInFront << QList<LogLine>{arrival}
                                             << false;
    QTest::newRow("long name, pattern cut off") << false << &longNameWithPatternBeyondTheKeptBytes
                                                << QList<LogLine>{} << false;
}

void ConnectionTest::notices() {
    QFETCH(bool, connectFirst);
    QFETCH(Scenario, scenario);
    QFETCH(QList<LogLine>, expectedLog);
    QFETCH(bool, connected);

    AppFixture app;
    if (connectFirst)
        QVERIFY(app.connect());
    app.takeNewLog();
    scenario(app);
    app.processPostedEvents();

    QCOMPARE(app.takeNewLog(), expectedLog);
    QCOMPARE(app.form().connected, connected);
    QCOMPARE(app.form().Button7->text(), connected ? u"断开"_qs : u"连接"_qs);
    QCOMPARE(app.form().windowTitle(), connected ? kConnectedTitle : kTitle);
    QCOMPARE(app.form().StatusBar1->panelText(0), connected ? u"设备已连接  |"_qs : u"设备未连接"_qs);
}

void ConnectionTest::unplugOfOpenAdapterStopsPollingAndReleasesHandle() {
    AppFixture app;
    QVERIFY(app.connect());
    app.form().polling = true;
    app.form().Timer1->start();
    const HID_SMBUS_DEVICE handle = app.form().deviceHandle;

    app.backend().unplug(app.adapter());
    app.processPostedEvents();

    QVERIFY(!app.form().polling);
    QVERIFY(!app.form().Timer1->isActive());
    QCOMPARE(app.form().Button1->text(), u"开始轮询"_qs);
    HID_SMBUS_BOOL opened = 1;
    HidSmbus_IsOpened(handle, &opened);
    QVERIFY2(!opened, "the handle of the unplugged adapter is released");

    // Plugged in again, it connects afresh.
    app.backend().replug(app.adapter());
    app.processPostedEvents();
    QVERIFY(app.connect());
}

void ConnectionTest::connectGivesTheRecordsBusSettingsAndReadsPins() {
    AppFixture app;
    // What the bridge holds before the connect: pin 5 an input at level high, clock output on, divider 10.
    sim::GpioState gpio = sim::SimAdapter::powerOnGpio();
    gpio.direction = 0x00;
    gpio.latch = 0x20;
    gpio.special = 0x01;
    gpio.divider = 10;
    app.adapter().setGpio(gpio);
    app.form().settings.bitRate = 400000;
    app.form().settings.slaveAddress = 0x90;
    app.form().settings.readTimeout = 25;
    app.form().settings.writeTimeout = 30;
    app.form().settings.transferRetries = 3;
    app.form().settings.sclLowTimeout = 1;

    QVERIFY(app.connect());

    const sim::SmbusConfig config = app.adapter().smbusConfig();
    QCOMPARE(config.bitRate, 400000u);
    QCOMPARE(config.address, std::uint8_t(0x90));
    QCOMPARE(config.readTimeoutMs, std::uint16_t(25));
    QCOMPARE(config.writeTimeoutMs, std::uint16_t(30));
    QCOMPARE(config.retries, std::uint16_t(3));
    QCOMPARE(config.sclLowTimeout, true);
    QCOMPARE(config.autoReadRespond, false);

    QVERIFY(!app.form().CheckBox2->isChecked());
    QVERIFY(app.form().CheckBox3->isChecked());
    QVERIFY(!app.form().CheckBox3->isEnabled());
    QVERIFY(app.form().CheckBox4->isChecked());
    QCOMPARE(app.form().StatusBar1->panelText(1), QStringLiteral("设备地址:0x90"));
    QCOMPARE(app.form().StatusBar1->panelText(2), QStringLiteral("频率:400KHz"));
    QCOMPARE(app.form().StatusBar1->panelText(3), QStringLiteral("读超时:25ms"));
    QCOMPARE(app.form().StatusBar1->panelText(4), QStringLiteral("写超时:30ms"));
    QCOMPARE(app.form().StatusBar1->panelText(5), QStringLiteral("重试次数:3"));
    QCOMPARE(app.form().StatusBar1->panelText(6), QStringLiteral("SCL Low Timeout: 允许"));
    // The window's own showing of what the adapter reported sends nothing back to it.
    QCOMPARE(app.adapter().configWrites(), 0);
}

void ConnectionTest::serialStringOfThirtyCharacters() {
    AppFixture app;
    const std::u16string serial = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    app.adapter().setSerial(serial);
    QVERIFY(app.connect());
    QCOMPARE(std::strlen(app.form().settings.serialString), std::size_t(30));
    QCOMPARE(app.form().windowTitle(), u"MERIVAX适配器<"_qs + QString::fromStdU16String(serial) + u">"_qs);
}

void ConnectionTest::closingTheWindowClosesAnOpenAdapter() {
    AppFixture app;
    QVERIFY(app.connect());
    const HID_SMBUS_DEVICE handle = app.form().deviceHandle;
    app.takeNewLog();
    app.form().Button8Click();
    QCOMPARE(app.takeNewLog(), QList<LogLine>{blue(u"设备已关闭"_qs)});
    HID_SMBUS_BOOL opened = 0;
    HidSmbus_IsOpened(handle, &opened);
    QVERIFY2(opened, "closing the window leaves the adapter to the window's destruction");

    app.destroyForm();
    opened = 1;
    HidSmbus_IsOpened(handle, &opened);
    QVERIFY(!opened);
}

QTEST_MAIN(ConnectionTest)
#include "test_connection.moc"

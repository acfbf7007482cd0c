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

using namespace Qt::StringLiterals;

namespace {

// Identifiers handed to the simulated adapter's failReport. Each one makes a single step fail: the
// reset, the GPIO configuration, the bus settings or the serial string.
constexpr std::uint8_t kResetReport = 0x01;
constexpr std::uint8_t kGpioConfigReport = 0x02;
constexpr std::uint8_t kSmbusConfigReport = 0x06;
constexpr std::uint8_t kSerialStringReport = 0x24;

// A scenario drives the window and returns the status text that the library gives for the step that it
// made fail ("" when nothing is made to fail); expected lines name it as kStatusLine.
using Scenario = QString (*)(AppFixture&);
const QString kStatusLine = QStringLiteral("<status of the failed step>");

QString statusText(HID_SMBUS_STATUS status) { return QString::fromStdString(StatusText(status)); }

// The two colours the log uses in these tests: blue for steps that worked and for arrivals, red
// for failures and removals.
LogLine blue(const QString& text) { return {text, clBlue}; }
LogLine red(const QString& text) { return {text, clRed}; }

const QString kTitle = u"MERIVAX适配器"_s;
// The part in angle brackets is the serial string of the connected adapter, here the one the
// fixture plugs in.
const QString kConnectedTitle = u"MERIVAX适配器<MX0001>"_s;
// Its vid and pid differ from the vid_10c4&pid_ea90 of the bridges, so notices about it must be
// ignored.
const QString kForeignDevice = QStringLiteral("hid#vid_046d&pid_c52b&mi_02#/dev/hidraw7");

QString justConnect(AppFixture& app) {
    app.connect();
    return {};
}

// The second bridge's arrival is processed before the connect, which fixes the log order: the
// arrival line first, then the lines of the connect.
QString connectWithAnotherBridgeAfterIt(AppFixture& app) {
    app.backend().plug(u"MX0002");
    app.processPostedEvents();
    app.connect();
    return {};
}

QString openRefused(AppFixture& app) {
    app.backend().refuseOpen(true);
    app.connect();
    HID_SMBUS_DEVICE probe = 0;
    // The refusal is still in force, so opening directly through the library returns the status
    // that the window should have logged. The expected text is thus taken from the library and not
    // written out here.
    return statusText(HidSmbus_Open(&probe, 0, MERIVAX_VID, MERIVAX_PID));
}

// The report keeps failing after the connect, so asking again on the window's handle gives the
// same status. That works because a failed set-up step leaves the adapter open.
QString serialStringFails(AppFixture& app) {
    app.adapter().failReport(kSerialStringReport);
    app.connect();
    // One byte more than the longest serial string, for the terminating zero.
    char serial[HID_SMBUS_SERIAL_STRLEN + 1];
    std::uint8_t length = 0;
    return statusText(HidSmbus_GetSerialString(app.form().deviceHandle, serial, &length));
}

QString smbusConfigFails(AppFixture& app) {
    app.adapter().failReport(kSmbusConfigReport);
    app.connect();
    // Only the returned status matters here: the report is set to fail, so the values serve merely
    // to make the call.
    return statusText(HidSmbus_SetSmbusConfig(app.form().deviceHandle, 100000, 0xA0, 0, 0, 0, 0, 0));
}

QString gpioConfigFails(AppFixture& app) {
    app.adapter().failReport(kGpioConfigReport);
    app.connect();
    std::uint8_t direction, mode, special, divider;
    return statusText(HidSmbus_GetGpioConfig(app.form().deviceHandle, &direction, &mode, &special, &divider));
}

// The same button connects and disconnects. The status has to be fetched before the second press,
// because that press closes the handle the query needs.
QString failedSetUpThenPressAgain(AppFixture& app) {
    const QString status = smbusConfigFails(app);
    app.form().Button7Click();
    return status;
}

// As in failedSetUpThenPressAgain, but the failure comes at the serial string, an earlier step.
QString serialStringFailsThenPressAgain(AppFixture& app) {
    const QString status = serialStringFails(app);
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
    // Delivers the arrival notice that the reset adapter causes when it comes back, so that its
    // line follows those of the reset.
    app.processPostedEvents();
    return {};
}

QString resetNeverConnected(AppFixture& app) {
    app.form().Button6Click();
    return {};
}

// The reset must do nothing when a connection existed but has ended, just as when there never was
// one.
QString resetAfterDisconnect(AppFixture& app) {
    connectThenDisconnect(app);
    app.form().Button6Click();
    return {};
}

QString resetRefused(AppFixture& app) {
    app.connect();
    // Set after the connect, which has to succeed in full first. The scenario returns an empty
    // string because the log shows a fixed message for this failure, not the library's status
    // text.
    app.adapter().failReport(kResetReport);
    app.form().Button6Click();
    return {};
}

// The notices: each scenario below runs after the window has connected when its row says so.
QString unplugOwn(AppFixture& app) {
    // Just raises the notice; stateTable processes the posted events after the scenario returns.
    app.backend().unplug(app.adapter());
    return {};
}

QString plugAndUnplugAnother(AppFixture& app) {
    sim::SimAdapter& other = app.backend().plug(u"MX0002");
    // The arrival is handled before the unplug, so the log holds both lines in that order.
    app.processPostedEvents();
    app.backend().unplug(other);
    return {};
}

QString plugAnother(AppFixture& app) {
    app.backend().plug(u"MX0002");
    return {};
}

QString foreignRemoved(AppFixture& app) {
    // The first argument tells the direction: false is a removal, true an arrival.
    app.backend().notifyForeignDevice(false, kForeignDevice.toStdString());
    return {};
}

QString foreignArrived(AppFixture& app) {
    app.backend().notifyForeignDevice(true, kForeignDevice.toStdString());
    return {};
}

QString upperCaseOtherBridgeRemoved(AppFixture& app) {
    // The ids are those of a bridge but the rest is not the open adapter's name. The window must
    // recognise it whatever the case of the letters, log a removal and stay connected.
    app.backend().notifyForeignDevice(false, "HID#VID_10C4&PID_EA90#SIM99");
    return {};
}

QString upperCaseOwnRemoved(AppFixture& app) {
    // The adapter itself stays plugged in; only its name is announced as removed, in capitals. The
    // window must still see that this is its own adapter and disconnect.
    app.backend().notifyForeignDevice(false, QString::fromStdString(app.adapter().path()).toUpper().toStdString());
    return {};
}

// Names longer than the 259 bytes that the window keeps of them: only what is kept is searched.
QString longNameWithPatternInFront(AppFixture& app) {
    // The name has 22 + 400 = 422 bytes, and the pattern lies within the first 22, well inside the
    // part that is kept.
    app.backend().notifyForeignDevice(true, "hid#vid_10c4&pid_ea90#" + std::string(400, 'x'));
    return {};
}

QString longNameWithPatternBeyondTheKeptBytes(AppFixture& app) {
    // The 4 bytes of "hid#" and 255 fillers make exactly 259, so the kept part ends just before
    // the pattern and the notice goes unrecognised.
    app.backend().notifyForeignDevice(true, "hid#" + std::string(255, 'x') + "#vid_10c4&pid_ea90");
    return {};
}

}  // namespace

// Scenario and QList<LogLine> must be known to Qt's meta-type system to be stored in a test table
// column and fetched from it.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(QList<LogLine>)

class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void stateTable_data();
    void stateTable();
    void unplugOfOpenAdapterStopsPollingAndReleasesHandle();
    void connectGivesTheRecordsBusSettingsAndReadsPins();
    void serialStringOfThirtyCharacters();
    void closingTheWindowClosesAnOpenAdapter();
};

void ConnectionTest::stateTable_data() {
    // plugAdapter: the fixture's adapter is attached. connectFirst: the window connects (and its log is
    // taken) before the scenario runs. looksConnected: captions, title, status bar and enabled controls
    // show the connected state; after a failed set-up step the window is connected but does not look it.
    QTest::addColumn<bool>("plugAdapter");
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QList<LogLine>>("expectedLog");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("looksConnected");

    // The lines that the rows share. A full connect logs open, setAddress and configRead in this
    // order, so a row shows by its last line how far the set-up got.
    const LogLine open = blue(u"设备打开成功!"_s);
    const LogLine setAddress = blue(QStringLiteral("Set Address successful"));
    const LogLine configRead = blue(u"读取设备配置完成!"_s);
    const LogLine disconnected = blue(u"设备已断开!"_s);
    const LogLine failedStep = red(kStatusLine);
    const LogLine arrival = blue(u"新的KORVELD设备插上!"_s);
    const LogLine ownRemoved = red(u"当前KORVELD设备拔出"_s);
    const LogLine otherRemoved = red(u"有KORVELD设备拔出"_s);
    using Log = QList<LogLine>;

    QTest::newRow("no adapter attached") << false << false << &justConnect
                                         << Log{red(u"没有找到KORVELD设备!"_s)} << false << false;
    // When the open itself fails there is no adapter to keep, so this failure leaves the window
    // unconnected, unlike a failure in a later set-up step.
    QTest::newRow("open refused") << true << false << &openRefused << Log{failedStep} << false << false;
    QTest::newRow("every set-up step succeeds") << true << false << &justConnect
                                                << Log{open, setAddress, configRead} << true << true;
    // Index 0 is the adapter plugged first: its serial string is the one in the title.
    QTest::newRow("two bridges attached") << true << false << &connectWithAnotherBridgeAfterIt
                                          << Log{arrival, open, setAddress, configRead} << true << true;
    // A failed set-up step leaves the adapter open and the window connected, without a refresh.
    QTest::newRow("serial string cannot be read") << true << false << &serialStringFails << Log{open, failedStep}
                                                  << true << false;
    QTest::newRow("bus settings refused") << true << false << &smbusConfigFails << Log{open, failedStep} << true
                                          << false;
    QTest::newRow("GPIO configuration fails") << true << false << &gpioConfigFails
                                              << Log{open, setAddress, failedStep} << true << false;
    QTest::newRow("pressing again after a failed set-up disconnects")
        << true << false << &failedSetUpThenPressAgain << Log{open, failedStep, disconnected} << false << false;
    QTest::newRow("pressing again after the serial string failed disconnects")
        << true << false << &serialStringFailsThenPressAgain << Log{open, failedStep, disconnected} << false
        << false;
    QTest::newRow("disconnect") << true << false << &connectThenDisconnect
                                << Log{open, setAddress, configRead, disconnected} << false << false;
    // The chip re-enumerates after a reset: its arrival is announced like any other.
    QTest::newRow("reset and close") << true << false << &connectThenReset
                                     << Log{open, setAddress, configRead, blue(u"设备复位完成!"_s),
                                            blue(u"设备关闭完成!"_s), arrival}
                                     << false << false;
    QTest::newRow("reset, never connected") << true << false << &resetNeverConnected << Log{} << false << false;
    QTest::newRow("reset after a disconnect") << true << false << &resetAfterDisconnect
                                              << Log{open, setAddress, configRead, disconnected} << false << false;
    // A refused reset changes nothing but the log: the adapter stays open and the window keeps its
    // connected look.
    QTest::newRow("reset refused") << true << false << &resetRefused
                                   << Log{open, setAddress, configRead, red(u"设备复位失败!"_s)} << true << true;

    // From here on the rows are about notices. Where connectFirst is true, the log of the connect
    // has been taken already and the expected list names the notice lines alone.
    QTest::newRow("open adapter unplugged") << true << true << &unplugOwn << Log{ownRemoved} << false << false;
    QTest::newRow("another bridge unplugged") << true << true << &plugAndUnplugAnother
                                              << Log{arrival, otherRemoved} << true << true;
    // With no adapter open, a removal is not logged, whereas an arrival is logged in either state.
    QTest::newRow("bridge unplugged, none open") << true << false << &unplugOwn << Log{} << false << false;
    QTest::newRow("bridge plugged in, connected") << true << true << &plugAnother << Log{arrival} << true << true;
    QTest::newRow("bridge plugged in, not connected") << true << false << &plugAnother << Log{arrival} << false
                                                      << false;
    QTest::newRow("other HID device removed") << true << true << &foreignRemoved << Log{} << true << true;
    QTest::newRow("other HID device arrived") << true << true << &foreignArrived << Log{} << true << true;
    QTest::newRow("upper-case name of another bridge") << true << true << &upperCaseOtherBridgeRemoved
                                                       << Log{otherRemoved} << true << true;
    QTest::newRow("upper-case name of the open adapter") << true << true << &upperCaseOwnRemoved
                                                         << Log{ownRemoved} << false << false;
    QTest::newRow("long name, pattern kept") << true << false << &longNameWithPatternInFront << Log{arrival}
                                             << false << false;
    QTest::newRow("long name, pattern cut off") << true << false << &longNameWithPatternBeyondTheKeptBytes
                                                << Log{} << false << false;
}

// Runs one row: connect if asked, run the scenario, deliver pending notices, put the real status
// text into the expected log, then compare the log, the connection flag and everything the window
// shows.
void ConnectionTest::stateTable() {
    QFETCH(bool, plugAdapter);
    QFETCH(bool, connectFirst);
    QFETCH(Scenario, scenario);
    QFETCH(QList<LogLine>, expectedLog);
    QFETCH(bool, connected);
    QFETCH(bool, looksConnected);

    AppFixture app(plugAdapter);
    if (connectFirst) {
        QVERIFY(app.connect());
        app.takeNewLog();
    }
    const QString status = scenario(app);
    // Notices from the scenario's last step may still be queued; without this their lines and
    // state changes would be missing from the checks.
    app.processPostedEvents();
    for (LogLine& line : expectedLog) {
        if (line.text == kStatusLine) {
            // Guards the replacement: if the scenario returned no text, or the text for success,
            // the step did not fail as planned and the row would prove nothing.
            QVERIFY2(!status.isEmpty() && status != statusText(HID_SMBUS_SUCCESS), qPrintable(status));
            line.text = status;
        }
    }

    TMainForm& form = app.form();
    QCOMPARE(app.takeNewLog(), expectedLog);
    QCOMPARE(form.connected, connected);
    QCOMPARE(form.Button7->text(), looksConnected ? u"断开"_s : u"连接"_s);
    // No row starts polling, so this caption is the same in both states.
    QCOMPARE(form.Button1->text(), u"开始轮询"_s);
    QCOMPARE(form.windowTitle(), looksConnected ? kConnectedTitle : kTitle);
    // Every panel: the connection state, then the default bus settings, which no row changes.
    const QStringList panels = AppFixture::defaultStatusPanels(looksConnected);
    for (int i = 0; i < panels.size(); ++i)
        QCOMPARE(form.StatusBar1->panelText(i), panels[i]);
    // Controls that depend on the connection follow the look, not the connected flag: after a
    // failed set-up step they stay disabled. The message names the control that differs.
    for (QWidget* control : app.connectionControls())
        QVERIFY2(control->isEnabled() == looksConnected, qPrintable(control->objectName()));
}

void ConnectionTest::unplugOfOpenAdapterStopsPollingAndReleasesHandle() {
    AppFixture app;
    QVERIFY(app.connect());
    // Polling is switched on by hand, flag and timer together, to put the window in the state that
    // the unplug has to end.
    app.form().polling = true;
    app.form().Timer1->start();
    // Copied before the unplug, since the library is asked about this handle after the window has
    // let go of it.
    const HID_SMBUS_DEVICE handle = app.form().deviceHandle;

    app.backend().unplug(app.adapter());
    app.processPostedEvents();

    QVERIFY(!app.form().polling);
    QVERIFY(!app.form().Timer1->isActive());
    QCOMPARE(app.form().Button1->text(), u"开始轮询"_s);
    // Starts as the opposite of what is expected, so a call that left it untouched would fail the
    // check.
    HID_SMBUS_BOOL opened = 1;
    HidSmbus_IsOpened(handle, &opened);
    QVERIFY2(!opened, "the handle of the unplugged adapter is released");

    // Plugged in again, it connects afresh.
    app.backend().replug(app.adapter());
    app.processPostedEvents();
    // A handle or flag left over from the first connection would get in the way of this second
    // connect.
    QVERIFY(app.connect());
}

void ConnectionTest::connectGivesTheRecordsBusSettingsAndReadsPins() {
    AppFixture app;
    // What the bridge holds before the connect: pin 5 an input at level high, clock output on, divider 10.
    sim::GpioState gpio = sim::SimAdapter::powerOnGpio();
    // With every direction bit clear, pin 5 is an input; 0x20 is bit 5, its high level.
    gpio.direction = 0x00;
    gpio.latch = 0x20;
    gpio.special = 0x01;
    gpio.divider = 10;
    // Has to come before the connect, which is when the window reads the pins.
    app.adapter().setGpio(gpio);
    // The read and write timeouts are given different values, 25 and 30, so that swapping them on
    // the way to the adapter would show.
    app.form().settings.bitRate = 400000;
    app.form().settings.slaveAddress = 0x90;
    app.form().settings.readTimeout = 25;
    app.form().settings.writeTimeout = 30;
    app.form().settings.transferRetries = 3;
    app.form().settings.sclLowTimeout = 1;

    QVERIFY(app.connect());

    // What the adapter itself received, so these checks cover the whole way from the window's
    // settings through the library to the device.
    const sim::SmbusConfig config = app.adapter().smbusConfig();
    QCOMPARE(config.bitRate, 400000u);
    QCOMPARE(config.address, std::uint8_t(0x90));
    QCOMPARE(config.readTimeoutMs, std::uint16_t(25));
    QCOMPARE(config.writeTimeoutMs, std::uint16_t(30));
    QCOMPARE(config.retries, std::uint16_t(3));
    QCOMPARE(config.sclLowTimeout, true);
    QCOMPARE(config.autoReadRespond, false);

    // The boxes must match the pin state planted in the adapter above, not the window's defaults.
    // CheckBox3 is checked yet disabled: it shows a value that the user cannot change in this
    // state.
    QVERIFY(!app.form().CheckBox2->isChecked());
    QVERIFY(app.form().CheckBox3->isChecked());
    QVERIFY(!app.form().CheckBox3->isEnabled());
    QVERIFY(app.form().CheckBox4->isChecked());
    QCOMPARE(app.form().StatusBar1->panelText(1), QStringLiteral("设备地址:0x90"));
    // The setting is in hertz and the panel in kilohertz: 400000 is shown as 400.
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
    // 26 letters and 4 digits make the 30 characters.
    const std::u16string serial = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    app.adapter().setSerial(serial);
    QVERIFY(app.connect());
    // strlen finding 30 shows that the stored string is neither cut short nor missing its
    // terminating zero.
    QCOMPARE(std::strlen(app.form().settings.serialString), std::size_t(30));
    QCOMPARE(app.form().windowTitle(), u"MERIVAX适配器<"_s + QString::fromStdU16String(serial) + u">"_s);
}

void ConnectionTest::closingTheWindowClosesAnOpenAdapter() {
    AppFixture app;
    QVERIFY(app.connect());
    // Kept aside because the form no longer exists when the handle is checked the second time.
    const HID_SMBUS_DEVICE handle = app.form().deviceHandle;
    app.takeNewLog();
    // This logs that the device is closed, yet the handle remains open; the adapter is released
    // when the form is destroyed.
    app.form().Button8Click();
    QCOMPARE(app.takeNewLog(), QList<LogLine>{blue(u"设备已关闭"_s)});
    HID_SMBUS_BOOL opened = 0;
    HidSmbus_IsOpened(handle, &opened);
    QVERIFY2(opened, "closing the window leaves the adapter to the window's destruction");

    app.destroyForm();
    // Set to 1 again so that the answer must come from the call: before each query the variable
    // holds the opposite of the expected result.
    opened = 1;
    HidSmbus_IsOpened(handle, &opened);
    QVERIFY(!opened);
}

QTEST_MAIN(ConnectionTest)
#include "test_connection.moc"

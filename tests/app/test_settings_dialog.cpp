// The bus settings dialog as the main window applies it: what the dialog opens with, what the bridge is
// given, the log and the status bar, refusals, and the settings surviving a reconnect.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "adapter/StatusText.h"
#include "app/StatusBar.h"
#include "components/hexEdit.h"
#include "dialogs/I2C_setting.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"

namespace {

// What the dialog showed when it opened.
struct DialogFields {
    QString address, bitRateKHz, retries, readTimeoutMs, writeTimeoutMs;
    bool sclLowTimeout = false;
};

// Runs Button2Click; once the modal dialog is up, records its fields, lets `edit` change them and presses
// the button that `accept` names. Returns false when no dialog came up.
bool runDialog(TMainForm& form, bool accept, const std::function<void(TForm2&)>& edit = {},
               DialogFields* shown = nullptr)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        seen = true;
        if (shown) {
            *shown = {dialog->HexEdit3->text(), dialog->Edit3->text(), dialog->Edit5->text(),
                      dialog->Edit6->text(),    dialog->Edit4->text(), dialog->CheckBox1->isChecked()};
        }
        if (edit) {
            edit(*dialog);
        }
        (accept ? dialog->Button8 : dialog->Button1)->click();
    });
    form.Button2Click();
    return seen;
}

QStringList statusPanels(TMainForm& form)
{
    QStringList panels;
    for (int i = 0; i < form.StatusBar1->panelCount(); ++i) {
        panels << form.StatusBar1->panelText(i);
    }
    return panels;
}

const LogLine kApplied{QStringLiteral("设备配置完成!"), clBlue};

}  // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithSettingsInForce();
    void cancelChangesNothing();
    void acceptedValuesReachRecordBridgeAndStatusBar_data();
    void acceptedValuesReachRecordBridgeAndStatusBar();
    void refusalLogsStatusAndKeepsStatusBar_data();
    void refusalLogsStatusAndKeepsStatusBar();
    void settingsSurviveReconnect();
    void inputErrorKeepsDialogOpenAndAppliesNothing_data();
    void inputErrorKeepsDialogOpenAndAppliesNothing();
    void unplugWhileOpenThenAccept();
    void returnTypedInAFieldApplies();
};

void SettingsDialogTest::opensWithSettingsInForce()
{
    AppFixture app;
    QVERIFY(app.connect());
    DialogFields shown;
    QVERIFY(runDialog(app.form(), false, {}, &shown));
    QCOMPARE(shown.address, QStringLiteral("A0"));
    QCOMPARE(shown.bitRateKHz, QStringLiteral("100"));
    QCOMPARE(shown.retries, QStringLiteral("0"));
    QCOMPARE(shown.readTimeoutMs, QStringLiteral("0"));
    QCOMPARE(shown.writeTimeoutMs, QStringLiteral("0"));
    QVERIFY(!shown.sclLowTimeout);

    // A second opening shows what the first one applied.
    QVERIFY(runDialog(app.form(), true, [](TForm2& d) {
        d.HexEdit3->setText(QStringLiteral("5E"));
        d.Edit3->setText(QStringLiteral("250"));
        d.Edit5->setText(QStringLiteral("7"));
        d.Edit6->setText(QStringLiteral("30"));
        d.Edit4->setText(QStringLiteral("40"));
        d.CheckBox1->setChecked(true);
    }));
    QVERIFY(runDialog(app.form(), false, {}, &shown));
    QCOMPARE(shown.address, QStringLiteral("5E"));
    QCOMPARE(shown.bitRateKHz, QStringLiteral("250"));
    QCOMPARE(shown.retries, QStringLiteral("7"));
    QCOMPARE(shown.readTimeoutMs, QStringLiteral("30"));
    QCOMPARE(shown.writeTimeoutMs, QStringLiteral("40"));
    QVERIFY(shown.sclLowTimeout);
}

void SettingsDialogTest::cancelChangesNothing()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    app.takeNewLog();
    const AdapterSettings before = form.settings;
    const sim::SmbusConfig chipBefore = app.adapter().smbusConfig();
    const QStringList panelsBefore = statusPanels(form);

    QVERIFY(runDialog(form, false, [](TForm2& d) {
        d.Edit3->setText(QStringLiteral("400"));
        d.HexEdit3->setText(QStringLiteral("50"));
    }));

    QCOMPARE(form.settings.bitRate, before.bitRate);
    QCOMPARE(form.settings.slaveAddress, before.slaveAddress);
    QCOMPARE(app.adapter().smbusConfig().bitRate, chipBefore.bitRate);
    QCOMPARE(statusPanels(form), panelsBefore);
    QVERIFY(app.takeNewLog().isEmpty());
}

void SettingsDialogTest::acceptedValuesReachRecordBridgeAndStatusBar_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("bitRateKHz");
    QTest::addColumn<QString>("retries");
    QTest::addColumn<QString>("readTimeoutMs");
    QTest::addColumn<QString>("writeTimeoutMs");
    QTest::addColumn<bool>("sclLow");
    QTest::addColumn<int>("bitRateHz");
    QTest::addColumn<QString>("bitRatePanel");

    QTest::newRow("unchanged") << "A0" << "100" << "0" << "0" << "0" << false << 100000 << "频率:100KHz";
    QTest::newRow("400 kHz") << "A0" << "400" << "0" << "0" << "0" << false << 400000 << "频率:400KHz";
    // Read and write time-outs differ so that swapped arguments show.
    QTest::newRow("every field") << "52" << "10" << "3" << "25" << "900" << true << 10000 << "频率:10KHz";
}

void SettingsDialogTest::acceptedValuesReachRecordBridgeAndStatusBar()
{
    QFETCH(QString, address);
    QFETCH(QString, bitRateKHz);
    QFETCH(QString, retries);
    QFETCH(QString, readTimeoutMs);
    QFETCH(QString, writeTimeoutMs);
    QFETCH(bool, sclLow);
    QFETCH(int, bitRateHz);
    QFETCH(QString, bitRatePanel);

    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    app.takeNewLog();
    const QByteArray serialBefore(form.settings.serialString);
    const std::uint8_t latchBefore = form.settings.gpioLatch;
    // The chip holds other settings than the window, so that even an unchanged dialog shows it sent them.
    QCOMPARE(HidSmbus_SetSmbusConfig(form.deviceHandle, 12000, 0x02, 1, 1, 1, 1, 1), HID_SMBUS_SUCCESS);

    QVERIFY(runDialog(form, true, [&](TForm2& d) {
        d.HexEdit3->setText(address);
        d.Edit3->setText(bitRateKHz);
        d.Edit5->setText(retries);
        d.Edit6->setText(readTimeoutMs);
        d.Edit4->setText(writeTimeoutMs);
        d.CheckBox1->setChecked(sclLow);
    }));

    const AdapterSettings& s = form.settings;
    QCOMPARE(int(s.slaveAddress), address.toInt(nullptr, 16));
    QCOMPARE(int(s.bitRate), bitRateHz);
    QCOMPARE(int(s.transferRetries), retries.toInt());
    QCOMPARE(int(s.readTimeout), readTimeoutMs.toInt());
    QCOMPARE(int(s.writeTimeout), writeTimeoutMs.toInt());
    QCOMPARE(s.sclLowTimeout != 0, sclLow);
    QCOMPARE(QByteArray(s.serialString), serialBefore);  // the fields the dialog does not edit travel through
    QCOMPARE(s.gpioLatch, latchBefore);

    const sim::SmbusConfig chip = app.adapter().smbusConfig();
    QCOMPARE(int(chip.address), address.toInt(nullptr, 16));
    QCOMPARE(int(chip.bitRate), bitRateHz);
    QCOMPARE(int(chip.retries), retries.toInt());
    QCOMPARE(int(chip.readTimeoutMs), readTimeoutMs.toInt());
    QCOMPARE(int(chip.writeTimeoutMs), writeTimeoutMs.toInt());
    QCOMPARE(chip.sclLowTimeout, sclLow);
    QVERIFY(!chip.autoReadRespond);

    QCOMPARE(app.takeNewLog(), QList<LogLine>{kApplied});
    QCOMPARE(form.StatusBar1->panelText(2), bitRatePanel);
    QCOMPARE(form.StatusBar1->panelText(1), QStringLiteral("设备地址:0x%1").arg(address));
}

void SettingsDialogTest::refusalLogsStatusAndKeepsStatusBar_data()
{
    QTest::addColumn<bool>("failReport");
    QTest::addColumn<QString>("readTimeoutMs");
    QTest::addColumn<int>("readTimeoutStored");

    // 70000 is kept in 16 bits as 4464, beyond what the bridge takes.
    QTest::newRow("time-out out of range") << false << "70000" << 4464;
    QTest::newRow("report refused") << true << "500" << 500;
}

void SettingsDialogTest::refusalLogsStatusAndKeepsStatusBar()
{
    QFETCH(bool, failReport);
    QFETCH(QString, readTimeoutMs);
    QFETCH(int, readTimeoutStored);

    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    app.takeNewLog();
    const QStringList panelsBefore = statusPanels(form);
    const sim::SmbusConfig chipBefore = app.adapter().smbusConfig();
    if (failReport) {
        app.adapter().failReport(0x06);  // SMBus configuration
    }
    // What the bridge answers to these values, for the text the log must show.
    const HID_SMBUS_STATUS refusal = HidSmbus_SetSmbusConfig(
        form.deviceHandle, 400000, form.settings.slaveAddress, 0, form.settings.writeTimeout,
        std::uint16_t(readTimeoutStored), form.settings.sclLowTimeout, form.settings.transferRetries);
    QVERIFY(refusal != HID_SMBUS_SUCCESS);

    QVERIFY(runDialog(form, true, [&](TForm2& d) {
        d.Edit3->setText(QStringLiteral("400"));
        d.Edit6->setText(readTimeoutMs);
    }));

    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{QString::fromStdString(StatusText(refusal)), clRed}}));
    QCOMPARE(form.settings.bitRate, 400000u);
    QCOMPARE(int(form.settings.readTimeout), readTimeoutStored);
    QCOMPARE(statusPanels(form), panelsBefore);
    QCOMPARE(app.adapter().smbusConfig().bitRate, chipBefore.bitRate);
}

void SettingsDialogTest::settingsSurviveReconnect()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    QVERIFY(runDialog(form, true, [](TForm2& d) {
        d.Edit3->setText(QStringLiteral("400"));
        d.Edit5->setText(QStringLiteral("5"));
    }));
    // A refused change after that: the record holds it, the bridge does not.
    app.adapter().failReport(0x06);
    QVERIFY(runDialog(form, true, [](TForm2& d) { d.Edit4->setText(QStringLiteral("123")); }));
    QCOMPARE(app.adapter().smbusConfig().writeTimeoutMs, std::uint16_t(0));
    app.adapter().failReport(0x06, 0);

    form.Button7Click();  // disconnect
    QVERIFY(!form.connected);
    app.backend().unplug(app.adapter());
    app.backend().replug(app.adapter());  // the chip comes back with its power-on settings
    app.processPostedEvents();
    QVERIFY(app.connect());

    const sim::SmbusConfig chip = app.adapter().smbusConfig();
    QCOMPARE(chip.bitRate, 400000u);
    QCOMPARE(chip.retries, std::uint16_t(5));
    QCOMPARE(chip.writeTimeoutMs, std::uint16_t(123));
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("频率:400KHz"));
    QCOMPARE(form.StatusBar1->panelText(4), QStringLiteral("写超时:123ms"));
}

void SettingsDialogTest::inputErrorKeepsDialogOpenAndAppliesNothing_data()
{
    QTest::addColumn<bool>("badAddress");  // else a bad bit rate
    QTest::addColumn<QString>("badText");
    QTest::addColumn<QString>("message");

    QTest::newRow("address of one character") << true << "5" << QStringLiteral("地址输入错!");
    QTest::newRow("bit rate not a number") << false << "4x" << QStringLiteral("'4x' is not a valid integer value.");
    // Neither wraps to a bit rate the bridge would be given.
    QTest::newRow("bit rate -1 kHz") << false << "-1" << QStringLiteral("频率输入错!");
    QTest::newRow("bit rate 4294968 kHz") << false << "4294968" << QStringLiteral("频率输入错!");
}

void SettingsDialogTest::inputErrorKeepsDialogOpenAndAppliesNothing()
{
    QFETCH(bool, badAddress);
    QFETCH(QString, badText);
    QFETCH(QString, message);

    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    app.takeNewLog();
    const AdapterSettings before = form.settings;
    const QStringList panelsBefore = statusPanels(form);

    // What the first, refused OK left behind, looked at while the dialog is still up.
    bool openAfterError = false;
    QStringList messagesAfterError;
    QList<LogLine> logAfterError;
    QStringList panelsAfterError;
    std::uint32_t recordBitRateAfterError = 0;
    std::uint32_t chipBitRateAfterError = 0;
    QVERIFY(runDialog(form, true, [&](TForm2& d) {
        d.Edit3->setText(QStringLiteral("400"));
        d.Edit4->setText(QStringLiteral("77"));
        d.CheckBox1->setChecked(true);
        (badAddress ? static_cast<QLineEdit*>(d.HexEdit3) : d.Edit3)->setText(badText);
        d.Button8->click();
        openAfterError = d.isVisible();
        messagesAfterError = app.shownMessages();
        logAfterError = app.takeNewLog();
        panelsAfterError = statusPanels(form);
        recordBitRateAfterError = form.settings.bitRate;
        chipBitRateAfterError = app.adapter().smbusConfig().bitRate;
        // Corrected, the next OK (pressed by runDialog) applies as usual.
        d.HexEdit3->setText(QStringLiteral("A2"));
        d.Edit3->setText(QStringLiteral("400"));
    }));

    QVERIFY(openAfterError);
    QCOMPARE(messagesAfterError, QStringList{message});
    QVERIFY(logAfterError.isEmpty());
    QCOMPARE(recordBitRateAfterError, before.bitRate);
    QCOMPARE(chipBitRateAfterError, before.bitRate);
    QCOMPARE(panelsAfterError, panelsBefore);

    QCOMPARE(app.shownMessages(), QStringList{message});
    QCOMPARE(app.takeNewLog(), QList<LogLine>{kApplied});
    QCOMPARE(form.settings.bitRate, 400000u);
    QCOMPARE(form.settings.slaveAddress, std::uint8_t(0xA2));
    QCOMPARE(form.settings.writeTimeout, std::uint16_t(77));
    QCOMPARE(form.settings.sclLowTimeout, 1);
    QCOMPARE(app.adapter().smbusConfig().bitRate, 400000u);
    QCOMPARE(app.adapter().smbusConfig().writeTimeoutMs, std::uint16_t(77));
}

void SettingsDialogTest::unplugWhileOpenThenAccept()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    app.takeNewLog();

    // Notices go on while the dialog is up: the adapter goes, and the OK that follows reaches a closed device.
    QVERIFY(runDialog(form, true, [&](TForm2& d) {
        app.backend().unplug(app.adapter());
        app.processPostedEvents();
        d.Edit3->setText(QStringLiteral("400"));
    }));
    QVERIFY(!form.connected);
    const HID_SMBUS_STATUS refusal = HidSmbus_SetSmbusConfig(
        form.deviceHandle, form.settings.bitRate, form.settings.slaveAddress, form.settings.autoReadRespond,
        form.settings.writeTimeout, form.settings.readTimeout, form.settings.sclLowTimeout,
        form.settings.transferRetries);
    QVERIFY(refusal != HID_SMBUS_SUCCESS);
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{QStringLiteral("当前KORVELD设备拔出"), clRed},
                                               {QString::fromStdString(StatusText(refusal)), clRed}}));
    QCOMPARE(form.settings.bitRate, 400000u);
    QCOMPARE(form.StatusBar1->panelText(0), QStringLiteral("设备未连接"));
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("频率:100KHz"));

    // Plugged again, the next connect gives the chip what the record holds.
    app.backend().replug(app.adapter());
    app.processPostedEvents();
    QVERIFY(app.connect());
    QCOMPARE(app.adapter().smbusConfig().bitRate, 400000u);
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("频率:400KHz"));
}

void SettingsDialogTest::returnTypedInAFieldApplies()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    app.takeNewLog();

    // Once the dialog is up: a new bit rate typed into its field and Return, posted to the dialog's window
    // as the window system delivers keys, all ahead of the dialog's loop.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Should Return not end the dialog, the test must not hang in its loop.
        QTimer::singleShot(2000, dialog, &QDialog::reject);
        dialog->activateWindow();  // as the window system does for a new modal window
        if (!QTest::qWaitForWindowActive(dialog))
            return;
        QTest::mouseClick(dialog->Edit3, Qt::LeftButton);  // the cursor put into the field
        seen = true;
        dialog->Edit3->clear();
        const std::pair<int, QString> keys[] = {
            {Qt::Key_4, "4"}, {Qt::Key_0, "0"}, {Qt::Key_0, "0"}, {Qt::Key_Return, "\r"}};
        for (const auto& [key, text] : keys)
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(dialog->windowHandle(), new QKeyEvent(type, key, Qt::NoModifier, text));
    });
    form.Button2Click();

    QVERIFY(seen);
    QCOMPARE(app.takeNewLog(), QList<LogLine>{kApplied});
    QCOMPARE(form.settings.bitRate, 400000u);
    QCOMPARE(app.adapter().smbusConfig().bitRate, 400000u);
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("频率:400KHz"));
}

QTEST_MAIN(SettingsDialogTest)
#include "test_settings_dialog.moc"

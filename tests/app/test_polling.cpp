// Timed polling on the simulated bridge: start and stop, the period reread on every tick, the repeated
// command, and what stops the repetition.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "components/MyMemo.h"
#include "platform/StrToInt.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"

namespace {

const QString kStart = QStringLiteral("开始轮询");
const QString kStop = QStringLiteral("结束轮询");

// Generic reads of the register device: one bus read per tick, 16 bytes into the receive buffer.
void prepareGenericRead(AppFixture& app, const QString& periodMs)
{
    TMainForm& form = app.form();
    form.RadioButton3->setChecked(true);  // timed
    form.RadioButton5->setChecked(true);  // read
    form.CheckBox1->setChecked(false);
    form.settings.slaveAddress = 0x90;
    form.Edit2->setText(periodMs);
}

int busReads(const sim::SimAdapter& adapter)
{
    int reads = 0;
    for (const sim::BusTransaction& transaction : adapter.busLog()) {
        if (transaction.readCount > 0) {
            ++reads;
        }
    }
    return reads;
}

}  // namespace

class PollingTest : public QObject {
    Q_OBJECT

private slots:
    void readsRepeatAtThePeriod();
    void tickRunsTheChosenCommand_data();
    void tickRunsTheChosenCommand();
    void periodIsRereadOnEveryTick_data();
    void periodIsRereadOnEveryTick();
    void manualModeNeitherStartsNorStops();
    void zeroPeriodPollsWithoutTicks();
    void unusablePeriod();
    void failingCommandKeepsPolling();
    void disconnectStopsPolling_data();
    void disconnectStopsPolling();
};

void PollingTest::readsRepeatAtThePeriod()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QStringLiteral("100"));
    app.adapter().clearBusLog();

    form.Button1->click();
    QVERIFY(form.polling);
    QCOMPARE(form.Button1->text(), kStop);
    QCOMPARE(form.Timer1->interval(), 100);

    QTest::qWait(1000);
    // About ten ticks in a second; the bounds leave room for a loaded machine, not for a runaway timer.
    const int reads = busReads(app.adapter());
    QVERIFY2(reads >= 3 && reads <= 12, qPrintable(QStringLiteral("%1 reads").arg(reads)));
    QCOMPARE(form.MyMemo2->GetBufSize(), static_cast<unsigned long>(reads) * 16);
    QCOMPARE(form.Label35->text(), QStringLiteral("%1").arg(reads * 16, 6, 10, QLatin1Char('0')));

    form.Button1->click();
    QVERIFY(!form.polling);
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(form.Button1->text(), kStart);
    QTest::qWait(300);
    QCOMPARE(busReads(app.adapter()), reads);
}

void PollingTest::tickRunsTheChosenCommand_data()
{
    QTest::addColumn<bool>("polling");
    QTest::addColumn<bool>("readMode");
    QTest::addColumn<bool>("eeprom");
    QTest::addColumn<int>("slaveAddress");  // of the one bus request; -1: none
    QTest::addColumn<int>("readCount");

    QTest::newRow("generic read") << true << true << false << 0x90 << 16;
    QTest::newRow("generic write") << true << false << false << 0x90 << 0;
    QTest::newRow("EEPROM read") << true << true << true << 0xA0 << 16;
    QTest::newRow("stopped") << false << true << false << -1 << 0;
}

void PollingTest::tickRunsTheChosenCommand()
{
    QFETCH(bool, polling);
    QFETCH(bool, readMode);
    QFETCH(bool, eeprom);
    QFETCH(int, slaveAddress);
    QFETCH(int, readCount);

    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QStringLiteral("0"));  // polling without ticks of its own: this test ticks
    (readMode ? form.RadioButton5 : form.RadioButton6)->setChecked(true);
    form.CheckBox1->setChecked(eeprom);
    form.settings.slaveAddress = eeprom ? 0xA0 : 0x90;  // the 24C04 or the register device
    const unsigned char data[] = {0x11, 0x22, 0x33};
    form.MyMemo1->AddBuf(data, sizeof data);
    if (polling) {
        form.Button1->click();
    }
    app.adapter().clearBusLog();

    form.Timer1Timer();

    const std::vector<sim::BusTransaction>& bus = app.adapter().busLog();
    if (slaveAddress < 0) {
        QVERIFY(bus.empty());
        return;
    }
    QCOMPARE(bus.size(), std::size_t(1));
    QCOMPARE(int(bus.front().slaveAddress), slaveAddress);
    QCOMPARE(int(bus.front().readCount), readCount);
    QVERIFY(!bus.front().written.empty());  // the parameter or the EEPROM address, then any data
    QVERIFY(form.polling);
}

void PollingTest::periodIsRereadOnEveryTick_data()
{
    QTest::addColumn<QString>("newPeriodMs");
    QTest::addColumn<int>("maxRemainingMs");

    // 400 ms into a 1000 ms period: the same value must not restart the countdown, a new one must.
    QTest::newRow("same period keeps the countdown") << QStringLiteral("1000") << 700;
    QTest::newRow("new period restarts it") << QStringLiteral("200") << 250;  // a coarse timer may fire up to 5 % late
}

void PollingTest::periodIsRereadOnEveryTick()
{
    QFETCH(QString, newPeriodMs);
    QFETCH(int, maxRemainingMs);

    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QStringLiteral("1000"));
    form.Button1->click();
    QTest::qWait(400);

    form.Edit2->setText(newPeriodMs);
    QCOMPARE(form.Timer1->interval(), 1000);  // the field alone changes nothing until the next tick
    form.Timer1Timer();

    QCOMPARE(form.Timer1->interval(), StrToInt(newPeriodMs));
    QVERIFY(form.Timer1->isActive());
    QVERIFY2(form.Timer1->remainingTime() <= maxRemainingMs,
             qPrintable(QStringLiteral("%1 ms left").arg(form.Timer1->remainingTime())));
    QVERIFY(form.polling);
}

void PollingTest::manualModeNeitherStartsNorStops()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QStringLiteral("1000"));
    form.RadioButton4->setChecked(true);

    form.Button1->click();
    QVERIFY(!form.polling);
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(form.Button1->text(), kStart);

    form.RadioButton3->setChecked(true);
    form.Button1->click();
    QVERIFY(form.polling);
    form.RadioButton4->setChecked(true);  // selecting manual does not stop the repetition...
    form.Button1->click();                // ...and the button does nothing in manual mode
    QVERIFY(form.polling);
    QVERIFY(form.Timer1->isActive());
    QCOMPARE(form.Button1->text(), kStop);
}

void PollingTest::zeroPeriodPollsWithoutTicks()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QStringLiteral("0"));
    app.adapter().clearBusLog();
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);

    form.Button1->click();
    QVERIFY(form.polling);
    QCOMPARE(form.Button1->text(), kStop);
    QTest::qWait(200);
    QCOMPARE(ticks.count(), 0);
    QCOMPARE(busReads(app.adapter()), 0);

    form.Button1->click();
    QVERIFY(!form.polling);
    QCOMPARE(form.Button1->text(), kStart);
}

void PollingTest::unusablePeriod()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QString());
    app.takeNewLog();

    // At the start the conversion error reaches the application's error box and polling stays off.
    QVERIFY_THROWS_EXCEPTION(EConvertError, form.Button1Click());
    QVERIFY(!form.polling);
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(form.Button1->text(), kStart);

    // While polling, an emptied field keeps the period in force and is reported once, not on every tick.
    form.Edit2->setText(QStringLiteral("50"));
    form.Button1Click();
    form.Edit2->clear();
    app.adapter().clearBusLog();
    QTest::qWait(400);
    QVERIFY(form.polling);
    QCOMPARE(form.Timer1->interval(), 50);
    QVERIFY(busReads(app.adapter()) >= 2);
    const LogLine report{QStringLiteral("轮询周期输入错, 保持原周期"), clRed};
    QCOMPARE(app.log().count(report), 1);

    // A period that is usable again, then emptied again, is reported again.
    form.Edit2->setText(QStringLiteral("50"));
    QTest::qWait(200);
    form.Edit2->clear();
    QTest::qWait(200);
    QCOMPARE(app.log().count(report), 2);
}

void PollingTest::failingCommandKeepsPolling()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QStringLiteral("50"));
    form.settings.slaveAddress = 0x40;  // nobody answers there
    app.takeNewLog();
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);

    form.Button1->click();
    QVERIFY(ticks.wait(2000));
    QVERIFY(ticks.wait(2000));
    QVERIFY(form.polling);
    QVERIFY(form.Timer1->isActive());
    const QList<LogLine> lines = app.takeNewLog();
    int errors = 0;
    for (const LogLine& line : lines) {
        errors += line.color == clRed ? 1 : 0;
    }
    QVERIFY2(errors >= 2, qPrintable(QStringLiteral("%1 red lines").arg(errors)));
}

void PollingTest::disconnectStopsPolling_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("disconnect button") << false;
    QTest::newRow("adapter unplugged") << true;
}

void PollingTest::disconnectStopsPolling()
{
    QFETCH(bool, unplug);

    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QStringLiteral("100"));
    form.Button1->click();
    QVERIFY(form.polling);

    if (unplug) {
        app.backend().unplug(app.adapter());
        app.processPostedEvents();
    } else {
        form.Button7Click();
    }

    QVERIFY(!form.connected);
    QVERIFY(!form.polling);
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(form.Button1->text(), kStart);
    QVERIFY(!form.Button1->isEnabled());
}

QTEST_MAIN(PollingTest)
#include "test_polling.moc"

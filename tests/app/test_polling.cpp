// Timed polling on the simulated bridge: start and stop, the period reread on every tick, the repeated
// command, and what stops the repetition.
#include <QCheckBox>
#include <QElapsedTimer>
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

// About one read per period over a window of the given length. The bounds leave room for a loaded machine,
// which delays ticks (they do not pile up), and for a coarse timer firing up to 5 % early, but not for a
// repetition that runs once only or faster than its period.
bool readsFitThePeriod(int reads, qint64 windowMs, int periodMs)
{
    const int most = int(double(windowMs) / (0.95 * periodMs)) + 1;
    return reads >= 3 && reads <= most;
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
    void periodChangeTakesEffectAfterOneTick();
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

    QElapsedTimer window;
    form.Button1->click();
    window.start();
    QVERIFY(form.polling);
    QCOMPARE(form.Button1->text(), kStop);
    QCOMPARE(form.Timer1->interval(), 100);

    QTest::qWait(1000);
    const int reads = busReads(app.adapter());
    QVERIFY2(readsFitThePeriod(reads, window.elapsed(), 100), qPrintable(QStringLiteral("%1 reads").arg(reads)));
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
    QTest::addColumn<bool>("restarts");

    // 400 ms into a 1000 ms period: the same value must not restart the countdown, a new one must.
    QTest::newRow("same period keeps the countdown") << QStringLiteral("1000") << false;
    QTest::newRow("new period restarts it") << QStringLiteral("200") << true;
}

void PollingTest::periodIsRereadOnEveryTick()
{
    QFETCH(QString, newPeriodMs);
    QFETCH(bool, restarts);

    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QStringLiteral("1000"));
    form.Button1->click();
    QTest::qWait(400);

    form.Edit2->setText(newPeriodMs);
    QCOMPARE(form.Timer1->interval(), 1000);  // the field alone changes nothing until the next tick
    const int remainingBeforeMs = form.Timer1->remainingTime();
    form.Timer1Timer();

    const int newPeriod = StrToInt(newPeriodMs);
    QCOMPARE(form.Timer1->interval(), newPeriod);
    QVERIFY(form.Timer1->isActive());
    QVERIFY(form.polling);
    // Compared with the countdown just before the tick, so that a late machine cannot make it fail: a kept
    // countdown only goes down, a restarted one starts from the new period (below the 600 ms left before).
    const int remainingAfterMs = form.Timer1->remainingTime();
    const bool ok = restarts ? remainingAfterMs <= newPeriod && remainingBeforeMs > newPeriod
                             : remainingAfterMs <= remainingBeforeMs;
    QVERIFY2(ok, qPrintable(QStringLiteral("%1 ms left before, %2 after").arg(remainingBeforeMs).arg(remainingAfterMs)));
}

void PollingTest::periodChangeTakesEffectAfterOneTick()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    prepareGenericRead(app, QStringLiteral("1500"));
    app.adapter().clearBusLog();
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);

    form.Button1->click();
    form.Edit2->setText(QStringLiteral("50"));
    // Until the first tick the old period runs: nothing in the first 300 ms, where 50 ms would give six reads.
    QTest::qWait(300);
    QCOMPARE(busReads(app.adapter()), 0);

    // The tick at the old period rereads the field; from then on the reads come every 50 ms.
    QVERIFY(ticks.wait(5000));
    QCOMPARE(busReads(app.adapter()), 1);
    QCOMPARE(form.Timer1->interval(), 50);
    app.adapter().clearBusLog();
    QElapsedTimer window;
    window.start();
    QTest::qWait(500);
    const int reads = busReads(app.adapter());
    QVERIFY2(readsFitThePeriod(reads, window.elapsed(), 50), qPrintable(QStringLiteral("%1 reads").arg(reads)));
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
    // The waits are for ticks, not for lengths of time, so that a slow machine only makes them longer.
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);
    const auto waitForTicks = [&ticks](int count) {
        ticks.clear();
        while (ticks.count() < count) {
            if (!ticks.wait(5000))
                return false;
        }
        return true;
    };
    form.Edit2->setText(QStringLiteral("50"));
    form.Button1Click();
    form.Edit2->clear();
    app.adapter().clearBusLog();
    QVERIFY(waitForTicks(3));
    QVERIFY(form.polling);
    QCOMPARE(form.Timer1->interval(), 50);
    QCOMPARE(busReads(app.adapter()), 3);
    const LogLine report{QStringLiteral("轮询周期输入错, 保持原周期"), clRed};
    QCOMPARE(app.log().count(report), 1);

    // A period that is usable again, then emptied again, is reported again.
    form.Edit2->setText(QStringLiteral("50"));
    QVERIFY(waitForTicks(1));
    form.Edit2->clear();
    QVERIFY(waitForTicks(1));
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

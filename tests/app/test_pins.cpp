// GPIO pin 5 and the clock output, checked on what the simulated chip was told, not only on the controls.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QtTest>

#include "components/hexEdit.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"

namespace {

// A chip whose drive byte is not 0xFF, so that every configuration write shows the 0xFF the window sends.
constexpr std::uint8_t kReportedMode = 0x3C;

// Tests name just the four bytes they vary. The initialiser follows the member order of GpioState,
// with mode second and latch last; all are bytes, so a mixed-up order would still compile.
sim::GpioState chipState(std::uint8_t direction, std::uint8_t special, std::uint8_t divider, std::uint8_t latch)
{
    return sim::GpioState{direction, kReportedMode, special, divider, latch};
}

}  // namespace

// The tests share one pattern: load the chip, connect, operate a control, then compare the chip,
// the window's record in form.settings and the controls. The three are checked apart because they
// can differ, as they do after a refused write.
class PinControlsTest : public QObject {
    Q_OBJECT

private slots:
    void inOutSendsDirectionAndShowsLatchReadBack_data();
    void inOutSendsDirectionAndShowsLatchReadBack();
    void highLowWritesOnlyPin5OfTheLatch();
    void clockSwitchSendsSpecialBitAndDivider_data();
    void clockSwitchSendsSpecialBitAndDivider();
    void dividerTypedDigitByDigitSendsOneConfiguration();
    void pastedDividerSendsOneConfiguration();
    void refusedWritesStillChangeRecordAndControls();
};

// directionSent is directionAtConnect with bit 0x20 flipped and the rest kept: 0xA0 becomes 0x80,
// and 0x01 becomes 0x21. highLowChecked is bit 0x20 of latchAtClick, so 0xDF gives false.
void PinControlsTest::inOutSendsDirectionAndShowsLatchReadBack_data()
{
    QTest::addColumn<std::uint8_t>("directionAtConnect");
    QTest::addColumn<std::uint8_t>("latchAtClick");
    QTest::addColumn<std::uint8_t>("directionSent");
    QTest::addColumn<bool>("highLowChecked");

    QTest::newRow("output to input, pin high") << std::uint8_t(0x21) << std::uint8_t(0x20) << std::uint8_t(0x01) << true;
    QTest::newRow("output to input, pin low") << std::uint8_t(0xA0) << std::uint8_t(0xDF) << std::uint8_t(0x80) << false;
    QTest::newRow("input to output, pin high") << std::uint8_t(0x01) << std::uint8_t(0xFF) << std::uint8_t(0x21) << true;
    QTest::newRow("input to output, pin low") << std::uint8_t(0x00) << std::uint8_t(0x00) << std::uint8_t(0x20) << false;
}

// One click on In/Out must send one configuration with the new direction and then show the level
// that the latch has now.
void PinControlsTest::inOutSendsDirectionAndShowsLatchReadBack()
{
    QFETCH(std::uint8_t, directionAtConnect);
    QFETCH(std::uint8_t, latchAtClick);
    QFETCH(std::uint8_t, directionSent);
    QFETCH(bool, highLowChecked);

    AppFixture app;
    // The chip connects with the complement of the later latch, such as 0xDF for 0x20, so a level
    // remembered from connect would show the wrong state.
    app.adapter().setGpio(chipState(directionAtConnect, 0x00, 0x00, static_cast<std::uint8_t>(~latchAtClick)));
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    // Drops the lines that connecting wrote, so the last check sees only what the click logged.
    app.takeNewLog();
    // The pin changes level behind the window's back: the click must read the latch afresh.
    sim::GpioState chip = app.adapter().gpio();
    chip.latch = latchAtClick;
    app.adapter().setGpio(chip);
    const int writesBefore = app.adapter().configWrites();

    form.CheckBox2->click();

    const sim::GpioState after = app.adapter().gpio();
    QCOMPARE(app.adapter().configWrites(), writesBefore + 1);
    QCOMPARE(after.direction, directionSent);
    QCOMPARE(after.mode, std::uint8_t(0xFF));
    QCOMPARE(after.latch, latchAtClick);  // the click reads the level, it does not set it
    QCOMPARE(form.settings.gpioDirection, directionSent);
    QCOMPARE(form.settings.gpioLatch, latchAtClick);
    QCOMPARE(form.CheckBox3->isChecked(), highLowChecked);
    // High/Low is usable only while pin 5 is an output.
    QCOMPARE(form.CheckBox3->isEnabled(), (directionSent & 0x20) != 0);
    QVERIFY(app.takeNewLog().isEmpty());
}

// Two clicks on High/Low set pin 5 and clear it again, while the chip's other pins differ from the
// window's record.
void PinControlsTest::highLowWritesOnlyPin5OfTheLatch()
{
    AppFixture app;
    app.adapter().setGpio(chipState(0x20, 0x00, 0x00, 0x41));
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    app.takeNewLog();
    const int writesBefore = app.adapter().configWrites();
    // The box has to start unchecked for the first click to mean "high".
    QVERIFY(!form.CheckBox3->isChecked());
    // The other pins move on their own; the mask 0x20 must leave them as the chip has them.
    sim::GpioState chip = app.adapter().gpio();
    chip.latch = 0x03;
    app.adapter().setGpio(chip);

    form.CheckBox3->click();
    // The chip holds 0x03 | 0x20 = 0x23. The record still starts from the latch read at connect,
    // so it becomes 0x41 | 0x20 = 0x61.
    QCOMPARE(app.adapter().gpio().latch, std::uint8_t(0x23));
    QCOMPARE(form.settings.gpioLatch, std::uint8_t(0x61));

    form.CheckBox3->click();
    QCOMPARE(app.adapter().gpio().latch, std::uint8_t(0x03));
    QCOMPARE(form.settings.gpioLatch, std::uint8_t(0x41));
    // Latch writes are a separate report and must not cause a configuration write.
    QCOMPARE(app.adapter().configWrites(), writesBefore);
    QVERIFY(app.takeNewLog().isEmpty());
}

// The click flips only bit 0x01 of the special byte: 0x06 becomes 0x07 and back. The divider sent
// is the field's value if it has two digits, otherwise the last known one.
void PinControlsTest::clockSwitchSendsSpecialBitAndDivider_data()
{
    QTest::addColumn<std::uint8_t>("specialAtConnect");
    QTest::addColumn<std::uint8_t>("dividerAtConnect");
    QTest::addColumn<QString>("dividerText");  // what HexEdit3 holds at the click; null: as connect showed it
    QTest::addColumn<std::uint8_t>("specialSent");
    QTest::addColumn<std::uint8_t>("dividerSent");

    // Clock off at connect: HexEdit3 shows "00" whatever divider the chip holds.
    QTest::newRow("on with 00 shown") << std::uint8_t(0x06) << std::uint8_t(0x40) << QString()
                                      << std::uint8_t(0x07) << std::uint8_t(0x00);
    QTest::newRow("on with a complete divider") << std::uint8_t(0x00) << std::uint8_t(0x40) << QStringLiteral("7F")
                                                << std::uint8_t(0x01) << std::uint8_t(0x7F);
    // A single digit is incomplete, so the 0x40 read at connect is sent and not 0x05.
    QTest::newRow("on with one digit keeps the divider") << std::uint8_t(0x00) << std::uint8_t(0x40) << QStringLiteral("5")
                                                         << std::uint8_t(0x01) << std::uint8_t(0x40);
    QTest::newRow("off keeps the last divider") << std::uint8_t(0x07) << std::uint8_t(0x3C) << QString()
                                                << std::uint8_t(0x06) << std::uint8_t(0x3C);
}

// Switching the clock must send the special byte and the divider together in one configuration
// write.
void PinControlsTest::clockSwitchSendsSpecialBitAndDivider()
{
    QFETCH(std::uint8_t, specialAtConnect);
    QFETCH(std::uint8_t, dividerAtConnect);
    QFETCH(QString, dividerText);
    QFETCH(std::uint8_t, specialSent);
    QFETCH(std::uint8_t, dividerSent);

    AppFixture app;
    app.adapter().setGpio(chipState(0x20, specialAtConnect, dividerAtConnect, 0x00));
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    app.takeNewLog();
    if (!dividerText.isNull()) {
        form.HexEdit3->setText(dividerText);
    }
    // Counted after the text is set, so the difference is due to the click alone.
    const int writesBefore = app.adapter().configWrites();

    form.CheckBox4->click();

    const sim::GpioState chip = app.adapter().gpio();
    QCOMPARE(app.adapter().configWrites(), writesBefore + 1);
    QCOMPARE(chip.special, specialSent);
    QCOMPARE(chip.divider, dividerSent);
    QCOMPARE(chip.mode, std::uint8_t(0xFF));
    QCOMPARE(chip.direction, std::uint8_t(0x20));
    QCOMPARE(form.HexEdit3->isEnabled(), (specialSent & 0x01) != 0);
    QVERIFY(app.takeNewLog().isEmpty());
}

// Typing must send a configuration only when the second digit completes the value.
void PinControlsTest::dividerTypedDigitByDigitSendsOneConfiguration()
{
    AppFixture app;
    app.adapter().setGpio(chipState(0x20, 0x01, 0x10, 0x00));
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    QCOMPARE(form.HexEdit3->text(), QStringLiteral("10"));
    QVERIFY(form.HexEdit3->isEnabled());
    const int writesBefore = app.adapter().configWrites();

    // The field already holds its two digits, so they are selected for the first key to replace
    // them.
    form.HexEdit3->selectAll();
    QTest::keyClick(form.HexEdit3, Qt::Key_3);
    // With only "3" in the field nothing is sent, and the record keeps 0x10.
    QCOMPARE(app.adapter().configWrites(), writesBefore);
    QCOMPARE(form.settings.clockDivider, std::uint8_t(0x10));

    QTest::keyClick(form.HexEdit3, Qt::Key_C, Qt::NoModifier);
    QCOMPARE(app.adapter().configWrites(), writesBefore + 1);
    QCOMPARE(app.adapter().gpio().divider, std::uint8_t(0x3C));
    QCOMPARE(app.adapter().gpio().special, std::uint8_t(0x01));
    QCOMPARE(app.adapter().gpio().mode, std::uint8_t(0xFF));

    // Deleting a digit leaves an incomplete divider: nothing is sent and the last complete one stays.
    QTest::keyClick(form.HexEdit3, Qt::Key_Backspace);
    QCOMPARE(form.HexEdit3->text(), QStringLiteral("3"));
    QCOMPARE(app.adapter().configWrites(), writesBefore + 1);
    QCOMPARE(form.settings.clockDivider, std::uint8_t(0x3C));
}

// A paste arrives as one change, so it must cause one write or, when refused, none.
void PinControlsTest::pastedDividerSendsOneConfiguration()
{
    AppFixture app;
    app.adapter().setGpio(chipState(0x20, 0x01, 0x10, 0x00));
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    const int writesBefore = app.adapter().configWrites();

    // A text that is not hex is refused whole: the field and the adapter stay as they were.
    QApplication::clipboard()->setText(QStringLiteral("a-7"));
    form.HexEdit3->selectAll();
    QTest::keySequence(form.HexEdit3, QKeySequence::Paste);
    QCOMPARE(form.HexEdit3->text(), QStringLiteral("10"));
    QCOMPARE(app.adapter().configWrites(), writesBefore);

    // A paste is the user's change too; hex written with its prefix is taken as its digits.
    QApplication::clipboard()->setText(QStringLiteral("0xa7"));
    form.HexEdit3->selectAll();
    QTest::keySequence(form.HexEdit3, QKeySequence::Paste);

    // "0xa7" has four characters and the field takes two, so the prefix has to be dropped before
    // the limit applies.
    QCOMPARE(form.HexEdit3->text(), QStringLiteral("A7"));
    QCOMPARE(app.adapter().configWrites(), writesBefore + 1);
    QCOMPARE(app.adapter().gpio().divider, std::uint8_t(0xA7));
    QCOMPARE(form.settings.clockDivider, std::uint8_t(0xA7));
}

// The window does not roll back when the adapter refuses a write: record and controls move on, the
// chip stays as it was and nothing is logged.
void PinControlsTest::refusedWritesStillChangeRecordAndControls()
{
    AppFixture app;
    app.adapter().setGpio(chipState(0x20, 0x00, 0x00, 0x20));
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    app.takeNewLog();
    const sim::GpioState chipBefore = app.adapter().gpio();
    app.adapter().failReport(0x02);  // GPIO configuration
    app.adapter().failReport(0x04);  // latch writes

    form.CheckBox4->click();
    QVERIFY((form.settings.gpioSpecial & 0x01) != 0);
    QVERIFY(form.HexEdit3->isEnabled());

    // This click must come before the one on In/Out, which makes pin 5 an input and disables
    // High/Low; click() does nothing on a disabled box.
    form.CheckBox3->click();
    QCOMPARE(form.settings.gpioLatch, std::uint8_t(0x00));
    QVERIFY(!form.CheckBox3->isChecked());

    form.CheckBox2->click();
    QCOMPARE(form.settings.gpioDirection, std::uint8_t(0x00));
    QVERIFY(!form.CheckBox3->isEnabled());

    const sim::GpioState chipAfter = app.adapter().gpio();
    QCOMPARE(chipAfter.direction, chipBefore.direction);
    QCOMPARE(chipAfter.special, chipBefore.special);
    QCOMPARE(chipAfter.latch, chipBefore.latch);
    QVERIFY(app.takeNewLog().isEmpty());
}

// QTEST_MAIN defines main(), so this file has to be built as a test program of its own.
QTEST_MAIN(PinControlsTest)
#include "test_pins.moc"

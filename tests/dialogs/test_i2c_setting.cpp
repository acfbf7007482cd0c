/*
 * Drives the bus settings dialog TForm2 through its controls and compares the AdapterSettings it
 * hands back. The dialogs start from InForce(); fields are filled by setText or by posted key
 * presses, a button or key ends the dialog, and form.Settings() is read. Describe() flattens the
 * settings to one line, so a field altered by mistake fails the comparison just as a wrong value
 * does. Messages go to a presenter that stores their texts in m_shown. Tests that post keys need
 * the window shown and active first.
 */
#include <QtTest>

#include <QCheckBox>
#include <QKeyEvent>
#include <QWindow>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <cstring>

#include "components/hexEdit.h"
#include "dialogs/I2C_setting.h"
#include "platform/Messages.h"

namespace {

// Builds the starting settings: bus defaults of address A0, 100000 Hz and zero retries and
// time-outs, plus a serial number and non-zero GPIO bytes. The dialog has no controls for those
// extras, so returning freshly defaulted settings instead of carrying them over would be caught.
AdapterSettings InForce()
{
    AdapterSettings s{};
    SetDefaultBusSettings(s);
    std::strcpy(s.serialString, "MX0001");
    s.gpioDirection = 0x20;
    s.gpioMode = 0x11;
    s.gpioSpecial = 0x01;
    s.clockDivider = 0x30;
    s.gpioLatch = 0x20;
    return s;
}

// Every field, so that a change the dialog should not make shows up.
QString Describe(const AdapterSettings& s)
{
    // The first six items, addr to scl, are those the dialog edits; auto, serial and gpio follow.
    // The tests take the untouched rest with section(' ', 6), counting from 0, so an item added or
    // moved before auto= breaks their expected texts.
    return QString::asprintf("addr=%02X rate=%u rd=%u wr=%u retries=%u scl=%d auto=%d serial=%s gpio=%02X/%02X/%02X/%02X/%02X",
                             unsigned(s.slaveAddress), unsigned(s.bitRate), unsigned(s.readTimeout),
                             unsigned(s.writeTimeout), unsigned(s.transferRetries), int(s.sclLowTimeout),
                             int(s.autoReadRespond), s.serialString, unsigned(s.gpioDirection), unsigned(s.gpioMode),
                             unsigned(s.gpioSpecial), unsigned(s.clockDivider), unsigned(s.gpioLatch));
}

// Raw texts for the fields, filled by position in braces. Five neighbours are strings, so two
// swapped values still compile; the bit rate is in kHz, the time-outs in milliseconds.
struct Inputs {
    QString address, bitRate, retries, readTimeout, writeTimeout;
    bool sclLow;
};

// setText() does not ask a QLineEdit validator, so texts that typing would refuse can reach the
// conversion behind the OK button; a maximum length still cuts the text.
void Enter(TForm2& form, const Inputs& in)
{
    form.HexEdit3->setText(in.address);
    form.Edit3->setText(in.bitRate);
    form.Edit5->setText(in.retries);
    form.Edit6->setText(in.readTimeout);
    form.Edit4->setText(in.writeTimeout);
    form.CheckBox1->setChecked(in.sclLow);
}

// The caption a control shows; empty for the edit fields, whose design texts FormCreate replaces.
QString Caption(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    return QString();
}

// Key presses as the window system delivers them: posted to the dialog's window, which hands each to the
// widget that has the focus when it is handled. Nothing runs until the test lets the event loop run.
void PostKey(QWidget& window, int key, const QString& text = QString())
{
    // The release matters as well as the press: a check box toggles on the release of the space
    // bar. postEvent() takes ownership of the events. windowHandle() is null until the native
    // window exists, so the dialog must be shown before keys are posted.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(window.windowHandle(), new QKeyEvent(type, key, Qt::NoModifier, text));
}

void PostTyping(QWidget& window, const QString& characters)
{
    // The event text keeps the case as typed: 'e' goes out as key 0x45 with the text "e". A blank
    // gives 0x20, which is Qt::Key_Space, so it toggles a check box that has the focus.
    for (const QChar c : characters)
        PostKey(window, c.toUpper().unicode(), c);  // Qt's key codes are the upper-case ASCII codes
}

}  // namespace

class TestI2cSetting : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Drops the presenter that captured this test object, after each test function and each data
    // row.
    void cleanup() { platform::SetMessagePresenter({}); }

    void opensWithValuesInForce_data();
    void opensWithValuesInForce();
    void okApplies_data();
    void okApplies();
    void addressErrorKeepsDialogOpen();
    void conversionErrorKeepsDialogOpen_data();
    void conversionErrorKeepsDialogOpen();
    void bitRateMustFitTheBridge_data();
    void bitRateMustFitTheBridge();
    void returnInAnyFieldApplies_data();
    void returnInAnyFieldApplies();
    void returnAfterCorrectionApplies();
    void escapeCancels();
    void cancelAndCloseBoxChangeNothing_data();
    void cancelAndCloseBoxChangeNothing();
    void retriesTakeDigitsOnly();
    void tabOrder();
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void formAsDesigned();

private:
    QStringList m_shown;
};

// QtTest calls this before each test function and each data row, so a message from one row cannot
// count in the next. The presenter returns at once, which lets the dialog's handler carry on
// without a user.
void TestI2cSetting::init()
{
    m_shown.clear();
    platform::SetMessagePresenter([this](const QString&, const QString& text) { m_shown << text; });
}

void TestI2cSetting::opensWithValuesInForce_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("bitRate");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("readTimeout");
    QTest::addColumn<int>("writeTimeout");
    QTest::addColumn<int>("sclLow");
    QTest::addColumn<QStringList>("shown");  // HexEdit3, Edit3, Edit5, Edit6, Edit4
    QTest::addColumn<bool>("checked");

    QTest::newRow("defaults") << 0xA0 << 100000 << 0 << 0 << 0 << 0 << QStringList{"A0", "100", "0", "0", "0"} << false;
    // 400999 Hz is shown as 400: the remainder below 1 kHz is dropped. A one-digit address keeps
    // its leading zero, and 65535 is the largest value a 16-bit time-out can hold.
    QTest::newRow("changed") << 0x0E << 400999 << 3 << 65535 << 25 << 1
                             << QStringList{"0E", "400", "3", "65535", "25"} << true;
}

void TestI2cSetting::opensWithValuesInForce()
{
    QFETCH(int, address);
    QFETCH(int, bitRate);
    QFETCH(int, retries);
    QFETCH(int, readTimeout);
    QFETCH(int, writeTimeout);
    QFETCH(int, sclLow);
    QFETCH(QStringList, shown);
    QFETCH(bool, checked);

    AdapterSettings s = InForce();
    s.slaveAddress = std::uint8_t(address);
    s.bitRate = std::uint32_t(bitRate);
    s.transferRetries = std::uint16_t(retries);
    s.readTimeout = std::uint16_t(readTimeout);
    s.writeTimeout = std::uint16_t(writeTimeout);
    s.sclLowTimeout = sclLow;
    TForm2 form(nullptr, &s);
    QCOMPARE((QStringList{form.HexEdit3->text(), form.Edit3->text(), form.Edit5->text(), form.Edit6->text(),
                          form.Edit4->text()}),
             shown);
    QCOMPARE(form.CheckBox1->isChecked(), checked);
    // Opening must not write the shown texts back: in the 400999 Hz row the settings still hold
    // 400999, not the 400000 that the field would give.
    QCOMPARE(Describe(form.Settings()), Describe(s));
}

void TestI2cSetting::okApplies_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("bitRate");
    QTest::addColumn<QString>("retries");
    QTest::addColumn<QString>("readTimeout");
    QTest::addColumn<QString>("writeTimeout");
    QTest::addColumn<bool>("sclLow");
    QTest::addColumn<QString>("expected");  // the changed part of Describe()

    QTest::newRow("unchanged") << "A0" << "100" << "0" << "0" << "0" << false
                               << "addr=A0 rate=100000 rd=0 wr=0 retries=0 scl=0";
    QTest::newRow("400 kHz") << "A0" << "400" << "0" << "0" << "0" << false
                             << "addr=A0 rate=400000 rd=0 wr=0 retries=0 scl=0";
    // 70000 - 65536 = 4464: the low 16 bits are kept and no message is shown.
    QTest::newRow("time-out kept to 16 bits") << "A0" << "100" << "0" << "70000" << "70000" << false
                                              << "addr=A0 rate=100000 rd=4464 wr=4464 retries=0 scl=0";
    // Leading blanks, a plus sign and both hex prefixes are taken: "  +50" is 50 kHz, "$10" is 16
    // and "0x20" is 32.
    QTest::newRow("every field") << "5e" << "  +50" << "12" << "$10" << "0x20" << true
                                 << "addr=5E rate=50000 rd=16 wr=32 retries=12 scl=1";
    QTest::newRow("negative time-out") << "A0" << "100" << "0" << "-1" << "0" << false
                                       << "addr=A0 rate=100000 rd=65535 wr=0 retries=0 scl=0";
    // 65536 is 0x10000 and leaves 0; 131071 is 0x1FFFF and leaves 0xFFFF, or 65535. 9999 is the
    // largest number that the four characters of Edit5 can hold.
    QTest::newRow("time-outs keep their low 16 bits") << "A0" << "100" << "9999" << "65536" << "131071" << false
                                                      << "addr=A0 rate=100000 rd=0 wr=65535 retries=9999 scl=0";
}

void TestI2cSetting::okApplies()
{
    QFETCH(QString, address);
    QFETCH(QString, bitRate);
    QFETCH(QString, retries);
    QFETCH(QString, readTimeout);
    QFETCH(QString, writeTimeout);
    QFETCH(bool, sclLow);
    QFETCH(QString, expected);

    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    form.show();
    Enter(form, {address, bitRate, retries, readTimeout, writeTimeout, sclLow});
    QTest::mouseClick(form.Button8, Qt::LeftButton);

    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
    QVERIFY(m_shown.isEmpty());
    const QString unchangedPart = Describe(s).section(' ', 6);
    QCOMPARE(Describe(form.Settings()), expected + ' ' + unchangedPart);
}

void TestI2cSetting::addressErrorKeepsDialogOpen()
{
    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    form.show();
    // One hex digit is too short for an address. The other fields hold valid values that differ
    // from those in force, so a partial apply would show in Describe().
    Enter(form, {"A", "400", "5", "10", "20", true});
    QTest::mouseClick(form.Button8, Qt::LeftButton);

    QCOMPARE(m_shown, QStringList{QString::fromUtf8("地址输入错!")});
    QVERIFY(form.isVisible());
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(Describe(form.Settings()), Describe(s));

    form.HexEdit3->setText("A2");
    QTest::mouseClick(form.Button8, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(Describe(form.Settings()), "addr=A2 rate=400000 rd=10 wr=20 retries=5 scl=1 " + Describe(s).section(' ', 6));
}

void TestI2cSetting::conversionErrorKeepsDialogOpen_data()
{
    QTest::addColumn<int>("field");  // 0 Edit3, 1 Edit5, 2 Edit6, 3 Edit4
    QTest::addColumn<QString>("text");

    QTest::newRow("bit rate not a number") << 0 << "abc";
    QTest::newRow("retries empty") << 1 << "";
    QTest::newRow("read time-out with a point") << 2 << "1.5";
    QTest::newRow("write time-out out of range") << 3 << "99999999999";
}

void TestI2cSetting::conversionErrorKeepsDialogOpen()
{
    QFETCH(int, field);
    QFETCH(QString, text);

    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    form.show();
    Enter(form, {"A2", "400", "5", "10", "20", true});
    QLineEdit* const fields[] = {form.Edit3, form.Edit5, form.Edit6, form.Edit4};
    fields[field]->setText(text);
    QCOMPARE(fields[field]->text(), text);
    QTest::mouseClick(form.Button8, Qt::LeftButton);

    QCOMPARE(m_shown, QStringList{QString("'%1' is not a valid integer value.").arg(text)});
    QVERIFY(form.isVisible());
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(Describe(form.Settings()), Describe(s));  // not even the fields before the bad one

    // 7 is valid in each of the four fields, as 7 kHz, 7 retries or 7 ms, so one correction serves
    // the whole table.
    fields[field]->setText("7");
    QTest::mouseClick(form.Button8, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.Settings().slaveAddress, std::uint8_t(0xA2));
}

void TestI2cSetting::bitRateMustFitTheBridge_data()
{
    QTest::addColumn<QString>("kHz");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<uint>("bitRateHz");  // when accepted

    QTest::newRow("-1 kHz") << "-1" << false << 0u;
    QTest::newRow("0 kHz") << "0" << false << 0u;
    QTest::newRow("1 kHz") << "1" << true << 1000u;
    QTest::newRow("4294967 kHz, the largest") << "4294967" << true << 4294967000u;
    // 4294967 x 1000 = 4294967000 fits the unsigned 32-bit bit rate, whose limit is 4294967295.
    // The next row's 4294968000 does not: cut to 32 bits it would be 704 Hz.
    QTest::newRow("4294968 kHz") << "4294968" << false << 0u;
    // Cut to 32 bits, 2147483647 x 1000 would be 4294966296, which is within range, so a check on
    // the wrapped product would miss it.
    QTest::newRow("largest signed number") << "2147483647" << false << 0u;
    QTest::newRow("hex, too large") << "$FFFFFFFF" << false << 0u;  // -1 as a signed number
}

void TestI2cSetting::bitRateMustFitTheBridge()
{
    QFETCH(QString, kHz);
    QFETCH(bool, accepted);
    QFETCH(uint, bitRateHz);

    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    form.show();
    Enter(form, {"A2", kHz, "5", "10", "20", true});
    QTest::mouseClick(form.Button8, Qt::LeftButton);

    if (accepted) {
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.Settings().bitRate, std::uint32_t(bitRateHz));
        return;
    }
    QCOMPARE(m_shown, QStringList{QString::fromUtf8("频率输入错!")});
    QVERIFY(form.isVisible());
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(Describe(form.Settings()), Describe(s));  // nothing applied, the address included
    // focusWidget() names the child last given the focus in this dialog even when its window is
    // not active, so this test needs no wait for activation.
    QCOMPARE(form.focusWidget(), form.Edit3);  // the cursor is put back on the field
    QCOMPARE(form.Edit3->selectedText(), kHz);

    form.Edit3->setText("400");
    QTest::mouseClick(form.Button8, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(Describe(form.Settings()), "addr=A2 rate=400000 rd=10 wr=20 retries=5 scl=1 " + Describe(s).section(' ', 6));
}

void TestI2cSetting::returnInAnyFieldApplies_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");     // after the field was emptied; a space for the check box
    QTest::addColumn<QString>("expected");  // the changed part of Describe()

    QTest::newRow("HexEdit3") << "HexEdit3" << "5e" << "addr=5E rate=100000 rd=0 wr=0 retries=0 scl=0";
    QTest::newRow("Edit3") << "Edit3" << "250" << "addr=A0 rate=250000 rd=0 wr=0 retries=0 scl=0";
    QTest::newRow("Edit5") << "Edit5" << "7" << "addr=A0 rate=100000 rd=0 wr=0 retries=7 scl=0";
    QTest::newRow("Edit6") << "Edit6" << "30" << "addr=A0 rate=100000 rd=30 wr=0 retries=0 scl=0";
    QTest::newRow("Edit4") << "Edit4" << "40" << "addr=A0 rate=100000 rd=0 wr=40 retries=0 scl=0";
    QTest::newRow("CheckBox1") << "CheckBox1" << " " << "addr=A0 rate=100000 rd=0 wr=0 retries=0 scl=1";
}

void TestI2cSetting::returnInAnyFieldApplies()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    form.show();
    form.activateWindow();
    // Posted keys go to the widget that has the focus when they are handled, and that needs an
    // active window; without this wait they could miss the field.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* const control = form.findChild<QWidget*>(field);
    QVERIFY(control);
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->clear();
    PostTyping(form, typed);
    PostKey(form, Qt::Key_Return, QStringLiteral("\r"));
    // The typed text and Return were queued together; this call delivers them in order, so Return
    // meets the field with its complete text.
    QCoreApplication::processEvents();

    QVERIFY(m_shown.isEmpty());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(Describe(form.Settings()), expected + ' ' + Describe(s).section(' ', 6));
}

void TestI2cSetting::returnAfterCorrectionApplies()
{
    // A one-character address refused, the cursor put back on it, the missing digit typed and Return
    // pressed again, all typed ahead of the window.
    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Edit3->setFocus();
    form.Edit3->clear();
    form.HexEdit3->setText("5");
    PostTyping(form, "400");
    PostKey(form, Qt::Key_Return, QStringLiteral("\r"));
    // When this is handled, the first Return has been refused and the cursor stands in HexEdit3
    // behind the 5, so the text becomes 52. Were the old digit selected instead, the 2 would
    // replace it and a second message would appear.
    PostTyping(form, "2");
    PostKey(form, Qt::Key_Enter, QStringLiteral("\r"));  // the keypad's
    QCoreApplication::processEvents();

    QCOMPARE(m_shown, QStringList{QString::fromUtf8("地址输入错!")});
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(Describe(form.Settings()), "addr=52 rate=400000 rd=0 wr=0 retries=0 scl=0 " + Describe(s).section(' ', 6));
}

void TestI2cSetting::escapeCancels()
{
    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Edit3->setFocus();
    form.Edit3->clear();
    PostTyping(form, "400");
    PostKey(form, Qt::Key_Escape);
    QCoreApplication::processEvents();

    // A QDialog starts with result 0, which is also Rejected, so the result alone would not prove
    // that Escape did anything; the hidden window does.
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(Describe(form.Settings()), Describe(s));
    QVERIFY(m_shown.isEmpty());
}

void TestI2cSetting::cancelAndCloseBoxChangeNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("cancel button") << false;
    QTest::newRow("close box") << true;
}

void TestI2cSetting::cancelAndCloseBoxChangeNothing()
{
    QFETCH(bool, closeBox);

    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    form.show();
    Enter(form, {"12", "400", "5", "10", "20", true});
    if (closeBox)
        form.close();
    else
        QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
    QCOMPARE(Describe(form.Settings()), Describe(s));
    QVERIFY(m_shown.isEmpty());
}

void TestI2cSetting::retriesTakeDigitsOnly()
{
    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    form.Edit5->clear();
    // The letter, the minus sign and the blank are refused; 1, 2, 3 and 4 fill the four
    // characters, and 5 and 6 find no room. keyClicks() sends straight to the widget, so the
    // dialog need not be shown.
    QTest::keyClicks(form.Edit5, "1a2-3 456");
    QCOMPARE(form.Edit5->text(), QString("1234"));
    form.HexEdit3->clear();
    // x is no hex digit; 5 and e fill the two characters, the e in upper case, and c is dropped.
    QTest::keyClicks(form.HexEdit3, "x5ec");
    QCOMPARE(form.HexEdit3->text(), QString("5E"));
}

void TestI2cSetting::tabOrder()
{
    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    const QList<QWidget*> expected{form.Button8, form.Button1, form.Edit4, form.Edit6,
                                   form.CheckBox1, form.Edit3, form.Edit5, form.HexEdit3};
    QList<QWidget*> chain;
    QWidget* w = form.Button8;
    // The focus chain is a ring that also holds widgets Tab skips, so those are filtered out. The
    // walk ends back at Button8 or, if unexpected controls turn up, at nine entries; QCOMPARE then
    // fails instead of the loop running on.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
        w = w->nextInFocusChain();
    } while (w != form.Button8 && chain.size() <= expected.size());
    QCOMPARE(chain, expected);
}

void TestI2cSetting::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("maxLength");  // of the edit fields; 0 for the others

    // Places are relative to the named parent, Form2 being the dialog itself. A maxLength of 32767
    // is QLineEdit's own default, so those fields have no limit of their own.
    const auto row = [](const char* name, const char* parent, QRect place, const char* caption, int maxLength = 0) {
        QTest::newRow(name) << QString(name) << QString(parent) << place << QString::fromUtf8(caption) << maxLength;
    };
    row("GroupBox3", "Form2", {8, 8, 169, 101}, "I2C参数设置");
    row("StaticText6", "GroupBox3", {23, 22, 52, 17}, "设备地址");
    row("HexEdit3", "GroupBox3", {80, 16, 49, 21}, "", 2);
    row("StaticText7", "GroupBox3", {23, 46, 28, 17}, "频率");
    row("Edit3", "GroupBox3", {81, 42, 48, 21}, "", 32767);
    row("StaticText8", "GroupBox3", {133, 46, 22, 17}, "KHz");
    row("StaticText13", "GroupBox3", {23, 73, 52, 17}, "重发次数");
    row("Edit5", "GroupBox3", {81, 69, 48, 21}, "", 4);
    row("GroupBox7", "Form2", {195, 8, 202, 101}, "超时设置");
    row("StaticText9", "GroupBox7", {16, 22, 40, 17}, "读超时");
    row("Edit6", "GroupBox7", {81, 18, 48, 21}, "", 32767);
    row("StaticText12", "GroupBox7", {135, 22, 28, 17}, "毫秒");
    row("StaticText10", "GroupBox7", {16, 46, 40, 17}, "写超时");
    row("Edit4", "GroupBox7", {81, 42, 48, 21}, "", 32767);
    row("StaticText11", "GroupBox7", {135, 46, 28, 17}, "毫秒");
    row("CheckBox1", "GroupBox7", {16, 72, 150, 17}, "SCL Low Timeout Enable");
    row("Button8", "Form2", {416, 24, 54, 25}, "设置");
    row("Button1", "Form2", {416, 75, 54, 25}, "取消");
}

void TestI2cSetting::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(int, maxLength);

    const AdapterSettings s = InForce();
    TForm2 form(nullptr, &s);
    const auto* control = form.findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(Caption(control), caption);
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        QCOMPARE(edit->maxLength(), maxLength);
    // isVisibleTo() tells whether the control would show once the dialog does; isVisible() would
    // be false here because this test never shows the form.
    QVERIFY(control->isVisibleTo(&form));
}

void TestI2cSetting::formAsDesigned()
{
    QWidget owner;  // in a corner of the screen: the dialog centres on the desktop, not on its owner
    owner.setGeometry(0, 0, 120, 80);
    owner.show();
    const AdapterSettings s = InForce();
    TForm2 form(&owner, &s);
    form.show();

    QCOMPARE(form.windowTitle(), QString::fromUtf8("I2C设置"));
    QCOMPARE(form.size(), QSize(489, 120));
    QCOMPARE(form.minimumSize(), form.maximumSize());  // fixed dialog border
    QCOMPARE(form.font().pixelSize(), 11);
    // families() is the list the font asks for, so this holds even where Tahoma is not installed
    // and another face is drawn.
    QVERIFY(form.font().families().startsWith(QStringLiteral("Tahoma")));
    // availableGeometry() leaves out task bars and docks, so the dialog has to be centred in the
    // usable area rather than on the full screen.
    const QPoint offCentre = form.geometry().center() - form.screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2,  // the window frame
              qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
}

QTEST_MAIN(TestI2cSetting)
#include "test_i2c_setting.moc"

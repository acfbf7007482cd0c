// GPIO pin 5 (direction and level) and the clock output (on/off and divider). Every change goes straight
// to the bridge; the bridge's answers are not looked at, and the record keeps the values the user chose.
#include "app/main.h"

#include <QByteArray>
#include <QCheckBox>

#include "components/HexText.h"
#include "components/hexEdit.h"

namespace {

constexpr std::uint8_t kPin5Mask = 0x20;    // direction and latch bit of pin 5
constexpr std::uint8_t kClockOutOn = 0x01;  // special-function bit of the clock output
// The drive byte read at connect is never sent back: every configuration write asks for push-pull on
// every pin.
constexpr std::uint8_t kDriveAllPushPull = 0xFF;

void sendGpioConfig(const TMainForm& form)
{
    HidSmbus_SetGpioConfig(form.deviceHandle, form.settings.gpioDirection, kDriveAllPushPull,
                           form.settings.gpioSpecial, form.settings.clockDivider);
}

// The divider byte of a complete two-digit text; false for any other length.
bool dividerFromText(const QString& text, std::uint8_t& divider)
{
    if (text.size() != 2) {
        return false;
    }
    const QByteArray digits = text.toLatin1();
    std::uint8_t byte = 0;
    HexTextToBytes(digits.constData(), 2, &byte);
    divider = byte;
    return true;
}

}  // namespace

void TMainForm::CheckBox2Click()
{
    if (CheckBox2->isChecked()) {
        settings.gpioDirection |= kPin5Mask;
    } else {
        settings.gpioDirection &= static_cast<std::uint8_t>(~kPin5Mask);
    }
    sendGpioConfig(*this);
    HidSmbus_ReadLatch(deviceHandle, &settings.gpioLatch);
    // Only the user's clicks run CheckBox3Click, so showing the level read back writes nothing.
    CheckBox3->setChecked((settings.gpioLatch & kPin5Mask) != 0);
    CheckBox3->setEnabled(CheckBox2->isChecked());
}

void TMainForm::CheckBox3Click()
{
    if (CheckBox3->isChecked()) {
        settings.gpioLatch |= kPin5Mask;
    } else {
        settings.gpioLatch &= static_cast<std::uint8_t>(~kPin5Mask);
    }
    HidSmbus_WriteLatch(deviceHandle, settings.gpioLatch, kPin5Mask);
}

void TMainForm::CheckBox4Click()
{
    if (CheckBox4->isChecked()) {
        settings.gpioSpecial |= kClockOutOn;
        dividerFromText(HexEdit3->text(), settings.clockDivider);  // an incomplete text keeps the divider
        sendGpioConfig(*this);
        HexEdit3->setEnabled(true);
    } else {
        settings.gpioSpecial &= static_cast<std::uint8_t>(~kClockOutOn);
        sendGpioConfig(*this);
        HexEdit3->setEnabled(false);
    }
}

void TMainForm::HexEdit3Change()
{
    // Typing a divider sends nothing until both digits are there; deleting one keeps the last divider.
    if (dividerFromText(HexEdit3->text(), settings.clockDivider)) {
        sendGpioConfig(*this);
    }
}

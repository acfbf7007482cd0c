// Keeping the controls, the window title and the status bar in step with the connection and the settings.
#include "app/main.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QGroupBox>
#include <QTimer>
#include <cstring>

#include "app/StatusBar.h"
#include "components/hexEdit.h"
#include "platform/CodePage.h"

using namespace Qt::StringLiterals;

namespace {

constexpr std::uint8_t kPin5 = 1u << 5;
constexpr std::uint8_t kClockOutputOn = 1u << 0;

void setEnabledInOrder(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

}  // namespace

// The pin and clock boxes are set here with setChecked/setText, which raise neither `clicked` nor
// `textEdited`, the only signals their handlers listen to: what this method shows is what the adapter
// reported, so it is never sent back to the adapter.
void TMainForm::UpdateControlState() {
    if (connected) {
        Button7->setText(u"断开"_s);
        setEnabledInOrder({Button1, Button2, Button6, GroupBox4, GroupBox7}, true);
        CheckBox3->setChecked((settings.gpioLatch & kPin5) != 0);
        const bool pin5IsOutput = (settings.gpioDirection & kPin5) != 0;
        CheckBox2->setChecked(pin5IsOutput);
        CheckBox3->setEnabled(pin5IsOutput);
        const bool clockOn = (settings.gpioSpecial & kClockOutputOn) != 0;
        CheckBox4->setChecked(clockOn);
        HexEdit3->setText(clockOn ? QString::asprintf("%02X", unsigned(settings.clockDivider)) : QStringLiteral("00"));
        HexEdit3->setEnabled(clockOn);
        Button1->setText(polling ? u"结束轮询"_s : u"开始轮询"_s);
        const QByteArray serial(settings.serialString, int(strnlen(settings.serialString, sizeof settings.serialString)));
        setWindowTitle(u"MERIVAX适配器<"_s + platform::fromAnsi(serial) + QLatin1Char('>'));
    } else {
        Timer1->stop();
        polling = false;
        Button1->setText(u"开始轮询"_s);
        Button7->setText(u"连接"_s);
        setEnabledInOrder({Button1, Button2, Button6, GroupBox4, GroupBox7}, false);
        setWindowTitle(u"MERIVAX适配器"_s);
    }
}

void TMainForm::UpdateStatusBar() {
    StatusBar1->setPanelText(0, connected ? u"设备已连接  |"_s : u"设备未连接"_s);
    StatusBar1->setPanelText(1, QString::asprintf("设备地址:0x%02X", unsigned(settings.slaveAddress)));
    StatusBar1->setPanelText(2, QString::asprintf("频率:%uKHz", unsigned(settings.bitRate / 1000u)));
    StatusBar1->setPanelText(3, QString::asprintf("读超时:%dms", int(settings.readTimeout)));
    StatusBar1->setPanelText(4, QString::asprintf("写超时:%dms", int(settings.writeTimeout)));
    StatusBar1->setPanelText(5, QString::asprintf("重试次数:%d", int(settings.transferRetries)));
    StatusBar1->setPanelText(6, settings.sclLowTimeout ? u"SCL Low Timeout: 允许"_s : u"SCL Low Timeout: 禁止"_s);
}

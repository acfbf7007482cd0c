#include "dialogs/I2C_setting.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <cstdint>
#include <exception>
#include <utility>

#include "components/AutoSizeLabel.h"
#include "components/HexText.h"
#include "components/hexEdit.h"
#include "components/CaptionedGroupBox.h"
#include "dialogs/FormStyle.h"
#include "platform/Application.h"
#include "platform/CodePage.h"
#include "platform/HandlerBoundary.h"
#include "platform/Messages.h"
#include "platform/StrToInt.h"

namespace {

// 地址输入错!
const QByteArray kAddressError = QByteArrayLiteral("\xB5\xD8\xD6\xB7\xCA\xE4\xC8\xEB\xB4\xED!");
// 频率输入错!
const QByteArray kBitRateError = QByteArrayLiteral("\xC6\xB5\xC2\xCA\xCA\xE4\xC8\xEB\xB4\xED!");

// The bridge takes the bit rate in Hz as an unsigned 32-bit number: the kHz entry must be at least 1 and
// at most the largest count of thousands that fits.
constexpr int kMaxBitRateKHz = int(UINT32_MAX / 1000u);  // 4294967

// Its caption never changes; it only grows where the face in use needs more room than the design gave.
QLabel* StaticText(QWidget* parent, const QString& caption, int left, int top, int width, int height)
{
    return new TAutoSizeLabel(caption, QRect(left, top, width, height), parent);
}

QLineEdit* Edit(QWidget* parent, int left, int top, int width, int height)
{
    auto* edit = new QLineEdit(QStringLiteral("00"), parent);
    edit->setGeometry(left, top, width, height);
    return edit;
}

// The whole number in a field, or the field given the focus and the conversion error shown.
bool ReadNumber(QLineEdit* field, int& value)
{
    try {
        value = StrToInt(field->text());
        return true;
    } catch (const EConvertError&) {
        platform::TApplication::ShowException(std::current_exception());
        field->setFocus();
        field->selectAll();
        return false;
    }
}

}  // namespace

TForm2::TForm2(QWidget* owner, const AdapterSettings* inForce) : QDialog(owner)
{
    // Modal to its owner only: other windows of the program (the demo's simulator) stay usable.
    setWindowModality(Qt::WindowModal);
    CreateControls();
    if (inForce != nullptr)
        settings = *inForce;
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::CreateControls()
{
    setWindowTitle(QString::fromUtf8("I2C设置"));
    setFixedSize(489, 120);  // fixed dialog border
    dialogs::ApplyFormLook(this);

    GroupBox3 = new components::CaptionedGroupBox(QString::fromUtf8("I2C参数设置"), this);
    GroupBox3->setGeometry(8, 8, 169, 101);
    dialogs::ApplyFormLook(GroupBox3);
    StaticText6 = StaticText(GroupBox3, QString::fromUtf8("设备地址"), 23, 22, 52, 17);
    HexEdit3 = new THexEdit(GroupBox3);
    HexEdit3->setGeometry(80, 16, 49, 21);
    HexEdit3->setMaxLength(2);
    HexEdit3->setText(QStringLiteral("00"));
    StaticText7 = StaticText(GroupBox3, QString::fromUtf8("频率"), 23, 46, 28, 17);
    Edit3 = Edit(GroupBox3, 81, 42, 48, 21);
    StaticText8 = StaticText(GroupBox3, QStringLiteral("KHz"), 133, 46, 22, 17);
    StaticText13 = StaticText(GroupBox3, QString::fromUtf8("重发次数"), 23, 73, 52, 17);
    Edit5 = Edit(GroupBox3, 81, 69, 48, 21);
    Edit5->setText(QStringLiteral("2"));
    Edit5->setMaxLength(4);
    Edit5->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit5));

    GroupBox7 = new components::CaptionedGroupBox(QString::fromUtf8("超时设置"), this);
    GroupBox7->setGeometry(195, 8, 202, 101);
    StaticText9 = StaticText(GroupBox7, QString::fromUtf8("读超时"), 16, 22, 40, 17);
    Edit6 = Edit(GroupBox7, 81, 18, 48, 21);
    StaticText12 = StaticText(GroupBox7, QString::fromUtf8("毫秒"), 135, 22, 28, 17);
    StaticText10 = StaticText(GroupBox7, QString::fromUtf8("写超时"), 16, 46, 40, 17);
    Edit4 = Edit(GroupBox7, 81, 42, 48, 21);
    StaticText11 = StaticText(GroupBox7, QString::fromUtf8("毫秒"), 135, 46, 28, 17);
    CheckBox1 = new QCheckBox(QStringLiteral("SCL Low Timeout Enable"), GroupBox7);
    CheckBox1->setGeometry(16, 72, 150, 17);

    Button8 = new QPushButton(QString::fromUtf8("设置"), this);
    Button8->setGeometry(416, 24, 54, 25);
    Button1 = new QPushButton(QString::fromUtf8("取消"), this);
    Button1->setGeometry(416, 75, 54, 25);
    // Enter in any field presses "设置"; Escape cancels (QDialog's own Escape, the same as Button1Click).
    // Only while a button has the focus does Enter press that button instead.
    Button8->setDefault(true);
    platform::ConnectHandler(Button8, &QPushButton::clicked, this, &TForm2::Button8Click);
    platform::ConnectHandler(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    const std::pair<QWidget*, const char*> names[] = {
        {GroupBox3, "GroupBox3"},     {StaticText6, "StaticText6"}, {HexEdit3, "HexEdit3"},
        {StaticText7, "StaticText7"}, {Edit3, "Edit3"},             {StaticText8, "StaticText8"},
        {StaticText13, "StaticText13"}, {Edit5, "Edit5"},           {GroupBox7, "GroupBox7"},
        {StaticText9, "StaticText9"}, {Edit6, "Edit6"},             {StaticText12, "StaticText12"},
        {StaticText10, "StaticText10"}, {Edit4, "Edit4"},           {StaticText11, "StaticText11"},
        {CheckBox1, "CheckBox1"},     {Button8, "Button8"},         {Button1, "Button1"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));
    setObjectName(QStringLiteral("Form2"));

    QWidget* const tabOrder[] = {Button8, Button1, Edit4, Edit6, CheckBox1, Edit3, Edit5, HexEdit3};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    Button8->setFocus();
}

void TForm2::FormCreate()
{
    HexEdit3->setText(QString::asprintf("%02X", unsigned(settings.slaveAddress)));
    Edit3->setText(QString::asprintf("%d", int(settings.bitRate / 1000)));
    Edit5->setText(QString::asprintf("%d", int(settings.transferRetries)));
    Edit6->setText(QString::asprintf("%d", int(settings.readTimeout)));
    Edit4->setText(QString::asprintf("%d", int(settings.writeTimeout)));
    CheckBox1->setChecked(settings.sclLowTimeout != 0);
}

void TForm2::Button8Click()
{
    // Everything is read and checked first; the record changes only when all of it converts, so an
    // error leaves the dialog open with the copy as it was.
    const std::int32_t sclLowTimeout = CheckBox1->isChecked() ? 1 : 0;

    const QByteArray address = platform::toAnsi(HexEdit3->text());
    if (address.size() != 2) {
        platform::ShowMessage(kAddressError);
        HexEdit3->setFocus();
        return;
    }
    std::uint8_t slaveAddress = 0;
    HexTextToBytes(address.constData(), 2, &slaveAddress);

    int bitRateKHz = 0;
    int transferRetries = 0;
    int readTimeout = 0;
    int writeTimeout = 0;
    if (!ReadNumber(Edit3, bitRateKHz))
        return;
    if (bitRateKHz < 1 || bitRateKHz > kMaxBitRateKHz) {
        platform::ShowMessage(kBitRateError);
        Edit3->setFocus();
        Edit3->selectAll();
        return;
    }
    if (!ReadNumber(Edit5, transferRetries) || !ReadNumber(Edit6, readTimeout) || !ReadNumber(Edit4, writeTimeout))
        return;

    settings.sclLowTimeout = sclLowTimeout;
    settings.slaveAddress = slaveAddress;
    settings.bitRate = static_cast<std::uint32_t>(bitRateKHz) * 1000u;  // fits: checked above
    settings.transferRetries = static_cast<std::uint16_t>(transferRetries);  // the low 16 bits
    settings.readTimeout = static_cast<std::uint16_t>(readTimeout);
    settings.writeTimeout = static_cast<std::uint16_t>(writeTimeout);
    accept();
}

void TForm2::Button1Click()
{
    reject();
}

void TForm2::showEvent(QShowEvent* event)
{
    // Centred on the desktop, not on the owner.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

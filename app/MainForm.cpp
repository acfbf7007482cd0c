// Construction, start-up, close and tear-down of the main window, and the routing of device notices.
#include "app/main.h"

#include "app/AdapterIcon.h"
#include "app/CommandGate.h"
#include "app/CommandShortcuts.h"

#include <QCloseEvent>
#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include "platform/HandlerBoundary.h"

using namespace Qt::StringLiterals;

TMainForm* MainForm = nullptr;

namespace {

constexpr int kClientWidthPx = 805;
constexpr int kClientHeightPx = 502;
constexpr QRgb kBtnHighlight = 0xFFFFFF;  // the platform's clBtnHighlight

QFont windowFont() {
    // Tahoma where it is installed; otherwise the nearest sans, with a CJK face for the Chinese texts.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(11);
    return font;
}

}  // namespace

TMainForm::TMainForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(u"MERIVAX适配器"_s);
    setWindowIcon(AdapterIcon());
    setFont(windowFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(kBtnHighlight));
    setPalette(background);
    setAutoFillBackground(true);
    resize(kClientWidthPx, kClientHeightPx);
    setMinimumSize(kClientWidthPx, kClientHeightPx);  // the controls sit at fixed places: smaller cuts them off
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    CreateControls();
    CreateCommandRunner();
    ConnectHandlers();
    AddCommandShortcuts(*this);
    connected = false;
    polling = false;
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::LoadDefaultSettings() { SetDefaultBusSettings(settings); }

void TMainForm::FormCreate() {
    AddLog(u"欢迎使用MERIVAX适配器"_s, clBlue);
    LoadDefaultSettings();
    RegisterDeviceNotify();
    UpdateControlState();
    UpdateStatusBar();
    sentCount = 0;
}

void TMainForm::FormClose() { AddLog(u"设备已关闭"_s, clBlue); }

void TMainForm::FormDestroy() {
    if (formDestroyed)
        return;
    formDestroyed = true;
    HID_SMBUS_BOOL opened = 0;
    if (HidSmbus_IsOpened(deviceHandle, &opened) == HID_SMBUS_SUCCESS && opened)
        HidSmbus_Close(deviceHandle);  // a failed close at exit is not reported
    UnregisterDeviceNotify();
}

void TMainForm::Button8Click() { close(); }

bool TMainForm::event(QEvent* e) {
    if (e->type() == platform::DeviceChangeEvent::eventType()) {
        const auto* notice = static_cast<const platform::DeviceChangeEvent*>(e);
        if (commandGate->Waits()) {
            // Handled once the running command has ended, after what came before it.
            commandGate->NoticeLater(*notice);
            return true;
        }
        // A handler like the connected ones: what it throws stops here, not in Qt's event code.
        platform::RunHandler([this, notice] { OnDeviceChange(notice->wParam(), notice->lParam()); });
        return true;  // handled here, not passed on
    }
    return QWidget::event(e);
}

void TMainForm::closeEvent(QCloseEvent* e) {
    if (commandGate->Waits()) {
        // The command is cancelled first; the window closes once it has ended.
        CancelCommand();
        commandGate->CloseLater();
        e->ignore();
        return;
    }
    FormClose();
    e->accept();  // closing the main window ends the application
}

void TMainForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PlaceBottomStrip();
}

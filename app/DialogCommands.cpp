// The two modal windows of the main window: the bus settings dialog (Button2) and the About box (Button3).
// Each is created for one use and released when it closes, whatever happened meanwhile.
#include "app/main.h"

#include <QDialog>
#include <QString>
#include <memory>

#include "adapter/StatusText.h"
#include "core/AdapterSession.h"
#include "dialogs/I2C_setting.h"
#include "dialogs/about.h"

void TMainForm::Button2Click()
{
    const std::unique_ptr<TForm2> dialog = std::make_unique<TForm2>(this, &settings);
    if (dialog->exec() != QDialog::Accepted) {
        return;  // Cancel and the close box change nothing
    }
    settings = dialog->Settings();
    const HID_SMBUS_STATUS status = core::SendBusSettings(deviceHandle, settings);
    if (status != HID_SMBUS_SUCCESS) {
        // The record keeps the new values; the bridge gets them at the next connect. The status bar goes on
        // showing what the bridge holds.
        AddLog(QString::fromStdString(StatusText(status)), clRed);
        return;
    }
    acceptedSettings = settings;
    AddLog(QStringLiteral("设备配置完成!"), clBlue);
    UpdateStatusBar();
}

void TMainForm::Button3Click()
{
    const std::unique_ptr<TForm1> box = std::make_unique<TForm1>(this);
    box->exec();
}

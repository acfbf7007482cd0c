// Opening, closing and resetting the adapter, and the USB notices of bridges that come and go.
#include "app/main.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "adapter/StatusText.h"
#include "core/AdapterSession.h"
#include "platform/AdapterAccess.h"
#include "platform/CodePage.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char kBridgeNamePattern[] = "vid_10c4&pid_ea90";

QString statusLine(HID_SMBUS_STATUS status) { return QString::fromStdString(StatusText(status)); }

// Below a refused open, the likely cause and its fix when the device node's permissions keep this user out.
void LogAccessHint(TMainForm& form, std::uint32_t deviceIndex, HID_SMBUS_STATUS status) {
    if (status != HID_SMBUS_DEVICE_ACCESS_ERROR)
        return;
    char path[HID_SMBUS_DEVICE_STRLEN] = {};
    if (HidSmbus_GetString(deviceIndex, MERIVAX_VID, MERIVAX_PID, path, HID_SMBUS_GET_PATH_STR) != HID_SMBUS_SUCCESS)
        return;
    const QString hint = platform::AdapterAccessHint(path);
    if (!hint.isEmpty())
        form.AddLog(hint, clRed);
}

bool containsBridgePattern(const char* name) { return std::strstr(name, kBridgeNamePattern) != nullptr; }

// The interface name of a notice in the code page, lower-cased byte by byte, in a zeroed buffer of
// HID_SMBUS_DEVICE_STRLEN bytes. The name is read no further than the broadcast's own size says, and a
// name longer than the buffer is cut to leave room for the terminator.
void convertedInterfaceName(const platform::DEV_BROADCAST_HDR* broadcast, char (&buffer)[HID_SMBUS_DEVICE_STRLEN]) {
    std::memset(buffer, 0, sizeof buffer);
    const auto* deviceInterface = reinterpret_cast<const platform::DEV_BROADCAST_DEVICEINTERFACE_W*>(broadcast);
    constexpr std::size_t kNameOffset = offsetof(platform::DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    const std::size_t maxUnits =
        broadcast->dbch_size > kNameOffset ? (broadcast->dbch_size - kNameOffset) / sizeof(char16_t) : 0;
    const char16_t* name = deviceInterface->dbcc_name;
    std::size_t units = 0;
    while (units < maxUnits && name[units] != u'\0')
        ++units;
    const QByteArray ansi = platform::toAnsi(QString::fromUtf16(name, qsizetype(units)));
    const std::size_t kept = std::min<std::size_t>(std::size_t(ansi.size()), sizeof buffer - 1);
    std::memcpy(buffer, ansi.constData(), kept);
    for (std::size_t i = 0; i < kept; ++i) {
        if (buffer[i] >= 'A' && buffer[i] <= 'Z')
            buffer[i] = char(buffer[i] - 'A' + 'a');
    }
}

}  // namespace

bool TMainForm::FindAdapter(std::uint32_t& deviceIndex) {
    std::uint32_t count = 0;
    if (HidSmbus_GetNumDevices(&count, MERIVAX_VID, MERIVAX_PID) != HID_SMBUS_SUCCESS)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        char serial[HID_SMBUS_DEVICE_STRLEN] = {};
        if (HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, serial, HID_SMBUS_GET_SERIAL_STR) == HID_SMBUS_SUCCESS) {
            deviceIndex = i;
            return true;
        }
    }
    return false;
}

void TMainForm::Button7Click() {
    if (connected) {
        HidSmbus_Close(deviceHandle);  // a failed close still leaves the window disconnected
        connected = false;
        AddLog(u"设备已断开!"_s, clBlue);
        UpdateControlState();
        UpdateStatusBar();
        return;
    }

    std::uint32_t deviceIndex = 0;
    if (!FindAdapter(deviceIndex)) {
        AddLog(u"没有找到KORVELD设备!"_s, clRed);
        return;
    }
    HID_SMBUS_STATUS status = HidSmbus_Open(&deviceHandle, deviceIndex, MERIVAX_VID, MERIVAX_PID);
    if (status != HID_SMBUS_SUCCESS) {
        AddLog(statusLine(status), clRed);
        LogAccessHint(*this, deviceIndex, status);
        UpdateControlState();
        UpdateStatusBar();
        return;
    }
    connected = true;
    acceptedSettings.reset();  // a newly opened bridge runs with settings of its own until it accepts ours
    AddLog(u"设备打开成功!"_s, clBlue);

    // From here on a failed step leaves the adapter open and `connected` set without a refresh: the next
    // press of the button disconnects.
    std::uint8_t serialLength = 0;
    status = HidSmbus_GetSerialString(deviceHandle, settings.serialString, &serialLength);
    if (status != HID_SMBUS_SUCCESS) {
        AddLog(statusLine(status), clRed);
        return;
    }
    // The buffer holds 30 characters and the terminator; a longer length from the library is cut there.
    settings.serialString[std::min<int>(serialLength, HID_SMBUS_SERIAL_STRLEN)] = '\0';

    status = core::SendBusSettings(deviceHandle, settings);
    if (status != HID_SMBUS_SUCCESS) {
        AddLog(statusLine(status), clRed);
        return;
    }
    acceptedSettings = settings;
    AddLog(QStringLiteral("Set Address successful"), clBlue);

    status = HidSmbus_GetGpioConfig(deviceHandle, &settings.gpioDirection, &settings.gpioMode, &settings.gpioSpecial,
                                    &settings.clockDivider);
    if (status != HID_SMBUS_SUCCESS) {
        AddLog(statusLine(status), clRed);
        return;
    }
    HidSmbus_ReadLatch(deviceHandle, &settings.gpioLatch);  // a failed read leaves the latch as it was
    AddLog(u"读取设备配置完成!"_s, clBlue);
    UpdateControlState();
    UpdateStatusBar();
}

void TMainForm::Button6Click() {
    HID_SMBUS_BOOL opened = 0;
    if (HidSmbus_IsOpened(deviceHandle, &opened) != HID_SMBUS_SUCCESS || !opened)
        return;
    if (HidSmbus_Reset(deviceHandle) != HID_SMBUS_SUCCESS) {
        AddLog(u"设备复位失败!"_s, clRed);
        return;
    }
    AddLog(u"设备复位完成!"_s, clBlue);
    if (HidSmbus_Close(deviceHandle) != HID_SMBUS_SUCCESS) {
        AddLog(u"设备关闭失败!"_s, clRed);
        return;
    }
    AddLog(u"设备关闭完成!"_s, clBlue);
    connected = false;
    UpdateControlState();
    UpdateStatusBar();
}

void TMainForm::RegisterDeviceNotify() {
    platform::DEV_BROADCAST_DEVICEINTERFACE_W filter;
    std::memset(&filter, 0, sizeof filter);
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = platform::DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_reserved = 0;
    HidSmbus_GetHidGuid(filter.dbcc_classguid);
    notifyHandle = platform::RegisterDeviceNotification(this, &filter, 0);
}

void TMainForm::UnregisterDeviceNotify() {
    if (notifyHandle == 0)
        return;
    platform::UnregisterDeviceNotification(notifyHandle);
    notifyHandle = 0;
}

void TMainForm::OnDeviceChange(std::uint32_t event, const platform::DEV_BROADCAST_HDR* broadcast) {
    if (event != platform::DBT_DEVICEREMOVECOMPLETE && event != platform::DBT_DEVICEARRIVAL)
        return;
    if (broadcast == nullptr || broadcast->dbch_devicetype != platform::DBT_DEVTYP_DEVICEINTERFACE)
        return;

    char name[HID_SMBUS_DEVICE_STRLEN];
    convertedInterfaceName(broadcast, name);

    HID_SMBUS_BOOL opened = 0;
    HidSmbus_IsOpened(deviceHandle, &opened);  // a failed query leaves `opened` false

    if (event == platform::DBT_DEVICEREMOVECOMPLETE) {
        if (!opened)
            return;
        char openedPath[HID_SMBUS_DEVICE_STRLEN] = {};
        if (HidSmbus_GetOpenedString(deviceHandle, openedPath, HID_SMBUS_GET_PATH_STR) != HID_SMBUS_SUCCESS)
            return;
        openedPath[sizeof openedPath - 1] = '\0';
        if (std::strcmp(name, openedPath) == 0) {
            AddLog(u"当前KORVELD设备拔出"_s, clRed);
            connected = false;
            // The device is gone, so the handle is of no further use: release it now rather than keep a
            // stale open handle until the next connect overwrites it.
            HidSmbus_Close(deviceHandle);
            UpdateControlState();
            UpdateStatusBar();
        } else if (containsBridgePattern(name)) {
            AddLog(u"有KORVELD设备拔出"_s, clRed);
        }
        return;
    }

    if (containsBridgePattern(name))
        AddLog(u"新的KORVELD设备插上!"_s, clBlue);
}

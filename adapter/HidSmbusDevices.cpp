// Finding, naming, opening, closing and resetting bridges.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "adapter/DeviceStrings.h"
#include "adapter/HandleTable.h"
#include "adapter/HidSmbus.h"
#include "adapter/Reports.h"
#include "adapter/SessionAccess.h"

namespace {

using adapter::DeviceInfo;

std::vector<DeviceInfo> devicesOf(std::uint16_t vid, std::uint16_t pid) {
    const auto backend = adapter::CurrentDeviceBackend();
    if (!backend) return {};
    return backend->enumerate(vid, pid);
}

// Writes text into a device-string buffer, cut to fit with its terminator.
void copyDeviceString(const std::string& text, char* deviceString) {
    const std::size_t length = std::min<std::size_t>(text.size(), HID_SMBUS_DEVICE_STRLEN - 1);
    std::memcpy(deviceString, text.data(), length);
    deviceString[length] = '\0';
}

constexpr std::size_t kDeviceTextBytes = HID_SMBUS_DEVICE_STRLEN - 1;

// The text of a string option that enumeration already knows; false for an unknown option.
bool enumeratedString(const DeviceInfo& info, std::uint8_t option, std::string& text) {
    switch (option) {
    case HID_SMBUS_GET_VID_STR: text = adapter::HexId(info.vendorId); return true;
    case HID_SMBUS_GET_PID_STR: text = adapter::HexId(info.productId); return true;
    case HID_SMBUS_GET_PATH_STR: text = info.path; return true;
    case HID_SMBUS_GET_SERIAL_STR: text = adapter::NarrowUtf16(info.serial, kDeviceTextBytes); return true;
    case HID_SMBUS_GET_MANUFACTURER_STR: text = adapter::NarrowUtf16(info.manufacturer, kDeviceTextBytes); return true;
    case HID_SMBUS_GET_PRODUCT_STR: text = adapter::NarrowUtf16(info.product, kDeviceTextBytes); return true;
    default: return false;
    }
}

// {4D1E55B2-F16F-11CF-88CB-001111000030} as Windows lays a GUID out in memory: the first three fields
// little-endian, the last eight bytes as written.
constexpr std::uint8_t kHidInterfaceClassGuid[16] = {0xB2, 0x55, 0x1E, 0x4D, 0x6F, 0xF1, 0xCF, 0x11,
                                                     0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30};

}  // namespace

HID_SMBUS_STATUS HidSmbus_GetNumDevices(std::uint32_t* numDevices, std::uint16_t vid, std::uint16_t pid) {
    if (numDevices == nullptr) return HID_SMBUS_INVALID_PARAMETER;
    *numDevices = static_cast<std::uint32_t>(devicesOf(vid, pid).size());
    return HID_SMBUS_SUCCESS;
}

HID_SMBUS_STATUS HidSmbus_GetString(std::uint32_t deviceNum, std::uint16_t vid, std::uint16_t pid,
                                    char* deviceString, std::uint8_t option) {
    if (deviceString == nullptr) return HID_SMBUS_INVALID_PARAMETER;
    const std::vector<DeviceInfo> devices = devicesOf(vid, pid);
    if (deviceNum >= devices.size()) return HID_SMBUS_DEVICE_NOT_FOUND;
    std::string text;
    if (!enumeratedString(devices[deviceNum], option, text)) return HID_SMBUS_INVALID_PARAMETER;
    copyDeviceString(text, deviceString);
    return HID_SMBUS_SUCCESS;
}

HID_SMBUS_STATUS HidSmbus_GetOpenedString(HID_SMBUS_DEVICE device, char* deviceString, std::uint8_t option) {
    if (deviceString == nullptr) return HID_SMBUS_INVALID_PARAMETER;
    return adapter::WithOpenSession(device, [&](adapter::BridgeSession& session) -> HID_SMBUS_STATUS {
        std::string text;
        if (option == HID_SMBUS_GET_SERIAL_STR) {
            // Asked of the device itself, like HidSmbus_GetSerialString.
            std::u16string serial;
            if (!session.serialNumber(serial)) return HID_SMBUS_DEVICE_IO_FAILED;
            text = adapter::NarrowUtf16(serial, kDeviceTextBytes);
        } else if (!enumeratedString(session.info(), option, text)) {
            return HID_SMBUS_INVALID_PARAMETER;
        }
        copyDeviceString(text, deviceString);
        return HID_SMBUS_SUCCESS;
    });
}

HID_SMBUS_STATUS HidSmbus_GetHidGuid(void* guid) {
    if (guid == nullptr) return HID_SMBUS_INVALID_PARAMETER;
    std::memcpy(guid, kHidInterfaceClassGuid, sizeof kHidInterfaceClassGuid);
    return HID_SMBUS_SUCCESS;
}

HID_SMBUS_STATUS HidSmbus_Open(HID_SMBUS_DEVICE* device, std::uint32_t deviceNum, std::uint16_t vid,
                               std::uint16_t pid) {
    if (device == nullptr) return HID_SMBUS_INVALID_PARAMETER;
    const auto backend = adapter::CurrentDeviceBackend();
    if (!backend) return HID_SMBUS_DEVICE_NOT_FOUND;
    std::vector<DeviceInfo> devices = backend->enumerate(vid, pid);
    if (deviceNum >= devices.size()) return HID_SMBUS_DEVICE_NOT_FOUND;
    std::unique_ptr<adapter::DeviceConnection> connection = backend->open(devices[deviceNum].path);
    if (!connection) return HID_SMBUS_DEVICE_ACCESS_ERROR;
    *device = adapter::OpenHandles().add(
        std::make_shared<adapter::BridgeSession>(std::move(connection), std::move(devices[deviceNum])));
    return HID_SMBUS_SUCCESS;
}

HID_SMBUS_STATUS HidSmbus_Close(HID_SMBUS_DEVICE device) {
    // A handle whose chip was reset is still closed here once, so that reset-then-close succeeds.
    return adapter::OpenHandles().remove(device) ? HID_SMBUS_SUCCESS : HID_SMBUS_INVALID_HANDLE;
}

HID_SMBUS_STATUS HidSmbus_IsOpened(HID_SMBUS_DEVICE device, HID_SMBUS_BOOL* opened) {
    if (opened == nullptr) return HID_SMBUS_INVALID_PARAMETER;
    // Answers from the table alone: an unplugged adapter stays open until it is closed, so that its path
    // can still be asked for when its removal is noticed.
    const auto session = adapter::OpenHandles().find(device);
    if (!session) {
        *opened = 0;
        return HID_SMBUS_SUCCESS;
    }
    std::lock_guard<std::mutex> lock(session->exchangeMutex());
    *opened = session->isConnected() ? 1 : 0;
    return HID_SMBUS_SUCCESS;
}

HID_SMBUS_STATUS HidSmbus_Reset(HID_SMBUS_DEVICE device) {
    return adapter::WithOpenSession(device, [](adapter::BridgeSession& session) -> HID_SMBUS_STATUS {
        const HID_SMBUS_STATUS status = session.sendFeature(adapter::reports::encode(adapter::reports::ResetDevice{}));
        // The chip re-enumerates: this connection is dead, whatever else the handle is asked.
        if (status == HID_SMBUS_SUCCESS) session.disconnect();
        return status;
    });
}

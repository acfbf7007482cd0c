// Device-interface notices, the Linux stand-in for RegisterDeviceNotification and WM_DEVICECHANGE.
// A notice source (udev for real adapters, the simulated bridge for simulated ones) reports interfaces
// that arrive or go; every registered window receives a DeviceChangeEvent posted to it, so the notice is
// handled after the current event, by the window's event() override.
#pragma once

#include <QByteArray>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

namespace platform {

constexpr std::uint32_t WM_DEVICECHANGE = 0x0219;
constexpr std::uint32_t DBT_DEVICEARRIVAL = 0x8000;
constexpr std::uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr std::uint32_t DBT_DEVTYP_DEVICEINTERFACE = 5;

struct DEV_BROADCAST_HDR {
    std::uint32_t dbch_size;
    std::uint32_t dbch_devicetype;
    std::uint32_t dbch_reserved;
};

// Header, class GUID, then a zero-terminated UTF-16 name of any length (the struct declares one unit).
struct DEV_BROADCAST_DEVICEINTERFACE_W {
    std::uint32_t dbcc_size;
    std::uint32_t dbcc_devicetype;
    std::uint32_t dbcc_reserved;
    std::uint8_t dbcc_classguid[16];
    char16_t dbcc_name[1];
};
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) == 32, "notification filter layout");

using HDEVNOTIFY = std::uintptr_t;

// The posted message: wParam is the event code, lParam() points at the broadcast; null when there is none
// or when its bytes are fewer than a header or than the size its header gives.
class DeviceChangeEvent : public QEvent {
public:
    static QEvent::Type eventType();

    DeviceChangeEvent(std::uint32_t event, QByteArray broadcast);
    // Builds an interface broadcast (device type 5) carrying the given name.
    static DeviceChangeEvent* interfaceNotice(std::uint32_t event, const QString& interfaceName);

    std::uint32_t wParam() const { return m_event; }
    const DEV_BROADCAST_HDR* lParam() const;

private:
    std::uint32_t m_event;
    QByteArray m_broadcast;  // the bytes lParam points at; empty for a null pointer
};

// Something that watches interfaces come and go and reports them through DeliverDeviceNotice.
class DeviceNoticeSource {
public:
    virtual ~DeviceNoticeSource() = default;
    // Called on the GUI thread when the first registration is made and after the last one ends.
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The source the program uses (udev in merivax, the simulated bridge in merivax-demo and tests).
void SetDeviceNoticeSource(std::shared_ptr<DeviceNoticeSource> source);

// Posts a notice to every window registered for the HID interface class. Called by the sources.
void DeliverDeviceNotice(std::uint32_t event, const QString& interfaceName);

// 0 on failure (bad filter, no window). Flags 0: notices go to the window.
HDEVNOTIFY RegisterDeviceNotification(QObject* recipient, const void* notificationFilter, std::uint32_t flags);
bool UnregisterDeviceNotification(HDEVNOTIFY handle);

}  // namespace platform

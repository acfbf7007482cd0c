/*
 * Turns device-change events into stored notices and makes the registration that brings them:
 * Register() passes the HID filter and the recipient to the platform layer, and event() keeps what
 * arrives.
 */
#include "support/NoticeRecipient.h"

#include <cstring>

#include "adapter/HidSmbus.h"

bool Recipient::event(QEvent* e)
{
    if (e->type() != platform::DeviceChangeEvent::eventType())
        return QObject::event(e);
    const auto* notice = static_cast<const platform::DeviceChangeEvent*>(e);
    const auto* broadcast = reinterpret_cast<const platform::DEV_BROADCAST_DEVICEINTERFACE_W*>(notice->lParam());
    // Copies the name up to its terminating zero, so the notice stays valid after the event is
    // deleted.
    notices.append({notice->wParam(), QString::fromUtf16(broadcast->dbcc_name)});
    return true;
}

platform::DEV_BROADCAST_DEVICEINTERFACE_W HidFilter()
{
    platform::DEV_BROADCAST_DEVICEINTERFACE_W filter;
    std::memset(&filter, 0, sizeof filter);
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = platform::DBT_DEVTYP_DEVICEINTERFACE;
    HidSmbus_GetHidGuid(filter.dbcc_classguid);
    return filter;
}

platform::HDEVNOTIFY Register(QObject* recipient)
{
    const auto filter = HidFilter();
    return platform::RegisterDeviceNotification(recipient, &filter, 0);
}

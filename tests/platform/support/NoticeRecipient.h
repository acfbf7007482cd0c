// A window stand-in for the device-notice tests: registers for HID interface notices as the main window
// does and keeps every notice posted to it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>

#include "platform/DeviceNotify.h"

struct Notice {
    std::uint32_t event;
    QString name;
};

class Recipient : public QObject {
public:
    QList<Notice> notices;

protected:
    bool event(QEvent* e) override;
};

// The filter of the HID interface class (32 bytes, device type 5, the HID class GUID, no name).
platform::DEV_BROADCAST_DEVICEINTERFACE_W HidFilter();

// Registers the recipient with HidFilter() and flags 0; 0 when the registration is refused.
platform::HDEVNOTIFY Register(QObject* recipient);

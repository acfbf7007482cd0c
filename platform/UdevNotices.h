// Device notices for real adapters: a libudev monitor on the hidraw subsystem, read on the GUI thread
// through a socket notifier. Each hidraw node is named as the bridge library names it
// ("hid#vid_10c4&pid_ea90#/dev/hidraw3"), so a removal notice can be matched to the open adapter.
#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include "platform/DeviceNotify.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;
struct udev_device;

namespace platform {

// The interface name of a hidraw node from its parent HID device's HID_ID ("0003:000010C4:0000EA90":
// bus, vendor, product in hex). An HID_ID that does not read gives vendor and product 0000.
QString HidrawInterfaceName(const QByteArray& hidId, const QByteArray& devnode);

// Names of the hidraw nodes present. At a removal the parent device may already be gone, so the
// name given at arrival is kept to be handed out again.
class HidrawNameBook {
public:
    QString arrived(const QByteArray& devnode, const QByteArray& hidId);
    // The name given at arrival; for a node never seen, the name with vendor and product 0000.
    QString removed(const QByteArray& devnode);

private:
    QHash<QByteArray, QString> m_names;
};

class UdevNotices : public DeviceNoticeSource {
public:
    UdevNotices();
    ~UdevNotices() override;
    UdevNotices(const UdevNotices&) = delete;
    UdevNotices& operator=(const UdevNotices&) = delete;

    // Without udev (no netlink socket, a container) start() leaves the source silent.
    void start() override;
    void stop() override;

private:
    void readDevice();
    void learnPresentNodes();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    HidrawNameBook m_names;
};

}  // namespace platform

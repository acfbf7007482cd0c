/*
 * Turns udev's add and remove events for hidraw nodes into device notices that carry an interface
 * name. A socket notifier on the monitor's descriptor calls readDevice, which takes one event per
 * activation. Names are recorded by device node, from a scan at start and from each arrival, so
 * that a removal is announced under the name its arrival had.
 */
#include "platform/UdevNotices.h"

#include <QSocketNotifier>
#include <cstdio>
#include <libudev.h>

#include "adapter/HidApiBackend.h"

namespace platform {
namespace {

QByteArray HidIdOf(udev_device* hidraw)
{
    // The parent belongs to the hidraw device and is released with it, so it is not unreferenced
    // here.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    if (hid == nullptr)
        return {};
    return QByteArray(udev_device_get_property_value(hid, "HID_ID"));
}

}  // namespace

QString HidrawInterfaceName(const QByteArray& hidId, const QByteArray& devnode)
{
    unsigned bus = 0;
    unsigned vendor = 0;
    unsigned product = 0;
    // The three fields are hex: "0003:00001234:0000ABCD" gives vendor 0x1234 and product 0xABCD.
    // An empty or malformed id, or a number over 16 bits, falls back to zero for both, so the
    // casts below lose nothing.
    if (std::sscanf(hidId.constData(), "%x:%x:%x", &bus, &vendor, &product) != 3 || vendor > 0xFFFF ||
        product > 0xFFFF) {
        vendor = 0;
        product = 0;
    }
    return QString::fromStdString(adapter::HidrawInterfacePath(static_cast<std::uint16_t>(vendor),
                                                               static_cast<std::uint16_t>(product),
                                                               devnode.toStdString()));
}

QString HidrawNameBook::arrived(const QByteArray& devnode, const QByteArray& hidId)
{
    const QString name = HidrawInterfaceName(hidId, devnode);
    // Replaces an older entry for the same node, since a node name can be reused by another
    // device.
    m_names.insert(devnode, name);
    return name;
}

QString HidrawNameBook::removed(const QByteArray& devnode)
{
    const auto found = m_names.constFind(devnode);
    // A node that was never recorded still gets a name, built with zero vendor and product.
    if (found == m_names.constEnd())
        return HidrawInterfaceName(QByteArray(), devnode);
    // Copied before the erase, which invalidates the iterator.
    const QString name = *found;
    m_names.erase(found);
    return name;
}

UdevNotices::UdevNotices() = default;

UdevNotices::~UdevNotices()
{
    stop();
}

void UdevNotices::start()
{
    if (m_udev != nullptr)
        return;
    m_udev = udev_new();
    if (m_udev == nullptr)
        return;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        // Releases whatever was made so far and nulls the pointers, so a later start() can try
        // again.
        stop();
        return;
    }
    // Listening first, then the nodes already there: a node that comes in between is seen twice at worst.
    learnPresentNodes();
    m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readDevice(); });
}

void UdevNotices::stop()
{
    // The notifier goes first because it watches the descriptor that the monitor closes. Null
    // checks and resets make a repeated stop() harmless.
    m_notifier.reset();
    if (m_monitor != nullptr)
        udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    if (m_udev != nullptr)
        udev_unref(m_udev);
    m_udev = nullptr;
}

void UdevNotices::learnPresentNodes()
{
    udev_enumerate* enumerate = udev_enumerate_new(m_udev);
    if (enumerate == nullptr)
        return;
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        if (device == nullptr)
            continue;
        if (const char* devnode = udev_device_get_devnode(device))
            m_names.arrived(devnode, HidIdOf(device));
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
}

void UdevNotices::readDevice()
{
    udev_device* device = udev_monitor_receive_device(m_monitor);
    if (device == nullptr)
        return;
    // Actions other than add and remove deliver nothing, but the device reference is still
    // released below.
    const QByteArray action(udev_device_get_action(device));
    const char* devnode = udev_device_get_devnode(device);
    if (devnode != nullptr) {
        if (action == "add")
            DeliverDeviceNotice(DBT_DEVICEARRIVAL, m_names.arrived(devnode, HidIdOf(device)));
        else if (action == "remove")
            DeliverDeviceNotice(DBT_DEVICEREMOVECOMPLETE, m_names.removed(devnode));
    }
    udev_device_unref(device);
}

}  // namespace platform

/*
 * Keeps a process-wide registry of recipients and the one source that feeds them. The source runs
 * only while the registry holds an entry: the first registration starts it, removing the last
 * stops it. A reported notice is moved to the GUI thread if need be, then posted to each living
 * recipient as a separate event holding its own broadcast bytes.
 */
#include "platform/DeviceNotify.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

#include "adapter/HidSmbus.h"

namespace platform {
namespace {

// 12 bytes of header fields and 16 of GUID put the name at 28, although the padded struct takes
// 32.
constexpr std::size_t kNameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
constexpr std::uint32_t kDeviceNotifyWindowHandle = 0;

struct Registry {
    std::map<HDEVNOTIFY, QPointer<QObject>> recipients;
    // Incremented before use, so the first handle is 1 and 0 stays free to mean failure.
    HDEVNOTIFY lastHandle = 0;
    std::shared_ptr<DeviceNoticeSource> source;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

bool IsHidInterfaceFilter(const void* filter)
{
    // The common header first: only when it says 32 bytes of an interface filter is the rest read.
    DEV_BROADCAST_HDR common;
    std::memcpy(&common, filter, sizeof common);
    if (common.dbch_size != sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) || common.dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return false;
    DEV_BROADCAST_DEVICEINTERFACE_W header;
    std::memcpy(&header, filter, sizeof header);
    std::uint8_t hidGuid[16] = {};
    HidSmbus_GetHidGuid(hidGuid);
    return std::memcmp(header.dbcc_classguid, hidGuid, sizeof hidGuid) == 0;
}

bool OnGuiThread()
{
    // Without an application object there is no thread to hand over to, so the caller counts as
    // the GUI thread.
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace

QEvent::Type DeviceChangeEvent::eventType()
{
    // The static registers the type once; later calls must return the same number for handlers to
    // recognise the event.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

DeviceChangeEvent::DeviceChangeEvent(std::uint32_t event, QByteArray broadcast)
    : QEvent(eventType()), m_event(event), m_broadcast(std::move(broadcast))
{
}

DeviceChangeEvent* DeviceChangeEvent::interfaceNotice(std::uint32_t event, const QString& interfaceName)
{
    // Header and GUID, then the name with its terminator; never shorter than the declared struct.
    const std::size_t nameBytes = (static_cast<std::size_t>(interfaceName.size()) + 1) * sizeof(char16_t);
    // An empty name needs 28 + 2 = 30 bytes and is raised to 32; a name of three units needs 28 +
    // 8 = 36.
    const std::size_t total = std::max(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W), kNameOffset + nameBytes);
    QByteArray bytes(static_cast<qsizetype>(total), '\0');

    DEV_BROADCAST_DEVICEINTERFACE_W header{};
    header.dbcc_size = static_cast<std::uint32_t>(total);
    header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    header.dbcc_reserved = 0;
    HidSmbus_GetHidGuid(header.dbcc_classguid);
    // Only the 28 bytes before the name come from the struct. The name's terminator is left over
    // from the zero fill.
    std::memcpy(bytes.data(), &header, kNameOffset);
    std::memcpy(bytes.data() + kNameOffset, interfaceName.utf16(),
                static_cast<std::size_t>(interfaceName.size()) * sizeof(char16_t));
    return new DeviceChangeEvent(event, std::move(bytes));
}

const DEV_BROADCAST_HDR* DeviceChangeEvent::lParam() const
{
    // A handler reads the header and then as many bytes as the header's size says: bytes that cannot
    // hold that are handed out as no broadcast at all.
    if (m_broadcast.size() < qsizetype(sizeof(DEV_BROADCAST_HDR)))
        return nullptr;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(m_broadcast.constData());
    if (header->dbch_size < sizeof(DEV_BROADCAST_HDR) || header->dbch_size > std::size_t(m_broadcast.size()))
        return nullptr;
    return header;
}

void SetDeviceNoticeSource(std::shared_ptr<DeviceNoticeSource> source)
{
    Registry& r = registry();
    // With no registrations the source is merely stored, to be started by the first one; otherwise
    // the old source stops before the new one starts.
    const bool watching = !r.recipients.empty();
    if (watching && r.source)
        r.source->stop();
    r.source = std::move(source);
    if (watching && r.source)
        r.source->start();
}

void DeliverDeviceNotice(std::uint32_t event, const QString& interfaceName)
{
    // The registry belongs to the GUI thread; a source that reports from elsewhere is handed over.
    if (!OnGuiThread()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [event, interfaceName] { DeliverDeviceNotice(event, interfaceName); },
            Qt::QueuedConnection);
        return;
    }
    // postEvent takes ownership of the event, so each recipient needs its own. A destroyed
    // recipient reads as null and is skipped, but its entry stays, and keeps the source running,
    // until its handle is unregistered.
    for (const auto& [handle, recipient] : registry().recipients) {
        if (recipient)
            QCoreApplication::postEvent(recipient.data(), DeviceChangeEvent::interfaceNotice(event, interfaceName));
    }
}

HDEVNOTIFY RegisterDeviceNotification(QObject* recipient, const void* notificationFilter, std::uint32_t flags)
{
    if (recipient == nullptr || notificationFilter == nullptr || flags != kDeviceNotifyWindowHandle)
        return 0;
    if (!IsHidInterfaceFilter(notificationFilter))
        return 0;
    Registry& r = registry();
    const HDEVNOTIFY handle = ++r.lastHandle;
    r.recipients.emplace(handle, QPointer<QObject>(recipient));
    // The entry is added before start(), so a notice reported during start() already finds its
    // recipient.
    if (r.recipients.size() == 1 && r.source)
        r.source->start();
    return handle;
}

bool UnregisterDeviceNotification(HDEVNOTIFY handle)
{
    Registry& r = registry();
    // An unknown or already removed handle returns here, so a repeated call cannot stop the source
    // twice.
    if (r.recipients.erase(handle) == 0)
        return false;
    if (r.recipients.empty() && r.source)
        r.source->stop();
    return true;
}

}  // namespace platform

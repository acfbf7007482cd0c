/*
 * Registers one listener with the simulated backend and turns its callbacks into device notices;
 * m_listenerId marks the registration, so a repeated start() or stop() does nothing.
 */
#include "platform/sim/SimNotices.h"

#include <QString>

#include "sim/SimBackend.h"

namespace platform {

SimNotices::SimNotices(std::weak_ptr<sim::SimBackend> backend) : m_backend(std::move(backend)) {}

SimNotices::~SimNotices()
{
    stop();
}

void SimNotices::start()
{
    const auto backend = m_backend.lock();
    if (!backend || m_listenerId)
        return;
    m_listenerId = backend->addHotplugListener([](bool arrived, const std::string& path) {
        DeliverDeviceNotice(arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE, QString::fromStdString(path));
    });
}

void SimNotices::stop()
{
    if (!m_listenerId)
        return;
    // A backend already gone has nothing to unregister from; the id is cleared either way.
    if (const auto backend = m_backend.lock())
        backend->removeHotplugListener(*m_listenerId);
    m_listenerId.reset();
}

}  // namespace platform

#include "platform/SingleInstance.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

InstanceGuard::~InstanceGuard()
{
    if (m_fd >= 0)
        ::close(m_fd);  // closing drops the lock
}

QString InstanceGuard::lockFilePath(const QString& name)
{
    QString safeName = name;
    safeName.replace(u'/', u'_');
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty())
        return QFile::decodeName(runtimeDir) + u'/' + safeName + QStringLiteral(".lock");
    return QStringLiteral("/tmp/%1-%2.lock").arg(safeName).arg(::getuid());
}

bool InstanceGuard::acquire(const QString& name)
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(lockFilePath(name));
    // Close-on-exec: a program started from here must not inherit the lock and keep it past our end.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

}  // namespace platform

#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kHolderAnswerMs = 2000;

// The uid of the process at the other end of a connected local socket, or -1 when it cannot be told.
long peerUid(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return long(credentials.uid);
}

}  // namespace

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::socketName(const QString& name)
{
    // What tells sessions and systems apart; nothing here is trusted, only hashed. The runtime folder
    // tells sessions apart (it is never opened, so an unusable one does no harm). Separate roots on one
    // kernel (chroots, containers that share the network namespace, where abstract names meet) differ in
    // the identity of their root folder and in their machine id; the same root always gives the same.
    QCryptographicHash digester(QCryptographicHash::Sha256);
    digester.addData(qgetenv("XDG_RUNTIME_DIR"));
    struct stat root {};
    if (::stat("/", &root) == 0)
        digester.addData(QStringLiteral("\n%1:%2").arg(quint64(root.st_dev)).arg(quint64(root.st_ino)).toLatin1());
    QFile machineId(QStringLiteral("/etc/machine-id"));
    if (machineId.open(QIODevice::ReadOnly))
        digester.addData("\n" + machineId.read(64).trimmed());
    const QByteArray digest = digester.result().toHex().left(16);
    return QStringLiteral("%1.%2.%3").arg(name).arg(::getuid()).arg(QString::fromLatin1(digest));
}

InstanceGuard::Outcome InstanceGuard::acquire(const QString& name)
{
    if (m_server)
        return Outcome::Acquired;
    m_error.clear();
    const QString socket = socketName(name);
    // Twice: a holder that ends between our bind and our connect leaves the name free for a second bind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto server = std::make_unique<QLocalServer>(this);
        server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        if (server->listen(socket)) {
            m_server = server.release();
            acceptRequests();
            return Outcome::Acquired;
        }
        if (server->serverError() != QAbstractSocket::AddressInUseError) {
            m_error = QStringLiteral("cannot listen on the local socket @%1: %2").arg(socket, server->errorString());
            return Outcome::Unavailable;
        }
        const Outcome answer = askHolder(socket);
        if (answer != Outcome::Acquired)
            return answer;
    }
    m_error = QStringLiteral("the local socket @%1 is in use but does not answer").arg(socket);
    return Outcome::Unavailable;
}

// The name is taken: a live instance of ours is asked to come forward; a holder of another user is not
// ours. Acquired here means "nobody answered, try to bind again".
InstanceGuard::Outcome InstanceGuard::askHolder(const QString& socketName)
{
    QLocalSocket holder;
    holder.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    holder.connectToServer(socketName);
    if (!holder.waitForConnected(kHolderAnswerMs))
        return Outcome::Acquired;
    const long uid = peerUid(holder.socketDescriptor());
    if (uid != long(::getuid())) {
        m_error = QStringLiteral("the local socket @%1 is held by uid %2, not by this user").arg(socketName).arg(uid);
        return Outcome::Unavailable;
    }
    // The connection is the request; nothing needs to be said.
    holder.disconnectFromServer();
    return Outcome::AlreadyRunning;
}

void InstanceGuard::acceptRequests()
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* caller = m_server->nextPendingConnection()) {
            // Only a start by the same user may pull the window forward.
            const bool sameUser = peerUid(caller->socketDescriptor()) == long(::getuid());
            caller->disconnectFromServer();
            caller->deleteLater();
            if (sameUser)
                emit showRequested();
        }
    });
}

}  // namespace platform

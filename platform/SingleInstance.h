// The named guard that keeps a second instance out, and the channel by which a second start asks the
// running one to bring its window forward.
//
// The guard is a local socket in the kernel's abstract namespace whose name carries the user's uid (and a
// digest of the user's runtime folder, the root folder's identity and the machine id, so that separate
// sessions, tests with their own runtime folder, and separate roots on one kernel do not meet). Nothing is written to the file system, so no folder has to be trusted, and the
// kernel frees the name when the holder ends, however it ends: only a live holder keeps a second start out.
// Any local user can bind any abstract name, so the peer's uid is checked on both sides: a name held by
// another user does not count as "already running", and a request from another user is ignored.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

class InstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Acquired,        // this process now holds the guard
        AlreadyRunning,  // a live instance of this user holds it; it has been asked to come forward
        Unavailable,     // no guard could be made (see errorString()); the program may start without it
    };

    explicit InstanceGuard(QObject* parent = nullptr);
    ~InstanceGuard() override;

    // Takes the guard of that name, held until this object goes or the process ends. Calling it again
    // once acquired answers Acquired.
    Outcome acquire(const QString& name);
    // Why the last acquire() answered Unavailable.
    QString errorString() const { return m_error; }

    // The abstract socket name of the guard for this user on this system:
    // "<name>.<uid>.<digest of $XDG_RUNTIME_DIR, the root folder's device and inode, /etc/machine-id>".
    static QString socketName(const QString& name);

signals:
    // A later start of the same user found this guard held and asks for the window.
    void showRequested();

private:
    Outcome askHolder(const QString& socketName);
    void acceptRequests();

    QLocalServer* m_server = nullptr;
    QString m_error;
};

}  // namespace platform

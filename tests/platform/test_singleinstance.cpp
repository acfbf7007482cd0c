// The single-instance guard, with real second processes: forked holders, a holder that is killed, and
// (as root) processes of another user that bind the guard's name first or knock on it.
#include <QtTest>

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SingleInstance.h"

namespace {

using Outcome = platform::InstanceGuard::Outcome;

// The guard's name in these tests: the program's own name with this process's id, so that a program of
// this user running beside the tests (whose guard has the plain name) is none of theirs.
const QString kGuardName = QStringLiteral("RunOnlyOneInstance.test%1").arg(::getpid());

// A forked process that tries the guard and, having it, keeps it until it is killed; with a root folder,
// it tries from inside a chroot there (another system on the same kernel).
class Holder {
public:
    explicit Holder(const QString& name, const QString& root = {})
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            if (!root.isEmpty() && (::chroot(QFile::encodeName(root).constData()) != 0 || ::chdir("/") != 0))
                ::_exit(3);
            platform::InstanceGuard guard;
            const char answer = char('0' + int(guard.acquire(name)));
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        if (m_pid > 0 && ::read(ready[0], &answer, 1) == 1)
            m_outcome = Outcome(answer - '0');
        ::close(ready[0]);
    }
    ~Holder() { kill(); }

    bool holds() const { return m_outcome == Outcome::Acquired; }
    Outcome outcome() const { return m_outcome; }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    Outcome m_outcome = Outcome::Unavailable;
};

// This test program run as the user nobody, in one of the roles of main() below. The program is copied
// to a folder that user can read.
class OtherUser {
public:
    bool start(const QStringList& roleArguments)
    {
        if (!m_copyDir.isValid())
            return false;
        const QString copy = m_copyDir.filePath(QStringLiteral("other-user"));
        if (!QFile::copy(QCoreApplication::applicationFilePath(), copy))
            return false;
        QFile::setPermissions(m_copyDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        m_process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=nobody"),
                                                               QStringLiteral("--regid=nogroup"),
                                                               QStringLiteral("--clear-groups"), copy} +
                                                       roleArguments);
        return m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000) &&
               m_process.readLine().startsWith("ready");
    }
    bool finish() { return m_process.waitForFinished(5000) && m_process.exitCode() == 0; }
    ~OtherUser()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QTemporaryDir m_copyDir{QStringLiteral("/tmp/merivax-guard-test-XXXXXX")};
    QProcess m_process;
};

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void liveHolderKeepsSecondOutAndIsAskedForward();
    void killedHolderReleases();
    void secondGuardInSameProcessIsRefused();
    void namesAndSessionsAreIndependent();
    void unusableRuntimeFolderDoesNotMatter();
    void startedProgramsDoNotInheritTheGuard();
    void nameHeldByAnotherUserIsNotARunningInstance();
    void anotherUserCannotPullTheWindowForward();
    void separateRootsDoNotMeet();

private:
    QTemporaryDir m_runtimeDir;
};

void TestSingleInstance::init()
{
    // A session of this test's own, so that a running instance of the program does not take part.
    QVERIFY(m_runtimeDir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
}

void TestSingleInstance::liveHolderKeepsSecondOutAndIsAskedForward()
{
    platform::InstanceGuard first;
    QSignalSpy asked(&first, &platform::InstanceGuard::showRequested);
    QCOMPARE(first.acquire(kGuardName), Outcome::Acquired);

    Holder second(kGuardName);
    QCOMPARE(second.outcome(), Outcome::AlreadyRunning);
    QVERIFY(asked.wait(5000));
    QCOMPARE(asked.count(), 1);
}

void TestSingleInstance::killedHolderReleases()
{
    Holder holder(kGuardName);
    QVERIFY(holder.holds());
    holder.kill();
    platform::InstanceGuard next;
    QCOMPARE(next.acquire(kGuardName), Outcome::Acquired);
    Holder late(kGuardName);
    QCOMPARE(late.outcome(), Outcome::AlreadyRunning);
}

void TestSingleInstance::secondGuardInSameProcessIsRefused()
{
    auto first = std::make_unique<platform::InstanceGuard>();
    QCOMPARE(first->acquire(kGuardName), Outcome::Acquired);
    QCOMPARE(first->acquire(kGuardName), Outcome::Acquired);
    platform::InstanceGuard second;
    QCOMPARE(second.acquire(kGuardName), Outcome::AlreadyRunning);
    first.reset();
    QCOMPARE(second.acquire(kGuardName), Outcome::Acquired);
}

void TestSingleInstance::namesAndSessionsAreIndependent()
{
    Holder holder(kGuardName);
    QVERIFY(holder.holds());
    platform::InstanceGuard other;
    QCOMPARE(other.acquire("SomeOtherProgram"), Outcome::Acquired);

    QTemporaryDir otherSession;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otherSession.path()));
    platform::InstanceGuard sameNameOtherSession;
    QCOMPARE(sameNameOtherSession.acquire(kGuardName), Outcome::Acquired);
    QVERIFY(platform::InstanceGuard::socketName("RunOnlyOneInstance").contains(QStringLiteral(".%1.").arg(::getuid())));
}

// Nothing of the guard lives in the runtime folder: a folder that is missing, not a folder, or not ours
// changes nothing, and a missing variable still gives a guard.
void TestSingleInstance::unusableRuntimeFolderDoesNotMatter()
{
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    for (const QByteArray& runtimeDir : {QByteArray("/nonexistent/run/user"), QFile::encodeName(notAFolder.fileName()),
                                         QByteArray("/"), QByteArray()}) {
        qputenv("XDG_RUNTIME_DIR", runtimeDir);
        if (runtimeDir.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        Holder holder(kGuardName);
        QVERIFY2(holder.holds(), runtimeDir.constData());
        platform::InstanceGuard second;
        QCOMPARE(second.acquire(kGuardName), Outcome::AlreadyRunning);
    }
}

void TestSingleInstance::startedProgramsDoNotInheritTheGuard()
{
    auto guard = std::make_unique<platform::InstanceGuard>();
    QCOMPARE(guard->acquire(kGuardName), Outcome::Acquired);
    QProcess child;
    child.start("sleep", {"30"});
    QVERIFY(child.waitForStarted());
    guard.reset();

    platform::InstanceGuard next;
    const Outcome outcome = next.acquire(kGuardName);
    child.kill();
    child.waitForFinished();
    QCOMPARE(outcome, Outcome::Acquired);
}

// Another local user binds the name our guard would have: that is not an instance of ours, so the
// program may start (without a guard), and the reason names the other uid.
void TestSingleInstance::nameHeldByAnotherUserIsNotARunningInstance()
{
    if (::getuid() != 0)
        QSKIP("needs root to run a process as another user");
    OtherUser squatter;
    QVERIFY(squatter.start({QStringLiteral("--hold"), platform::InstanceGuard::socketName(kGuardName)}));
    platform::InstanceGuard guard;
    QCOMPARE(guard.acquire(kGuardName), Outcome::Unavailable);
    QVERIFY2(guard.errorString().contains(QStringLiteral("uid 65534")), qPrintable(guard.errorString()));
}

void TestSingleInstance::anotherUserCannotPullTheWindowForward()
{
    if (::getuid() != 0)
        QSKIP("needs root to run a process as another user");
    platform::InstanceGuard guard;
    QSignalSpy asked(&guard, &platform::InstanceGuard::showRequested);
    QCOMPARE(guard.acquire(kGuardName), Outcome::Acquired);
    OtherUser knocker;
    QVERIFY(knocker.start({QStringLiteral("--knock"), platform::InstanceGuard::socketName(kGuardName)}));
    QVERIFY(knocker.finish());  // it did reach the socket
    QTest::qWait(300);
    QCOMPARE(asked.count(), 0);

    Holder sameUser(kGuardName);  // the same request from this user is heard
    QCOMPARE(sameUser.outcome(), Outcome::AlreadyRunning);
    QVERIFY(asked.wait(5000));
}

// Two roots on one kernel share the abstract names (a chroot, or a container in the host's network
// namespace): the same user's instance in the other root is not ours, even with the same machine id and
// the same (or no) runtime folder. The same root in another process still meets it.
void TestSingleInstance::separateRootsDoNotMeet()
{
    if (::getuid() != 0)
        QSKIP("needs root to chroot");
    QTemporaryDir otherRoot;
    QVERIFY(otherRoot.isValid());
    QVERIFY(QDir(otherRoot.path()).mkpath(QStringLiteral("etc")));
    if (QFile::exists(QStringLiteral("/etc/machine-id")))
        QVERIFY(QFile::copy(QStringLiteral("/etc/machine-id"), otherRoot.filePath(QStringLiteral("etc/machine-id"))));
    for (const bool runtimeFolder : {true, false}) {
        if (!runtimeFolder)
            qunsetenv("XDG_RUNTIME_DIR");
        Holder here(kGuardName);
        QVERIFY(here.holds());
        Holder inOtherRoot(kGuardName, otherRoot.path());
        QCOMPARE(inOtherRoot.outcome(), Outcome::Acquired);
        Holder sameRoot(kGuardName);
        QCOMPARE(sameRoot.outcome(), Outcome::AlreadyRunning);
    }
}

// Roles of this program as the other user: "--hold NAME" binds the abstract name and waits to be killed;
// "--knock NAME" connects to it once. Each prints "ready" when it has done so.
int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--hold") == 0 || std::strcmp(argv[1], "--knock") == 0)) {
        QCoreApplication app(argc, argv);
        const QString name = QString::fromLocal8Bit(argv[2]);
        QLocalServer server;
        QLocalSocket socket;
        bool done = false;
        if (std::strcmp(argv[1], "--hold") == 0) {
            server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
            done = server.listen(name);
        } else {
            socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
            socket.connectToServer(name);
            done = socket.waitForConnected(5000);
        }
        std::puts(done ? "ready" : "failed");
        std::fflush(stdout);
        if (!done)
            return 1;
        if (std::strcmp(argv[1], "--hold") == 0)
            for (;;)
                ::pause();
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_singleinstance.moc"

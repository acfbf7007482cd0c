#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SingleInstance.h"

namespace {

// A second process that takes the guard and keeps it until it is killed.
class Holder {
public:
    explicit Holder(const QString& name)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            platform::InstanceGuard guard;
            const char answer = guard.acquire(name) ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        if (m_pid > 0 && ::read(ready[0], &answer, 1) == 1)
            m_holds = answer == 'y';
        ::close(ready[0]);
    }
    ~Holder() { kill(); }

    bool holds() const { return m_holds; }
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
    bool m_holds = false;
};

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void lockFileLivesInRuntimeFolder();
    void liveHolderKeepsSecondOut();
    void killedHolderReleases();
    void secondGuardInSameProcessIsRefused();
    void namesAreIndependent();
    void startedProgramsDoNotInheritTheGuard();

private:
    QTemporaryDir m_runtimeDir;
};

void TestSingleInstance::init()
{
    // A private runtime folder, so that a running instance of the program does not disturb the test.
    QVERIFY(m_runtimeDir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
}

void TestSingleInstance::lockFileLivesInRuntimeFolder()
{
    QCOMPARE(platform::InstanceGuard::lockFilePath("RunOnlyOneInstance"),
             m_runtimeDir.path() + "/RunOnlyOneInstance.lock");
    platform::InstanceGuard guard;
    QVERIFY(guard.acquire("RunOnlyOneInstance"));
    QVERIFY(QFile::exists(m_runtimeDir.path() + "/RunOnlyOneInstance.lock"));

    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(platform::InstanceGuard::lockFilePath("a/b"), QStringLiteral("/tmp/a_b-%1.lock").arg(::getuid()));
}

void TestSingleInstance::liveHolderKeepsSecondOut()
{
    Holder holder("RunOnlyOneInstance");
    QVERIFY(holder.holds());
    platform::InstanceGuard second;
    QVERIFY(!second.acquire("RunOnlyOneInstance"));
}

void TestSingleInstance::killedHolderReleases()
{
    Holder holder("RunOnlyOneInstance");
    QVERIFY(holder.holds());
    holder.kill();
    platform::InstanceGuard next;
    QVERIFY(next.acquire("RunOnlyOneInstance"));
    Holder late("RunOnlyOneInstance");
    QVERIFY(!late.holds());
}

void TestSingleInstance::secondGuardInSameProcessIsRefused()
{
    auto first = std::make_unique<platform::InstanceGuard>();
    QVERIFY(first->acquire("RunOnlyOneInstance"));
    platform::InstanceGuard second;
    QVERIFY(!second.acquire("RunOnlyOneInstance"));
    first.reset();
    QVERIFY(second.acquire("RunOnlyOneInstance"));
}

void TestSingleInstance::namesAreIndependent()
{
    Holder holder("RunOnlyOneInstance");
    QVERIFY(holder.holds());
    platform::InstanceGuard other;
    QVERIFY(other.acquire("SomeOtherProgram"));
}

void TestSingleInstance::startedProgramsDoNotInheritTheGuard()
{
    auto guard = std::make_unique<platform::InstanceGuard>();
    QVERIFY(guard->acquire("RunOnlyOneInstance"));
    QProcess child;
    child.start("sleep", {"30"});
    QVERIFY(child.waitForStarted());
    guard.reset();

    platform::InstanceGuard next;
    const bool acquired = next.acquire("RunOnlyOneInstance");
    child.kill();
    child.waitForFinished();
    QVERIFY(acquired);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"

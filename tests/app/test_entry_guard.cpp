// The program's single-instance guard where it cannot be trusted or the session is odd, with real
// merivax-demo processes: a guard name taken by another user does not keep the program out (it starts,
// and says so on standard error), and a runtime folder the user cannot use still gives one instance.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SingleInstance.h"

using namespace Qt::StringLiterals;

namespace {

QString demoProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../app/merivax-demo"));
}

// A merivax-demo, offscreen, in the given session; as the user nobody when asked (needs root).
std::unique_ptr<QProcess> startDemo(const QString& runtimeDir, bool asNobody) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    process->setProcessEnvironment(environment);
    if (asNobody)
        process->start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                   QStringLiteral("--clear-groups"), demoProgram()});
    else
        process->start(demoProgram(), QStringList());
    return process;
}

void stop(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// A forked process that, as the user nobody, binds the abstract name this user's guard would take.
class Squatter {
public:
    explicit Squatter(const QString& socketName) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            char answer = 'n';
            if (::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0) {
                QLocalServer server;
                server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
                if (server.listen(socketName))
                    answer = 'y';
                if (::write(ready[1], &answer, 1) == 1 && answer == 'y')
                    for (;;)
                        ::pause();
            }
            ::_exit(1);
        }
        ::close(ready[1]);
        char answer = 0;
        m_holds = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~Squatter() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool holds() const { return m_holds; }

private:
    pid_t m_pid = -1;
    bool m_holds = false;
};

}  // namespace

class EntryGuardTest : public QObject {
    Q_OBJECT

private slots:
    void nameTakenByAnotherUserLetsTheProgramStart();
    void unusableRuntimeFolderStillKeepsOneInstance();
};

void EntryGuardTest::nameTakenByAnotherUserLetsTheProgramStart() {
    if (::getuid() != 0)
        QSKIP("needs root to run a process as another user");
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));  // the demo's session, for the name
    Squatter squatter(platform::InstanceGuard::socketName(QStringLiteral("RunOnlyOneInstance")));
    QVERIFY(squatter.holds());

    std::unique_ptr<QProcess> demo = startDemo(runtimeDir.path(), false);
    QVERIFY(demo->waitForStarted(10000));
    QVERIFY2(!demo->waitForFinished(3000), "the program runs although another user holds the name");
    const QString errors = QString::fromUtf8(demo->readAllStandardError());
    stop(*demo);
    QVERIFY2(errors.contains(QStringLiteral("held by uid 65534")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("starting without the single-instance guard")), qPrintable(errors));
    QVERIFY(!errors.contains(u"程序已经运行!"_s));
}

// A runtime folder that is root's own (0700) to the user nobody, or one that does not exist: the guard
// does not live there, so the second start is still kept out and the first still runs.
void EntryGuardTest::unusableRuntimeFolderStillKeepsOneInstance() {
    QVERIFY2(QFileInfo(demoProgram()).isExecutable(), qPrintable(demoProgram()));
    const bool asNobody = ::getuid() == 0;
    QTemporaryDir rootsOwn;
    QVERIFY(QFile::setPermissions(rootsOwn.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString runtimeDir = asNobody ? rootsOwn.path() : rootsOwn.path() + QStringLiteral("/missing");

    std::unique_ptr<QProcess> first = startDemo(runtimeDir, asNobody);
    QVERIFY(first->waitForStarted(10000));
    QVERIFY2(!first->waitForFinished(2000), qPrintable(QString::fromUtf8(first->readAllStandardError())));
    std::unique_ptr<QProcess> second = startDemo(runtimeDir, asNobody);
    QVERIFY(second->waitForStarted(10000));
    const bool secondEnded = second->waitForFinished(15000);
    const QString secondErrors = QString::fromUtf8(second->readAllStandardError());
    const bool firstRuns = first->state() == QProcess::Running;
    stop(*first);
    stop(*second);
    QVERIFY2(secondEnded, "the second start was not kept out");
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(secondErrors.contains(u"程序已经运行!"_s), qPrintable(secondErrors));
    QVERIFY(firstRuns);
}

QTEST_GUILESS_MAIN(EntryGuardTest)
#include "test_entry_guard.moc"

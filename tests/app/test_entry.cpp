// The program's entry: only one instance runs. Two copies of merivax-demo are started side by side; one
// keeps running with its window, the other shows the message and ends by itself with exit code 0. A
// copy that had made its window would run until that window closed, so ending unasked means no window.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString demoProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../app/merivax-demo"));
}

std::unique_ptr<QProcess> startDemo(const QString& runtimeDir) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A folder of this test's own, so that a demo running elsewhere on the machine does not take part.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    process->setProcessEnvironment(environment);
    process->start(demoProgram(), QStringList());
    return process;
}

void stop(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
}

}  // namespace

class EntryTest : public QObject {
    Q_OBJECT

private slots:
    void secondStartShowsMessageAndEnds();
};

void EntryTest::secondStartShowsMessageAndEnds() {
    QVERIFY2(QFileInfo(demoProgram()).isExecutable(), qPrintable(demoProgram()));
    QTemporaryDir runtimeDir;
    QVERIFY(QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    std::unique_ptr<QProcess> first = startDemo(runtimeDir.path());
    QVERIFY(first->waitForStarted(10000));
    std::unique_ptr<QProcess> second = startDemo(runtimeDir.path());
    QVERIFY(second->waitForStarted(10000));

    // Whichever took the guard first stays; the other one ends. Waiting is bounded so that a program
    // that never ends fails the test instead of hanging it.
    QProcess* ended = nullptr;
    QProcess* running = nullptr;
    for (int slice = 0; slice < 600 && !ended; ++slice) {
        if (first->waitForFinished(25)) {
            ended = first.get();
            running = second.get();
        } else if (second->waitForFinished(25)) {
            ended = second.get();
            running = first.get();
        }
    }
    if (!ended) {
        stop(*first);
        stop(*second);
        QFAIL("neither copy ended: the second start was not kept out");
    }

    const QString endedErrors = QString::fromUtf8(ended->readAllStandardError());
    QCOMPARE(ended->exitStatus(), QProcess::NormalExit);
    QCOMPARE(ended->exitCode(), 0);
    QVERIFY2(endedErrors.contains(u"程序已经运行!"_s), qPrintable(endedErrors));

    QVERIFY2(running->state() == QProcess::Running, "the copy that holds the guard keeps running");
    stop(*running);
    QVERIFY(!QString::fromUtf8(running->readAllStandardError()).contains(u"程序已经运行!"_s));
}

QTEST_GUILESS_MAIN(EntryTest)
#include "test_entry.moc"

// merivax-virtual-adapter as a user runs it, where the kernel's uhid cannot be had: one line saying which
// and what to do, exit 2; and a wrong option refused before anything is opened.
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// exitCode stays -1 unless the program ended by itself, so a timeout or a crash can't pass for the
// exit code 2 the tests expect.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Starts the adapter program directly, or through setpriv when asUser is given, and waits up to 30
// seconds for it to end. Output is collected only after that, so a run that timed out comes back
// with both texts empty.
Run run(const QStringList& arguments, const QString& asUser = {}) {
    QProcess process;
    if (asUser.isEmpty()) {
        process.start(QStringLiteral(MERIVAX_VIRTUAL_ADAPTER), arguments);
    } else {
        // setpriv changes the user and then executes the adapter in its own place, so the exit
        // code and the output are the adapter's. Clearing the supplementary groups keeps root's
        // groups from granting access.
        process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=") + asUser, QStringLiteral("--regid=nogroup"),
                                                             QStringLiteral("--clear-groups"), QStringLiteral(MERIVAX_VIRTUAL_ADAPTER)} +
                                                     arguments);
    }
    Run result;
    if (!process.waitForFinished(30000)) {
        // The second wait reaps the killed process before QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return result;
    }
    // After a crash exitCode() means nothing, hence the check of the exit status first.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

}  // namespace

class VirtualAdapterProgramTest : public QObject {
    Q_OBJECT
private slots:
    void withoutUhidSaysWhyInOneLine_data();
    void withoutUhidSaysWhyInOneLine();
    void refusesWrongOptions_data();
    void refusesWrongOptions();
};

// `exists` picks the cause: false leaves the path missing, true puts a file there that the user
// may not open.
void VirtualAdapterProgramTest::withoutUhidSaysWhyInOneLine_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("expected");
    QTest::newRow("module not loaded") << false << QStringLiteral("modprobe uhid");
    QTest::newRow("not root") << true << QStringLiteral("permission denied");
}

void VirtualAdapterProgramTest::withoutUhidSaysWhyInOneLine() {
    QFETCH(bool, exists);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A stand-in for /dev/uhid that only root may open: a plain file of mode 0600 in the test's folder.
    const QString uhid = folder.filePath(QStringLiteral("uhid"));
    QString user;
    if (exists) {
        if (::geteuid() != 0) QSKIP("the refused node belongs to root, and this test does not run as root");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) QSKIP("setpriv (util-linux) is missing");
        QFile file(uhid);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(::chmod(qPrintable(uhid), 0600) == 0);
        // QTemporaryDir creates its folder for the owner alone. Opened to 0755, it lets nobody
        // reach the file, so the refusal comes from the file's own mode.
        QVERIFY(::chmod(qPrintable(folder.path()), 0755) == 0);
        user = QStringLiteral("nobody");
    }
    const Run result = run({QStringLiteral("--uhid"), uhid}, user);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(expected), qPrintable(result.err));
    QVERIFY2(result.err.contains(uhid), qPrintable(result.err));
    // Exactly one line feed means one complete line.
    QCOMPARE(result.err.count(u'\n'), 1);
    QVERIFY(result.out.isEmpty());
}

void VirtualAdapterProgramTest::refusesWrongOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown part") << QStringList{QStringLiteral("--sim-device"), QStringLiteral("24C99@0x50")} << QStringLiteral("24C99");
    QTest::newRow("two parts on one address")
        << QStringList{QStringLiteral("--sim-device"), QStringLiteral("24C02@0x50"), QStringLiteral("--sim-device"), QStringLiteral("REG@0x50")}
        << QStringLiteral("both answer");
    // All 31 characters are plain ASCII, so only the length can be at fault; the next row is three
    // characters long, so there it is the é.
    QTest::newRow("serial too long") << QStringList{QStringLiteral("--serial"), QString(31, u'X')} << QStringLiteral("--serial");
    QTest::newRow("serial not ASCII") << QStringList{QStringLiteral("--serial"), QStringLiteral("MX\u00e9")} << QStringLiteral("--serial");
}

void VirtualAdapterProgramTest::refusesWrongOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // Checked before the uhid device is opened: the missing device is not what is reported.
    const Run result = run(arguments + QStringList{QStringLiteral("--uhid"), QStringLiteral("/nonexistent/uhid")});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(expected), qPrintable(result.err));
    // OpenUhid answers a missing path with the modprobe hint, so its absence shows that the
    // options were refused first.
    QVERIFY2(!result.err.contains(QStringLiteral("modprobe")), qPrintable(result.err));
}

// The guiless main creates a QCoreApplication, enough for QProcess, and needs no display.
QTEST_GUILESS_MAIN(VirtualAdapterProgramTest)
#include "test_virtual_adapter_program.moc"

// merivax-demo's options: a bad --sim-device ends the program before any window with one line and exit
// status 2, as the command line does; --help prints the options, and a missing display is one line, both
// without a window; an end signal (Ctrl-C, a kill, a closed session) closes the
// window as 退出 does, and the images are written back.
#include <QtTest>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {

// True once the process catches `signal` (its SigCgt mask in /proc says so), waiting up to 20 s for it.
bool catchesSignal(qint64 pid, int signal) {
    const QDeadlineTimer deadline(20000);
    do {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("SigCgt:")) continue;
            bool ok = false;
            const quint64 caught = line.mid(7).trimmed().toULongLong(&ok, 16);
            if (ok && (caught >> (signal - 1)) & 1u) return true;
        }
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return false;
}

// The environment with no display of any kind and no platform chosen, and a runtime folder of the test's.
QProcessEnvironment withoutDisplay(const QString& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) environment.remove(name);
    environment.insert("XDG_RUNTIME_DIR", folder);
    return environment;
}

}  // namespace

class DemoOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void badDeviceEndsBeforeTheWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown type") << QStringList{"--sim-device", "24C03@0x50"}
                                      << "merivax-demo: --sim-device 24C03@0x50: unknown type '24C03' (24C01 .. 24C4096, or REG)\n";
        QTest::newRow("two on one address") << QStringList{"--sim-device=24C16@0x50", "--sim-device", "REG@0x54"}
                                            << "merivax-demo: --sim-device REG@0x54: REG@0x54 and 24C16@0x50 both answer to 0x54 (8-bit 0xA8)\n";
        // The command line's 7-bit form, as scan shows it; the window's 8-bit form is refused with the hint.
        QTest::newRow("8-bit address") << QStringList{"--sim-device", "REG@0x90"}
                                       << "merivax-demo: --sim-device REG@0x90: 0x90 is an 8-bit address; its 7-bit form is 0x48\n";
        QTest::newRow("image where no folder is") << QStringList{"--sim-device", "24C02@0x50=no/such/part.bin"}
                                                  << "merivax-demo: no/such/part.bin: cannot be made (No such file or directory)\n";
        QTest::newRow("no value") << QStringList{"--sim-device"} << "merivax-demo: --sim-device needs TYPE@ADDR[=IMAGE]\n";
    }
    void badDeviceEndsBeforeTheWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QProcess demo;
        demo.setWorkingDirectory(dir.path());
        demo.start(QStringLiteral(MERIVAX_DEMO), arguments);
        QVERIFY(demo.waitForFinished(20000));
        QCOMPARE(demo.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(demo.readAllStandardError()), error);
    }

    void helpNeedsNoWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("after a device") << QStringList{"--sim-device", "24C02@0x50=part.bin", "--help"};
    }
    void helpNeedsNoWindow() {
        // No display and no platform chosen: a window could not be opened, and none is needed.
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        QProcess demo;
        demo.setWorkingDirectory(dir.path());
        demo.setProcessEnvironment(withoutDisplay(dir.path()));
        demo.start(QStringLiteral(MERIVAX_DEMO), arguments);
        QVERIFY(demo.waitForFinished(20000));
        QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(demo.readAllStandardError()), QString());
        QCOMPARE(demo.exitCode(), 0);
        const QString out = QString::fromUtf8(demo.readAllStandardOutput());
        QVERIFY2(out.startsWith("Usage: merivax-demo [--sim-device TYPE@ADDR[=IMAGE]]..."), qPrintable(out));
        QVERIFY2(out.contains("  --sim-device TYPE@ADDR[=IMAGE]\n") && out.contains("  -h, --help\n"), qPrintable(out));
        QVERIFY(!QFile::exists(dir.filePath("part.bin")));  // nothing ran
    }

    void missingDisplayIsOneLine_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("display");  // empty: none set
        QTest::addColumn<QString>("why");
        QTest::newRow("none set") << "merivax-demo" << "" << "DISPLAY is not set";
        QTest::newRow("one that does not answer") << "merivax-demo" << ":4711" << "could not connect to display :4711";
        // The program for real adapters starts the window system the same way.
        QTest::newRow("merivax, none set") << "merivax" << "" << "DISPLAY is not set";
    }
    void missingDisplayIsOneLine() {
        QFETCH(QString, program);
        QFETCH(QString, display);
        QFETCH(QString, why);
        if (!display.isEmpty() && QFile::exists("/tmp/.X11-unix/X4711")) QSKIP("display :4711 exists here");
        QTemporaryDir dir;
        QProcessEnvironment environment = withoutDisplay(dir.path());
        if (!display.isEmpty()) environment.insert("DISPLAY", display);
        QProcess demo;
        demo.setWorkingDirectory(dir.path());
        demo.setProcessEnvironment(environment);
        if (program == "merivax") demo.start(QStringLiteral(MERIVAX_PROGRAM), QStringList());
        else demo.start(QStringLiteral(MERIVAX_DEMO), {"--sim-device", "24C02@0x50=part.bin"});
        QVERIFY(demo.waitForFinished(20000));
        QCOMPARE(demo.exitStatus(), QProcess::NormalExit);  // not Qt's abort
        QCOMPARE(QString::fromUtf8(demo.readAllStandardError()), program + ": no display to open the window on (" + why + ")\n");
        QCOMPARE(demo.exitCode(), 1);
        QVERIFY(!QFile::exists(dir.filePath("part.bin")));
    }

    void endSignalWritesTheImagesBack_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void endSignalWritesTheImagesBack() {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString image = dir.filePath("part.bin");
        {
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x01\x02\x03");  // shorter than the part: written back whole, the rest erased
        }
        QProcess demo;
        demo.setWorkingDirectory(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", dir.path());  // an instance of its own, whatever else runs
        demo.setProcessEnvironment(environment);
        demo.start(QStringLiteral(MERIVAX_DEMO), {"--sim-device", "24C02@0x50=" + image});
        QVERIFY(demo.waitForStarted());
        QVERIFY2(catchesSignal(demo.processId(), signal), "the demo does not catch the signal");
        QCOMPARE(::kill(pid_t(demo.processId()), signal), 0);
        QVERIFY(demo.waitForFinished(30000));
        QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(demo.exitCode(), 0);
        QFile file(image);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\x01\x02\x03") + QByteArray(253, '\xFF'));
    }
};

QTEST_GUILESS_MAIN(DemoOptionsTest)
#include "test_demo_options.moc"

// merivax-demo's --sim-device options: a bad one ends the program before any window with one line and
// exit status 2, as the command line does.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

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
};

QTEST_GUILESS_MAIN(DemoOptionsTest)
#include "test_demo_options.moc"

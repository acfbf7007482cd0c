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
        QTest::newRow("unknown type") << QStringList{"--sim-device", "24C03@0xA0"}
                                      << "merivax-demo: --sim-device 24C03@0xA0: unknown type '24C03' (24C01 .. 24C4096, or REG)\n";
        QTest::newRow("two on one address") << QStringList{"--sim-device=24C16@0xA0", "--sim-device", "REG@0xA8"}
                                            << "merivax-demo: --sim-device REG@0xA8: REG@0xA8 and 24C16@0xA0 both answer to 0xA8\n";
        QTest::newRow("image where no folder is") << QStringList{"--sim-device", "24C02@0xA0=no/such/part.bin"}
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

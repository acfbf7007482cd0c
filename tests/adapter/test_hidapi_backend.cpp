// The hidapi backend's interface paths: the string that names a hidraw bridge everywhere in the program.
#include <QtTest>

#include "adapter/HidApiBackend.h"

// Checks the two functions that turn a hidraw node into an interface path and back, and that the
// backend opens nothing for a path it did not build. A valid row is built, compared and then taken
// apart again, so both directions must change together if the format does. Foreign paths must give
// no node and a null connection.
class TestHidApiBackend : public QObject {
    Q_OBJECT

private slots:
    void buildsInterfacePaths_data();
    void buildsInterfacePaths();
    void refusesForeignPaths_data();
    void refusesForeignPaths();
};

void TestHidApiBackend::buildsInterfacePaths_data() {
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("productId");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("path");
    QTest::newRow("bridge") << 0x10C4 << 0xEA90 << "/dev/hidraw3" << "hid#vid_10c4&pid_ea90#/dev/hidraw3";
    // The path is lower case throughout, so the original case of the node is lost and the way back
    // yields /dev/hidraw12.
    QTest::newRow("upper-case node") << 0x10C4 << 0xEA90 << "/dev/HIDRAW12" << "hid#vid_10c4&pid_ea90#/dev/hidraw12";
    // Ids are padded with zeros, so 0x00AB is written as 00ab and the id part keeps a fixed width.
    QTest::newRow("small ids keep four digits") << 0x0001 << 0x00AB << "/dev/hidraw0" << "hid#vid_0001&pid_00ab#/dev/hidraw0";
}

void TestHidApiBackend::buildsInterfacePaths() {
    QFETCH(int, vendorId);
    QFETCH(int, productId);
    QFETCH(QString, node);
    QFETCH(QString, path);
    const std::string built = adapter::HidrawInterfacePath(static_cast<std::uint16_t>(vendorId),
                                                           static_cast<std::uint16_t>(productId), node.toStdString());
    QCOMPARE(QString::fromStdString(built), path);
    const std::optional<std::string> back = adapter::HidrawNodeOfInterfacePath(built);
    QVERIFY(back.has_value());
    // Compared with the lower-cased node, because that is what the path stores.
    QCOMPARE(QString::fromStdString(*back), node.toLower());
}

void TestHidApiBackend::refusesForeignPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    QTest::newRow("a bare node") << "/dev/hidraw3";
    QTest::newRow("no node") << "hid#vid_10c4&pid_ea90#";
    // The second separator is missing, so it cannot be told where a node would begin; the row
    // above has the separator but nothing after it.
    QTest::newRow("no id part") << "hid#vid_10c4&pid_ea90";
    QTest::newRow("another bus") << "usb#vid_10c4&pid_ea90#/dev/hidraw3";
}

void TestHidApiBackend::refusesForeignPaths() {
    QFETCH(QString, path);
    QVERIFY(!adapter::HidrawNodeOfInterfacePath(path.toStdString()).has_value());
    // Nothing is opened for such a path, whatever devices the machine has.
    adapter::HidApiBackend backend;
    QVERIFY(backend.open(path.toStdString()) == nullptr);
}

QTEST_APPLESS_MAIN(TestHidApiBackend)
#include "test_hidapi_backend.moc"

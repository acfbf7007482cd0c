/*
 * Checks how a hidraw node's interface name is built from its HID_ID and device node, and that the
 * name given at arrival is given again at removal. HidrawInterfaceName does the first from its
 * arguments alone; HidrawNameBook keeps names by node between arrived() and removed().
 */
#include <QtTest>

#include "platform/UdevNotices.h"

class TestUdevNames : public QObject {
    Q_OBJECT

private slots:
    void nameFromHidId_data();
    void nameFromHidId();
    void removalKeepsArrivalName();
};

void TestUdevNames::nameFromHidId_data()
{
    QTest::addColumn<QByteArray>("hidId");
    QTest::addColumn<QByteArray>("devnode");
    QTest::addColumn<QString>("name");

    // Vendor and product lose their leading zeros down to four digits and turn lower case:
    // 000010C4 becomes 10c4.
    QTest::newRow("bridge") << QByteArray("0003:000010C4:0000EA90") << QByteArray("/dev/hidraw3")
                            << QString("hid#vid_10c4&pid_ea90#/dev/hidraw3");
    QTest::newRow("other device, lower case") << QByteArray("0003:0000046D:0000C52B") << QByteArray("/dev/hidraw0")
                                              << QString("hid#vid_046d&pid_c52b#/dev/hidraw0");
    // The first field, the bus, does not enter the name: 0005 gives the same ids as 0003.
    QTest::newRow("bluetooth bus") << QByteArray("0005:000010C4:0000EA90") << QByteArray("/dev/hidraw12")
                                   << QString("hid#vid_10c4&pid_ea90#/dev/hidraw12");
    QTest::newRow("no HID_ID") << QByteArray() << QByteArray("/dev/hidraw1")
                               << QString("hid#vid_0000&pid_0000#/dev/hidraw1");
    QTest::newRow("unreadable HID_ID") << QByteArray("garbage") << QByteArray("/dev/hidraw1")
                                       << QString("hid#vid_0000&pid_0000#/dev/hidraw1");
    // 0x110C4 is over 16 bits. Cut to its low four digits it would read 10c4 and pass for the
    // bridge, so both ids become zero, the valid product too.
    QTest::newRow("vendor out of range") << QByteArray("0003:000110C4:0000EA90") << QByteArray("/dev/hidraw1")
                                         << QString("hid#vid_0000&pid_0000#/dev/hidraw1");
}

void TestUdevNames::nameFromHidId()
{
    QFETCH(QByteArray, hidId);
    QFETCH(QByteArray, devnode);
    QFETCH(QString, name);
    QCOMPARE(platform::HidrawInterfaceName(hidId, devnode), name);
}

void TestUdevNames::removalKeepsArrivalName()
{
    platform::HidrawNameBook book;
    // The node comes first here, while HidrawInterfaceName takes the HID_ID first.
    const QString bridge = book.arrived("/dev/hidraw3", "0003:000010C4:0000EA90");
    // A second node is known at the same time, so each removal must find its own name and not just
    // the latest.
    const QString other = book.arrived("/dev/hidraw4", "0003:0000046D:0000C52B");
    QCOMPARE(bridge, QString("hid#vid_10c4&pid_ea90#/dev/hidraw3"));

    // At removal the parent is gone: the name comes from the arrival.
    QCOMPARE(book.removed("/dev/hidraw3"), bridge);
    QCOMPARE(book.removed("/dev/hidraw4"), other);
    // A node seen once is forgotten after its removal; the number may come back for another device.
    QCOMPARE(book.removed("/dev/hidraw3"), QString("hid#vid_0000&pid_0000#/dev/hidraw3"));
    // The same node now carries another device, and its new name must replace the old one for the
    // removal that follows.
    QCOMPARE(book.arrived("/dev/hidraw3", "0003:0000046D:0000C52B"), QString("hid#vid_046d&pid_c52b#/dev/hidraw3"));
    QCOMPARE(book.removed("/dev/hidraw3"), QString("hid#vid_046d&pid_c52b#/dev/hidraw3"));
}

QTEST_APPLESS_MAIN(TestUdevNames)
#include "test_udevnames.moc"

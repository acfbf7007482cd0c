// The serial number asked of the device through its serial-string report, as both backends read it: the
// text when the device answers, a failure when it is gone or answers something else. (hidapi's own
// hid_get_serial_number_string kept answering after the adapter was removed.)
#include <QtTest>

#include "adapter/Reports.h"
#include "adapter/SerialReport.h"
#include "support/LoopbackDevice.h"

namespace r = adapter::reports;

class TestSerialReport : public QObject {
    Q_OBJECT

private slots:
    void readsTheDevicesOwnReport_data();
    void readsTheDevicesOwnReport();
};

void TestSerialReport::readsTheDevicesOwnReport_data() {
    QTest::addColumn<QByteArray>("answer");  // the device's 0x24 report; empty: it does not answer
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("serial");
    const auto report = [](std::uint8_t id, const std::u16string& text) {
        return loopback::toByteArray(r::encode(r::UsbString{id, text}));
    };
    QTest::newRow("answered") << report(r::kSerialStringId, u"MXVM0001") << false << true << "MXVM0001";
    QTest::newRow("thirty characters") << report(r::kSerialStringId, std::u16string(30, u'7')) << false << true << QString(30, u'7');
    QTest::newRow("device gone") << report(r::kSerialStringId, u"MXVM0001") << true << false << "";
    QTest::newRow("no answer") << QByteArray() << false << false << "";
    QTest::newRow("the product string instead") << report(r::kProductStringId, u"MERIVAX") << false << false << "";
    QTest::newRow("odd length byte") << QByteArray::fromHex("240503410042") << false << false << "";
}

void TestSerialReport::readsTheDevicesOwnReport() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, unplugged);
    QFETCH(bool, read);
    QFETCH(QString, serial);
    loopback::LoopbackBackend backend;
    const auto device = backend.addDevice(u"STALE-USB-STRING");
    if (!answer.isEmpty())
        device->featureAnswers[r::kSerialStringId] = loopback::Bytes(answer.begin(), answer.end());
    const auto connection = backend.open(device->info.path);
    QVERIFY(connection);
    device->unplugged = unplugged;
    std::u16string text = u"untouched";
    QCOMPARE(adapter::ReadSerialStringReport(*connection, text), read);
    QCOMPARE(QString::fromStdU16String(text), read ? serial : QStringLiteral("untouched"));
    if (!unplugged) QCOMPARE(device->featureGets, std::vector<std::uint8_t>{r::kSerialStringId});
}

QTEST_APPLESS_MAIN(TestSerialReport)
#include "test_serial_report.moc"

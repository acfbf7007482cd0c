// The words for library statuses and transfer states.
#include <QtTest>

#include "adapter/StatusText.h"

// Pins the exact Chinese texts that StatusText and TransferStatusText return. Each test has a
// _data function that fills a table and a test function that runs once per row, fetching columns
// by the names given there. Statuses are looked up by one int, transfer states by a pair of bytes.
// The tests share no state, so rows can be added in any order.
class TestStatusText : public QObject {
    Q_OBJECT

private slots:
    void namesStatuses_data();
    void namesStatuses();
    void namesTransferStates_data();
    void namesTransferStates();
};

void TestStatusText::namesStatuses_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("0x00") << 0x00 << QString::fromUtf8("成功");
    QTest::newRow("0x01") << 0x01 << QString::fromUtf8("设备没找到");
    QTest::newRow("0x02") << 0x02 << QString::fromUtf8("无效的句柄");
    QTest::newRow("0x03") << 0x03 << QString::fromUtf8("无效的设备对象");
    QTest::newRow("0x04") << 0x04 << QString::fromUtf8("无效的参数");
    QTest::newRow("0x05") << 0x05 << QString::fromUtf8("无效的请求长度");
    QTest::newRow("0x10") << 0x10 << QString::fromUtf8("读错误");
    QTest::newRow("0x11") << 0x11 << QString::fromUtf8("写错误");
    QTest::newRow("0x12") << 0x12 << QString::fromUtf8("读超时");
    QTest::newRow("0x13") << 0x13 << QString::fromUtf8("写超时");
    QTest::newRow("0x14") << 0x14 << QString::fromUtf8("设备端口");
    QTest::newRow("0x15") << 0x15 << QString::fromUtf8("设备访问失败");
    QTest::newRow("0x16") << 0x16 << QString::fromUtf8("设备部支持");
    QTest::newRow("0xFF") << 0xFF << QString::fromUtf8("未知的错误");
    const QString unknown = QString::fromUtf8("未知的状态");
    // Known values form two runs, 0 to 5 and 0x10 to 0x16, plus 0xFF alone. These rows probe the
    // numbers next to the runs, where a wrong bound would show.
    QTest::newRow("6, just past the first run") << 6 << unknown;
    QTest::newRow("15, just before the second run") << 15 << unknown;
    QTest::newRow("23, just past the second run") << 23 << unknown;
    QTest::newRow("254") << 254 << unknown;
    // The whole int has to be compared: cut to a byte, 256 would read as 0 and give the success
    // text, 0x112 the text of 0x12, and -1 that of 0xFF.
    QTest::newRow("256, low byte 0") << 256 << unknown;
    QTest::newRow("0x112, low byte 0x12") << 0x112 << unknown;
    QTest::newRow("-1") << -1 << unknown;
    QTest::newRow("-256, low byte 0") << -256 << unknown;
}

void TestStatusText::namesStatuses() {
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(StatusText(status)), text);
}

void TestStatusText::namesTransferStates_data() {
    QTest::addColumn<int>("status0");
    QTest::addColumn<int>("status1");
    QTest::addColumn<QString>("text");

    // Names the row after its two numbers, so a failure tells which pair was wrong.
    auto row = [](int status0, int status1, const char* text) {
        QTest::addRow("(%d, %d)", status0, status1) << status0 << status1 << QString::fromUtf8(text);
    };
    row(0, 0, "设备空闲");
    // For first bytes 0 and 2 the second byte makes no difference, which is why 3 gives the same
    // text as 0.
    row(0, 3, "设备空闲");
    row(1, 0, "设备忙 - 地址确认");
    row(1, 1, "设备忙 - 地址未确认");
    row(1, 2, "设备忙 - 正在读");
    row(1, 3, "设备忙 - 正在写");
    // An unknown second byte still keeps the prefix chosen by the first; only an unknown first
    // byte, as in the rows for 4 and 255, loses it.
    row(1, 4, "设备忙 - 未知状态");
    row(1, 5, "设备忙 - 未知状态");
    row(1, 255, "设备忙 - 未知状态");
    row(2, 0, "完成");
    row(2, 3, "完成");
    row(3, 0, "错 - 超时 (地址未确认)");
    row(3, 1, "错 - 超时 (总想忙)");
    row(3, 2, "错 - 仲裁丢失");
    row(3, 3, "错 - 读中断");
    row(3, 4, "错 - 写中断");
    row(3, 5, "错 - 重试后成功");
    row(3, 9, "错 - 未知状态");
    row(4, 0, "未知状态");
    row(4, 2, "未知状态");
    row(255, 1, "未知状态");
}

void TestStatusText::namesTransferStates() {
    QFETCH(int, status0);
    QFETCH(int, status1);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(
                 TransferStatusText(static_cast<std::uint8_t>(status0), static_cast<std::uint8_t>(status1))),
             text);
}

QTEST_APPLESS_MAIN(TestStatusText)
#include "test_status_text.moc"

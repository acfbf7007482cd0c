// The transfer engine on the simulated bridge: what one write or read request leaves in the log, what it
// returns and what reaches the bus, with faults injected at each step of the exchange with the bridge.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "dialogs/I2C_setting.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"

using namespace Qt::StringLiterals;

namespace {

constexpr std::uint8_t kRegisterSlave = 0x90;
constexpr std::uint8_t kFirstRegister = 0x10;

constexpr std::uint8_t kAddressReadRequestReport = 0x11;
constexpr std::uint8_t kReadResponseReport = 0x13;
constexpr std::uint8_t kForceReadReport = 0x12;
constexpr std::uint8_t kWriteRequestReport = 0x14;
constexpr std::uint8_t kStatusRequestReport = 0x15;
constexpr std::uint8_t kStatusResponseReport = 0x16;

constexpr std::uint8_t kErrorArbitrationLost = 2;
constexpr std::uint8_t kErrorReadIncomplete = 3;
constexpr std::uint8_t kErrorWriteIncomplete = 4;

// Sets up the fault of a case; connect is false for the cases that run without an open adapter.
// emptyResponses: once the read's data is asked for, the bridge answers every time with a response that
// carries no bytes, for ever.
struct Fault {
    bool connect = true;
    void (*inject)(sim::SimAdapter&) = nullptr;
    bool emptyResponses = false;
};

// A bridge whose read responses stop carrying data: it passes everything on to the simulated one until the
// forced read response is asked for, then answers each input read with an empty data read response.
class EmptyResponseConnection : public adapter::DeviceConnection {
public:
    explicit EmptyResponseConnection(std::unique_ptr<adapter::DeviceConnection> inner) : m_inner(std::move(inner)) {}
    int sendFeatureReport(const std::uint8_t* data, std::size_t length) override {
        return m_inner->sendFeatureReport(data, length);
    }
    int getFeatureReport(std::uint8_t* data, std::size_t length) override {
        return m_inner->getFeatureReport(data, length);
    }
    int writeInterrupt(const std::uint8_t* data, std::size_t length) override {
        if (length > 0 && data[0] == kForceReadReport) m_empty = true;
        return m_inner->writeInterrupt(data, length);
    }
    int readInterrupt(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        if (!m_empty) return m_inner->readInterrupt(data, length, timeoutMs);
        std::memset(data, 0, length);
        data[0] = kReadResponseReport;
        data[1] = 2;  // complete; data length 0
        return static_cast<int>(length);
    }
    bool serialNumber(std::u16string& serial) override { return m_inner->serialNumber(serial); }

private:
    std::unique_ptr<adapter::DeviceConnection> m_inner;
    bool m_empty = false;
};

class EmptyResponseBackend : public adapter::DeviceBackend {
public:
    explicit EmptyResponseBackend(std::shared_ptr<adapter::DeviceBackend> inner) : m_inner(std::move(inner)) {}
    std::vector<adapter::DeviceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
        return m_inner->enumerate(vendorId, productId);
    }
    std::unique_ptr<adapter::DeviceConnection> open(const std::string& path) override {
        std::unique_ptr<adapter::DeviceConnection> inner = m_inner->open(path);
        if (!inner) return nullptr;
        return std::make_unique<EmptyResponseConnection>(std::move(inner));
    }

private:
    std::shared_ptr<adapter::DeviceBackend> m_inner;
};

// "B text" for a blue line, "R text" for a red one.
QStringList Describe(const QList<LogLine>& lines) {
    QStringList described;
    for (const LogLine& line : lines)
        described << (line.color == clBlue ? QStringLiteral("B ") : line.color == clRed ? QStringLiteral("R ")
                                                                                          : QStringLiteral("? ")) +
                         line.text;
    return described;
}

std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

}  // namespace

Q_DECLARE_METATYPE(Fault)

class TransferTest : public QObject {
    Q_OBJECT

private slots:
    void write_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("reachesBus");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("lines");
        const QString started = u"B 正在执行写..."_s;
        QTest::newRow("completes") << Fault{} << true << true << QStringList{started, u"B 写成功! 重试次数0 写字节3"_s};
        QTest::newRow("adapter not open") << Fault{false} << false << false << QStringList{u"R 设备未打开!"_s};
        QTest::newRow("request refused")
            << Fault{true, [](sim::SimAdapter& a) { a.failReport(kWriteRequestReport, 1); }} << false << false
            << QStringList{u"R 设备端口"_s};
        QTest::newRow("status request fails")
            << Fault{true, [](sim::SimAdapter& a) { a.failReport(kStatusRequestReport, 1); }} << true << false
            << QStringList{started, u"R 设备端口"_s};
        QTest::newRow("status answer lost")
            << Fault{true, [](sim::SimAdapter& a) { a.dropAnswers(kStatusResponseReport, 1); }} << true << false
            << QStringList{started, u"R 无法读到状态: 读超时"_s};
        QTest::newRow("error state")
            << Fault{true, [](sim::SimAdapter& a) { a.forceTransferError(kErrorWriteIncomplete, false); }} << true
            << false << QStringList{started, u"R 写失败! 重试次数0错 - 写中断"_s};
        QTest::newRow("never leaves busy")
            << Fault{true, [](sim::SimAdapter& a) { a.stallTransfers(true); }} << true << false
            << QStringList{started, u"R 传输超时!"_s};
    }
    void write() {
        QFETCH(Fault, fault);
        QFETCH(bool, reachesBus);
        QFETCH(bool, result);
        QFETCH(QStringList, lines);
        AppFixture app;
        if (fault.connect) QVERIFY(app.connect());
        if (fault.inject) fault.inject(app.adapter());
        app.adapter().clearBusLog();
        app.takeNewLog();

        const std::uint8_t frame[] = {kFirstRegister, 0x5A, 0xC3};
        QCOMPARE(app.form().TransferWrite(kRegisterSlave, frame, sizeof frame), result);
        QCOMPARE(Describe(app.takeNewLog()), lines);
        QCOMPARE(app.adapter().busLog().size(), std::size_t(reachesBus ? 1 : 0));
        if (result) {
            QCOMPARE(app.registerDevice().registers()[kFirstRegister], std::uint8_t(0x5A));
            QCOMPARE(app.registerDevice().registers()[kFirstRegister + 1], std::uint8_t(0xC3));
        }
    }

    void read_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reachesBus");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("lines");
        const QString started = u"B 正在执行读..."_s;
        QTest::newRow("one response")
            << Fault{} << 16 << true << true
            << QStringList{started, u"B 读完成! 重试次数0 读字节16"_s, u"B 读取16字节"_s};
        QTest::newRow("collected in pieces")
            << Fault{} << 150 << true << true
            << QStringList{started, u"B 读完成! 重试次数0 读字节150"_s, u"B 读取61字节"_s, u"B 读取61字节"_s,
                           u"B 读取28字节"_s};
        QTest::newRow("adapter not open") << Fault{false} << 16 << false << false << QStringList{u"R 设备未打开!"_s};
        QTest::newRow("request refused")
            << Fault{true, [](sim::SimAdapter& a) { a.failReport(kAddressReadRequestReport, 1); }} << 16 << false
            << false << QStringList{u"R 设备端口"_s};
        QTest::newRow("status request fails")
            << Fault{true, [](sim::SimAdapter& a) { a.failReport(kStatusRequestReport, 1); }} << 16 << true << false
            << QStringList{started, u"R 设备端口"_s};
        QTest::newRow("error state, data still delivered")
            << Fault{true, [](sim::SimAdapter& a) { a.forceTransferError(kErrorReadIncomplete, true); }} << 16
            << true << true
            << QStringList{started, u"R 读失败! 重试次数0 读字节16错 - 读中断"_s, u"B 读取16字节"_s};
        QTest::newRow("error state, nothing delivered")
            << Fault{true, [](sim::SimAdapter& a) { a.forceTransferError(kErrorArbitrationLost, false); }} << 16
            << true << false
            << QStringList{started, u"R 读失败! 重试次数0 读字节0错 - 仲裁丢失"_s, u"R 无法取得数据! 读超时"_s};
        QTest::newRow("forced response refused")
            << Fault{true, [](sim::SimAdapter& a) { a.failReport(kForceReadReport, 1); }} << 16 << true << false
            << QStringList{started, u"B 读完成! 重试次数0 读字节16"_s, u"R 设备端口"_s};
        QTest::newRow("never leaves busy")
            << Fault{true, [](sim::SimAdapter& a) { a.stallTransfers(true); }} << 16 << true << false
            << QStringList{started, u"R 传输超时!"_s};
        QTest::newRow("responses stop carrying data")
            << Fault{true, nullptr, true} << 16 << true << false
            << QStringList{started, u"B 读完成! 重试次数0 读字节16"_s, u"R 传输超时!"_s};
    }
    void read() {
        QFETCH(Fault, fault);
        QFETCH(int, count);
        QFETCH(bool, reachesBus);
        QFETCH(bool, result);
        QFETCH(QStringList, lines);
        AppFixture app;
        std::vector<std::uint8_t>& registers = app.registerDevice().registers();
        const std::vector<std::uint8_t> pattern = Pattern(registers.size(), 0x40);
        registers = pattern;
        if (fault.emptyResponses)
            adapter::SetDeviceBackend(std::make_shared<EmptyResponseBackend>(adapter::CurrentDeviceBackend()));
        if (fault.connect) QVERIFY(app.connect());
        if (fault.inject) fault.inject(app.adapter());
        app.adapter().clearBusLog();
        app.takeNewLog();

        // One byte more than asked for, to see that nothing is written past the count.
        std::vector<std::uint8_t> destination(std::size_t(count) + 1, 0xEE);
        const std::uint8_t target[16] = {kFirstRegister};
        QCOMPARE(app.form().TransferRead(kRegisterSlave, destination.data(), std::uint16_t(count), 1, target), result);
        QCOMPARE(Describe(app.takeNewLog()), lines);
        QCOMPARE(app.adapter().busLog().size(), std::size_t(reachesBus ? 1 : 0));
        if (result) {
            const std::vector<std::uint8_t> expected(pattern.begin() + kFirstRegister,
                                                     pattern.begin() + kFirstRegister + count);
            QCOMPARE(std::vector<std::uint8_t>(destination.begin(), destination.begin() + count), expected);
        }
        QCOMPARE(destination[std::size_t(count)], std::uint8_t(0xEE));
    }

    // Without a target address the engine issues a plain read: nothing is written ahead of it.
    void plainRead() {
        AppFixture app;
        QVERIFY(app.connect());
        app.adapter().clearBusLog();
        std::uint8_t destination[4] = {};
        QVERIFY(app.form().TransferRead(kRegisterSlave, destination, 4, 0, nullptr));
        QCOMPARE(app.adapter().busLog().size(), std::size_t(1));
        QVERIFY(app.adapter().busLog()[0].written.empty());
        QCOMPARE(app.adapter().busLog()[0].readCount, std::uint16_t(4));
    }

    // The settings dialog asks for a read time-out of 65535 ms, which the bridge refuses: the record keeps
    // it, the bridge goes on with the 0 it accepted at connect. A read the bridge never finishes then ends
    // after the engine's margin and the bus time (about half a second), not after 4 x 65535 ms.
    void stalledReadAfterRefusedTimeout() {
        AppFixture app;
        QVERIFY(app.connect());
        TMainForm& form = app.form();
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget())) {
                dialog->Edit6->setText(QStringLiteral("65535"));
                dialog->Button8->click();
            }
        });
        form.Button2Click();
        QCOMPARE(int(form.settings.readTimeout), 65535);
        QVERIFY(form.acceptedSettings && form.acceptedSettings->readTimeout == 0);
        app.adapter().stallTransfers(true);
        app.takeNewLog();

        std::uint8_t destination[16] = {};
        const std::uint8_t target[16] = {kFirstRegister};
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!form.TransferRead(kRegisterSlave, destination, 16, 1, target));
        const qint64 tookMs = elapsed.elapsed();
        QCOMPARE(Describe(app.takeNewLog()), (QStringList{u"B 正在执行读..."_s, u"R 传输超时!"_s}));
        // Below the bound of even the bridge's largest time-out (1000 ms + margin), with room for a slow machine.
        QVERIFY2(tookMs >= 500 && tookMs < 1400, qPrintable(QString::number(tookMs)));
    }

    // A slave that does not acknowledge shows up as busy with the address not acknowledged: a failure at once.
    void absentSlave() {
        AppFixture app;
        QVERIFY(app.connect());
        app.takeNewLog();
        const std::uint8_t frame[] = {0x00};
        QVERIFY(!app.form().TransferWrite(0xB0, frame, sizeof frame));
        const QList<LogLine> lines = app.takeNewLog();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].color, clRed);
        QVERIFY2(lines[1].text.startsWith(u"写失败! 重试次数"_s) && lines[1].text.endsWith(u"设备忙 - 地址未确认"_s),
                 qPrintable(lines[1].text));
    }
};

QTEST_MAIN(TransferTest)
#include "test_transfer.moc"

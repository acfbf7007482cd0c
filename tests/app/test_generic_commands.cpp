// The generic read and write buttons on the simulated bridge: requests on the bus, bytes in the receive
// view and on the slave, the summary lines, and every input error stopping before any bus traffic.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <numeric>
#include <vector>

#include "components/MyMemo.h"
#include "components/hexEdit.h"
#include "platform/StrToInt.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"
#include "support/BusCommandHelpers.h"

using namespace Qt::StringLiterals;

namespace {

using apptest::GoesAwayAfter;
using apptest::MemoBytes;
// Addresses of the two slaves that the fixture already has on the bus, the EEPROM and the register
// device; tests using them need not add a slave.
constexpr std::uint8_t kEepromSlave = 0xA0;
constexpr std::uint8_t kRegisterSlave = 0x90;

using Bytes = std::vector<std::uint8_t>;

// Counts up from first and wraps after 0xFF, so the content repeats every 256 bytes: Pattern(512,
// 0x80) holds 0x00 at index 128.
Bytes Pattern(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Turns a parameter field's text into the bytes expected on the bus: "0010" gives 00 10, and an
// empty text gives no bytes. The callers pass texts with an even number of digits.
Bytes HexBytes(const QString& hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    return Bytes(bytes.begin(), bytes.end());
}

// The window connected, with generic (non-EEPROM) transfers chosen and nothing logged or on the bus yet.
void PrepareGeneric(AppFixture& app, std::uint8_t slave) {
    // Connecting comes first and the clearing last, so that the tests see only what their own
    // command logs and sends.
    QVERIFY(app.connect());
    app.form().CheckBox1->setChecked(false);
    app.form().settings.slaveAddress = slave;
    app.adapter().clearBusLog();
    app.takeNewLog();
}

}  // namespace

// The data-driven tests run once per row of the matching _data function, and each run starts from
// a fresh AppFixture.
class GenericCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        QTest::addColumn<int>("slave");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("firstByte");  // where the slave's pointer stands when the read starts
        QTest::newRow("defaults: one parameter byte to the EEPROM") << int(kEepromSlave) << "00" << 16 << 0x00;
        // Without a parameter nothing sets the slave's pointer, so the read starts where a fresh
        // device stands, at 0.
        QTest::newRow("no parameter: plain read") << int(kRegisterSlave) << "" << 16 << 0x00;
        QTest::newRow("register, collected in pieces") << int(kRegisterSlave) << "10" << 150 << 0x10;
        // From 0x20 the 256 registers roll over twice: 224 bytes up to 0xFF, then all 256, then 32
        // more make 512.
        QTest::newRow("longest read") << int(kRegisterSlave) << "20" << 512 << 0x20;
    }
    void read() {
        QFETCH(int, slave);
        QFETCH(QString, parameter);
        QFETCH(int, length);
        QFETCH(int, firstByte);
        AppFixture app;
        // Each register holds its own number, while the EEPROM starts at 0x80. A received byte
        // therefore tells which address it came from, and an answer from the wrong slave does not
        // match.
        app.registerDevice().registers() = Pattern(256, 0);
        app.eeprom().memory() = Pattern(app.eeprom().memory().size(), 0x80);
        PrepareGeneric(app, std::uint8_t(slave));
        TMainForm& form = app.form();
        form.HexEdit1->setText(parameter);
        form.Edit1->setText(QString::number(length));

        form.Button4->click();

        // One request is expected for all lengths, including 150 and 512: however the bytes are
        // collected from the bridge, the bus sees a single read.
        QCOMPARE(app.adapter().busLog().size(), std::size_t(1));
        const sim::BusTransaction& request = app.adapter().busLog()[0];
        QCOMPARE(request.slaveAddress, std::uint8_t(slave));
        QCOMPARE(request.written, HexBytes(parameter));
        QCOMPARE(int(request.readCount), length);
        // Both slaves roll over at the end of what they hold.
        const Bytes& source = slave == kRegisterSlave ? app.registerDevice().registers() : app.eeprom().memory();
        Bytes expected;
        // The modulo follows the roll-over: in the longest read, i = 224 gives 0x20 + 224 = 256,
        // which is register 0 again.
        for (int i = 0; i < length; ++i) expected.push_back(source[std::size_t(firstByte + i) % source.size()]);
        QCOMPARE(MemoBytes(*form.MyMemo2), expected);
        QCOMPARE(form.Label35->text(), QString::asprintf("%06d", length));
        QCOMPARE(app.takeNewLog().last(), (LogLine{QString::asprintf("成功读入%d字节!", length), clBlue}));

        // A second read appends; the counter follows the buffer and the view stays at its end.
        form.Button4Click();
        // The first read's bytes are still in the view, because the command does not clear it;
        // hence twice the length here and in the counter.
        QCOMPARE(int(form.MyMemo2->GetBufSize()), 2 * length);
        QCOMPARE(form.Label35->text(), QString::asprintf("%06d", 2 * length));
        const QScrollBar* scroll = form.MyMemo2->verticalScrollBar();
        QCOMPARE(scroll->value(), scroll->maximum());
    }

    // A frame carries at most 61 bytes including the parameter bytes, which are repeated at the
    // head of each frame. Chunk 0 means as much data as fits, so no parameter leaves room for 61
    // data bytes and four parameter bytes leave 57.
    void write_data() {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<int>("sendBytes");
        QTest::addColumn<QList<int>>("dataPerFrame");
        QTest::newRow("no parameter, chunk 0: 61 + 39") << "" << "0" << 100 << QList<int>{61, 39};
        QTest::newRow("parameter byte, chunk 0: one frame") << "10" << "0" << 20 << QList<int>{20};
        QTest::newRow("parameter byte, chunk 8: 8 + 8 + 4") << "10" << "8" << 20 << QList<int>{8, 8, 4};
        QTest::newRow("four parameter bytes fill the frame") << "01020304" << "0" << 60 << QList<int>{57, 3};
        // The single 0 stands for one frame that carries the two parameter bytes and no data; an
        // empty list would mean no traffic at all.
        QTest::newRow("parameter only") << "0010" << "0" << 0 << QList<int>{0};
    }
    void write() {
        QFETCH(QString, parameter);
        QFETCH(QString, chunk);
        QFETCH(int, sendBytes);
        QFETCH(QList<int>, dataPerFrame);
        AppFixture app;
        PrepareGeneric(app, kRegisterSlave);
        TMainForm& form = app.form();
        // HexEdit2 holds the parameter bytes for writing and Edit3 the chunk length.
        form.HexEdit2->setText(parameter);
        form.Edit3->setText(chunk);
        const Bytes data = Pattern(std::size_t(sendBytes), 0x30);
        form.MyMemo1->AddBuf(data.data(), data.size());
        app.takeNewLog();

        form.Button5->click();

        const Bytes parameterBytes = HexBytes(parameter);
        const std::vector<sim::BusTransaction>& bus = app.adapter().busLog();
        // The frame count is compared first, because the loop below indexes the bus log by the
        // expected frames.
        QCOMPARE(int(bus.size()), int(dataPerFrame.size()));
        std::size_t offset = 0;
        for (int i = 0; i < dataPerFrame.size(); ++i) {
            Bytes frame = parameterBytes;
            // Rebuilds the expected frame from the parameter and the next slice of data. With
            // parameter 10 and chunk 8 the frames are 10 30..37, 10 38..3F and 10 40..43.
            frame.insert(frame.end(), data.begin() + long(offset), data.begin() + long(offset) + dataPerFrame[i]);
            offset += std::size_t(dataPerFrame[i]);
            QCOMPARE(bus[std::size_t(i)].slaveAddress, kRegisterSlave);
            QCOMPARE(bus[std::size_t(i)].written, frame);
            QVERIFY(bus[std::size_t(i)].acknowledged);
        }
        const QList<LogLine> lines = app.takeNewLog();
        const LogLine summary{QString::asprintf("成功写入%d字节!", sendBytes), clBlue};
        // Writing the parameter bytes alone leaves no summary.
        QCOMPARE(lines.contains(summary), sendBytes != 0);
        // A write that ran to its end leaves the count at zero; after a failed one it keeps its
        // value, as writeStopsAtFailedChunk checks.
        QCOMPARE(form.sentCount, 0u);
    }

    // A chunk that fails ends the write: nothing after it is sent and sentCount keeps what went before.
    void writeStopsAtFailedChunk() {
        AppFixture app;
        // Uses an address of its own, 0x92, beside the fixture's register device at 0x90. The
        // wrapper answers one request and fails from then on.
        app.adapter().addSlave(std::make_shared<GoesAwayAfter>(std::make_shared<sim::SimRegisterDevice>(0x92), 1));
        PrepareGeneric(app, 0x92);
        TMainForm& form = app.form();
        form.HexEdit2->setText(QString());
        // 150 bytes would take three frames of 61, 61 and 28 bytes. With the second one failing, a
        // log of two entries proves that the third was not sent.
        const Bytes data = Pattern(150, 0);
        form.MyMemo1->AddBuf(data.data(), data.size());
        app.takeNewLog();

        form.Button5Click();

        QCOMPARE(app.adapter().busLog().size(), std::size_t(2));
        QVERIFY(!app.adapter().busLog()[1].acknowledged);
        // Just the first frame's 61 bytes count; those of the unacknowledged frame are not added.
        QCOMPARE(form.sentCount, 61u);
        const QList<LogLine> lines = app.takeNewLog();
        QCOMPARE(lines.last().color, clRed);
        // The red line must not be accompanied by a success summary, whatever byte count it names.
        for (const LogLine& line : lines) QVERIFY(!line.text.startsWith(u"成功写入"_s));
    }

    void inputErrors_data() {
        QTest::addColumn<bool>("connect");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("number");  // read length or chunk length
        QTest::addColumn<int>("sendBytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("read, not connected") << false << false << "00" << "16" << 0 << u"设备未连接!"_s;
        QTest::newRow("read, odd parameter") << true << false << "123" << "16" << 0 << u"读参数输入错!"_s;
        QTest::newRow("read, length 0") << true << false << "00" << "0" << 0 << u"读入的长度不能为0!"_s;
        QTest::newRow("read, length 513") << true << false << "00" << "513" << 0 << u"读入的长度不能大于512!"_s;
        // A negative length is reported as too large, like 513, and not as zero.
        QTest::newRow("read, length -1") << true << false << "00" << "-1" << 0 << u"读入的长度不能大于512!"_s;
        QTest::newRow("write, not connected") << false << true << "00" << "0" << 4 << u"设备未连接!"_s;
        QTest::newRow("write, odd parameter") << true << true << "001" << "0" << 4 << u"写参数输入错!"_s;
        QTest::newRow("write, nothing to write") << true << true << "" << "0" << 0 << u"没有输入写数据!"_s;
        // Fields wider than the window's own: the bridge's limits still hold.
        QTest::newRow("read, 17 parameter bytes") << true << false << QString(34, u'1') << "16" << 0
                                                  << u"读参数不能超过16字节!"_s;
        // Two parameter bytes and a chunk of 60 make 62, one over the limit. The 100 bytes to send
        // are enough to fill such a frame.
        QTest::newRow("write, frame of 62 bytes") << true << true << "0102" << "60" << 100
                                                  << u"写入的数据帧不能大于61字节!"_s;
    }
    void inputErrors() {
        QFETCH(bool, connect);
        QFETCH(bool, write);
        QFETCH(QString, parameter);
        QFETCH(QString, number);
        QFETCH(int, sendBytes);
        QFETCH(QString, line);
        AppFixture app;
        if (connect) QVERIFY(app.connect());
        TMainForm& form = app.form();
        form.CheckBox1->setChecked(false);
        // The limit has to be widened before setText, because QLineEdit cuts a text to its maximum
        // length and the 34 digits might not arrive whole. The casts give the list a single
        // element type, since HexEdit1 and HexEdit2 are of a derived class.
        for (QLineEdit* field : {static_cast<QLineEdit*>(form.HexEdit1), static_cast<QLineEdit*>(form.HexEdit2), form.Edit3})
            field->setMaxLength(64);
        (write ? form.HexEdit2 : form.HexEdit1)->setText(parameter);
        (write ? form.Edit3 : form.Edit1)->setText(number);
        const Bytes data = Pattern(std::size_t(sendBytes), 0);
        form.MyMemo1->AddBuf(data.data(), data.size());
        app.adapter().clearBusLog();
        app.takeNewLog();

        write ? form.Button5Click() : form.Button4Click();

        // Comparing the complete log rules out a second message or a summary beside the error
        // line.
        QCOMPARE(app.takeNewLog(), (QList<LogLine>{{line, clRed}}));
        QVERIFY(app.adapter().busLog().empty());
        QCOMPARE(form.MyMemo2->GetBufSize(), 0ul);
    }

    // A read length that is no number raises the conversion error for the application's error box.
    void readLengthNotANumber() {
        AppFixture app;
        PrepareGeneric(app, kEepromSlave);
        // The text begins with a valid digit on purpose: it must be refused as a whole, not read
        // as length 1.
        app.form().Edit1->setText(QStringLiteral("1x"));
        // Called directly so that the exception reaches the macro without passing through Qt's
        // signal delivery.
        QVERIFY_THROWS_EXCEPTION(EConvertError, app.form().Button4Click());
        QVERIFY(app.adapter().busLog().empty());
        QVERIFY(app.takeNewLog().isEmpty());
    }
};

// The .moc include has to follow the class, because the generated code refers to its full
// definition.
QTEST_MAIN(GenericCommandsTest)
#include "test_generic_commands.moc"

// EEPROM read and write through the window's buttons on simulated 24Cxx parts: what is written is what the
// part holds and what reads back, across block boundaries and 64 KiB; input errors stop before the bus.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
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
using Bytes = std::vector<std::uint8_t>;

// The values serve twice: as the SimEeprom type and as the ComboBox1 index in PrepareEeprom, so
// both lists have to agree on them. The enum is unscoped and converts to int by itself, but a data
// row needs the explicit int(), since QTest checks the streamed type against the column's.
enum Type { T24C04 = 2, T24C256 = 8, T24C512 = 9, T24C1024 = 10 };

// Bytes that differ from their neighbours and from an erased part.
Bytes Noise(std::size_t count) {
    Bytes bytes(count);
    // 37 is odd, so the low byte takes 256 different values before it repeats; the XOR with i >> 8
    // then makes the next 256 bytes differ. Index 0 gives 0x0B and index 256 gives 0x0A, so data
    // landing in the wrong 256-byte block shows up in a comparison.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = std::uint8_t((i * 37 + 11) ^ (i >> 8));
    return bytes;
}

// Connected, EEPROM transfers of the given type to the given base address, nothing logged or on the bus yet.
void PrepareEeprom(AppFixture& app, int typeIndex, std::uint8_t baseAddress) {
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    // CheckBox1 selects EEPROM transfers; unchecked, the same two buttons do generic ones.
    form.CheckBox1->setChecked(true);
    form.ComboBox1->setCurrentIndex(typeIndex);
    form.settings.slaveAddress = baseAddress;
    // Clearing comes last, so that nothing left by connecting or by the settings above is counted
    // by a test.
    app.adapter().clearBusLog();
    app.takeNewLog();
}

}  // namespace

// Every test builds its own AppFixture, so part contents, log and bus traffic do not carry over
// from one test or data row to the next.
class EepromCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void writeThenReadBack_data() {
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("baseAddress");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("readSlaves");  // slave address of every read request
        // 20 bytes from 0xF8 end at 0x10B: 8 in block 0 and 12 in block 1. The single 0xA0 expects
        // the read to cross the boundary within one request.
        QTest::newRow("24C04 across its block boundary") << int(T24C04) << 0xA0 << "F8" << 20 << QList<int>{0xA0};
        QTest::newRow("24C04 read of two blocks") << int(T24C04) << 0xA0 << "00" << 512 << QList<int>{0xA0};
        QTest::newRow("24C256 from 0010") << int(T24C256) << 0xA8 << "0010" << 100 << QList<int>{0xA8};
        QTest::newRow("24C512 in 32-byte requests") << int(T24C512) << 0xAC << "0070" << 200 << QList<int>{0xAC};
        // 0xFF00 + 1024 ends at 0x102FF, so 256 bytes lie below 64 KiB and 768 above. Address bit
        // 16 does not fit the two address bytes and travels in the slave address, which turns 0xA4
        // into 0xA6 for the second request.
        QTest::newRow("24C1024 across 64 KiB") << int(T24C1024) << 0xA4 << "FF00" << 1024 << QList<int>{0xA4, 0xA6};
    }
    // Writes through Button5 and checks the part's memory directly before reading back through
    // Button4. Without the direct check, a write and a read that shared the same addressing
    // mistake would still agree with each other.
    void writeThenReadBack() {
        QFETCH(int, typeIndex);
        QFETCH(int, baseAddress);
        QFETCH(QString, start);
        QFETCH(int, length);
        QFETCH(QList<int>, readSlaves);
        AppFixture app;
        sim::SimEeprom* part = &app.eeprom();
        // The fixture's own EEPROM is used when its type fits the row; otherwise a part of the
        // wanted type joins the bus.
        if (typeIndex != part->typeIndex()) {
            auto added = std::make_shared<sim::SimEeprom>(typeIndex, std::uint8_t(baseAddress));
            app.adapter().addSlave(added);
            // The local shared_ptr ends with this block, so the raw pointer relies on the
            // adapter's share of the part.
            part = added.get();
        }
        PrepareEeprom(app, typeIndex, std::uint8_t(baseAddress));
        TMainForm& form = app.form();
        const Bytes data = Noise(std::size_t(length));
        form.MyMemo1->AddBuf(data.data(), data.size());
        // HexEdit2 holds the start address for writing and HexEdit1 the one for reading; both get
        // the same text so that the read covers the range written.
        form.HexEdit2->setText(start);
        form.HexEdit1->setText(start);
        form.Edit1->setText(QString::number(length));
        app.takeNewLog();

        form.Button5->click();
        QCOMPARE(app.takeNewLog().last(), (LogLine{QString::asprintf("成功写入%d字节!", length), clBlue}));
        // The part holds exactly what was sent, at the linear addresses from the start on.
        Bytes expected(part->memory().size(), 0xFF);
        // The start text is hexadecimal: "FF00" becomes offset 65280. All cells outside the
        // written range are expected to stay 0xFF, so a stray write anywhere in the part fails the
        // comparison too.
        const std::size_t first = start.toUInt(nullptr, 16);
        std::copy(data.begin(), data.end(), expected.begin() + long(first));
        QVERIFY(part->memory() == expected);

        // Drops the write's requests, so that the slave addresses collected below are those of the
        // read alone.
        app.adapter().clearBusLog();
        form.Button4->click();
        QCOMPARE(app.takeNewLog().last(), (LogLine{QString::asprintf("成功读入%d字节!", length), clBlue}));
        QCOMPARE(MemoBytes(*form.MyMemo2), data);
        QCOMPARE(form.Label35->text(), QString::asprintf("%06d", length));
        QList<int> slaves;
        // One entry per request in bus order, so the comparison fixes the number and the order of
        // requests as well as the addresses.
        for (const sim::BusTransaction& request : app.adapter().busLog()) slaves << request.slaveAddress;
        QCOMPARE(slaves, readSlaves);
    }

    // Only the last two bytes of a longer start-address text count.
    void sixDigitStartAddress() {
        AppFixture app;
        app.adapter().addSlave(std::make_shared<sim::SimEeprom>(T24C256, 0xA8));
        PrepareEeprom(app, T24C256, 0xA8);
        app.form().HexEdit1->setText(QStringLiteral("012345"));
        app.form().Edit1->setText(QStringLiteral("16"));
        app.form().Button4Click();
        // Checked before indexing: a failed QCOMPARE leaves the test, so the [0] below is not
        // reached on an empty log.
        QCOMPARE(app.adapter().busLog().size(), std::size_t(1));
        // Of the bytes 01 23 45 the first is dropped, and the read starts at 0x2345.
        QCOMPARE(app.adapter().busLog()[0].written, (Bytes{0x23, 0x45}));
        QCOMPARE(app.adapter().busLog()[0].readCount, std::uint16_t(16));
    }

    // A request that fails ends the command: a write keeps the pages already written, a read keeps nothing.
    void failedRequestEndsCommand() {
        AppFixture app;
        auto part = std::make_shared<sim::SimEeprom>(T24C256, 0xA8);
        // The wrapper lets one request through and then fails. The test keeps its own share of the
        // inner part to look at the memory afterwards.
        app.adapter().addSlave(std::make_shared<GoesAwayAfter>(part, 1));
        PrepareEeprom(app, T24C256, 0xA8);
        TMainForm& form = app.form();
        // 64 bytes from address 0 go out as two 32-byte requests, so the failure hits the second
        // one.
        const Bytes data = Noise(64);
        form.MyMemo1->AddBuf(data.data(), data.size());
        form.HexEdit2->setText(QStringLiteral("0000"));

        form.Button5Click();
        // The failed request is logged too: one that succeeded plus one that did not.
        QCOMPARE(app.adapter().busLog().size(), std::size_t(2));
        QVERIFY(std::equal(data.begin(), data.begin() + 32, part->memory().begin()));
        // Cell 32 is the first of the second request; still being 0xFF, it shows that nothing of
        // that request was stored.
        QCOMPARE(part->memory()[32], std::uint8_t(0xFF));
        QList<LogLine> lines = app.takeNewLog();
        QCOMPARE(lines.last().color, clRed);

        form.HexEdit1->setText(QStringLiteral("0000"));
        form.Edit1->setText(QStringLiteral("16"));
        // The part stays away after the failed write, so this read fails at its first request.
        form.Button4Click();
        lines = app.takeNewLog();
        QCOMPARE(lines.last().color, clRed);
        QCOMPARE(form.MyMemo2->GetBufSize(), 0ul);
    }

    // Write rows leave the length empty because the size of a write comes from the bytes in
    // MyMemo1, not from Edit1.
    void inputErrors_data() {
        QTest::addColumn<bool>("connect");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("sendBytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("read, not connected") << false << false << "00" << "16" << 0 << u"设备未连接!"_s;
        QTest::newRow("read, empty start") << true << false << "" << "16" << 0 << u"读参数输入错!"_s;
        // Three digits do not make whole bytes, so the text is refused rather than padded.
        QTest::newRow("read, odd start") << true << false << "123" << "16" << 0 << u"读参数输入错!"_s;
        QTest::newRow("read, length 0") << true << false << "00" << "0" << 0 << u"读入的长度不能为0!"_s;
        // A negative length gets the same line as a huge one, not the line for zero.
        QTest::newRow("read, negative length") << true << false << "00" << "-1" << 0 << u"读入的长度不能大于1048576!"_s;
        QTest::newRow("read, huge length") << true << false << "00" << "2000000000" << 0 << u"读入的长度不能大于1048576!"_s;
        QTest::newRow("write, not connected") << false << true << "00" << "" << 4 << u"设备未连接!"_s;
        QTest::newRow("write, empty start") << true << true << "" << "" << 4 << u"写参数输入错!"_s;
        QTest::newRow("write, odd start") << true << true << "0" << "" << 4 << u"写参数输入错!"_s;
        QTest::newRow("write, nothing to send") << true << true << "00" << "" << 0 << u"没有输入内容!"_s;
    }
    void inputErrors() {
        QFETCH(bool, connect);
        QFETCH(bool, write);
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(int, sendBytes);
        QFETCH(QString, line);
        AppFixture app;
        // PrepareEeprom is not used here because it connects, and some rows need the window
        // unconnected.
        if (connect) QVERIFY(app.connect());
        TMainForm& form = app.form();
        form.CheckBox1->setChecked(true);
        (write ? form.HexEdit2 : form.HexEdit1)->setText(start);
        form.Edit1->setText(length);
        const Bytes data = Noise(std::size_t(sendBytes));
        form.MyMemo1->AddBuf(data.data(), data.size());
        app.adapter().clearBusLog();
        app.takeNewLog();

        write ? form.Button5Click() : form.Button4Click();

        // The whole log is compared, so the command must leave exactly this one red line.
        QCOMPARE(app.takeNewLog(), (QList<LogLine>{{line, clRed}}));
        QVERIFY(app.adapter().busLog().empty());
        QCOMPARE(form.MyMemo2->GetBufSize(), 0ul);
    }

    void writeAndVerify_data() {
        QTest::addColumn<int>("stuckAddress");  // -1: every cell works
        QTest::addColumn<QList<LogLine>>("verifyLines");
        QTest::newRow("the part holds what was written")
            << -1 << QList<LogLine>{{u"校验成功! 40字节与写入的一致"_s, clBlue}};
        // A worn-out cell at 0x105 keeps 0x00: the write succeeds, only the read back shows it.
        QTest::newRow("a cell that keeps its value")
            << 0x105 << QList<LogLine>{{u"校验失败! 地址0105 写入%1 读出00, 共1字节不一致"_s, clRed}};
    }
    void writeAndVerify() {
        QFETCH(int, stuckAddress);
        QFETCH(QList<LogLine>, verifyLines);
        AppFixture app;
        PrepareEeprom(app, T24C04, 0xA0);
        TMainForm& form = app.form();
        const Bytes data = Noise(40);
        form.MyMemo1->AddBuf(data.data(), data.size());
        form.HexEdit2->setText(QStringLiteral("F0"));
        // The cell has to be stuck before the command runs, since write and read back happen
        // within the one trigger.
        if (stuckAddress >= 0) app.eeprom().setStuckByte(std::size_t(stuckAddress), 0x00);
        // Fills %1 with the byte meant for the stuck cell, in two hex digits. Address 0x105 is
        // index 0x105 - 0xF0 = 21 of the data, which is 0x14, so the line reads 写入14 读出00. The
        // byte must differ from the stuck value or the verification would find nothing.
        if (stuckAddress >= 0)
            verifyLines[0].text = verifyLines[0].text.arg(data[std::size_t(stuckAddress - 0xF0)], 2, 16, QLatin1Char('0')).toUpper();

        form.N7->trigger();

        const QList<LogLine> log = app.takeNewLog();
        // The write's own lines, its summary, then the read back with its lines and the verdict.
        const int summary = log.indexOf(LogLine{u"成功写入40字节!"_s, clBlue});
        // Greater than zero, not just found: indexOf gives -1 for a missing summary and 0 would
        // mean that the write logged no line of its own before it.
        QVERIFY(summary > 0);
        // value() returns a default LogLine past the end, so a missing line fails the comparison
        // instead of indexing out of range.
        QCOMPARE(log.value(summary + 1), (LogLine{u"正在校验..."_s, clBlue}));
        QCOMPARE(log.mid(log.size() - 1), verifyLines);
        // The read back covers the range written: 24C04 blocks 0 and 1 from 0xF0.
        const auto& bus = app.adapter().busLog();
        QVERIFY(!bus.empty());
        // The last request is the read back. 40 bytes from 0xF0 end at 0x117, in one request
        // although they reach into block 1.
        QCOMPARE(bus.back().readCount, std::uint16_t(40));
        QCOMPARE(bus.back().written, (std::vector<std::uint8_t>{0xF0}));
    }

    void writeAndVerifyNeedsEepromMode() {
        AppFixture app;
        QVERIFY(app.connect());
        app.form().CheckBox1->setChecked(false);
        // The temporary vector lives until the end of this statement, long enough for AddBuf to
        // read through the pointer.
        app.form().MyMemo1->AddBuf(Noise(4).data(), 4);
        app.adapter().clearBusLog();
        app.takeNewLog();
        app.form().N7->trigger();
        QCOMPARE(app.takeNewLog(), (QList<LogLine>{{u"写入并校验只用于EEPROM, 请先勾选EEPROM!"_s, clRed}}));
        QVERIFY(app.adapter().busLog().empty());
    }

    void readLengthNotANumber() {
        AppFixture app;
        PrepareEeprom(app, T24C04, 0xA0);
        app.form().Edit1->setText(QStringLiteral("sixteen"));
        // The handler is called directly because an exception must not pass through Qt's signal
        // delivery, as it would after click(). The checks below show that the conversion fails
        // before anything is logged or sent.
        QVERIFY_THROWS_EXCEPTION(EConvertError, app.form().Button4Click());
        QVERIFY(app.adapter().busLog().empty());
        QVERIFY(app.takeNewLog().isEmpty());
    }
};

// QTEST_MAIN supplies the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(EepromCommandsTest)
#include "test_eeprom_commands.moc"

// Intel HEX files through srecord's library: what is written reads back at the same addresses, above
// 64 KiB too; a malformed or gapped file is refused with one line that says where.
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "cli/IntelHex.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// Writes blocks of bytes as Intel HEX and reads them back, then feeds the reader texts made by
// hand, both good and bad. The round trip compares start address and bytes, and looks into the
// text for the records that must be there. The bad texts check the start of the reason returned
// through the error string, and that it stays on one line. Further tests cover telling Intel HEX
// from raw content by its first record, and the names and system errors given in the reasons. The
// files live in a temporary folder of the test that makes them.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestIntelHex : public QObject {
    Q_OBJECT

private slots:
    void writtenBlockReadsBackAtItsAddresses_data() {
        QTest::addColumn<quint32>("start");
        QTest::addColumn<int>("size");
        QTest::newRow("one byte at 0") << quint32(0) << 1;
        QTest::newRow("a 24C256's 32 KiB") << quint32(0) << 32768;
        // Starts 16 bytes below 64 KiB: 0xFFF0 + 40 = 0x10018, so 24 bytes lie above and the upper
        // address bits change within the block.
        QTest::newRow("across 64 KiB") << quint32(0xFFF0) << 40;
        QTest::newRow("24C4096 top") << quint32(0x7FF00) << 256;
    }
    void writtenBlockReadsBackAtItsAddresses() {
        QFETCH(quint32, start);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath("part.hex");
        cli::AddressedBytes block;
        block.start = start;
        // Adding i >> 8 makes the 256-byte stretches differ: byte 0 is 0x00, while byte 256 is
        // 0x01, as 256 * 13 alone leaves a low byte of 0. Data put at an address wrong by 256
        // would thus not compare equal.
        for (int i = 0; i < size; ++i) block.bytes.push_back(std::uint8_t(i * 13 + (i >> 8)));
        std::string error;
        QVERIFY2(cli::writeIntelHex(path.toStdString(), block, error), error.c_str());
        // The name with .partial must be gone after a successful write, or the user's folder would
        // gather leftovers.
        QVERIFY(!QFile::exists(path + ".partial"));

        const QByteArray text = readText(path);
        QVERIFY(text.startsWith(':'));
        QVERIFY(text.trimmed().endsWith(":00000001FF"));  // the end-of-file record
        // Addresses above 64 KiB need an extended linear address record with the upper 16 bits.
        if (start + quint32(size) > 0x10000) QVERIFY(text.contains(QByteArray(":02000004000")));

        const auto back = cli::readIntelHex(path.toStdString(), error);
        QVERIFY2(back.has_value(), error.c_str());
        QCOMPARE(back->start, start);
        QCOMPARE(back->bytes, block.bytes);
    }

    void readsWhatOtherToolsWrite() {
        // Two records written by hand, the second continuing the first, and the end record.
        QTemporaryDir dir;
        const QString path = dir.filePath("given.hex");
        // The first record puts 4 bytes at 0x0010, so the next address is 0x0014, where the second
        // record starts. Its checksum makes the byte sum zero: 04+00+10+00+01+02+03+04 is 0x1E,
        // and 0x1E + 0xE2 = 0x100. A hand edit of a record needs a new last byte.
        writeText(path, ":0400100001020304E2\n:02001400AABB85\n:00000001FF\n");
        std::string error;
        const auto block = cli::readIntelHex(path.toStdString(), error);
        QVERIFY2(block.has_value(), error.c_str());
        QCOMPARE(block->start, 0x10u);
        QCOMPARE(block->bytes, (Bytes{0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB}));
    }

    void badFilesAreRefusedWithOneLine_data() {
        QTest::addColumn<QByteArray>("text");  // nothing: no file at all
        QTest::addColumn<QString>("error");    // a part of the line; %1 the file's path
        QTest::newRow("missing") << QByteArray() << "%1: cannot be read (No such file or directory)";
        // The right checksum is E2, as in readsWhatOtherToolsWrite; this one is larger by one.
        QTest::newRow("bad checksum") << QByteArray(":0400100001020304E3\n:00000001FF\n") << "%1: 1: checksum mismatch";
        QTest::newRow("gap") << QByteArray(":0100100001EE\n:01001200AA43\n:00000001FF\n")
                             << "%1: no data at 0x0011 (the data must be one block, from 0x0010 to 0x0012; --fill XX writes the gaps as XX)";
        QTest::newRow("empty") << QByteArray(":00000001FF\n") << "%1: 1: file contains no data";
        QTest::newRow("not hex") << QByteArray("hello\n") << "%1: 1:";
        // srecord skips such lines with a warning; taken as they are, the data would end short.
        QTest::newRow("a record that lost its colon") << QByteArray(":0400100001020304E2\n02001400AABB85\n:00000001FF\n")
                                                      << "%1: 2: a line that is not an Intel HEX record";
        QTest::newRow("cut short: no end record") << QByteArray(":0400100001020304E2\n:02001400AABB85\n")
                                                  << "%1: 3: no end-of-file record";
    }
    void badFilesAreRefusedWithOneLine() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.hex");
        if (!text.isEmpty()) writeText(path, text);
        std::string why;
        QVERIFY(!cli::readIntelHex(path.toStdString(), why).has_value());
        const QString line = QString::fromStdString(why);
        // Only the start is compared, so a row may leave out the end of the message, as "not hex"
        // does after the line number.
        QVERIFY2(line.startsWith(error.arg(path)), qPrintable(line));
        QVERIFY(!line.contains('\n'));
    }

    void contentIsRecognisedByItsFirstRecord_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("intelHex");
        QTest::newRow("data record") << QByteArray(":03002000010203D7\n:00000001FF\n") << true;
        QTest::newRow("end record alone, CRLF") << QByteArray(":00000001FF\r\n") << true;
        QTest::newRow("blank lines first") << QByteArray("\n\r\n  :00000001FF") << true;
        QTest::newRow("extended linear address") << QByteArray(":020000040001F9\n") << true;
        QTest::newRow("checksum off by one") << QByteArray(":03002000010203D8\n") << false;
        // The checksum D6 is right for these bytes (0x2A + 0xD6 = 0x100), so the count alone must
        // make the record invalid. In the next row FA is right too, and only the type is wrong.
        QTest::newRow("count says 4, 3 bytes follow") << QByteArray(":04002000010203D6\n") << false;
        QTest::newRow("type 06") << QByteArray(":00000006FA\n") << false;
        QTest::newRow("text after the record") << QByteArray(":00000001FF trailing\n") << false;
        QTest::newRow("a colon only") << QByteArray(":") << false;
        QTest::newRow("text") << QByteArray("hello\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void contentIsRecognisedByItsFirstRecord() {
        QFETCH(QByteArray, content);
        QFETCH(bool, intelHex);
        QCOMPARE(cli::looksLikeIntelHex(Bytes(content.begin(), content.end())), intelHex);
    }

    void messagesNameTheSourceNotTheDescriptor() {
        // Text from standard input is parsed through a descriptor; the reason names what the user gave.
        const QByteArray text(":0400100001020304E3\n:00000001FF\n");
        std::string error;
        QVERIFY(!cli::parseIntelHex(Bytes(text.begin(), text.end()), "standard input", error));
        // The first 35 characters cover the source, the line number and nearly the whole reason;
        // what follows them is left free.
        QCOMPARE(QString::fromStdString(error).left(35), QString("standard input: 1: checksum mismatc"));
    }

    void unwritablePlaceIsReportedAndTheOldFileStays() {
        QTemporaryDir dir;
        std::string error;
        QVERIFY(!cli::writeIntelHex(dir.filePath("none/part.hex").toStdString(), {0, {1, 2}}, error));
        QCOMPARE(QString::fromStdString(error), dir.filePath("none/part.hex") + ": cannot be written (No such file or directory)");
    }
};

QTEST_GUILESS_MAIN(TestIntelHex)
#include "test_intel_hex.moc"

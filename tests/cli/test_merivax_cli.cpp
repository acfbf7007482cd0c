// merivax-cli run as a user runs it, on the simulated adapter: every subcommand's output, files and exit
// status; every kind of bad input with its one line, exit 2 and nothing on the bus (the bus trace and the
// part's image, both made once the bus starts, never appear); a verify that finds a worn-out cell.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/components/support/FileSizeLimit.h"

using namespace Qt::StringLiterals;

namespace {

// Starts the command line tool as a separate process in a fresh temporary folder and judges it
// from outside, by exit status, standard output, standard error and the files it leaves. Most
// tests go through one helper that waits for the end and returns the three results; those that
// need a signal, a pipe, an environment or a redirection drive the process themselves. A simulated
// part can be tied to an image file, which carries its contents from one run to the next and lets
// a test inspect them. Tests that depend on the machine skip where it lacks something.
struct Run {
    // Stays -1 when the tool did not start, ran past the time limit or was ended by a signal. No
    // test expects -1, so such a run fails at its exit status check.
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits for the tool to end and collects what it wrote. The result of a run that did not finish
// has empty texts, so a test that checks standard error alone could pass on it; check the exit
// status as well.
Run runCli(const QStringList& arguments, const QString& folder, const QStringList& asUser = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // asUser: a command the tool runs under (setpriv to another user, script for a terminal); with no
    // arguments, asUser is the whole command line.
    if (asUser.isEmpty()) process.start(QStringLiteral(MERIVAX_CLI), arguments);
    else if (arguments.isEmpty()) process.start(asUser.first(), asUser.mid(1));
    else process.start(asUser.first(), asUser.mid(1) + QStringList{QStringLiteral(MERIVAX_CLI)} + arguments);
    // False both for a program that could not be started and for one still running after 60
    // seconds; the process object ends a program still running when it goes out of scope.
    if (!process.waitForFinished(60000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Why a device the test needs is not there (empty when it is): a root without devpts has no terminals,
// and one without /dev/full must not get a file of that name from the test.
QString missingFullDevice() {
    // The word struct is needed, because the function stat hides the type of the same name. The
    // device type is checked and not just the name: an ordinary file called /dev/full would take
    // the data, and the test would see a success.
    struct stat info {};
    if (::stat("/dev/full", &info) != 0 || !S_ISCHR(info.st_mode))
        return u"/dev/full is not a character device here (a root without its /dev nodes)"_s;
    return {};
}

QString missingPseudoTerminal() {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // Opening the master side is enough to learn whether one can be had, so it is closed at once.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0)
        return u"no pseudo-terminal can be opened here (/dev/pts not mounted)"_s;
    ::close(terminal);
    return {};
}

// Gives an empty array both for a missing file and for an empty one. Where the difference matters,
// the tests check QFile::exists or the size.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because QVERIFY leaves the function with a plain return when it fails.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Repeatable test data in which a misplaced byte shows. The factor 37 is odd, so 256 bytes in a
// row take 256 different values, and the XOR with i >> 8 changes the sequence from one 256-byte
// stretch to the next: byte 0 is 0x0B, byte 256 is 0x0A.
QByteArray noise(int count) {
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i) bytes[i] = char((i * 37 + 11) ^ (i >> 8));
    return bytes;
}

// The grid covers 0x08 to 0x77. Addresses outside that span are blank, while an address that was
// asked and did not answer shows as two dashes; tests compare the text exactly, trailing blanks
// included.
const QString kGrid = QStringLiteral(
    "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n"
    "00:                         -- -- -- -- -- -- -- --\n"
    "10: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"
    "20: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"
    "30: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"
    "40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- --\n"
    "50: 50 51 -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"
    "60: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"
    "70: -- -- -- -- -- -- -- --                        \n");

}  // namespace

// A test with a partner named _data runs once for each row that the partner adds, and each run
// makes a folder of its own. Rows therefore share no files and can be added or moved freely.
class MerivaxCliTest : public QObject {
    Q_OBJECT

private slots:
    void subcommandsOnTheDemoBus_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        // The fields are index, serial, path and product, parted by tabs so that a script can cut
        // them.
        QTest::newRow("list") << QStringList{"list"} << "0\tMXSIM0001\thid#vid_10c4&pid_ea90#sim1\tMERIVAX USB-I2C Adapter\n";
        // The demo bus: a 24C04 at 0x50 (two blocks: 0x50, 0x51) and a register device at 0x48.
        QTest::newRow("scan") << QStringList{"scan"} << kGrid;
        // Both ends of the range belong to it: 0x48 and 0x50 are asked and answer. The addresses
        // left out are blank rather than dashed, so the grid does not claim that nothing is there.
        QTest::newRow("scan of a range") << QStringList{"scan", "--range", "0x48-0x50"}
                                         << QString("     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n"
                                                    "00:                                                \n"
                                                    "10:                                                \n"
                                                    "20:                                                \n"
                                                    "30:                                                \n"
                                                    "40:                         48 -- -- -- -- -- -- --\n"
                                                    "50: 50                                             \n"
                                                    "60:                                                \n"
                                                    "70:                                                \n");
        QTest::newRow("read") << QStringList{"read", "0x48", "8"} << "0000: 4d 58 01 19 80 00 5a a5                            MX....Z.\n";
        // The --param byte is taken as the first register, so the dump starts in column 2 and
        // leaves two places blank. The values are bytes 2 to 4 of the row above.
        QTest::newRow("read after a register address") << QStringList{"read", "48", "3", "--param", "02"}
                                                       << "0000:       01 19 80                                       ...\n";
        QTest::newRow("eeprom read, hex dump at the part's addresses")
            << QStringList{"eeprom", "read", "--type", "24C04", "--start", "0x10E", "--count", "4"}
            << "0100:                                           fa fb                  ..\n"
               "0110: fc fd                                              ..\n";
        QTest::newRow("gpio as it is") << QStringList{"gpio"} << "pin 5: input, high\n";
        QTest::newRow("gpio set") << QStringList{"gpio", "--dir", "out", "--level", "low"} << "pin 5: output, low\n";
        // The frequency shown fits 48 MHz divided by twice the divider: 48 / (2 * 4) = 6. Divider
        // 00 in the next row has no value by that rule and stands for the full 48 MHz.
        QTest::newRow("clock on") << QStringList{"clock", "--on", "--divider", "04"} << "clock output: on, divider 04 (6 MHz)\n";
        QTest::newRow("clock at 48 MHz") << QStringList{"clock", "--on", "--divider", "00"} << "clock output: on, divider 00 (48 MHz)\n";
        QTest::newRow("--timing original reads the same")
            << QStringList{"--timing", "original", "read", "0x48", "2"} << "0000: 4d 58                                              MX\n";
        // The settings as the adapter holds them after the command line sent its own.
        QTest::newRow("info") << QStringList{"--speed", "50", "--timeout", "200", "--retries", "3", "info"}
                              << "serial:            MXSIM0001\n"
                                 "product:           MERIVAX USB-I2C Adapter (10C4:EA90)\n"
                                 "bit rate:          50000 Hz\n"
                                 "write time-out:    200 ms\n"
                                 "read time-out:     200 ms\n"
                                 "retries:           3\n"
                                 "SCL low time-out:  off\n"
                                 "auto read respond: off\n";
    }
    void subcommandsOnTheDemoBus() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QTemporaryDir dir;
        const Run run = runCli(QStringList{"--sim", "--quiet"} + arguments, dir.path());
        // Standard error is compared first, so a failing row shows the tool's own reason and not
        // just an unexpected exit status. With --quiet a good run writes nothing there.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, out);
    }

    void oneRunWritesAPartTheNextReadsIt_data() {
        QTest::addColumn<QString>("input");   // file given to the write
        QTest::addColumn<QString>("output");  // file the read writes
        QTest::newRow("raw files") << "data.bin" << "back.bin";
        QTest::newRow("Intel HEX files") << "data.hex" << "back.hex";
    }
    void oneRunWritesAPartTheNextReadsIt() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QTemporaryDir dir;
        const QByteArray data = noise(1000);
        writeFile(dir.filePath("data.bin"), data);
        // The seed image is filled to exactly 32768 bytes: 768 bytes of FF, the 1000 data bytes
        // and 31000 more of FF. Reading that part to data.hex gives an input file whose records
        // already carry the address 0x0300.
        if (input.endsWith(".hex")) {
            // Made by the tool itself from the raw file: a read of a part that holds it.
            writeFile(dir.filePath("seed.bin"), QByteArray(0x300, '\xff') + data + QByteArray(32768 - 0x300 - 1000, '\xff'));
            const Run made = runCli({"--sim", "--sim-device", "24C256@0x50=seed.bin", "eeprom", "read", "--type", "24C256",
                                     "--start", "0x0300", "--count", "1000", "-o", "data.hex"},
                                    dir.path());
            QCOMPARE(made.exitCode, 0);
            // The record starts with 10 for sixteen bytes, 0300 for the address and 00 for data.
            QVERIFY(readFile(dir.filePath("data.hex")).startsWith(":10030000"));  // the records carry 0x0300 on
        }
        // The image file is the part's memory between processes: the write run saves it at its
        // end, and the read and verify runs load it again.
        const QString device = "24C256@0x50=part.bin";
        // The raw file has no addresses, so the start is given, and 300 without a prefix is read
        // as hex. The Intel HEX file brings its own start; both inputs must end up at 0x0300.
        const QStringList start = input.endsWith(".hex") ? QStringList{} : QStringList{"--start", "300"};
        const Run write = runCli(QStringList{"--sim", "--sim-device", device, "eeprom", "write", "--type", "24C256", "-i", input} +
                                     start + QStringList{"--verify"},
                                 dir.path());
        QCOMPARE(write.exitCode, 0);
        QCOMPARE(write.out, QString());
        QVERIFY2(write.err.contains("wrote 1000 bytes to 24C256 at 0x50 (8-bit 0xA0) from 0x0300"), qPrintable(write.err));
        QVERIFY(write.err.contains("verified 1000 bytes"));
        const QByteArray image = readFile(dir.filePath("part.bin"));
        QCOMPARE(image.size(), 32768);
        // Looks at the image directly, so that a write and a read sharing the same address mistake
        // cannot hide it from the test.
        QCOMPARE(image.mid(0x300, 1000), data);

        const Run read = runCli({"--sim", "--sim-device", device, "eeprom", "read", "--type", "24C256", "--start", "0x300",
                                 "--count", "1000", "-o", output},
                                dir.path());
        QCOMPARE(read.exitCode, 0);
        // Raw output must equal the data itself. Intel HEX output is compared with data.hex, which
        // the same command made from the seed image, so the two parts must hold the same bytes at
        // the same addresses.
        if (output.endsWith(".bin")) QCOMPARE(readFile(dir.filePath(output)), data);
        else QCOMPARE(readFile(dir.filePath(output)), readFile(dir.filePath("data.hex")));

        const Run verify = runCli(QStringList{"--sim", "--sim-device", device, "eeprom", "verify", "--type", "24C256", "-i", input} + start,
                                  dir.path());
        QCOMPARE(verify.exitCode, 0);
    }

    void genericWriteReachesTheRegisters() {
        QTemporaryDir dir;
        // The HEX words are joined in order whatever their form: "aabb" gives two bytes and "0xcc"
        // one. They go to registers 0x10, 0x11 and 0x12.
        const Run write = runCli({"--sim", "--sim-device", "REG@0x48=reg.bin", "write", "0x48", "--param", "10", "aabb", "0xcc"}, dir.path());
        QCOMPARE(write.exitCode, 0);
        QCOMPARE(write.err, QString("wrote 3 bytes to 0x48 (8-bit 0x90)\n"));
        QCOMPARE(readFile(dir.filePath("reg.bin")).mid(0x10, 3), QByteArray("\xaa\xbb\xcc"));
        const Run read = runCli({"--sim", "--quiet", "--sim-device", "REG@0x48=reg.bin", "read", "0x48", "3", "--param", "10"}, dir.path());
        QCOMPARE(read.out, QString("0010: aa bb cc                                           ...\n"));  // labelled with the registers
    }

    void writeAfterParamFillsOneFrameOrSplitsOnRequest() {
        // 60 bytes after a one-byte register address fill one frame: registers 0x10..0x4B in order. With
        // --split-frames, 100 bytes go as the window writes them: two frames, each from register 0x10.
        QTemporaryDir dir;
        // One request takes 61 bytes. With one --param byte that leaves 60 for data, which is why
        // the first run sends 60 and the split run cuts its 100 bytes into 60 and 40.
        const QByteArray data = noise(100);
        const QStringList reg{"--sim", "--quiet", "--sim-device", "REG@0x48=reg.bin", "write", "0x48", "--param", "10"};
        const Run one = runCli(reg + QStringList{QString::fromLatin1(data.left(60).toHex())}, dir.path());
        QCOMPARE(one.err, QString());
        QCOMPARE(readFile(dir.filePath("reg.bin")).mid(0x10, 60), data.left(60));
        const Run split = runCli(reg + QStringList{"--split-frames", QString::fromLatin1(data.toHex())}, dir.path());
        QCOMPARE(split.err, QString());
        QCOMPARE(split.exitCode, 0);
        // Both frames start at register 0x10, so the second covers the start of the first.
        // Registers 0x10 to 0x37 hold data bytes 60 to 99, and the 20 registers after them still
        // hold bytes 40 to 59 of the first frame.
        QCOMPARE(readFile(dir.filePath("reg.bin")).mid(0x10, 60), data.mid(60, 40) + data.mid(40, 20));
    }

    void xferAsI2ctransferWritesIt_data() {
        // On a register device whose image starts as 00..ff: what xfer prints and what the registers hold.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QByteArray>("registers");  // 0x10..0x17 afterwards
        // The image holds its own addresses as values, so a byte read tells which register it came
        // from, and an untouched register still equals its address.
        const QByteArray untouched = QByteArray::fromHex("1011121314151617");
        QTest::newRow("write then read") << QStringList{"w1@0x48", "0x12", "r3"} << "0x12 0x13 0x14\n" << untouched;
        // No write comes first, so the read starts where the device's pointer stands in a new
        // process, at register 0.
        QTest::newRow("read after the pointer") << QStringList{"r2@0x48"} << "0x00 0x01\n" << untouched;
        QTest::newRow("write, one-digit data") << QStringList{"w3@0x48", "0x10", "7", "0x0a"} << "" << QByteArray::fromHex("070a121314151617");
        // The length counts the register address: w5 is 0x10 plus four data bytes, and the "="
        // repeats 0xa5 until the five are complete.
        QTest::newRow("'=' fill") << QStringList{"w5@0x48", "0x10", "0xa5="} << "" << QByteArray::fromHex("a5a5a5a514151617");
        // "+" adds one for each further byte and wraps within a byte: fe, ff, 00. The "-" of the
        // next row counts down the same way: 01, 00, ff.
        QTest::newRow("'+' fill, wrapping") << QStringList{"w4@0x48", "0x10", "0xfe+"} << "" << QByteArray::fromHex("feff001314151617");
        QTest::newRow("'-' fill") << QStringList{"w4@0x48", "0x10", "0x01-"} << "" << QByteArray::fromHex("0100ff1314151617");
        // The write's 15 bytes after the register address land in 0x10..0x1E; the read goes on from 0x1F.
        QTest::newRow("16 bytes then a read") << QStringList{"w16@0x48", "0x10", "0x00+", "r1"} << "0x1f\n"
                                              << QByteArray::fromHex("0001020304050607");
    }
    void xferAsI2ctransferWritesIt() {
        QFETCH(QStringList, messages);
        QFETCH(QString, out);
        QFETCH(QByteArray, registers);
        QTemporaryDir dir;
        QByteArray counting(256, '\0');
        // Fills the 256 registers with their own numbers, which the expected values of the table
        // rely on.
        for (int i = 0; i < 256; ++i) counting[i] = char(i);
        writeFile(dir.filePath("reg.bin"), counting);
        const Run run = runCli(QStringList{"--sim", "--quiet", "--sim-device", "REG@0x48=reg.bin", "xfer"} + messages, dir.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, out);
        QCOMPARE(readFile(dir.filePath("reg.bin")).mid(0x10, 8), registers);
    }

    void xferPseudoRandomFillIsFullAndRepeatable() {
        // 'p': a run of bytes from the seed, the same each time; 61 bytes take 61 different values.
        QTemporaryDir dir;
        QByteArray images[2];
        for (QByteArray& image : images) {
            // The image is removed before each run. Otherwise the second run would start from the
            // registers of the first, and equal images would not show that the fill repeats
            // itself.
            QFile::remove(dir.filePath("reg.bin"));
            const Run run = runCli({"--sim", "--quiet", "--sim-device", "REG@0x48=reg.bin", "xfer", "w61@0x48", "0x00", "0x07p"}, dir.path());
            QCOMPARE(run.exitCode, 0);
            // Of the 61 bytes sent, the first is the register address 0x00. The other 60 fill
            // registers 0x00 to 0x3B, so 60 is what the image is cut to and what the set must
            // count.
            image = readFile(dir.filePath("reg.bin")).left(60);
        }
        QCOMPARE(images[0], images[1]);
        QCOMPARE(images[0].front(), '\x07');
        // A set drops repeated values, so a size of 60 means that no two of the 60 bytes are
        // equal.
        QCOMPARE(QSet<char>(images[0].begin(), images[0].end()).size(), 60);
    }

    void xferIsOneRequestOnTheBus() {
        // sigrok's I2C decoder on the trace: the write, a repeated start, the read, one stop.
        QTemporaryDir dir;
        const Run run = runCli({"--sim", "--quiet", "--trace", "bus.vcd", "xfer", "w1@0x48", "0x02", "r3"}, dir.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("0x01 0x19 0x80\n"));
        QProcess sigrok;
        // The decoder gets the full path, since it does not run in the temporary folder. The list
        // after -A limits the output to the events that show the order on the bus; addresses
        // appear in their 7-bit form.
        sigrok.start("sigrok-cli", {"-I", "vcd", "-i", dir.filePath("bus.vcd"), "-P", "i2c:scl=SCL:sda=SDA", "-A",
                                    "i2c=start:repeat-start:stop:address-read:address-write:data-read:data-write"});
        // The skip stands after the checks of the tool's own output, so a machine without the
        // decoder still tests those.
        if (!sigrok.waitForStarted(10000)) QSKIP("sigrok-cli did not start (scripts/setup installs it)");
        QVERIFY(sigrok.waitForFinished(60000));
        QCOMPARE(sigrok.exitCode(), 0);
        QString decoded = QString::fromUtf8(sigrok.readAllStandardOutput());
        // The decoder writes one event per line. Joining them with bars gives one string to
        // compare, which is why the expected text ends with a bar too.
        decoded.replace("i2c-1: ", "").replace('\n', " | ");
        QCOMPARE(decoded, QString("Start | Write | Address write: 48 | Data write: 02 | Start repeat | Read | Address read: 48 | "
                                  "Data read: 01 | Data read: 19 | Data read: 80 | Stop | "));
    }

    void skipEqualWritesOnlyThePagesThatDiffer_data() {
        QTest::addColumn<QList<int>>("changed");  // offsets changed in the data after a first write
        QTest::addColumn<QString>("summary");
        // 200 bytes from 0x0110 on a 24C256 (32-byte pages): 0x0110-0x011F, five whole pages, 0x01C0-0x01D7.
        QTest::newRow("nothing changed") << QList<int>{} << "wrote 0 of 7 pages (0 bytes) to 24C256 at 0x50 (8-bit 0xA0) from 0x0110; 7 held the data already";
        // Offset 0 is in the first, partly covered page, which holds 16 of the 200 bytes; offset
        // 100 is address 0x174, in the whole page from 0x160. Together that makes 16 + 32 = 48
        // bytes written.
        QTest::newRow("two pages") << QList<int>{0, 100} << "wrote 2 of 7 pages (48 bytes) to 24C256 at 0x50 (8-bit 0xA0) from 0x0110; 5 held the data already";
        // The last byte is at 0x1D7. Its page starts at 0x1C0, and the data fills 24 bytes of it.
        QTest::newRow("the last, short page") << QList<int>{199} << "wrote 1 of 7 pages (24 bytes) to 24C256 at 0x50 (8-bit 0xA0) from 0x0110; 6 held the data already";
    }
    void skipEqualWritesOnlyThePagesThatDiffer() {
        QFETCH(QList<int>, changed);
        QFETCH(QString, summary);
        QTemporaryDir dir;
        QByteArray data = noise(200);
        writeFile(dir.filePath("data.bin"), data);
        const QStringList write{"--sim", "--sim-device", "24C256@0x50=part.bin", "--log", "run.log", "eeprom", "write", "--type", "24C256",
                                "--start", "0x110", "-i", "data.bin"};
        QCOMPARE(runCli(write, dir.path()).exitCode, 0);
        // Inverting a byte is sure to change it, whatever the data holds there.
        for (const int offset : changed) data[offset] = char(~data[offset]);
        writeFile(dir.filePath("data.bin"), data);
        // The first run's log has to go, because the log is appended to and its page messages
        // would be counted as well.
        QFile::remove(dir.filePath("run.log"));
        const Run run = runCli(write + QStringList{"--skip-equal", "--verify"}, dir.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.startsWith(summary + "\nverified 200 bytes"), qPrintable(run.err));
        QCOMPARE(readFile(dir.filePath("part.bin")).mid(0x110, 200), data);
        // Each page written leaves one success message in the log. The count equals the number of
        // changed offsets because no row changes two offsets in one page; a new row must keep to
        // that.
        QCOMPARE(QString::fromUtf8(readFile(dir.filePath("run.log"))).count(u"写成功!"_s), int(changed.size()));
    }

    void verifyFindsAWornOutCell() {
        // The cell at 0x0123 keeps 0x00; the write succeeds, the read back shows the difference.
        QTemporaryDir dir;
        const QByteArray data = noise(100);
        writeFile(dir.filePath("data.bin"), data);
        // The stuck cell is at offset 0x123 - 0x100 = 35. The data byte there is 35 * 37 + 11 =
        // 1306, whose low byte is 0x1A; since it is not 00, exactly one byte differs.
        const Run run = runCli({"--sim", "--sim-device", "24C16@0x50", "--sim-stuck-byte", "0x50:0x0123=00", "eeprom", "write",
                                "--type", "24C16", "--start", "0x100", "-i", "data.bin", "--verify"},
                               dir.path());
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);  // the write's summary, then the one error line
        // The cast to an unsigned byte keeps values from 0x80 up from turning negative where char
        // is signed, which would print more than two digits.
        const QString written = QString("%1").arg(std::uint8_t(data[35]), 2, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(lines.last(), "merivax-cli: verify: 1 of 100 bytes differ; the first at 0x0123 (offset 35): expected 0x" + written +
                                   ", read 0x00");
    }

    void verifyListsEveryDifferingRange_data() {
        QTest::addColumn<QList<int>>("stuck");  // addresses of worn-out cells that keep 00
        QTest::addColumn<QString>("ranges");    // the end of the error line
        // With a single range the list is left out, as the first address and the count of bytes
        // already say it.
        QTest::newRow("one cell") << QList<int>{0x105} << "";
        QTest::newRow("a run and a cell") << QList<int>{0x101, 0x102, 0x103, 0x110} << "; in 2 ranges: 0x0101-0x0103, 0x0110";
        QList<int> many;
        // Every second address from 0x100 to 0x12A is stuck, so no two neighbours join into a
        // range and the 22 cells make 22 ranges. The list stops after twenty, at 0x0126, and
        // counts 0x0128 and 0x012A as "2 more".
        for (int i = 0; i < 22; ++i) many << 0x100 + 2 * i;
        QTest::newRow("22 cells: 20 shown") << many
                                            << "; in 22 ranges: 0x0100, 0x0102, 0x0104, 0x0106, 0x0108, 0x010A, 0x010C, 0x010E, 0x0110, "
                                               "0x0112, 0x0114, 0x0116, 0x0118, 0x011A, 0x011C, 0x011E, 0x0120, 0x0122, 0x0124, 0x0126, and 2 more";
    }
    void verifyListsEveryDifferingRange() {
        QFETCH(QList<int>, stuck);
        QFETCH(QString, ranges);
        QTemporaryDir dir;
        // The data is AA throughout, so any cell stuck at 00 differs and the number of stuck cells
        // is the number of differing bytes.
        writeFile(dir.filePath("data.bin"), QByteArray(256, '\xaa'));
        QStringList faults;
        for (const int address : stuck) faults << "--sim-stuck-byte" << QString("0x50:0x%1=00").arg(address, 0, 16);
        const Run run = runCli(QStringList{"--sim", "--quiet", "--sim-device", "24C16@0x50"} + faults +
                                   QStringList{"eeprom", "write", "--type", "24C16", "--start", "0x100", "-i", "data.bin", "--verify"},
                               dir.path());
        QCOMPARE(run.exitCode, 1);
        // The offset is counted from the start of the data, not of the part: a first stuck cell at
        // 0x105 gives offset 5.
        QCOMPARE(run.err, QString("merivax-cli: verify: %1 of 256 bytes differ; the first at 0x%2 (offset %3): expected 0xAA, read 0x00%4\n")
                              .arg(stuck.size())
                              .arg(stuck.front(), 4, 16, QLatin1Char('0'))
                              .arg(stuck.front() - 0x100)
                              .arg(ranges));
    }

    void busFailureSaysWhichAddress() {
        QTemporaryDir dir;
        const Run run = runCli({"--sim", "read", "0x58", "1"}, dir.path());
        // A failure on the bus ends with 1, while input refused before the bus starts ends with 2.
        // A script can tell the two apart by the status alone.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString("merivax-cli: read: slave 0x58 (8-bit 0xB0) did not acknowledge: nothing answers there, or a part busy writing\n"));
        // A 24C04 read from its second block, which a 24C02 does not have: the request goes to 0x51.
        const Run eeprom = runCli({"--sim", "--sim-device", "24C02@0x50", "eeprom", "read", "--type", "24C04", "--start", "0x100",
                                   "--count", "16", "--quiet"},
                                  dir.path());
        QCOMPARE(eeprom.exitCode, 1);
        QCOMPARE(eeprom.err, QString("merivax-cli: eeprom read at 0x0100: slave 0x51 (8-bit 0xA2) did not acknowledge: nothing answers there, "
                                     "or a part busy writing\n"));
    }

    void interruptCancelsAndKeepsWhatWasWritten_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C") << int(SIGINT);
        QTest::newRow("kill, timeout(1)") << int(SIGTERM);
        QTest::newRow("the SSH session gone") << int(SIGHUP);
    }
    void interruptCancelsAndKeepsWhatWasWritten() {
        // Ctrl-C (or a script's kill) in the middle of a long write: the command stops at its next request,
        // says where, and the part's image holds the pages written so far.
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QByteArray data = noise(32768);
        writeFile(dir.filePath("data.bin"), data);
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The log is needed to follow the write from outside: the test reads it while the tool
        // runs, to know when pages have gone through.
        process.start(QStringLiteral(MERIVAX_CLI), {"--sim", "--quiet", "--log", "run.log", "--sim-device", "24C256@0x50=part.bin",
                                                    "eeprom", "write", "--type", "24C256", "-i", "data.bin"});
        QVERIFY(process.waitForStarted());
        // Once a few pages are through (the log says so), as a user who sees the command under way.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(dir.filePath("run.log")).count(u8"写成功!") >= 3, 20000);
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(10000));
        // A normal exit shows that the tool caught the signal and ended by itself. Ended by the
        // signal, it would have had no chance to save the image checked below.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // SIGINT is 2, SIGTERM 15 and SIGHUP 1, so the three rows expect 130, 143 and 129.
        QCOMPARE(process.exitCode(), 128 + signal);  // as a shell tells a program a signal ended: 130 for Ctrl-C
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.startsWith("merivax-cli: eeprom write at 0x") && err.endsWith(": cancelled\n"), qPrintable(err));
        QCOMPARE(err.count('\n'), 1);
        // Takes the four hex digits after "at 0x", which is five characters long. The message
        // names the start of the page where the write stopped.
        const int at = err.mid(err.indexOf("at 0x") + 5, 4).toInt(nullptr, 16);
        // At least three pages had been logged before the signal, so the address cannot be 0. It
        // must be a multiple of 32, the page size of this part, and below the end, or the signal
        // came too late to interrupt anything.
        QVERIFY(at > 0 && at < 32768 && at % 32 == 0);
        const QByteArray image = readFile(dir.filePath("part.bin"));
        QCOMPARE(image.size(), data.size());
        QCOMPARE(image.left(at), data.left(at));
        // The page at the cancel was the one in flight: a cancel found at its status poll can come after its
        // bits went through (a loaded machine), so that page is there whole or not at all. Nothing after it.
        const QByteArray inFlight = image.mid(at, 32);
        // The page in flight is either the data or still erased; a mixture would mean that the
        // simulated part took half a page.
        QVERIFY2(inFlight == data.mid(at, 32) || inFlight == QByteArray(32, '\xff'), inFlight.toHex().constData());
        QCOMPARE(image.mid(at + 32), QByteArray(image.size() - at - 32, '\xff'));
    }

    void badInputStopsBeforeTheBus_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QStringList part{"eeprom", "read", "--type", "24C02"};
        // Characters are counted from 1 in the word as typed, so a 0x prefix counts too: in '0x0G'
        // of the next row the G is character 4.
        QTest::newRow("bad hex") << QStringList{"write", "0x50", "00", "1z"} << "HEX: '1z' is not hex: 'z' at character 2";
        QTest::newRow("bad hex parameter") << QStringList{"read", "0x48", "2", "--param", "0x0G"} << "--param: '0x0G' is not hex: 'G' at character 4";
        QTest::newRow("odd digits") << QStringList{"write", "0x50", "001"} << "HEX: '001' has an odd number of hex digits (3)";
        QTest::newRow("read count over 512") << QStringList{"read", "0x48", "513"} << "COUNT: 513 is out of range (1 to 512)";
        // 0xF0 is 240, and 240 + 17 = 257, one more than the part holds; a count of 16 would just
        // fit.
        QTest::newRow("count over the part") << part + QStringList{"--start", "0xF0", "--count", "17"}
                                             << "--count: 17 bytes from 0x00F0 run past the end of the 24C02 (256 bytes)";
        // Without a prefix the start is still hex: 100 is 0x0100, or 256, the first address past
        // this part.
        QTest::newRow("start past the part") << part + QStringList{"--start", "100"} << "--start: 0x0100, past the end of the 24C02 (256 bytes)";
        QTest::newRow("unknown type") << QStringList{"eeprom", "read", "--type", "24C03"} << "--type: unknown type '24C03' (24C01 .. 24C4096)";
        // The part uses the low three address bits to choose among its 256-byte blocks. An address
        // with one of them set, such as 0x51, would point into the middle of the part, so it is
        // refused rather than rounded down.
        QTest::newRow("block bits in --addr") << QStringList{"eeprom", "read", "--type", "24C16", "--addr", "0x51"}
                                              << "--addr: a 24C16 takes address bits 0x07 for its memory blocks; give an address with them clear, such as 0x50";
        QTest::newRow("missing file") << QStringList{"eeprom", "write", "--type", "24C02", "-i", "none.bin"}
                                      << "none.bin: cannot be read (No such file or directory)";
        QTest::newRow("file larger than the part") << QStringList{"eeprom", "write", "--type", "24C01", "-i", "big.bin"}
                                                   << "big.bin: 200 bytes from 0x0000 run past the end of the 24C01 (128 bytes)";
        QTest::newRow("unwritable output") << part + QStringList{"-o", "no/such/folder/x.bin"}
                                           << "-o no/such/folder/x.bin: cannot be made (No such file or directory)";
        QTest::newRow("huge count") << part + QStringList{"--count", "99999999999"}
                                    << "--count: 99999999999 is out of range (1 to 4294967295)";
        // One above the largest 32-bit value. A parser that cut the number to 32 bits would read
        // it as 0 and start at the beginning of the part.
        QTest::newRow("huge start") << part + QStringList{"--start", "0x100000000"} << "--start: 0x100000000 is above 0xFFFFFFFF";
        QTest::newRow("speed out of range") << QStringList{"--speed", "1000", "scan"} << "--speed: 1000 is out of range (1 to 400)";
        // The value holds two capital letters O, not zeros; the message points at the first of
        // them.
        QTest::newRow("speed not a number") << QStringList{"--speed", "1OO", "scan"} << "--speed: '1OO' is not a decimal number ('O' at character 2)";
        QTest::newRow("unknown timing") << QStringList{"--timing", "turbo", "scan"} << "--timing: 'turbo' is neither fast nor original";
        QTest::newRow("both data and file") << QStringList{"write", "0x50", "00", "-i", "big.bin"} << "give the data as HEX bytes or with -i FILE, not both";
        // One --param byte and 61 data bytes make 62, one more than a request takes. The count
        // that fits follows from the number of --param bytes: 61 - 1 = 60 here, and 61 - 2 = 59 in
        // the next row.
        QTest::newRow("data past one frame after --param")
            << QStringList{"write", "0x48", "--param", "10", QByteArray(61, '\x5a').toHex()}
            << "HEX: 61 bytes do not fit one write after 1 --param byte (60 fit); --split-frames writes each 60 after the same --param bytes";
        QTest::newRow("file past one frame after --param") << QStringList{"write", "0x48", "--param", "1000", "-i", "big.bin"}
                                                           << "big.bin: 200 bytes do not fit one write after 2 --param bytes (59 fit); "
                                                              "--split-frames writes each 59 after the same --param bytes";
        QTest::newRow("two streams on standard output") << QStringList{"--trace", "-", "scan"}
                                                        << "--trace -: standard output already takes the command's output; give a file for one of them";
        QTest::newRow("-o - and --trace -") << part + QStringList{"-o", "-", "--trace", "-"}
                                            << "--trace -: standard output already takes -o -; give a file for one of them";
        QTest::newRow("unknown format") << part + QStringList{"-o", "x", "--format", "srec"} << "--format: 'srec' is neither raw nor ihex";
        // The common end of several xfer messages. They say what one request can be, since a
        // sequence the bridge cannot do as a single request is refused instead of being split into
        // several.
        const QString bridge = "the bridge does one request: a write of up to 61 bytes, a read of up to 512, or a write of up to 16 then a "
                               "read from the same slave";
        QTest::newRow("xfer: three messages") << QStringList{"xfer", "w1@0x50", "0x00", "r1", "r1"}
                                              << "xfer: 3 messages (w1@0x50, r1, r1); " + bridge;
        QTest::newRow("xfer: read then write") << QStringList{"xfer", "r1@0x50", "w1", "0x00"} << "xfer: 2 messages (r1@0x50, w1); " + bridge;
        QTest::newRow("xfer: read from another slave") << QStringList{"xfer", "w1@0x50", "0x00", "r4@0x51"}
                                                       << "xfer: r4@0x51: the read after a write goes to the same slave, 0x50 (8-bit 0xA0); " + bridge;
        QTest::newRow("xfer: 17 bytes before a read") << QStringList{"xfer", "w17@0x50", "0x00=", "r1"}
                                                      << "xfer: w17@0x50: the bridge writes at most 16 bytes before a read";
        QTest::newRow("xfer: 62 bytes") << QStringList{"xfer", "w62@0x50", "0x00="} << "xfer: w62@0x50: the bridge writes at most 61 bytes in one request";
        QTest::newRow("xfer: 513 bytes") << QStringList{"xfer", "r513@0x50"} << "xfer: r513@0x50: the bridge reads at most 512 bytes in one request";
        QTest::newRow("xfer: no bytes") << QStringList{"xfer", "w0@0x50"} << "xfer: w0@0x50: a message of no bytes; the bridge writes at least one";
        // The word r1 begins a new message, so the write before it ends with one of its three
        // bytes and has no fill mark to complete it.
        QTest::newRow("xfer: data short") << QStringList{"xfer", "w3@0x50", "0x00", "r1"}
                                          << "xfer: w3@0x50 has 1 of its 3 bytes; give them all, or end the last with =, +, - or p";
        QTest::newRow("xfer: no slave") << QStringList{"xfer", "r4"} << "xfer: 'r4' names no slave; the first message needs one, such as r4@0x50";
        QTest::newRow("xfer: 8-bit slave") << QStringList{"xfer", "r4@0xA0"} << "xfer: 'r4@0xA0': 0xA0 is an 8-bit address; its 7-bit form is 0x50";
        // Sixteen in decimal and 0x16 are different bytes, so the tool does not choose. A lone
        // digit, like the 7 in the xfer rows above, means the same in both and is accepted.
        QTest::newRow("xfer: decimal or hex?") << QStringList{"xfer", "w1@0x50", "16"}
                                               << "xfer: '16' is ambiguous: i2ctransfer reads it as decimal, this tool's other commands as hex; write it with 0x";
        QTest::newRow("xfer: not a byte") << QStringList{"xfer", "w1@0x50", "0x100"} << "xfer: '0x100' is not a byte (0x00 to 0xff)";
        QTest::newRow("xfer: not a message") << QStringList{"xfer", "x1@0x50"} << "xfer: 'x1@0x50' is not {r|w}LENGTH[@ADDRESS], such as w2@0x50 or r16";
        QTest::newRow("--value of two bytes") << QStringList{"read", "0x48", "2", "--value"} << "--value: prints one byte, as i2cget does; COUNT is 2";
        QTest::newRow("--json and -o -") << part + QStringList{"--json", "-o", "-"} << "--json: standard output already takes -o -; give a file for one of them";
        QTest::newRow("no data") << QStringList{"write", "0x50"} << "no data to write: give HEX bytes, -i FILE or --param";
        QTest::newRow("bad device") << QStringList{"--sim-device", "24C02@0x5G", "scan"}
                                    << "--sim-device 24C02@0x5G: '0x5G' is not hex: 'G' at character 4";
        QTest::newRow("unknown option") << QStringList{"scan", "--fast"} << "--fast: no such option of scan (see merivax-cli scan --help)";
        QTest::newRow("image that is a folder") << QStringList{"--sim-device", "24C02@0x50=folder", "scan"}
                                                << "folder: is a folder, not a file";
        // Both written back at the end: the second would overwrite what was written to the first.
        QTest::newRow("one image for two parts")
            << QStringList{"--sim-device", "24C02@0x50=same.bin", "--sim-device", "24C02@0x51=./same.bin", "scan"}
            << "--sim-device 24C02@0x51=./same.bin: ./same.bin is the image of 24C02@0x50 already";
    }
    void badInputStopsBeforeTheBus() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QTemporaryDir dir;
        writeFile(dir.filePath("big.bin"), QByteArray(200, 'x'));
        // Makes the folder and the 200-byte file that some rows name; in the other rows they are
        // unused.
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        // The trace and the image are made as soon as the bus starts: neither may appear.
        const bool ownDevice = arguments.contains("--sim-device");
        const QStringList bus = ownDevice ? QStringList{"--sim", "--trace", "bus.vcd"}
                                          : QStringList{"--sim", "--trace", "bus.vcd", "--sim-device", "24C16@0x50=part.bin",
                                                        "--sim-device", "REG@0x48"};
        const Run run = runCli(bus + arguments, dir.path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        // The whole of standard error is compared, so a second line or a changed word fails the
        // row.
        QCOMPARE(run.err, "merivax-cli: " + error + "\n");
        QVERIFY(!QFile::exists(dir.filePath("bus.vcd")));
        QVERIFY(!QFile::exists(dir.filePath("part.bin")));
    }

    void addressForms_data() {
        // The 7-bit form everywhere, as i2cdetect shows it; an 8-bit form refused, naming its 7-bit form.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::newRow("read 0x48") << QStringList{"read", "0x48", "1"} << "";
        QTest::newRow("read 48") << QStringList{"read", "48", "1"} << "";
        QTest::newRow("read 0X48") << QStringList{"read", "0X48", "1"} << "";
        QTest::newRow("--addr 0x50") << QStringList{"eeprom", "read", "--type", "24C04", "--count", "1", "--addr", "0x50"} << "";
        // Simulated devices and stuck cells are named in the same 7-bit form as the commands use,
        // and 57 is accepted without its prefix.
        QTest::newRow("--sim-device, --sim-stuck-byte 7-bit")
            << QStringList{"--sim-device", "24C02@0x57", "--sim-stuck-byte", "0x57:0x10=00", "eeprom", "read", "--type", "24C02",
                           "--addr", "57", "--count", "1"}
            << "";
        QTest::newRow("read, 8-bit") << QStringList{"read", "0x90", "1"} << "ADDR: 0x90 is an 8-bit address; its 7-bit form is 0x48";
        // The lowest bit of an 8-bit address is the read flag. It drops out in the shift, so 0x90
        // and 0x91 both lead to 0x48.
        QTest::newRow("read, 8-bit read form") << QStringList{"read", "0x91", "1"} << "ADDR: 0x91 is an 8-bit address; its 7-bit form is 0x48";
        QTest::newRow("write, 8-bit") << QStringList{"write", "A0", "--param", "00", "ff"} << "ADDR: 0xA0 is an 8-bit address; its 7-bit form is 0x50";
        // 0x77 is the highest 7-bit address accepted, so the 8-bit forms start right above it at
        // 0x78, and half of that is 0x3C.
        QTest::newRow("lowest 8-bit") << QStringList{"read", "0x78", "1"} << "ADDR: 0x78 is an 8-bit address; its 7-bit form is 0x3C";
        QTest::newRow("--addr, 8-bit") << QStringList{"eeprom", "read", "--type", "24C02", "--addr", "0xA0"}
                                       << "--addr: 0xA0 is an 8-bit address; its 7-bit form is 0x50";
        QTest::newRow("--sim-device, 8-bit") << QStringList{"--sim-device", "REG@0x90", "scan"}
                                             << "--sim-device REG@0x90: 0x90 is an 8-bit address; its 7-bit form is 0x48";
        QTest::newRow("--sim-stuck-byte, 8-bit") << QStringList{"--sim-stuck-byte", "0xA0:0x10=00", "scan"}
                                                 << "--sim-stuck-byte 0xA0:0x10=00: the slave 0xA0 is an 8-bit address; its 7-bit form is 0x50";
        QTest::newRow("reserved low") << QStringList{"read", "0x07", "1"} << "ADDR: 0x07 is reserved on I2C (0x08 to 0x77)";
        // Half of 0xF0 is 0x78, already above 0x77. No 7-bit form can be suggested, so the message
        // differs from the rows above.
        QTest::newRow("no 7-bit or 8-bit form") << QStringList{"read", "0xF0", "1"} << "ADDR: 0xF0 is not a 7-bit address (0x08 to 0x77)";
        QTest::newRow("not hex") << QStringList{"read", "0x4g", "1"} << "ADDR: '0x4g' is not hex: 'g' at character 4";
    }
    void addressForms() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const Run run = runCli(QStringList{"--sim", "--quiet"} + arguments, dir.path());
        // An accepted address must leave standard error empty and exit with 0; a refused one gives
        // exactly one line and exits with 2.
        QCOMPARE(run.err, error.isEmpty() ? QString() : "merivax-cli: " + error + "\n");
        QCOMPARE(run.exitCode, error.isEmpty() ? 0 : 2);
    }

    void emptyValuesAreUsageErrors_data() {
        // An unset shell variable ("--start $START") must not stand for the default: 0x0000, the default
        // slave, the whole part, standard output.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");
        const QStringList write{"eeprom", "write", "--type", "24C02", "-i", "data.bin"};
        const QStringList read{"eeprom", "read", "--type", "24C02"};
        QTest::newRow("--start") << write + QStringList{"--start", ""} << "--start";
        QTest::newRow("--addr") << write + QStringList{"--addr", ""} << "--addr";
        QTest::newRow("--count") << read + QStringList{"--count", ""} << "--count";
        // The message uses the long name of the option although the short one was typed, so the
        // expected name differs from the argument here and in the next row.
        QTest::newRow("-o") << read + QStringList{"-o", ""} << "--output";
        QTest::newRow("-i") << QStringList{"eeprom", "write", "--type", "24C02", "-i", ""} << "--input";
        QTest::newRow("--type") << QStringList{"eeprom", "read", "--type", ""} << "--type";
        QTest::newRow("--format") << read + QStringList{"-o", "x", "--format", ""} << "--format";
        QTest::newRow("--param") << QStringList{"read", "0x48", "1", "--param", ""} << "--param";
        QTest::newRow("ADDR") << QStringList{"read", "", "1"} << "ADDR";
        QTest::newRow("COUNT") << QStringList{"read", "0x48", ""} << "COUNT";
        // The empty word follows a good one. Dropping it silently would send one byte where the
        // user's script meant two.
        QTest::newRow("a HEX word") << QStringList{"write", "0x48", "00", ""} << "HEX";
        QTest::newRow("--speed, global") << QStringList{"--speed", "", "scan"} << "--speed";
        QTest::newRow("--adapter") << QStringList{"--adapter", "", "scan"} << "--adapter";
        QTest::newRow("--log") << QStringList{"--log", "", "scan"} << "--log";
        QTest::newRow("--trace") << QStringList{"--trace", "", "scan"} << "--trace";
        QTest::newRow("--sim-device") << QStringList{"--sim-device", "", "scan"} << "--sim-device";
        QTest::newRow("--range") << QStringList{"scan", "--range", ""} << "--range";
        QTest::newRow("--divider") << QStringList{"clock", "--divider", ""} << "--divider";
        QTest::newRow("--dir") << QStringList{"gpio", "--dir", ""} << "--dir";
    }
    void emptyValuesAreUsageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The input file exists, so the write rows cannot fail for want of data; the empty value
        // is the one thing wrong with them.
        writeFile(dir.filePath("data.bin"), "abc");
        const Run run = runCli(QStringList{"--sim", "--sim-device", "24C02@0x50=part.bin"} + arguments, dir.path());
        QCOMPARE(run.err, "merivax-cli: " + name + ": the value is empty; give one, or leave the option out\n");
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        // The image would be made once the bus starts. Its absence shows that an empty value is
        // refused before that.
        QVERIFY(!QFile::exists(dir.filePath("part.bin")));
    }

    void writeReachesTheDeviceThatScanShows() {
        // Scan shows 24 and 48; a write to 48 lands in the device scan showed as 48, not in the one at 24.
        QTemporaryDir dir;
        // 0x24 is half of 0x48. If one command took 48 as an 8-bit address and the other as a
        // 7-bit one, the write would go to the EEPROM at 0x24 instead of the registers.
        const QStringList bus{"--sim", "--quiet", "--sim-device", "24C02@0x24=part.bin", "--sim-device", "REG@0x48=reg.bin"};
        const Run scan = runCli(bus + QStringList{"scan"}, dir.path());
        QCOMPARE(scan.exitCode, 0);
        QVERIFY2(scan.out.contains("20: -- -- -- -- 24 --") && scan.out.contains("40: -- -- -- -- -- -- -- -- 48 --"), qPrintable(scan.out));
        const Run write = runCli(bus + QStringList{"write", "48", "--param", "00", "5a"}, dir.path());
        QCOMPARE(write.err, QString());
        QCOMPARE(write.exitCode, 0);
        QCOMPARE(readFile(dir.filePath("reg.bin")).left(1), QByteArray("\x5a"));
        // The other part must still be blank, with FF in its 256 bytes.
        QCOMPARE(readFile(dir.filePath("part.bin")), QByteArray(256, '\xff'));
    }

    void outputThatAUserCannotWriteIsRefused() {
        // As a user who is not root: a folder of root's where others cannot write.
        if (geteuid() != 0) QSKIP("needs root to run the tool as nobody");
        QTemporaryDir dir;
        // Others may enter and list the folder but not make files in it. A temporary folder is
        // otherwise open to its owner alone, and the tool would then fail for another reason, or
        // not reach the existing file in the second half.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        // The tool runs from "/" and gets full paths, so that the working folder plays no part for
        // the user nobody.
        const Run run = runCli({"--sim", "eeprom", "read", "--type", "24C02", "-o", dir.filePath("x.bin")}, "/",
                               {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, "merivax-cli: -o " + dir.filePath("x.bin") + ": cannot be made (Permission denied)\n");

        // A file the user may write, in that folder: written in place, as the window saves it.
        const QString given = dir.filePath("given.bin");
        writeFile(given, "old");
        // The file may be written by others while its folder may not. Saving through a new file
        // beside it is impossible here, so a success shows that the tool falls back to writing the
        // file itself.
        QVERIFY(QFile::setPermissions(given, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
        const Run replace = runCli({"--sim", "--quiet", "eeprom", "read", "--type", "24C02", "-o", given}, "/",
                                   {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
        QCOMPARE(replace.err, QString());
        QCOMPARE(replace.exitCode, 0);
        // The whole 24C02 was saved: 256 bytes in place of the three of "old".
        QCOMPARE(readFile(given).size(), 256);
    }

    void outputOntoAFullDiskKeepsTheOldFile_data() {
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<int>("freeBytes");
        // On either side of a write buffer's 16 KiB.
        QTest::newRow("512 bytes, 256 free") << QStringList{"--sim-device", "24C04@0x50", "eeprom", "read", "--type", "24C04"} << 256;
        QTest::newRow("20 KiB, 8 KiB free") << QStringList{"--sim-device", "24C256@0x50", "eeprom", "read", "--type", "24C256",
                                                           "--count", "20480"} << 8 * 1024;
    }
    void outputOntoAFullDiskKeepsTheOldFile() {
        // The tool's files may not grow past the limit (inherited from this process), as on a full disk, for
        // root too; the old file stays as it was, and the run fails.
        QFETCH(QStringList, read);
        QFETCH(int, freeBytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("part.bin");
        writeFile(path, "keep");
        Run run;
        {
            // The limit is held in a block around the run, and the child inherits it when it
            // starts. The checks below come after the block.
            memotest::FileSizeLimit limit(static_cast<rlim_t>(freeBytes));
            QVERIFY(limit.isSet());
            run = runCli(QStringList{"--sim", "--quiet"} + read + QStringList{"-o", path}, dir.path());
        }
        QCOMPARE(run.err, "merivax-cli: " + path + ": cannot be written (File too large)\n");
        // The read itself went well and the saving failed, which counts as a failed run (1) and
        // not as bad input (2).
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(readFile(path), QByteArray("keep"));
        // Hidden files are listed too, so that a half-written temporary file under a dotted name
        // would be seen.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"part.bin"});
    }

    void outputThroughALinkWritesItsTarget_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("raw") << "part.bin";
        QTest::newRow("Intel HEX") << "part.hex";
    }
    void outputThroughALinkWritesItsTarget() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString target = dir.filePath("kept/" + name);
        QVERIFY(QDir(dir.path()).mkdir("kept"));
        writeFile(target, "old");
        const QString link = dir.filePath("link-" + name);
        QVERIFY(QFile::link(target, link));
        const Run run = runCli({"--sim", "--quiet", "eeprom", "read", "--type", "24C02", "-o", link}, dir.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // The link must still point at the same file. Saving by renaming a new file over the link
        // would turn it into an ordinary file and leave the target with its old content.
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QVERIFY(readFile(target) != QByteArray("old"));
        QCOMPARE(readFile(link), readFile(target));
    }

    void outputToAPipeReachesItsReader_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("raw") << "data.fifo";
        QTest::newRow("Intel HEX") << "data.hex";
    }
    void outputToAPipeReachesItsReader() {
        // -o on a named pipe (or /dev/stdout, a device): written into it, not replaced by a new file.
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString pipe = dir.filePath(name);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QProcess reader;
        // The reader starts before the tool because opening a named pipe for writing waits until
        // someone opens it for reading.
        reader.start("cat", {pipe});
        QVERIFY(reader.waitForStarted());
        const Run run = runCli({"--sim", "--quiet", "eeprom", "read", "--type", "24C04", "--start", "0x10E", "--count", "4", "-o", pipe},
                               dir.path());
        // The end of the reader is settled before any comparison, since a failing one leaves the
        // test at once and would leave cat waiting. The reader ends when the tool closes the pipe;
        // had the tool put a new file in its place, cat would wait for a writer that never comes.
        const bool readerDone = reader.waitForFinished(10000);
        if (!readerDone) {
            reader.kill();
            reader.waitForFinished();
        }
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(readerDone);
        const QByteArray got = reader.readAllStandardOutput();
        // The record holds 4 bytes at 0x010E. Its byte sum is 0x401, whose low byte 01 needs FF as
        // the checksum.
        if (name.endsWith(".hex")) QCOMPARE(got, QByteArray(":04010E00FAFBFCFDFF\n:00000001FF\n"));
        else QCOMPARE(got, QByteArray("\xfa\xfb\xfc\xfd"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &info), 0);
        // The name must still belong to a pipe; a file moved onto it would have replaced it.
        QVERIFY(S_ISFIFO(info.st_mode));
        QVERIFY(!QFile::exists(pipe + ".partial"));
    }

    void standardStreamsCarryTheData_data() {
        // "-" is standard input or output for every file option; /dev/stdout and /dev/fd/1 are the pipe
        // behind them, written as it is. The pipe here is QProcess's.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("in");   // standard input
        QTest::addColumn<QByteArray>("out");  // standard output; "VCD": starts as a trace does
        const QStringList read{"eeprom", "read", "--type", "24C04", "--start", "0x10E", "--count", "4"};  // the demo bus
        const QByteArray bytes("\xfa\xfb\xfc\xfd");
        QTest::newRow("-o -") << read + QStringList{"-o", "-"} << QByteArray() << bytes;
        QTest::newRow("-o - --format ihex") << read + QStringList{"-o", "-", "--format", "ihex"} << QByteArray()
                                            << QByteArray(":04010E00FAFBFCFDFF\n:00000001FF\n");
        QTest::newRow("-o /dev/stdout") << read + QStringList{"-o", "/dev/stdout"} << QByteArray() << bytes;
        QTest::newRow("-o /dev/fd/1 --format ihex") << read + QStringList{"-o", "/dev/fd/1", "--format", "ihex"} << QByteArray()
                                                         << QByteArray(":04010E00FAFBFCFDFF\n:00000001FF\n");
        // The command's own output goes to x.bin, since standard output can carry only one stream.
        // "VCD" is a mark for standardStreamsCarryTheData, which then checks the beginning and a
        // later header word instead of the whole trace.
        QTest::newRow("--trace -") << QStringList{"--trace", "-", "read", "0x48", "1", "-o", "x.bin"} << QByteArray() << QByteArray("VCD");
        QTest::newRow("-i -")
            << QStringList{"--sim-device", "24C02@0x50=part.bin", "eeprom", "write", "--type", "24C02", "--start", "0x20", "-i", "-"}
            << QByteArray("\x01\x02\x03") << QByteArray();
        // This row gives neither a start nor a format: standard input has no file name to judge
        // by, so the content must be recognised, and the record brings the address 0x20. That
        // matches the --start of the row above, so one check serves both.
        QTest::newRow("-i - of Intel HEX")
            << QStringList{"--sim-device", "24C02@0x50=part.bin", "eeprom", "write", "--type", "24C02", "-i", "-"}
            << QByteArray(":03002000010203D7\n:00000001FF\n") << QByteArray();
    }
    void standardStreamsCarryTheData() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QTemporaryDir dir;
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(MERIVAX_CLI), QStringList{"--sim", "--quiet"} + arguments);
        QVERIFY(process.waitForStarted());
        process.write(in);
        // Closing the channel gives the tool the end of its input; without it, a tool reading to
        // the end would wait until the test's time limit. For the rows that read a part the input
        // is empty from the start.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        QCOMPARE(process.exitCode(), 0);
        const QByteArray got = process.readAllStandardOutput();
        if (out == "VCD") QVERIFY2(got.startsWith("$version") && got.contains("$enddefinitions"), got.left(200).constData());
        else QCOMPARE(got, out);
        // A dash taken for a file name would leave a file called "-" in the folder.
        QVERIFY(!QFile::exists(dir.filePath("-")));
        if (!in.isEmpty()) QCOMPARE(readFile(dir.filePath("part.bin")).mid(0x20, 3), QByteArray("\x01\x02\x03"));
    }

    void outputToASocketIsWrittenAsItIs() {
        // Standard output a socket (a service's, inetd's): /dev/stdout cannot be opened by name there.
        if (QStandardPaths::findExecutable("python3").isEmpty()) QSKIP("python3 is needed to give the tool a socket");
        QTemporaryDir dir;
        // The tool's end of the socket is closed in Python once the tool has it. While a copy
        // stayed open there, recv would not report the end of the data and the loop would not
        // finish. The script then prints the data in hex and the tool's exit status.
        const QString script = QStringLiteral(
            "import socket, subprocess, sys\n"
            "ours, its = socket.socketpair()\n"
            "tool = subprocess.Popen(sys.argv[1:], stdout=its)\n"
            "its.close()\n"
            "data = b''\n"
            "while True:\n"
            "    more = ours.recv(4096)\n"
            "    if not more: break\n"
            "    data += more\n"
            "sys.stdout.write(data.hex() + ' %d' % tool.wait())\n");
        // The last argument makes runCli put Python and the script in front, with the tool and its
        // arguments following; the script finds them in sys.argv[1:].
        const Run run = runCli({"--sim", "--quiet", "eeprom", "read", "--type", "24C04", "--start", "0x10E", "--count", "4", "-o", "/dev/stdout"},
                               dir.path(), {"python3", "-c", script});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QString("fafbfcfd 0"));
    }

    void intelHexByNameByContentOrByFormat_data() {
        // Intel HEX puts 01 02 03 at 0x20; read as raw, its text lands at 0x00.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("format");
        QTest::addColumn<bool>("intelHex");
        QTest::newRow("*.hex") << "blob.hex" << QStringList{} << true;
        QTest::newRow("*.ihx") << "blob.ihx" << QStringList{} << true;
        QTest::newRow("*.IHEX") << "blob.IHEX" << QStringList{} << true;
        QTest::newRow("by content, *.txt") << "blob.txt" << QStringList{} << true;
        QTest::newRow("by content, no suffix") << "blob" << QStringList{} << true;
        // An explicit format wins over the suffix, and in the next row over the content too, so a
        // user can store the text of an Intel HEX file as it is.
        QTest::newRow("--format raw over the name") << "blob.hex" << QStringList{"--format", "raw"} << false;
        QTest::newRow("--format raw over the content") << "blob.txt" << QStringList{"--format", "raw"} << false;
        QTest::newRow("--format ihex") << "blob.bin" << QStringList{"--format", "ihex"} << true;
    }
    void intelHexByNameByContentOrByFormat() {
        QFETCH(QString, name);
        QFETCH(QStringList, format);
        QFETCH(bool, intelHex);
        QTemporaryDir dir;
        const QByteArray text(":03002000010203D7\n:00000001FF\n");
        writeFile(dir.filePath(name), text);
        const Run run = runCli(QStringList{"--sim", "--quiet", "--sim-device", "24C02@0x50=part.bin", "eeprom", "write", "--type", "24C02",
                                           "-i", name} + format,
                               dir.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QByteArray part = readFile(dir.filePath("part.bin"));
        if (intelHex) {
            QCOMPARE(part.mid(0x20, 3), QByteArray("\x01\x02\x03"));
            // Checks that nothing was written below 0x20. The raw text is 30 bytes long and would
            // have landed in just this span.
            QCOMPARE(part.left(0x20), QByteArray(0x20, '\xff'));
        } else {
            QCOMPARE(part.left(text.size()), text);
        }
    }

    void intelHexGapsAreFilledOnRequest_data() {
        QTest::addColumn<QStringList>("fill");
        QTest::addColumn<QString>("error");  // empty: written
        QTest::newRow("--fill ff") << QStringList{"--fill", "ff"} << "";
        QTest::newRow("--fill 0") << QStringList{"--fill", "0"} << "";
        // The records cover 0x10 and 0x12 and leave out 0x11. Without --fill the tool cannot know
        // what that cell should hold, so it writes nothing.
        QTest::newRow("no --fill: refused") << QStringList{}
                                            << "gap.hex: no data at 0x0011 (the data must be one block, from 0x0010 to 0x0012; --fill XX writes the gaps as XX)";
        QTest::newRow("--fill of two bytes") << QStringList{"--fill", "ffff"} << "--fill: 'ffff' is not one hex byte, such as ff";
        QTest::newRow("--fill with a raw file") << QStringList{"--fill", "ff", "--format", "raw"}
                                                << "--fill: only for an Intel HEX file, whose records can leave gaps";
    }
    void intelHexGapsAreFilledOnRequest() {
        QFETCH(QStringList, fill);
        QFETCH(QString, error);
        QTemporaryDir dir;
        writeFile(dir.filePath("gap.hex"), ":0100100001EE\n:01001200AA43\n:00000001FF\n");
        const Run run = runCli(QStringList{"--sim", "--quiet", "--sim-device", "24C02@0x50=part.bin", "eeprom", "write", "--type", "24C02",
                                           "-i", "gap.hex"} + fill,
                               dir.path());
        QCOMPARE(run.err, error.isEmpty() ? QString() : "merivax-cli: " + error + "\n");
        QCOMPARE(run.exitCode, error.isEmpty() ? 0 : 2);
        // The rows that are refused have no image to look at.
        if (!error.isEmpty()) return;
        // The second word of the row is the fill value itself, read as hex, so "ff" gives 0xFF and
        // "0" gives a zero byte.
        const char filled = char(fill[1].toUInt(nullptr, 16));
        // The five bytes from 0x0F are the blank cell before the data, 01, the filled gap, AA and
        // the blank cell after it. The blank ends show that the fill stays within the block.
        QCOMPARE(readFile(dir.filePath("part.bin")).mid(0x0F, 5), QByteArray("\xff\x01") + filled + QByteArray("\xaa\xff"));
    }

    void rawDataThatStartsWithAColonStaysRaw() {
        // A colon and hex digits that are no valid record (the checksum does not add up): raw bytes.
        QTemporaryDir dir;
        // The right checksum would be D7, as in the tests around this one. Being off by one, the
        // line is no record, and its 18 characters go to the part from address 0.
        writeFile(dir.filePath("data.bin"), ":03002000010203D8\n");
        const Run run = runCli({"--sim", "--quiet", "--sim-device", "24C02@0x50=part.bin", "eeprom", "write", "--type", "24C02", "-i", "data.bin"},
                               dir.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(readFile(dir.filePath("part.bin")).left(18), QByteArray(":03002000010203D8\n"));
    }

    void intelHexOutputThatCannotBeWrittenEndsCleanly() {
        // Intel HEX text past what the disk takes: one line, exit 1, nothing left in the folder or the
        // temporary folder, and the simulated part's image written back all the same.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("tmp"));
        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the tool's temporary files at an empty folder, where anything left behind is seen
        // at the end.
        environment.insert("TMPDIR", dir.filePath("tmp"));
        process.setProcessEnvironment(environment);
        {
            // 128 bytes make eight records of 44 characters, line ends included, and the end
            // record adds 12: 8 * 44 + 12 = 364. A limit of 256 lies between the image and the
            // text, so saving the image can succeed while the output fails.
            memotest::FileSizeLimit limit(256);  // the part's 128 bytes fit; their 364 bytes of Intel HEX do not
            QVERIFY(limit.isSet());
            process.start(QStringLiteral(MERIVAX_CLI), {"--sim", "--quiet", "--sim-device", "24C01@0x50=part.bin", "eeprom", "read",
                                                        "--type", "24C01", "-o", "x.hex"});
            // The limit must stay in force until the tool has started, as that is when it is
            // inherited; after that the test's own process no longer needs it.
            QVERIFY(process.waitForStarted());
        }
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString("merivax-cli: x.hex: cannot be written (File too large)\n"));
        // By default the system ends a process that writes past its file size limit with a signal.
        // A normal exit shows that the failure came back as an error the tool could report.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        // Neither x.hex nor a partial copy of it may remain beside the image.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"part.bin"});
        QCOMPARE(QDir(dir.filePath("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList{});
        QCOMPARE(readFile(dir.filePath("part.bin")).size(), 128);
    }

    void standardOutputThatCannotBeWrittenFailsTheRun_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("hex dump") << QStringList{"eeprom", "read", "--type", "24C02"};
        QTest::newRow("scan grid") << QStringList{"scan"};
    }
    void standardOutputThatCannotBeWrittenFailsTheRun() {
        // A full disk behind a redirection: the data is lost, which the exit status must say.
        QFETCH(QStringList, arguments);
        // Skips and names the cause: redirecting to a missing /dev/full would create an ordinary
        // file there.
        if (const QString why = missingFullDevice(); !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir dir;
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // A write to this device fails with "no space left", whoever runs the test. Output that is
        // buffered may meet the error only when it is flushed, so the tool has to check that as
        // well.
        process.setStandardOutputFile("/dev/full");
        process.start(QStringLiteral(MERIVAX_CLI), QStringList{"--sim", "--quiet", "--sim-device", "24C02@0x50=part.bin"} + arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QString("merivax-cli: standard output: cannot be written (No space left on device)\n"));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(readFile(dir.filePath("part.bin")).size(), 256);  // the image is written back all the same
    }

    void errorIsOneLineWithoutALocale() {
        // Started with no locale at all (a container, a chroot, cron): Qt 6.8 would say in four lines of
        // its own that it switched to UTF-8, before the tool's one line.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The loop goes over the list that keys() returned, which is separate from the
        // environment, so names can be removed on the way.
        for (const QString& name : environment.keys())
            if (name == u"LANG" || name == u"LANGUAGE" || name.startsWith(u"LC_")) environment.remove(name);
        QTemporaryDir dir;
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.setProcessEnvironment(environment);
        // The 8-bit address is a sure way to get an error line without using the bus.
        process.start(QStringLiteral(MERIVAX_CLI), {"--sim", "read", "0x90"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.startsWith("merivax-cli: ") && err.count('\n') == 1, qPrintable(err));
    }

    void helpOfEachSubcommand_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");
        // The usage line names the whole command: "eeprom read" is not the plain "read".
        QTest::newRow("tool") << QStringList{"--help"} << "Usage: merivax-cli [OPTIONS] SUBCOMMAND\n";
        QTest::newRow("scan") << QStringList{"scan", "--help"} << "Usage: merivax-cli scan [OPTIONS]\n";
        QTest::newRow("read") << QStringList{"read", "--help"} << "Usage: merivax-cli read [OPTIONS] ADDR [COUNT]\n";
        QTest::newRow("eeprom") << QStringList{"eeprom", "--help"} << "Usage: merivax-cli eeprom [OPTIONS] SUBCOMMAND\n";
        QTest::newRow("eeprom read") << QStringList{"eeprom", "read", "--help"} << "Usage: merivax-cli eeprom read [OPTIONS]\n";
        QTest::newRow("eeprom write, global option after it")
            << QStringList{"eeprom", "write", "--sim", "--help"} << "Usage: merivax-cli eeprom write [OPTIONS] [HEX...]\n";
        QTest::newRow("gpio") << QStringList{"gpio", "--help"} << "Usage: merivax-cli gpio [OPTIONS]\n";
    }
    void helpOfEachSubcommand() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        QTemporaryDir dir;
        const Run run = runCli(arguments, dir.path());
        QCOMPARE(run.exitCode, 0);
        // The usage line is searched for in the output, as the help around it may change freely;
        // the line break at its end makes sure that nothing more follows on it.
        QVERIFY2(run.out.contains(usage), qPrintable(run.out));
    }

    void namesWhatWasNotUnderstood_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown subcommand") << QStringList{"bogus"}
                                            << "'bogus' is not a subcommand: list, scan, read, write, xfer, eeprom, gpio, clock, info";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "--bogus: no such option (see merivax-cli --help)";
        // The message names the option without its "=3" and points at the help of the full
        // subcommand, where the user would look for the right name.
        QTest::newRow("unknown option of a subcommand") << QStringList{"eeprom", "read", "--type", "24C02", "--bogus=3"}
                                                        << "--bogus: no such option of eeprom read (see merivax-cli eeprom read --help)";
        QTest::newRow("unknown eeprom subcommand") << QStringList{"eeprom", "bogus"} << "'bogus' is not a subcommand of eeprom: read, write, verify";
        QTest::newRow("no subcommand") << QStringList{} << "give a subcommand: list, scan, read, write, xfer, eeprom, gpio, clock, info";
        QTest::newRow("no eeprom subcommand") << QStringList{"eeprom"} << "give a subcommand of eeprom: read, write, verify";
        QTest::newRow("an argument too many") << QStringList{"scan", "extra"} << "'extra': scan takes no such argument (see merivax-cli scan --help)";
    }
    void namesWhatWasNotUnderstood() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const Run run = runCli(QStringList{"--sim"} + arguments, dir.path());
        QCOMPARE(run.err, "merivax-cli: " + error + "\n");
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
    }

    void i2cToolsHabits_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::newRow("--version") << QStringList{"--version"} << "merivax-cli 0.8.0\n";
        QTest::newRow("-y, which nothing here needs") << QStringList{"-y", "--sim", "read", "0x48", "1"}
                                                      << "0000: 4d                                                 M\n";
        // Repeating an option is allowed, so an alias or a script can set a default that the user
        // overrides later on the line. Two bytes in the dump show that the second count was used.
        QTest::newRow("the last --count wins") << QStringList{"--sim", "eeprom", "read", "--type", "24C04", "--count", "1", "--count", "2"}
                                               << "0000: 4d 45                                              ME\n";
        QTest::newRow("the last --addr wins") << QStringList{"--sim", "eeprom", "read", "--type", "24C04", "--addr", "0x51", "--addr", "0x50",
                                                             "--count", "1"}
                                              << "0000: 4d                                                 M\n";
        // Numbers as i2c-tools reads them: one digit is a byte, a count may be hex.
        QTest::newRow("--count 0x10") << QStringList{"--sim", "eeprom", "read", "--type", "24C04", "--count", "0x2"}
                                      << "0000: 4d 45                                              ME\n";
        // Count and register address are both 2 here, once in hex and once as a single digit. The
        // dump starts at column 2 and shows two bytes.
        QTest::newRow("COUNT 0x2, --param 2") << QStringList{"--sim", "read", "0x48", "0x2", "--param", "2"}
                                              << "0000:       01 19                                          ..\n";
        QTest::newRow("clock --divider 4") << QStringList{"--sim", "clock", "--on", "--divider", "4"} << "clock output: on, divider 04 (6 MHz)\n";
        // A lone digit is a whole byte, so two bytes are sent, 01 and 02. Longer words need an
        // even number of digits, as the row "odd digits" above checks.
        QTest::newRow("write 0x48 1") << QStringList{"--sim", "write", "0x48", "1", "0x2"} << "";
        // --value works without COUNT and prints one byte with a 0x prefix instead of a dump, so a
        // script can use it as a number.
        QTest::newRow("read --value, as i2cget") << QStringList{"--sim", "read", "0x48", "--value"} << "0x4d\n";
        QTest::newRow("read --value after a register") << QStringList{"--sim", "read", "0x48", "1", "--param", "02", "--value"} << "0x01\n";
    }
    void i2cToolsHabits() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QTemporaryDir dir;
        const Run run = runCli(QStringList{"--quiet"} + arguments, dir.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, out);
    }

    void subcommandHelpShowsTheGlobalOptions() {
        QTemporaryDir dir;
        const Run run = runCli({"eeprom", "read", "--help"}, dir.path());
        QCOMPARE(run.exitCode, 0);
        const int global = run.out.indexOf("Global options (before or after the subcommand):");
        // A missing heading gives -1, which cannot be greater than the position of --type, so the
        // check covers both that the heading is there and that it follows the subcommand's own
        // options.
        QVERIFY2(global > run.out.indexOf("--type"), qPrintable(run.out));
        // The search starts at the heading, so an option named in the text before it does not
        // count.
        for (const char* option : {"--speed", "--adapter", "--sim-device", "--log", "--trace", "-y"})
            QVERIFY2(run.out.indexOf(option, global) > global, option);
    }

    void jsonDocuments_data() {
        // One document on standard output, judged by Python's json.tool (keys sorted, compact); the error, if
        // any, stays one line on standard error.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("document");
        QTest::newRow("list") << QStringList{"list", "--json"} << 0
                              << R"({"adapters":[{"index":0,"path":"hid#vid_10c4&pid_ea90#sim1","product":"MERIVAX USB-I2C Adapter","serial":"MXSIM0001"}]})";
        QTest::newRow("scan") << QStringList{"scan", "--json"} << 0 << R"({"first":"0x08","last":"0x77","present":["0x48","0x50","0x51"]})";
        // JSON has no hex numbers, so the bytes come in decimal: 1, 25, 128 and 0 are 01 19 80 00.
        // Slave addresses are strings and keep their hex form.
        QTest::newRow("read") << QStringList{"read", "0x48", "4", "--param", "02", "--json"} << 0
                              << R"({"bytes":[1,25,128,0],"count":4,"param":[2],"slave":"0x48","slave_8bit":"0x90"})";
        QTest::newRow("eeprom read") << QStringList{"eeprom", "read", "--type", "24C04", "--start", "0x10E", "--count", "4", "--json"} << 0
                                     << R"({"bytes":[250,251,252,253],"count":4,"slave":"0x50","slave_8bit":"0xA0","start":270,"type":"24C04"})";
        // When the data goes to a file, the document names the file and leaves the bytes out.
        QTest::newRow("eeprom read to a file") << QStringList{"eeprom", "read", "--type", "24C04", "--count", "2", "-o", "x.bin", "--json"} << 0
                                               << R"({"count":2,"output":"x.bin","slave":"0x50","slave_8bit":"0xA0","start":0,"type":"24C04"})";
        // The part holds F0 F1 F2 F3 from 0x100, as expected.bin does, except that the cell at
        // 0x101 reads 00. So address 257 differs, with F1 (241) expected and 0 read. A difference
        // ends with exit status 1 but still gives a complete document.
        QTest::newRow("verify, a difference") << QStringList{"--sim-device", "24C04@0x50=part.bin", "--sim-stuck-byte", "0x50:0x101=00", "eeprom", "verify", "--type", "24C04",
                                                             "--start", "0x100", "-i", "expected.bin", "--json"}
                                              << 1
                                              << R"({"count":4,"differing_bytes":1,"first_difference":{"address":257,"expected":241,"read":0},)"
                                                 R"("match":false,"range_count":1,"ranges":[{"first":257,"last":257}],"slave":"0x50","slave_8bit":"0xA0","start":256,)"
                                                 R"("type":"24C04"})";
    }
    void jsonDocuments() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, document);
        if (QStandardPaths::findExecutable("python3").isEmpty()) QSKIP("python3 judges the JSON");
        QTemporaryDir dir;
        writeFile(dir.filePath("expected.bin"), QByteArray::fromHex("f0f1f2f3"));
        writeFile(dir.filePath("part.bin"), QByteArray(0x100, '\xff') + QByteArray::fromHex("f0f1f2f3"));
        const Run run = runCli(QStringList{"--sim", "--quiet"} + arguments, dir.path());
        QCOMPARE(run.exitCode, exitCode);
        // A verify that finds a difference writes its one line on standard error besides the
        // document; a good run writes none.
        QCOMPARE(run.err.count('\n'), exitCode == 0 ? 0 : 1);
        QProcess judge;
        // Sorting the keys and removing the spaces gives one form to compare, so the order in
        // which the tool writes its keys does not matter. Output that is not a single JSON
        // document makes this step fail with a message on standard error.
        judge.start("python3", {"-m", "json.tool", "--compact", "--sort-keys"});
        QVERIFY(judge.waitForStarted());
        judge.write(run.out.toUtf8());
        judge.closeWriteChannel();
        QVERIFY(judge.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(judge.readAllStandardError()), QString());
        QCOMPARE(QString::fromUtf8(judge.readAllStandardOutput()).trimmed(), document);
    }

    void progressBarOnlyOnATerminal_data() {
        QTest::addColumn<bool>("terminal");
        QTest::newRow("a pipe: no bar") << false;
        QTest::newRow("a terminal (script's): the bar") << true;
    }
    void progressBarOnlyOnATerminal() {
        QFETCH(bool, terminal);
        if (const QString why = missingPseudoTerminal(); terminal && !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir dir;
        const QStringList arguments{"--sim", "--sim-device", "24C64@0x50", "eeprom", "read", "--type", "24C64", "-o", "x.bin"};
        QString err;
        if (terminal) {
            QString line = QStringLiteral(MERIVAX_CLI);
            // The words are joined with spaces and split again by a shell, so no argument here may
            // contain a space or a quote.
            for (const QString& argument : arguments) line += ' ' + argument;
            // script gives the command a terminal and copies what it writes there to standard output.
            const Run run = runCli({}, dir.path(), {"script", "-q", "-e", "-c", line, "/dev/null"});
            QCOMPARE(run.exitCode, 0);
            // A terminal has one stream for both outputs, so what the tool wrote to standard error
            // arrives here as standard output.
            err = run.out;
        } else {
            const Run run = runCli(arguments, dir.path());
            QCOMPARE(run.exitCode, 0);
            err = run.err;
        }
        QCOMPARE(err.contains("\rread [########################################]  100%"), terminal);
        // A bar is redrawn by going back to the start of the line. In a pipe or a log file those
        // returns would only be litter, so not one may appear there.
        QCOMPARE(err.contains('\r'), terminal);
        QVERIFY2(err.contains("read 8192 bytes of 24C64 at 0x50 (8-bit 0xA0) from 0x0000 in "), qPrintable(err));
    }

    void logForPeople() {
        // Runs appended to one log: each begins with its command line (quoted for a shell where it must be);
        // a scan is one line; an EEPROM write names the block's slave of every page.
        QTemporaryDir dir;
        writeFile(dir.filePath("data.bin"), noise(32));
        QVERIFY(runCli({"--sim", "--quiet", "--log", "run.log", "scan"}, dir.path()).exitCode == 0);
        // The 32 bytes from 0xF0 cross from the first 256-byte block into the second at 0x100, so
        // the log must name two slaves for one command.
        QVERIFY(runCli({"--sim", "--quiet", "--log", "run.log", "--sim-device", "24C16@0x50", "eeprom", "write", "--type", "24C16",
                        "--start", "0xF0", "-i", "data.bin"},
                       dir.path()).exitCode == 0);
        QVERIFY(runCli({"--sim", "--quiet", "--log", "run.log", "--sim-device", "REG@0x48=it's mine.bin", "read", "0x48", "1"}, dir.path()).exitCode == 0);
        QStringList lines = QString::fromUtf8(readFile(dir.filePath("run.log"))).split('\n', Qt::SkipEmptyParts);
        // The stamp changes with every run; it ends at the first two spaces, and the rest of the
        // line can be compared exactly.
        for (QString& line : lines) line = line.mid(line.indexOf("  ") + 2);  // the stamp off
        QCOMPARE(lines.mid(0, 2), (QStringList{"$ merivax-cli --sim --quiet --log run.log scan", "scan 0x08-0x77: 3 answered: 0x48 0x50 0x51"}));
        QCOMPARE(lines[2], QString("$ merivax-cli --sim --quiet --log run.log --sim-device 24C16@0x50 eeprom write --type 24C16 --start 0xF0 -i data.bin"));
        const QStringList written = lines.filter(u"写成功!"_s);
        QCOMPARE(written.size(), 2);  // 16 bytes to 0x0FF in block 0, 16 from 0x100 in block 1
        QVERIFY2(written[0].startsWith("slave 0x50 (8-bit 0xA0): "), qPrintable(written[0]));
        QVERIFY2(written[1].startsWith("slave 0x51 (8-bit 0xA2): "), qPrintable(written[1]));
        // The image name holds a space and a single quote, so the logged word is quoted. The
        // quoting is closed for the quote itself, which is escaped, and opened again, so the line
        // can be pasted into a shell.
        QVERIFY(lines.contains("$ merivax-cli --sim --quiet --log run.log --sim-device 'REG@0x48=it'\\''s mine.bin' read 0x48 1"));
    }

    void logAndTraceFiles() {
        QTemporaryDir dir;
        const Run run = runCli({"--sim", "--quiet", "--log", "run.log", "--trace", "bus.vcd", "read", "0x48", "2"}, dir.path());
        QCOMPARE(run.exitCode, 0);
        // The run's command line, then the window's lines led by the slave, each after its date and time stamp.
        const QStringList lines = QString::fromUtf8(readFile(dir.filePath("run.log"))).split('\n', Qt::SkipEmptyParts);
        // One command line and four messages. The number is checked before the loop reads five
        // entries, which would run past the end of a shorter list.
        QCOMPARE(lines.size(), 5);
        const QString slave = "slave 0x48 (8-bit 0x90): ";
        const QStringList texts{"$ merivax-cli --sim --quiet --log run.log --trace bus.vcd read 0x48 2", slave + u"正在执行读..."_s,
                                slave + u"读取2字节"_s, slave + u"读完成! 重试次数0 读字节2"_s, slave + u"成功读入2字节!"_s};
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(lines[i].endsWith("  " + texts[i]), qPrintable(lines[i]));
            // The texts are compared from the end of the line, so this checks that something
            // stands before them and begins like a date.
            QVERIFY(lines[i].front().isDigit());
        }
        QVERIFY(readFile(dir.filePath("bus.vcd")).startsWith("$version"));
        QVERIFY(readFile(dir.filePath("bus.vcd")).contains("$var wire 1 ! SCL $end"));
    }
};

// The tests start other programs and compare text, so a main without a graphical application is
// enough and they run without a display.
QTEST_GUILESS_MAIN(MerivaxCliTest)
#include "test_merivax_cli.moc"

// The --sim-device option: the TYPE@ADDR[=IMAGE] text, the devices it makes, and the image files behind
// them (read at start, written back at the end, so that one run can write a part and the next read it;
// whole or not at all, whatever stops the write-back).
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "sim/SimEeprom.h"
#include "tests/components/support/FileSizeLimit.h"

#include "sim/SimBackend.h"
#include "sim/SimDeviceOption.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// size or content to tell that it exists.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY here returns from this helper only, with the test marked as failed. The file
// closes on return, so the bytes are out before the caller builds a device from it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TestDeviceOption : public QObject {
    Q_OBJECT

private slots:
    void parsesWhatItShould_data() {
        QTest::addColumn<QString>("text");
        // The type is the index of the part: 0 for 24C01, 1 for 24C02, 8 for 24C256, 12 for
        // 24C4096.
        QTest::addColumn<int>("type");  // -1: the register device
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("image");
        // Typed in 7-bit form, kept in the 8-bit form the simulated slaves take.
        QTest::newRow("24C256 at 0x50") << "24C256@0x50" << 8 << 0xA0 << "";
        // Without the prefix the digits are still hex: 0x53 shifted left by one is 0xA6.
        QTest::newRow("small letters, no 0x") << "24c01@53" << 0 << 0xA6 << "";
        QTest::newRow("one digit") << "REG@0x8" << -1 << 0x10 << "";
        QTest::newRow("24C4096 with an image") << "24C4096@0x50=dir/part.bin" << 12 << 0xA0 << "dir/part.bin";
        // Only the first '=' parts the address from the file name; later ones belong to the name.
        QTest::newRow("'=' in the file name") << "24C02@0x51=a=b.bin" << 1 << 0xA2 << "a=b.bin";
        QTest::newRow("register device") << "reg@0x48" << -1 << 0x90 << "";
        QTest::newRow("lowest address") << "REG@0x08" << -1 << 0x10 << "";
        // 0x77 is the last address accepted; shifted left it is 0xEE.
        QTest::newRow("highest address") << "REG@0x77" << -1 << 0xEE << "";
    }
    void parsesWhatItShould() {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(int, address);
        QFETCH(QString, image);
        std::string error;
        const auto option = sim::parseSimDeviceOption(text.toStdString(), error);
        QVERIFY2(option.has_value(), error.c_str());
        // A negative type in the row stands for the register device, for which eepromType is not
        // compared.
        QCOMPARE(option->kind == sim::SimDeviceOption::Kind::RegisterDevice, type < 0);
        if (type >= 0) QCOMPARE(option->eepromType, type);
        QCOMPARE(int(option->address), address);
        QCOMPARE(QString::fromStdString(option->imagePath), image);
    }

    void refusesWithOneLineThatSaysWhy_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no @") << "24C256" << "--sim-device 24C256: expected TYPE@ADDR, such as 24C256@0x50";
        QTest::newRow("unknown type") << "24C03@0x50" << "--sim-device 24C03@0x50: unknown type '24C03' (24C01 .. 24C4096, or REG)";
        // The position counts from 1 and includes the 0x prefix, so G in 0x5G is character 4.
        QTest::newRow("not hex") << "24C02@0x5G" << "--sim-device 24C02@0x5G: '0x5G' is not hex: 'G' at character 4";
        QTest::newRow("three digits") << "24C02@0x150" << "--sim-device 24C02@0x150: 0x150 is not a 7-bit address (0x08 to 0x77)";
        QTest::newRow("no address") << "24C02@" << "--sim-device 24C02@: '' is not an address in hex, such as 0x50";
        QTest::newRow("8-bit form") << "24C02@0xA0" << "--sim-device 24C02@0xA0: 0xA0 is an 8-bit address; its 7-bit form is 0x50";
        // The lowest bit is the read flag and drops out in the shift: 0xA1 and 0xA0 both lead to
        // 0x50.
        QTest::newRow("8-bit read form") << "24C02@0xA1" << "--sim-device 24C02@0xA1: 0xA1 is an 8-bit address; its 7-bit form is 0x50";
        QTest::newRow("reserved low") << "REG@0x07" << "--sim-device REG@0x07: 0x07 is reserved on I2C (0x08 to 0x77)";
        // Halving 0xF0 gives 0x78, which is above 0x77, so the message offers no 7-bit form as it
        // does for 0xA0.
        QTest::newRow("reserved high") << "REG@0xF0" << "--sim-device REG@0xF0: 0xF0 is not a 7-bit address (0x08 to 0x77)";
        // The low three bits pick a block within the part: 0x52 & 0x07 is 2, so the address is
        // refused rather than rounded down to 0x50.
        QTest::newRow("block bits set") << "24C16@0x52"
                                        << "--sim-device 24C16@0x52: a 24C16 takes address bits 0x07 for its memory blocks; give an address with them clear, such as 0x50";
        QTest::newRow("empty image name") << "24C02@0x50=" << "--sim-device 24C02@0x50=: the image file name after '=' is empty";
    }
    void refusesWithOneLineThatSaysWhy() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        std::string why;
        QVERIFY(!sim::parseSimDeviceOption(text.toStdString(), why).has_value());
        QCOMPARE(QString::fromStdString(why), error);
    }

    void buildRefusesDevicesThatShareAnAddress() {
        std::string error;
        // A 24C16 answers to eight addresses, 0x50 to 0x57. That makes 0x58 the first free one
        // after it, while 0x53 falls inside.
        const auto big = sim::parseSimDeviceOption("24C16@0x50", error);
        const auto small = sim::parseSimDeviceOption("24C02@0x53", error);
        const auto other = sim::parseSimDeviceOption("24C02@0x58", error);
        sim::SimBusDevices devices;
        QVERIFY(devices.build({*big, *other}, error));
        QCOMPARE(devices.slaves().size(), std::size_t(2));
        // The same object is built a second time, now with a clash. The message names the later
        // device first and gives the shared address in both forms, 0x53 and 0xA6.
        QVERIFY(!devices.build({*big, *small}, error));
        QCOMPARE(QString::fromStdString(error), "--sim-device 24C02@0x53: 24C02@0x53 and 24C16@0x50 both answer to 0x53 (8-bit 0xA6)");
    }

    void imageIsReadAtStartAndWrittenBackAtTheEnd() {
        QTemporaryDir dir;
        const QString path = dir.filePath("part.bin");
        writeFile(path, QByteArray("\x01\x02\x03", 3));  // shorter than the part: the rest stays erased
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // The mode is read back rather than taken from the flags set above, because Qt can also
        // report the current user's rights in it.
        const QFile::Permissions mode = QFile::permissions(path);
        std::string error;
        const auto option = sim::parseSimDeviceOption("24C02@0x50=" + path.toStdString(), error);
        sim::SimBusDevices devices;
        QVERIFY2(devices.build({*option}, error), error.c_str());

        sim::SimBackend backend;
        sim::SimAdapter& adapter = backend.plug();
        devices.addTo(adapter);
        auto eeprom = std::dynamic_pointer_cast<sim::SimEeprom>(devices.slaves().front());
        QVERIFY(eeprom);
        QCOMPARE(eeprom->memory().size(), std::size_t(256));
        QCOMPARE(eeprom->memory()[2], std::uint8_t(0x03));
        QCOMPARE(eeprom->memory()[3], std::uint8_t(0xFF));
        // Changes the content directly, with no bus transfer. Byte 200 lies beyond the three bytes
        // loaded, so it survives only if the save writes the part's full 256 bytes and not just
        // the length of the old file.
        eeprom->memory()[200] = 0x5A;

        QVERIFY(devices.saveImages(error));
        const QByteArray saved = readFile(path);
        QCOMPARE(saved.size(), 256);
        QCOMPARE(saved.left(4), QByteArray("\x01\x02\x03\xFF", 4));
        QCOMPARE(std::uint8_t(saved[200]), std::uint8_t(0x5A));
        QCOMPARE(QFile::permissions(path), mode);

        // The next run finds what this one left.
        sim::SimBusDevices next;
        QVERIFY(next.build({*option}, error));
        QCOMPARE(std::dynamic_pointer_cast<sim::SimEeprom>(next.slaves().front())->memory()[200], std::uint8_t(0x5A));
    }

    void missingImageStartsErasedAndIsMadeAtTheEnd() {
        QTemporaryDir dir;
        const QString path = dir.filePath("new.bin");
        std::string error;
        const auto option = sim::parseSimDeviceOption("REG@0x48=" + path.toStdString(), error);
        sim::SimBusDevices devices;
        QVERIFY(devices.build({*option}, error));
        // Building with a missing image must not create it; the file appears only with the save.
        QVERIFY(!QFile::exists(path));
        QVERIFY(devices.saveImages(error));
        QCOMPARE(readFile(path).size(), 256);
    }

    void writeBackOntoAFullDiskKeepsTheImage() {
        // The image may not grow past 4 KiB (as on a full disk, for root too): the write-back fails and
        // says so, and the image stays as the last run left it.
        QTemporaryDir dir;
        const QString path = dir.filePath("part.bin");
        // 100 bytes lie under the 4096 limit, but a 24C256 holds 32768, so the write-back has to
        // run into the limit partway.
        writeFile(path, QByteArray(100, '\x11'));
        std::string error;
        const auto option = sim::parseSimDeviceOption("24C256@0x50=" + path.toStdString(), error);
        sim::SimBusDevices devices;
        QVERIFY2(devices.build({*option}, error), error.c_str());
        bool saved = true;
        {
            // The limit object lives only in this block, around the save, so the checks below run
            // after it is gone.
            memotest::FileSizeLimit limit(4096);
            QVERIFY(limit.isSet());
            saved = devices.saveImages(error);
        }
        QVERIFY(!saved);
        QCOMPARE(QString::fromStdString(error), path + ": the device's content could not be written back (File too large)");
        QCOMPARE(readFile(path), QByteArray(100, '\x11'));
        // Hidden files are listed too, so a leftover temporary file beside the image would fail
        // the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"part.bin"});
    }

    void killDuringWriteBackLeavesAWholeImage() {
        // A child writes a 512 KiB part back again and again, its content changing between two patterns;
        // it is killed at a random point, many times over. The image must hold one pattern whole each time.
        QTemporaryDir dir;
        const QString path = dir.filePath("part.bin");
        // The two patterns differ at every index, so a mix of them matches neither. The period of
        // 251 does not divide a power of two: offset 4096 is at step 80 of the cycle, so a block
        // written at the wrong place shows as well.
        const auto pattern = [](char first) {
            QByteArray bytes(512 * 1024, '\0');
            for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(first + i % 251);
            return bytes;
        };
        const QByteArray one = pattern('\x01'), two = pattern('\x40');
        writeFile(path, one);
        std::string error;
        const auto option = sim::parseSimDeviceOption("24C4096@0x50=" + path.toStdString(), error);

        // Each run builds from the image the killed child of the run before left, so that image
        // must also load.
        for (int run = 0; run < 40; ++run) {
            sim::SimBusDevices devices;
            QVERIFY2(devices.build({*option}, error), error.c_str());
            auto eeprom = std::dynamic_pointer_cast<sim::SimEeprom>(devices.slaves().front());
            QVERIFY(eeprom);
            int started[2];
            // The pipe carries one byte from child to parent, so that the random delay starts only
            // once the child is ready to save.
            QCOMPARE(::pipe(started), 0);
            // Empties the stdio buffers before the fork, so the child does not start with a copy
            // of output still waiting to be printed.
            std::fflush(nullptr);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(started[0]);
                // After the fork this is the child's own copy of the memory; the parent learns of
                // the changes only through the image file.
                std::vector<std::uint8_t>& memory = eeprom->memory();
                const std::vector<std::uint8_t> patterns[2] = {{one.begin(), one.end()}, {two.begin(), two.end()}};
                // The child leaves through _exit in each case, so it never returns into the test
                // code, where its copy of the QTemporaryDir would remove the folder. The codes 3
                // and 2 tell a failed pipe write from a failed save.
                if (::write(started[1], "x", 1) != 1) _exit(3);
                for (int i = 0; i < 100000; ++i) {  // ends by itself should the kill not come
                    memory = patterns[i % 2];
                    std::string childError;
                    if (!devices.saveImages(childError)) _exit(2);
                }
                _exit(0);
            }
            ::close(started[1]);
            char byte = 0;
            // With the parent's write end closed, the read returns 0 if the child dies early
            // instead of waiting forever. The result is checked only after the kill and the wait,
            // so a failure leaves no child running.
            const bool childStarted = ::read(started[0], &byte, 1) == 1;
            ::close(started[0]);
            // The delay is 0 to 19999 microseconds, so over the runs the kill lands at different
            // stages of a save.
            std::this_thread::sleep_for(std::chrono::microseconds(QRandomGenerator::global()->bounded(20000)));
            ::kill(child, SIGKILL);
            int status = 0;
            // The child is gone once waitpid returns, so nothing writes to the image while it is
            // read below.
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(childStarted);
            // A child that exited by itself was not interrupted, so the run would prove nothing
            // and counts as a failure.
            QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("the child ended by itself, status %1").arg(status)));
            const QByteArray image = readFile(path);
            QVERIFY2(image == one || image == two,
                     qPrintable(QStringLiteral("run %1: %2 bytes, neither pattern whole").arg(run).arg(image.size())));
        }
    }

    void imageProblemsAreFoundBeforeAnythingRuns_data() {
        QTest::addColumn<QString>("option");     // %1: the temporary folder
        QTest::addColumn<int>("fileBytes");    // -1: no file
        QTest::addColumn<QString>("error");
        // One byte more than the 128 the part holds, the smallest size that must be refused.
        QTest::newRow("larger than the part") << "24C01@0x50=%1/big.bin" << 129
                                              << "%1/big.bin: 129 bytes do not fit the 24C01@0x50 (128 bytes)";
        // A missing image alone is accepted, but here its folder is missing too, so it could not
        // be made at the end; the build has to say so at the start.
        QTest::newRow("folder missing") << "24C01@0x50=%1/none/part.bin" << -1
                                        << "%1/none/part.bin: cannot be made (No such file or directory)";
    }
    void imageProblemsAreFoundBeforeAnythingRuns() {
        QFETCH(QString, option);
        QFETCH(int, fileBytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        if (fileBytes >= 0) writeFile(dir.filePath("big.bin"), QByteArray(fileBytes, '\0'));
        std::string why;
        const auto parsed = sim::parseSimDeviceOption(option.arg(dir.path()).toStdString(), why);
        // Parsing succeeds in these rows, since the text is well formed; the file problem is
        // reported by the build.
        QVERIFY(parsed);
        sim::SimBusDevices devices;
        QVERIFY(!devices.build({*parsed}, why));
        QCOMPARE(QString::fromStdString(why), error.arg(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestDeviceOption)
#include "test_device_option.moc"

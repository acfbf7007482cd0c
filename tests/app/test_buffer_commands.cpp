// The buffer commands of the main window: loading the send buffer, saving the receive buffer, clearing
// both, and the byte counters beside them.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "components/MyMemo.h"
#include "support/AppFixture.h"
#include "tests/components/support/FileSizeLimit.h"

namespace {

// Copies the memo's bytes into a QByteArray that owns them, so the result stays valid after the
// memo is cleared or refilled. Its length comes from GetBufSize, so zero bytes inside the buffer
// are kept.
QByteArray bytesOf(const TMyMemo& memo)
{
    return QByteArray(reinterpret_cast<const char*>(memo.GetBuf()), static_cast<int>(memo.GetBufSize()));
}

// Puts a memo into a known state. AddBuf appends, so without the Clear the new bytes would follow
// whatever the memo already held.
void setBytes(TMyMemo& memo, const QByteArray& bytes)
{
    memo.Clear();
    memo.AddBuf(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
}

// Creates the file or empties an existing one, since WriteOnly truncates. It returns false if the
// file cannot be opened or the write takes fewer bytes than given. The QFile closes on return, so
// a command run afterwards finds the content in place.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, the same as an empty file. The tests
// therefore compare the result with non-empty content, where a missing file fails the comparison.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every byte value, then some more, so that a lost or changed byte shows.
QByteArray sampleBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        // The factor 7 is odd, so 256 steps in a row give 256 different values before the pattern
        // repeats. Index 0 gives 3, index 36 gives 255, and index 37 gives 262, which the mask
        // turns into 6. A shorter sample is a prefix of a longer one, so samples differ by their
        // length.
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return bytes;
}

// Skipping empty parts keeps a trailing line break from counting as a row, and makes an empty view
// count as 0 rows rather than 1.
QStringList nonEmptyLines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// Button16 loads a file into MyMemo1, whose byte count is in Label38; Button14 saves MyMemo2,
// whose count is in Label35. Button17 and Button13 clear them. Each test builds its own AppFixture
// and queues the file dialog's answer before it runs the command.
class BufferCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void loadShowsFileAndCount_data();
    void loadShowsFileAndCount();
    void unreadableFileLeavesBuffer_data();
    void unreadableFileLeavesBuffer();
    void saveAddsBinUnlessPresent_data();
    void saveAddsBinUnlessPresent();
    void savedFileLoadsBack_data();
    void savedFileLoadsBack();
    void unwritablePlaceLogsAndKeepsExisting();
    void failedSaveOverAFileLogsAndKeepsIt_data();
    void failedSaveOverAFileLogsAndKeepsIt();
    void cancelledDialogsChangeNothing();
    void countersFollowTheBuffers();
};

void BufferCommandsTest::loadShowsFileAndCount_data()
{
    QTest::addColumn<int>("sizeBytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("counter");

    // The view shows 16 bytes a row, with a last partial row counted: 20 bytes need 2 rows and
    // 4000 need 250. The counter is padded with zeros to six digits and grows beyond that instead
    // of being cut.
    QTest::newRow("20 bytes") << 20 << 2 << QStringLiteral("000020");
    QTest::newRow("empty file") << 0 << 0 << QStringLiteral("000000");
    QTest::newRow("many rows") << 4000 << 250 << QStringLiteral("004000");
    QTest::newRow("a million bytes: seven digits") << 1000000 << 62500 << QStringLiteral("1000000");
}

void BufferCommandsTest::loadShowsFileAndCount()
{
    QFETCH(int, sizeBytes);
    QFETCH(int, rows);
    QFETCH(QString, counter);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    const QByteArray content = sampleBytes(sizeBytes);
    QVERIFY(writeFile(path, content));

    AppFixture app;
    TMainForm& form = app.form();
    setBytes(*form.MyMemo1, sampleBytes(5));  // an earlier buffer that the file replaces
    // A value other than 0, so that a load that reset the count would be noticed.
    form.sentCount = 3;
    app.answerNextFileDialog(path);

    form.Button16->click();

    // Nothing left in the queue shows that the click really opened a file dialog and took the path
    // from it.
    QCOMPARE(app.pendingFileDialogAnswers(), 0);
    QCOMPARE(bytesOf(*form.MyMemo1), content);
    QCOMPARE(nonEmptyLines(form.MyMemo1->toPlainText()).size(), rows);
    QCOMPARE(form.Label38->text(), counter);
    const QScrollBar* scroll = form.MyMemo1->verticalScrollBar();
    // The view must end scrolled to the bottom. In the empty row there is nothing to scroll, so
    // the long files are what give this check its weight.
    QCOMPARE(scroll->value(), scroll->maximum());
    QCOMPARE(form.sentCount, 3u);  // loading is not sending
    QVERIFY(app.takeNewLog().isEmpty());
}

void BufferCommandsTest::unreadableFileLeavesBuffer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");  // after the file's name in the red line
    // An empty reason means that the red line ends right after the path.
    QTest::newRow("missing file") << QStringLiteral("missing.bin") << QString();
    QTest::newRow("a folder") << QStringLiteral("folder.bin") << QString();
    QTest::newRow("larger than the view takes") << QStringLiteral("huge.bin") << QStringLiteral(" (文件太大: 上限 1 GiB)");
}

void BufferCommandsTest::unreadableFileLeavesBuffer()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder and the oversized file exist in every row; the name column alone decides which
    // path the dialog returns.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.bin")));
    QFile huge(dir.filePath(QStringLiteral("huge.bin")));  // sparse: no room taken on the disk
    // One byte over the limit is the smallest size that must be refused. The cast comes before the
    // addition, so the sum is computed in 64 bits.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(TMyMemo::MaxFileBytes) + 1));
    huge.close();

    AppFixture app;
    TMainForm& form = app.form();
    const QByteArray before = sampleBytes(20);
    setBytes(*form.MyMemo1, before);
    const QString viewBefore = form.MyMemo1->toPlainText();
    const QString counterBefore = form.Label38->text();
    // Drops the lines logged so far, so that the final comparison sees what the load wrote and
    // nothing else.
    app.takeNewLog();
    app.answerNextFileDialog(dir.filePath(name));

    form.Button16Click();

    QCOMPARE(bytesOf(*form.MyMemo1), before);
    QCOMPARE(form.MyMemo1->toPlainText(), viewBefore);
    QCOMPARE(form.Label38->text(), counterBefore);
    // Comparing the whole list demands exactly one line, with its colour, the full path and the
    // reason.
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{QStringLiteral("无法读取文件: ") + dir.filePath(name) + reason, clRed}}));
}

void BufferCommandsTest::saveAddsBinUnlessPresent_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    // The rows expect a case-sensitive search for ".bin" anywhere in the chosen path, not just at
    // its end. So "data.bin.old" and "x.bin/data" stay as they are, while "data.BIN" becomes
    // "data.BIN.bin".
    QTest::newRow("no extension") << QStringLiteral("data") << QStringLiteral("data.bin");
    QTest::newRow(".bin") << QStringLiteral("data.bin") << QStringLiteral("data.bin");
    QTest::newRow("upper-case .BIN") << QStringLiteral("data.BIN") << QStringLiteral("data.BIN.bin");
    QTest::newRow(".bin inside the name") << QStringLiteral("data.bin.old") << QStringLiteral("data.bin.old");
    QTest::newRow("folder named .bin") << QStringLiteral("x.bin/data") << QStringLiteral("x.bin/data");
    QTest::newRow("Chinese name") << QStringLiteral("接收数据") << QStringLiteral("接收数据.bin");
}

void BufferCommandsTest::saveAddsBinUnlessPresent()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.bin")));
    // A file of the name written is there already: it is replaced, whether ".bin" was added or not.
    QVERIFY(writeFile(dir.filePath(written), sampleBytes(80)));

    AppFixture app;
    TMainForm& form = app.form();
    const QByteArray content = sampleBytes(37);
    setBytes(*form.MyMemo2, content);
    const QString counterBefore = form.Label35->text();
    app.takeNewLog();
    app.answerNextFileDialog(dir.filePath(chosen));

    form.Button14->click();

    QCOMPARE(readFile(dir.filePath(written)), content);
    // Only that one file appeared.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files) +
                              QDir(dir.filePath(QStringLiteral("x.bin"))).entryList(QDir::Files);
    // Saving under the chosen name as well as the extended one, say "data" beside "data.bin",
    // would make this 2. Both folders are listed because one row writes inside "x.bin".
    QCOMPARE(files.size(), 1);
    QCOMPARE(form.Label35->text(), counterBefore);
    QVERIFY(app.takeNewLog().isEmpty());
}

void BufferCommandsTest::savedFileLoadsBack_data()
{
    QTest::addColumn<int>("sizeBytes");
    QTest::newRow("empty buffer") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("every byte value") << 1000;
}

// Saves from MyMemo2 and loads the same file into MyMemo1, so the two commands must agree on the
// content byte for byte.
void BufferCommandsTest::savedFileLoadsBack()
{
    QFETCH(int, sizeBytes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("round.bin"));
    QVERIFY(writeFile(path, sampleBytes(50)));  // replaced, not appended to

    AppFixture app;
    TMainForm& form = app.form();
    const QByteArray content = sampleBytes(sizeBytes);
    setBytes(*form.MyMemo2, content);
    app.answerNextFileDialog(path);
    form.Button14Click();
    // Checked on disk before the load, so that a wrong save is not mistaken for a wrong load. For
    // the empty buffer the old 50 bytes must shrink to 0.
    QCOMPARE(QFileInfo(path).size(), qint64(sizeBytes));

    // Leftover bytes in the target: loading the empty file has to remove them too.
    setBytes(*form.MyMemo1, sampleBytes(3));
    app.answerNextFileDialog(path);
    form.Button16Click();
    QCOMPARE(bytesOf(*form.MyMemo1), content);
}

void BufferCommandsTest::unwritablePlaceLogsAndKeepsExisting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Permissions do not stop root, so the unwritable places are ones no process can write: a path under a
    // regular file, and a name already taken by a folder.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QVERIFY(writeFile(plain, "keep"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("taken.bin")));
    const QString inside = dir.filePath(QStringLiteral("taken.bin/inside"));
    QVERIFY(writeFile(inside, "kept"));

    AppFixture app;
    TMainForm& form = app.form();
    setBytes(*form.MyMemo2, sampleBytes(10));
    app.takeNewLog();

    // Both paths contain ".bin" already, so the save uses them unchanged and fails at the intended
    // place.
    for (const QString& chosen : {dir.filePath(QStringLiteral("plain/x.bin")), dir.filePath(QStringLiteral("taken.bin"))}) {
        app.answerNextFileDialog(chosen);
        form.Button14Click();
        const QList<LogLine> lines = app.takeNewLog();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().color, clRed);
    }
    QCOMPARE(readFile(plain), QByteArray("keep"));
    QCOMPARE(readFile(inside), QByteArray("kept"));
    QCOMPARE(bytesOf(*form.MyMemo2), sampleBytes(10));
}

// The write fails part-way (the file may not grow past a limit, as on a full disk, for root too): the old
// file is kept, since the save went to a new file beside it; on either side of a write buffer's 16 KiB.
void BufferCommandsTest::failedSaveOverAFileLogsAndKeepsIt_data()
{
    // In each row bufferBytes is larger than freeBytes, so the save cannot complete.
    QTest::addColumn<int>("bufferBytes");
    QTest::addColumn<int>("freeBytes");
    QTest::newRow("512 bytes, 256 free") << 512 << 256;
    QTest::newRow("20 KiB, 8 KiB free") << 20 * 1024 << 8 * 1024;
    QTest::newRow("64 KiB, 4 KiB free") << 64 * 1024 << 4096;
}

void BufferCommandsTest::failedSaveOverAFileLogsAndKeepsIt()
{
    QFETCH(int, bufferBytes);
    QFETCH(int, freeBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    QVERIFY(writeFile(path, "keep"));

    AppFixture app;
    TMainForm& form = app.form();
    setBytes(*form.MyMemo2, sampleBytes(bufferBytes));
    app.takeNewLog();
    app.answerNextFileDialog(path);
    {
        // The limit object lives for this block alone, around the save; the old file was written
        // before it and is read back after it.
        memotest::FileSizeLimit limit(static_cast<rlim_t>(freeBytes));
        // Without a limit in force the save would succeed and the checks below would mean nothing.
        QVERIFY(limit.isSet());
        form.Button14Click();
    }

    const QList<LogLine> lines = app.takeNewLog();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().color, clRed);
    QVERIFY(lines.first().text.contains(path));
    QCOMPARE(readFile(path), QByteArray("keep"));
    // Hidden files are listed too, so a partly written file left behind under a dot name would
    // show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.bin")});
}

void BufferCommandsTest::cancelledDialogsChangeNothing()
{
    AppFixture app;
    TMainForm& form = app.form();
    setBytes(*form.MyMemo1, sampleBytes(4));
    setBytes(*form.MyMemo2, sampleBytes(6));
    app.takeNewLog();
    // An empty optional stands for a cancelled dialog. Two are queued because each command takes
    // one, and the check for 0 pending answers proves that both dialogs were opened.
    app.answerNextFileDialog(std::nullopt);
    app.answerNextFileDialog(std::nullopt);

    form.Button16Click();
    form.Button14Click();

    QCOMPARE(app.pendingFileDialogAnswers(), 0);
    QCOMPARE(bytesOf(*form.MyMemo1), sampleBytes(4));
    QCOMPARE(bytesOf(*form.MyMemo2), sampleBytes(6));
    QVERIFY(app.takeNewLog().isEmpty());
}

void BufferCommandsTest::countersFollowTheBuffers()
{
    AppFixture app;
    TMainForm& form = app.form();

    // Appending raises the change notification.
    setBytes(*form.MyMemo2, sampleBytes(70));
    QCOMPARE(form.Label35->text(), QStringLiteral("000070"));
    form.MyMemo2->AddBuf(reinterpret_cast<const unsigned char*>("\x01\x02"), 2);
    QCOMPARE(form.Label35->text(), QStringLiteral("000072"));

    // Clearing raises none: the commands set the counters themselves.
    form.Button13->click();
    QCOMPARE(form.MyMemo2->GetBufSize(), 0ul);
    QCOMPARE(form.Label35->text(), QStringLiteral("000000"));

    setBytes(*form.MyMemo1, sampleBytes(12));
    QCOMPARE(form.Label38->text(), QStringLiteral("000012"));
    form.sentCount = 8;
    form.Button17->click();
    QCOMPARE(form.MyMemo1->GetBufSize(), 0ul);
    QCOMPARE(form.Label38->text(), QStringLiteral("000000"));
    // Clearing the send buffer also resets the sent count, unlike loading, which leaves it alone.
    QCOMPARE(form.sentCount, 0u);
    QCOMPARE(form.Label35->text(), QStringLiteral("000000"));

    // Typing two hex digits into the empty send buffer makes one byte; deleting it brings the count back.
    form.MyMemo1->setFocus();
    QTest::keyClicks(form.MyMemo1, QStringLiteral("5A"));
    // Delivers events that the key presses posted, since no event loop runs here to do it before
    // the checks.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(form.MyMemo1->GetBufSize(), 1ul);
    QCOMPARE(form.Label38->text(), QStringLiteral("000001"));
    QTest::keyClick(form.MyMemo1, Qt::Key_Backspace);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(form.MyMemo1->GetBufSize(), 0ul);
    QCOMPARE(form.Label38->text(), QStringLiteral("000000"));
}

QTEST_MAIN(BufferCommandsTest)
#include "test_buffer_commands.moc"

// Saving the receive buffer and exporting the log onto names that are not regular files (a FIFO, a device,
// a link to one, a folder), and into a folder where the user may not create files.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "components/MyMemo.h"
#include "platform/CodePage.h"
#include "support/AppFixture.h"
#include "tests/platform/support/SpecialFiles.h"
#include "tests/platform/support/UnprivilegedRun.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the form's save and export handlers against FIFOs, devices, links, folders and files in a
// folder that takes no new entry. A test first builds its targets in a temporary folder, then
// creates the fixture, fills the receive buffer, drops the start-up log lines and goes through
// run(). Success shows as an empty new log, a refusal as one red line; the tests then check that
// the folder still holds the same entries. The last test runs its checks in the same process or,
// as root, in a rerun under another user, and afterwards reads the files back itself.
enum class Command { SaveBuffer, ExportLog };

// The values go 3, 10, 17 and so on; index 36 gives 255 and index 37 gives 262, masked to 6. The
// pattern repeats only after 256 bytes, so lost or shifted bytes show, and the same size gives the
// same bytes, which lets another process recompute them.
QByteArray sampleBytes(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

void setReceiveBuffer(TMainForm& form, const QByteArray& bytes) {
    form.MyMemo2->Clear();
    form.MyMemo2->AddBuf(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
}

// A file that cannot be opened yields a marker instead of an empty array, so it cannot pass for an
// empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the command with the dialog answered by `chosen`.
void run(AppFixture& app, Command command, const QString& chosen) {
    // The answer must be queued before the handler runs, because the handler asks for the name
    // during the call.
    app.answerNextFileDialog(chosen);
    if (command == Command::SaveBuffer)
        app.form().Button14Click();
    else
        app.form().Save2Click();
}

// What the export of a log holding only the welcome line ends with.
QByteArray welcomeLineEnd() { return platform::toAnsi(u"欢迎使用MERIVAX适配器\n"_s); }

}  // namespace

// QtTest data columns need the type known to Qt's meta-type system. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Command)

class SaveTargetsTest : public QObject {
    Q_OBJECT

private slots:
    void writesFifosAndDevicesInPlace_data();
    void writesFifosAndDevicesInPlace();
    void refusedTargetLogsItsRedLine_data();
    void refusedTargetLogsItsRedLine();
    void writesInPlaceWhereTheFolderRefuses();

private:
    // Kept out of the slots so that QtTest does not run it as a test of its own. A failing check
    // inside it returns only from this helper, so the caller has to look at the test's state.
    static void saveAndExportAsTheUser(const QString& folder);
};

// The rows cover each command with each kind of node, directly and through a link: 2 x 2 x 2 = 8.
void SaveTargetsTest::writesFifosAndDevicesInPlace_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("kind");   // what the node is: "fifo" or "char device"
    QTest::addColumn<bool>("throughLink");

    QTest::newRow("save onto a FIFO") << Command::SaveBuffer << "fifo" << false;
    QTest::newRow("save onto a character device") << Command::SaveBuffer << "char device" << false;
    QTest::newRow("save through a link to a FIFO") << Command::SaveBuffer << "fifo" << true;
    QTest::newRow("save through a link to a character device") << Command::SaveBuffer << "char device" << true;
    QTest::newRow("export onto a FIFO") << Command::ExportLog << "fifo" << false;
    QTest::newRow("export onto a character device") << Command::ExportLog << "char device" << false;
    QTest::newRow("export through a link to a FIFO") << Command::ExportLog << "fifo" << true;
    QTest::newRow("export through a link to a character device") << Command::ExportLog << "char device" << true;
}

void SaveTargetsTest::writesFifosAndDevicesInPlace() {
    QFETCH(Command, command);
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Names that already carry the command's extension, so that the command writes to them unchanged.
    const QString extension = command == Command::SaveBuffer ? QStringLiteral(".bin") : QStringLiteral(".txt");
    const QString node = dir.filePath(QStringLiteral("node") + extension);
    const QString chosen = throughLink ? dir.filePath(QStringLiteral("link") + extension) : node;
    if (kind == QLatin1String("fifo")) {
        QVERIFY(testfiles::makeFifo(node));
    } else {
        QString why;
        // Creating a device node can need privileges the user lacks; the row is then skipped with
        // the reason, not failed.
        if (!testfiles::makeCharDevice(node, testfiles::Device::Null, why))
            QSKIP(qPrintable(why));
    }
    if (throughLink)
        QVERIFY(QFile::link(node, chosen));

    AppFixture app;
    // 102400 bytes are more than the 64 KiB a Linux pipe holds by default, so a write that stops
    // at a full pipe would show as a shorter `received`.
    const QByteArray buffer = sampleBytes(100 * 1024);
    setReceiveBuffer(app.form(), buffer);
    app.takeNewLog();
    QByteArray received;
    if (kind == QLatin1String("fifo")) {
        // The reader must be open before the command runs: a FIFO that nobody reads is a refused
        // target, as the other test expects.
        testfiles::FifoReader reader(node);
        QVERIFY(reader.isOpen());
        run(app, command, chosen);
        received = reader.take();
    } else {
        run(app, command, chosen);
    }

    QCOMPARE(app.takeNewLog(), QList<LogLine>{});
    // Had the command put a new file in the node's place, the kind would now be that of a regular
    // file. The link is checked for the same reason.
    QCOMPARE(testfiles::kindOf(node), kind);
    if (throughLink)
        QCOMPARE(testfiles::kindOf(chosen), QStringLiteral("link"));
    if (kind == QLatin1String("fifo")) {
        if (command == Command::SaveBuffer)
            QVERIFY2(received == buffer, qPrintable(QStringLiteral("%1 bytes came through").arg(received.size())));
        else
            QVERIFY2(received.endsWith(welcomeLineEnd()), received.constData());
    }
    // QDir lists FIFOs and devices only with the System flag, and dot files only with Hidden, so a
    // leftover temporary file would be counted too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             throughLink ? 2 : 1);
}

void SaveTargetsTest::refusedTargetLogsItsRedLine_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");  // the name in the red line
    QTest::addColumn<QString>("logText");  // the red line without the name

    const QString saveFailed = u"无法写入文件: "_s;
    const QString exportFailed = u"导出信息失败: "_s;
    QTest::newRow("save onto a folder") << Command::SaveBuffer << "folder.bin" << "folder.bin" << saveFailed;
    QTest::newRow("save through a link to a folder") << Command::SaveBuffer << "to-folder.bin" << "to-folder.bin" << saveFailed;
    QTest::newRow("save onto a FIFO nobody reads") << Command::SaveBuffer << "pipe.bin" << "pipe.bin" << saveFailed;
    // The export adds its extension to the chosen name: "folder" becomes "folder.txt", itself a
    // folder, and the red line names the extended path.
    QTest::newRow("export onto a folder") << Command::ExportLog << "folder" << "folder.txt" << exportFailed;
    QTest::newRow("export through a link to a folder") << Command::ExportLog << "to-folder.txt" << "to-folder.txt" << exportFailed;
    QTest::newRow("export onto a FIFO nobody reads") << Command::ExportLog << "pipe.txt" << "pipe.txt" << exportFailed;
}

void SaveTargetsTest::refusedTargetLogsItsRedLine() {
    QFETCH(Command, command);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QString, logText);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir folder(dir.path());
    QVERIFY(folder.mkdir(QStringLiteral("folder.bin")));
    QVERIFY(folder.mkdir(QStringLiteral("folder.txt")));
    // Content makes the folder non-empty, so the last check can tell that the refused save left it
    // alone.
    QVERIFY(writeFile(folder.filePath("folder.bin/inside"), "kept"));
    // The relative target is resolved from the link's own folder.
    QVERIFY(QFile::link(QStringLiteral("folder.bin"), folder.filePath("to-folder.bin")));
    QVERIFY(QFile::link(QStringLiteral("folder.txt"), folder.filePath("to-folder.txt")));
    QVERIFY(testfiles::makeFifo(folder.filePath("pipe.bin")));
    QVERIFY(testfiles::makeFifo(folder.filePath("pipe.txt")));
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QStringList kinds;
    for (const QString& name : names)
        kinds.append(testfiles::kindOf(folder.filePath(name)));

    AppFixture app;
    setReceiveBuffer(app.form(), sampleBytes(10));
    app.takeNewLog();
    run(app, command, folder.filePath(chosen));

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{logText + folder.filePath(written), clRed}}));
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), names);
    QStringList kindsAfter;
    for (const QString& name : names)
        kindsAfter.append(testfiles::kindOf(folder.filePath(name)));
    QCOMPARE(kindsAfter, kinds);
    QCOMPARE(QDir(folder.filePath("folder.bin")).entryList(QDir::Files), QStringList{QStringLiteral("inside")});
}

// In a folder that takes no new file: the user's own files are saved and exported in place; a file the user
// may not write gets the red line and stays as it was.
void SaveTargetsTest::saveAndExportAsTheUser(const QString& folderPath) {
    const QDir folder(folderPath);
    // Precondition: if a new file could be created here, the saves below would not prove that
    // existing files are written in place.
    QVERIFY2(!QFile(folder.filePath("probe")).open(QIODevice::WriteOnly), "the folder takes new files: nothing is tested");

    AppFixture app;
    // 5000 bytes go over a file of 20000, so a write in place that did not truncate would leave
    // old bytes behind the new ones.
    setReceiveBuffer(app.form(), sampleBytes(5000));
    app.takeNewLog();
    run(app, Command::SaveBuffer, folder.filePath("data.bin"));
    QCOMPARE(app.takeNewLog(), QList<LogLine>{});
    run(app, Command::ExportLog, folder.filePath("log.txt"));
    QCOMPARE(app.takeNewLog(), QList<LogLine>{});

    run(app, Command::SaveBuffer, folder.filePath("locked.bin"));
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{u"无法写入文件: "_s + folder.filePath("locked.bin"), clRed}}));
    run(app, Command::ExportLog, folder.filePath("locked.txt"));
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{u"导出信息失败: "_s + folder.filePath("locked.txt"), clRed}}));
}

void SaveTargetsTest::writesInPlaceWhereTheFolderRefuses() {
    // The rerun enters this same test; it must branch off here, before it would build a folder and
    // start yet another rerun.
    if (testrun::isUnprivilegedChild()) {
        saveAndExportAsTheUser(testrun::childFolder());
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir folder(dir.path());
    // In name order, as entryList returns them, so the final comparison can be direct.
    const QStringList names{"data.bin", "locked.bin", "locked.txt", "log.txt"};
    for (const QString& name : names)
        QVERIFY(writeFile(folder.filePath(name), QByteArray(20000, 'x')));

    // Root is not held back by permission bits, so the refusals can only be seen from a process of
    // another user.
    if (testrun::runningAsRoot()) {
        // The folder and the locked files stay root's: nobody may enter the folder, not add to it.
        QVERIFY(testrun::handToNobody(folder.filePath("data.bin")));
        QVERIFY(testrun::handToNobody(folder.filePath("log.txt")));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        QString output;
        QVERIFY2(testrun::rerunAsNobody(dir.path(), output), qPrintable(output));
    } else {
        QVERIFY(QFile::setPermissions(folder.filePath("locked.bin"), QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(folder.filePath("locked.txt"), QFile::ReadOwner));
        // Without write permission on the folder, its files can still be opened, but no entry can
        // be added, renamed or removed.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        saveAndExportAsTheUser(dir.path());
        // Restored before the early return below, since QTemporaryDir could not delete the files
        // otherwise.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QTest::currentTestFailed())
            return;
    }

    QCOMPARE(readFile(folder.filePath("data.bin")), sampleBytes(5000));
    const QByteArray log = readFile(folder.filePath("log.txt"));
    // The old content was all 'x', so a single one left in the log means the file was not fully
    // replaced.
    QVERIFY2(log.endsWith(welcomeLineEnd()) && !log.contains('x'), log.left(200).constData());
    QCOMPARE(readFile(folder.filePath("locked.bin")), QByteArray(20000, 'x'));
    QCOMPARE(readFile(folder.filePath("locked.txt")), QByteArray(20000, 'x'));
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), names);
}

QTEST_MAIN(SaveTargetsTest)
#include "test_save_targets.moc"

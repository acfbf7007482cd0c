// Saving a whole file: regular files replaced atomically, links followed, FIFOs and devices written in
// place and never replaced, folders refused, and a file written in place where its folder takes no new file.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/FileSave.h"
#include "support/SpecialFiles.h"
#include "support/UnprivilegedRun.h"
#include "tests/components/support/FileSizeLimit.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool link(const QString& target, const QString& name) { return QFile::link(target, name); }

// Every byte value, then more, so that a lost or changed byte shows.
QByteArray sample(int sizeBytes) {
    QByteArray bytes(sizeBytes, '\0');
    for (int i = 0; i < sizeBytes; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

QStringList everyName(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

class TestFileSave : public QObject {
    Q_OBJECT

private slots:
    void replacesRegularFiles_data();
    void replacesRegularFiles();
    void writesFifosAndDevicesInPlace_data();
    void writesFifosAndDevicesInPlace();
    void refusesWhatCannotBeWritten_data();
    void refusesWhatCannotBeWritten();
    void failedWriteKeepsTheOldFile();
    void writesInPlaceWhereTheFolderRefuses();

private:
    static void savesAsTheUser(const QString& folder);
};

void TestFileSave::replacesRegularFiles_data() {
    QTest::addColumn<QString>("saved");    // the name given to the save
    QTest::addColumn<QString>("written");  // the file that must hold the content afterwards

    QTest::newRow("a new name") << "new.bin" << "new.bin";
    QTest::newRow("a longer file") << "old.bin" << "old.bin";
    QTest::newRow("a link to a file") << "link.bin" << "target.bin";
    QTest::newRow("a link to a link") << "link2.bin" << "target.bin";
    QTest::newRow("a link to a missing name") << "dangling.bin" << "created.bin";
    QTest::newRow("a link into another folder") << "outward.bin" << "sub/inner.bin";
}

void TestFileSave::replacesRegularFiles() {
    QFETCH(QString, saved);
    QFETCH(QString, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeFile(dir.filePath("old.bin"), QByteArray(5000, 'x')));
    QVERIFY(writeFile(dir.filePath("target.bin"), "previous"));
    QVERIFY(writeFile(dir.filePath("sub/inner.bin"), "previous"));
    QVERIFY(link(QStringLiteral("target.bin"), dir.filePath("link.bin")));
    QVERIFY(link(QStringLiteral("link.bin"), dir.filePath("link2.bin")));
    QVERIFY(link(QStringLiteral("created.bin"), dir.filePath("dangling.bin")));
    QVERIFY(link(QStringLiteral("sub/inner.bin"), dir.filePath("outward.bin")));
    const QStringList before = everyName(dir.path());

    const QByteArray content = sample(3000);
    QVERIFY(platform::SaveFileContent(dir.filePath(saved), content));

    QCOMPARE(readFile(dir.filePath(written)), content);
    for (const char* name : {"link.bin", "link2.bin", "dangling.bin", "outward.bin"})
        QCOMPARE(testfiles::kindOf(dir.filePath(name)), QStringLiteral("link"));
    QCOMPARE(testfiles::kindOf(dir.filePath(written)), QStringLiteral("file"));
    // No new file but the one saved, and nothing left over from the save.
    QStringList expected = before;
    if (!before.contains(written) && !written.contains(QLatin1Char('/')))
        expected.append(written);
    expected.sort();
    QCOMPARE(everyName(dir.path()), expected);
    QCOMPARE(everyName(dir.filePath("sub")), QStringList{QStringLiteral("inner.bin")});
}

void TestFileSave::writesFifosAndDevicesInPlace_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("kind");

    QTest::newRow("a FIFO") << "pipe" << "pipe" << "fifo";
    QTest::newRow("a link to a FIFO") << "to-pipe.bin" << "pipe" << "fifo";
    QTest::newRow("a character device") << "null" << "null" << "char device";
    QTest::newRow("a link to a character device") << "to-null.bin" << "null" << "char device";
}

void TestFileSave::writesFifosAndDevicesInPlace() {
    QFETCH(QString, saved);
    QFETCH(QString, node);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString nodePath = dir.filePath(node);
    if (kind == QLatin1String("fifo")) {
        QVERIFY(testfiles::makeFifo(nodePath));
    } else {
        QString why;
        if (!testfiles::makeCharDevice(nodePath, testfiles::Device::Null, why))
            QSKIP(qPrintable(why));
    }
    if (saved != node)
        QVERIFY(link(node, dir.filePath(saved)));

    // More than a pipe holds, so that the writer has to wait for the reader.
    const QByteArray content = sample(256 * 1024);
    bool savedOk = false;
    QByteArray received;
    if (kind == QLatin1String("fifo")) {
        testfiles::FifoReader reader(nodePath);
        QVERIFY(reader.isOpen());
        savedOk = platform::SaveFileContent(dir.filePath(saved), content);
        received = reader.take();
    } else {
        savedOk = platform::SaveFileContent(dir.filePath(saved), content);
    }

    QVERIFY(savedOk);
    QCOMPARE(testfiles::kindOf(nodePath), kind);
    if (saved != node)
        QCOMPARE(testfiles::kindOf(dir.filePath(saved)), QStringLiteral("link"));
    if (kind == QLatin1String("fifo"))
        QVERIFY2(received == content, qPrintable(QStringLiteral("%1 of %2 bytes came through").arg(received.size()).arg(content.size())));
    QStringList expected{node};
    if (saved != node)
        expected.append(saved);
    expected.sort();
    QCOMPARE(everyName(dir.path()), expected);
}

void TestFileSave::refusesWhatCannotBeWritten_data() {
    QTest::addColumn<QString>("saved");

    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to a folder") << "to-folder.bin";
    QTest::newRow("a name under a regular file") << "plain/data.bin";
    QTest::newRow("a folder that does not exist") << "missing/data.bin";
    QTest::newRow("a link loop") << "loop-a";
    QTest::newRow("a FIFO that nobody reads") << "pipe";
    QTest::newRow("a device that takes no bytes") << "full";
}

void TestFileSave::refusesWhatCannotBeWritten() {
    QFETCH(QString, saved);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeFile(dir.filePath("folder/inside"), "kept"));
    QVERIFY(link(QStringLiteral("folder"), dir.filePath("to-folder.bin")));
    QVERIFY(writeFile(dir.filePath("plain"), "keep"));
    QVERIFY(link(QStringLiteral("loop-b"), dir.filePath("loop-a")));
    QVERIFY(link(QStringLiteral("loop-a"), dir.filePath("loop-b")));
    QVERIFY(testfiles::makeFifo(dir.filePath("pipe")));
    if (saved == QLatin1String("full")) {
        QString why;
        if (!testfiles::makeCharDevice(dir.filePath("full"), testfiles::Device::Full, why))
            QSKIP(qPrintable(why));
    }
    const QStringList before = everyName(dir.path());
    QStringList kinds;
    for (const QString& name : before)
        kinds.append(testfiles::kindOf(dir.filePath(name)));

    QVERIFY(!platform::SaveFileContent(dir.filePath(saved), sample(100)));

    QCOMPARE(everyName(dir.path()), before);
    QStringList kindsAfter;
    for (const QString& name : before)
        kindsAfter.append(testfiles::kindOf(dir.filePath(name)));
    QCOMPARE(kindsAfter, kinds);
    QCOMPARE(everyName(dir.filePath("folder")), QStringList{QStringLiteral("inside")});
    QCOMPARE(readFile(dir.filePath("folder/inside")), QByteArray("kept"));
    QCOMPARE(readFile(dir.filePath("plain")), QByteArray("keep"));
}

void TestFileSave::failedWriteKeepsTheOldFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("data.bin");
    QVERIFY(writeFile(path, "keep"));
    bool saved = true;
    {
        memotest::FileSizeLimit limit(4096);  // the disk is full after 4 KiB, for root too
        QVERIFY(limit.isSet());
        saved = platform::SaveFileContent(path, sample(256 * 1024));
    }
    QVERIFY(!saved);
    QCOMPARE(readFile(path), QByteArray("keep"));
    QCOMPARE(everyName(dir.path()), QStringList{QStringLiteral("data.bin")});
}

// In a folder that takes no new file: the user's own file, a file of someone else's (read-only to the user),
// a name not there yet, and the user's file again with a write that fails part-way.
void TestFileSave::savesAsTheUser(const QString& folder) {
    const QDir dir(folder);
    QVERIFY2(!QFile(dir.filePath("probe")).open(QIODevice::WriteOnly), "the folder takes new files: nothing is tested");

    QVERIFY(platform::SaveFileContent(dir.filePath("mine.bin"), "new"));
    QVERIFY(!platform::SaveFileContent(dir.filePath("theirs.bin"), "new"));
    QVERIFY(!platform::SaveFileContent(dir.filePath("new.bin"), "new"));
    memotest::FileSizeLimit limit(4096);
    QVERIFY(limit.isSet());
    QVERIFY(!platform::SaveFileContent(dir.filePath("big.bin"), sample(256 * 1024)));
}

void TestFileSave::writesInPlaceWhereTheFolderRefuses() {
    if (testrun::isUnprivilegedChild()) {
        savesAsTheUser(testrun::childFolder());
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir folder(dir.path());
    QVERIFY(writeFile(folder.filePath("mine.bin"), QByteArray(100, 'x')));
    QVERIFY(writeFile(folder.filePath("theirs.bin"), "keep"));
    QVERIFY(writeFile(folder.filePath("big.bin"), "old"));

    if (testrun::runningAsRoot()) {
        // The folder and theirs.bin stay root's; nobody may enter the folder but not add to it.
        QVERIFY(testrun::handToNobody(folder.filePath("mine.bin")));
        QVERIFY(testrun::handToNobody(folder.filePath("big.bin")));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        QString output;
        QVERIFY2(testrun::rerunAsNobody(dir.path(), output), qPrintable(output));
    } else {
        QVERIFY(QFile::setPermissions(folder.filePath("theirs.bin"), QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        savesAsTheUser(dir.path());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QTest::currentTestFailed())
            return;
    }

    QCOMPARE(readFile(folder.filePath("mine.bin")), QByteArray("new"));
    QCOMPARE(readFile(folder.filePath("theirs.bin")), QByteArray("keep"));
    QCOMPARE(everyName(dir.path()), (QStringList{"big.bin", "mine.bin", "theirs.bin"}));
}

QTEST_MAIN(TestFileSave)
#include "test_filesave.moc"

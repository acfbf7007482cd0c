// Saving a whole file: regular files replaced atomically, links followed, FIFOs and devices written in
// place and never replaced, open descriptors written as they are, folders refused, and a file written in
// place where its folder takes no new file. A write that fails (a full disk, on either side of a write
// buffer's size) keeps the old file; a file replaced keeps its permission bits and owner.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSave.h"
#include "support/SpecialFiles.h"
#include "support/UnprivilegedRun.h"
#include "tests/components/support/FileSizeLimit.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    // The file is closed, and its buffer flushed, when the local QFile is destroyed on return. A
    // failed open or a short write gives false.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which also reads as
    // no bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The target is stored as given and need not exist. A relative target is resolved from the folder
// that holds the link, not from the working directory.
bool link(const QString& target, const QString& name) { return QFile::link(target, name); }

// Every byte value, then more, so that a lost or changed byte shows.
QByteArray sample(int sizeBytes) {
    QByteArray bytes(sizeBytes, '\0');
    // 7 is odd, so the sequence 3, 10, 17 and so on passes through all 256 byte values before it
    // repeats.
    for (int i = 0; i < sizeBytes; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

QStringList everyName(const QString& folder) {
    // Hidden brings in dot files, and System brings in FIFOs, devices and links that lead nowhere.
    // Without them, a leftover temporary file or a lost node could go unnoticed. The names come
    // back sorted, so tests compare them with sorted lists.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct stat statOf(const QString& path) {
    // Zeroed first, so a path that cannot be examined gives inode 0 and mode 0. stat follows
    // links, so the result describes the target.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits.
mode_t modeOf(const QString& path) { return statOf(path).st_mode & 07777; }

bool setMode(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; }

// The user's umask, read without changing it for good.
mode_t currentUmask() {
    // umask returns the old value only while setting a new one, so the second call puts it back at
    // once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Both ends of a pipe or a socket pair, closed when done.
struct DescriptorPair {
    // -1 marks an end that was never opened, which the destructor skips. Tests write through
    // ends[1] and read from ends[0].
    int ends[2] = {-1, -1};
    ~DescriptorPair() {
        for (const int fd : ends)
            if (fd >= 0)
                ::close(fd);
    }
    QByteArray readAvailable() const {
        QByteArray got;
        char buffer[4096];
        // The loop ends when read returns 0 or fails. The write end is still open at that point,
        // so the descriptors must be non-blocking; otherwise the read after the last byte would
        // wait forever.
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, n);
        return got;
    }
};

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
    void writesIntoOpenDescriptors_data();
    void writesIntoOpenDescriptors();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void keepsTheModeAndOwner_data();
    void keepsTheModeAndOwner();
    void keepsModesAsTheUser();
    void writesInPlaceWhereTheFolderRefuses();

private:
    // These two helpers hold the part that must run without root's rights. They are called
    // directly, or in a child process when the test was started as root.
    static void savesAsTheUser(const QString& folder);
    static void savesModesAsTheUser(const QString& folder);
};

void TestFileSave::replacesRegularFiles_data() {
    QTest::addColumn<QString>("saved");    // the name given to the save
    QTest::addColumn<QString>("written");  // the file that must hold the content afterwards

    QTest::newRow("a new name") << "new.bin" << "new.bin";
    QTest::newRow("a longer file") << "old.bin" << "old.bin";
    QTest::newRow("a link to a file") << "link.bin" << "target.bin";
    QTest::newRow("a link to a link") << "link2.bin" << "target.bin";
    // The save must create the file that the link names and keep the link, instead of putting a
    // regular file in the link's place.
    QTest::newRow("a link to a missing name") << "dangling.bin" << "created.bin";
    QTest::newRow("a link into another folder") << "outward.bin" << "sub/inner.bin";
}

void TestFileSave::replacesRegularFiles() {
    QFETCH(QString, saved);
    QFETCH(QString, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // The old file is longer than the 3000 bytes saved, so 2000 old bytes would remain if it were
    // overwritten without being cut.
    QVERIFY(writeFile(dir.filePath("old.bin"), QByteArray(5000, 'x')));
    QVERIFY(writeFile(dir.filePath("target.bin"), "previous"));
    QVERIFY(writeFile(dir.filePath("sub/inner.bin"), "previous"));
    QVERIFY(link(QStringLiteral("target.bin"), dir.filePath("link.bin")));
    QVERIFY(link(QStringLiteral("link.bin"), dir.filePath("link2.bin")));
    QVERIFY(link(QStringLiteral("created.bin"), dir.filePath("dangling.bin")));
    QVERIFY(link(QStringLiteral("sub/inner.bin"), dir.filePath("outward.bin")));
    // Taken after the setup and before the save, so any difference later on comes from the save.
    const QStringList before = everyName(dir.path());

    const QByteArray content = sample(3000);
    QVERIFY(platform::SaveFileContent(dir.filePath(saved), content));

    QCOMPARE(readFile(dir.filePath(written)), content);
    // All four links are checked in every row, whichever of them was saved through.
    for (const char* name : {"link.bin", "link2.bin", "dangling.bin", "outward.bin"})
        QCOMPARE(testfiles::kindOf(dir.filePath(name)), QStringLiteral("link"));
    QCOMPARE(testfiles::kindOf(dir.filePath(written)), QStringLiteral("file"));
    // No new file but the one saved, and nothing left over from the save.
    QStringList expected = before;
    // Only "new.bin" and "created.bin" add a name here. A path with a slash belongs to the
    // subfolder, which is listed separately below.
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
        // Making a device node may not be possible where the test runs. The row is then skipped
        // with the reason and not counted as a failure.
        if (!testfiles::makeCharDevice(nodePath, testfiles::Device::Null, why))
            QSKIP(qPrintable(why));
    }
    // The link rows reach the same node under a second name; the others save to the node directly.
    if (saved != node)
        QVERIFY(link(node, dir.filePath(saved)));

    // More than a pipe holds, so that the writer has to wait for the reader.
    const QByteArray content = sample(256 * 1024);
    bool savedOk = false;
    QByteArray received;
    if (kind == QLatin1String("fifo")) {
        // The reader must be open before the save starts, because a FIFO that nobody reads is
        // refused. The bytes are collected only after the save has returned.
        testfiles::FifoReader reader(nodePath);
        QVERIFY(reader.isOpen());
        savedOk = platform::SaveFileContent(dir.filePath(saved), content);
        received = reader.take();
    } else {
        savedOk = platform::SaveFileContent(dir.filePath(saved), content);
    }

    QVERIFY(savedOk);
    // A save that renamed a new file over the node would leave a regular file here.
    QCOMPARE(testfiles::kindOf(nodePath), kind);
    if (saved != node)
        QCOMPARE(testfiles::kindOf(dir.filePath(saved)), QStringLiteral("link"));
    // Comparing by hand lets the message say how many bytes arrived, which helps more than the
    // start of two 256 KiB arrays.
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
    // loop-a leads to loop-b and back, so following the links never reaches a file; the save has
    // to give up and return false.
    QTest::newRow("a link loop") << "loop-a";
    // A plain blocking open for writing would wait here until a reader came. The save must fail
    // instead of hanging.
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
    // Only the row that needs the device makes it, so the others still run where device nodes
    // cannot be created.
    if (saved == QLatin1String("full")) {
        QString why;
        if (!testfiles::makeCharDevice(dir.filePath("full"), testfiles::Device::Full, why))
            QSKIP(qPrintable(why));
    }
    const QStringList before = everyName(dir.path());
    QStringList kinds;
    // The kinds are recorded along with the names, because a node or link replaced by a regular
    // file would keep its name.
    for (const QString& name : before)
        kinds.append(testfiles::kindOf(dir.filePath(name)));

    QVERIFY(!platform::SaveFileContent(dir.filePath(saved), sample(100)));

    QCOMPARE(everyName(dir.path()), before);
    QStringList kindsAfter;
    for (const QString& name : before)
        kindsAfter.append(testfiles::kindOf(dir.filePath(name)));
    QCOMPARE(kindsAfter, kinds);
    QCOMPARE(everyName(dir.filePath("folder")), QStringList{QStringLiteral("inside")});
    // The content is checked too: a refused save must not have emptied or changed what was already
    // there.
    QCOMPARE(readFile(dir.filePath("folder/inside")), QByteArray("kept"));
    QCOMPARE(readFile(dir.filePath("plain")), QByteArray("keep"));
}

// /dev/stdout and its kin: a link that /proc shows for an open descriptor leads to no name, and what is
// behind it is written as it is, never replaced by a new file.
void TestFileSave::writesIntoOpenDescriptors_data() {
    QTest::addColumn<QString>("kind");  // "pipe", "socket" or "file" (opened for appending)
    QTest::addColumn<QString>("name");  // %1 is the descriptor's number, %2 the test's folder

    QTest::newRow("a pipe as /dev/fd/N") << "pipe" << "/dev/fd/%1";
    QTest::newRow("a pipe as /proc/self/fd/N") << "pipe" << "/proc/self/fd/%1";
    QTest::newRow("a link to /dev/fd/N, as /dev/stdout is") << "pipe" << "%2/out.bin";
    QTest::newRow("a socket as /dev/fd/N") << "socket" << "/dev/fd/%1";
    QTest::newRow("a file opened for appending") << "file" << "/dev/fd/%1";
}

void TestFileSave::writesIntoOpenDescriptors() {
    QFETCH(QString, kind);
    QFETCH(QString, name);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DescriptorPair pair;
    const QString file = dir.filePath("appended.bin");
    if (kind == QLatin1String("pipe")) {
        // ends[0] is the read end and ends[1] the write end. O_NONBLOCK lets readAvailable stop
        // once the pipe is empty.
        QCOMPARE(::pipe2(pair.ends, O_CLOEXEC | O_NONBLOCK), 0);
    } else if (kind == QLatin1String("socket")) {
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair.ends), 0);
    } else {
        QVERIFY(writeFile(file, "before;"));
        // Only the write end is used here, so ends[0] stays -1. O_APPEND puts the saved bytes
        // after "before;", which must still be there.
        pair.ends[1] = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(pair.ends[1] >= 0);
    }
    // With descriptor 7, "/dev/fd/%1" becomes "/dev/fd/7". Only the pattern with %2 gives a path
    // in the test's folder, and the branch below uses that to decide whether a link is needed.
    const QString path = QString(name).replace(QLatin1String("%1"), QString::number(pair.ends[1])).replace(QLatin1String("%2"), dir.path());
    if (path.startsWith(dir.path()))
        QVERIFY(link(QStringLiteral("/dev/fd/%1").arg(pair.ends[1]), path));
    // For a pipe or socket this file does not exist and the value is 0; it is compared only in the
    // file row.
    const ino_t fileBefore = statOf(file).st_ino;

    const QByteArray content = sample(3000);  // within a pipe's buffer: the test reads after the save
    QVERIFY(platform::SaveFileContent(path, content));

    if (kind == QLatin1String("file")) {
        QCOMPARE(readFile(file), QByteArray("before;") + content);
        // An unchanged inode shows that the bytes went into the open file and not into a new one
        // of the same name.
        QCOMPARE(statOf(file).st_ino, fileBefore);
    } else {
        QCOMPARE(pair.readAvailable(), content);
    }
    QStringList expected;
    if (kind == QLatin1String("file"))
        expected.append(QStringLiteral("appended.bin"));
    if (path.startsWith(dir.path()))
        expected.append(QStringLiteral("out.bin"));
    QCOMPARE(everyName(dir.path()), expected);
}

// A disk that fills part-way, for root too: whatever the size against a write buffer's (16 KiB), the save
// fails and the old file keeps its content and mode, with nothing left beside it.
void TestFileSave::failedWriteKeepsTheOldFile_data() {
    QTest::addColumn<int>("contentBytes");
    QTest::addColumn<int>("freeBytes");
    QTest::addColumn<bool>("overAFile");  // or onto a name not there yet

    QTest::newRow("512 bytes, 256 free") << 512 << 256 << true;
    // With no room at all even the first byte fails, so the save cannot have relied on a partial
    // write.
    QTest::newRow("512 bytes, none free") << 512 << 0 << true;
    QTest::newRow("16 KiB, 8 KiB free") << 16 * 1024 << 8 * 1024 << true;
    QTest::newRow("20 KiB, 8 KiB free") << 20 * 1024 << 8 * 1024 << true;
    // 16 KiB free lets one full buffer through, so the failure comes only with the remaining 4
    // KiB.
    QTest::newRow("20 KiB, 16 KiB free") << 20 * 1024 << 16 * 1024 << true;
    QTest::newRow("256 KiB, 4 KiB free") << 256 * 1024 << 4096 << true;
    // With no old file to keep, the failed save must leave the folder empty, without a partial
    // file under the new name.
    QTest::newRow("512 bytes onto a new name") << 512 << 256 << false;
    QTest::newRow("20 KiB onto a new name") << 20 * 1024 << 8 * 1024 << false;
}

void TestFileSave::failedWriteKeepsTheOldFile() {
    QFETCH(int, contentBytes);
    QFETCH(int, freeBytes);
    QFETCH(bool, overAFile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("data.bin");
    if (overAFile) {
        QVERIFY(writeFile(path, "keep"));
        // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
        // recreated file would show in the mode.
        QVERIFY(setMode(path, 0640));
    }
    bool saved = true;
    {
        // The limit object lives only in this block, so it is gone before the checks below run.
        memotest::FileSizeLimit limit(static_cast<rlim_t>(freeBytes));
        QVERIFY(limit.isSet());
        saved = platform::SaveFileContent(path, sample(contentBytes));
    }
    QVERIFY(!saved);
    if (overAFile) {
        QCOMPARE(readFile(path), QByteArray("keep"));
        QCOMPARE(modeOf(path), mode_t(0640));
        // A temporary file left behind by the failed save would appear as a second name.
        QCOMPARE(everyName(dir.path()), QStringList{QStringLiteral("data.bin")});
    } else {
        QCOMPARE(everyName(dir.path()), QStringList());
    }
}

void TestFileSave::keepsTheModeAndOwner_data() {
    QTest::addColumn<int>("mode");         // the old file's; -1: a new name
    QTest::addColumn<bool>("toNobody");    // the old file is nobody's (root saves it)
    QTest::addColumn<bool>("rootOnly");

    QTest::newRow("0600") << 0600 << false << false;
    QTest::newRow("0640") << 0640 << false << false;
    QTest::newRow("0755") << 0755 << false << false;
    QTest::newRow("0664") << 0664 << false << false;
    QTest::newRow("a new name: 0666 less the umask") << -1 << false << false;
    // Root may write a file despite its read-only mode, so the save succeeds and 0444 has to be
    // carried over to the result.
    QTest::newRow("0444, saved by root") << 0444 << false << true;
    // Root does the saving here, so a new file would belong to root unless the old owner were put
    // back.
    QTest::newRow("0640 of nobody's, saved by root") << 0640 << true << true;
}

void TestFileSave::keepsTheModeAndOwner() {
    QFETCH(int, mode);
    QFETCH(bool, toNobody);
    QFETCH(bool, rootOnly);
    if (rootOnly && !testrun::runningAsRoot())
        QSKIP("only root may write a read-only file or give a file to another user");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("data.bin");
    if (mode >= 0) {
        QVERIFY(writeFile(path, QByteArray(5000, 'x')));
        QVERIFY(setMode(path, mode_t(mode)));
        if (toNobody)
            QVERIFY(testrun::handToNobody(path));
    }
    // Read after the mode and owner have been set, so it holds what the save must preserve. For a
    // new name it stays zero and is not used.
    const struct stat before = statOf(path);

    const QByteArray content = sample(3000);
    QVERIFY(platform::SaveFileContent(path, content));

    QCOMPARE(readFile(path), content);
    const struct stat after = statOf(path);
    // With a umask of 022 a new name gets 0666 & ~022 = 0644. An existing file keeps its mode
    // whatever the umask is.
    QCOMPARE(after.st_mode & 07777, mode >= 0 ? mode_t(mode) : mode_t(0666 & ~currentUmask()));
    if (mode >= 0) {
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }
    QCOMPARE(everyName(dir.path()), QStringList{QStringLiteral("data.bin")});
}

// As the user who owns the folder and the files: a file of the user's keeps its mode, a read-only one is
// refused and kept (though the folder would take a new file in its place).
void TestFileSave::savesModesAsTheUser(const QString& folder) {
    const QDir dir(folder);
    QVERIFY(platform::SaveFileContent(dir.filePath("shared.bin"), "new"));
    QVERIFY(platform::SaveFileContent(dir.filePath("private.bin"), "new"));
    // The folder belongs to the user, so renaming a new file over this one would work. The refusal
    // must therefore come from looking at the file's own mode.
    QVERIFY(!platform::SaveFileContent(dir.filePath("read-only.bin"), "new"));
}

void TestFileSave::keepsModesAsTheUser() {
    // When started as root, the test runs twice. The child takes this branch, does only the saves
    // and returns; the parent made the files and does the checks.
    if (testrun::isUnprivilegedChild()) {
        savesModesAsTheUser(testrun::childFolder());
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir folder(dir.path());
    // 0664 has the group write bit, which a umask of 022 would take from a newly created file.
    // 0600 is stricter than the default, so both directions are covered.
    const QList<std::pair<const char*, mode_t>> files{{"shared.bin", 0664}, {"private.bin", 0600}, {"read-only.bin", 0444}};
    for (const auto& [name, mode] : files) {
        QVERIFY(writeFile(folder.filePath(name), "old"));
        // chmod is not subject to the umask, so the files get exactly the modes listed.
        QVERIFY(setMode(folder.filePath(name), mode));
    }
    if (testrun::runningAsRoot()) {
        for (const auto& [name, mode] : files)
            QVERIFY(testrun::handToNobody(folder.filePath(name)));
        // The folder has to change hands as well as the files; otherwise the child could not
        // create a new file in it and a different path would be tested.
        QVERIFY(testrun::handToNobody(dir.path()));
        QString output;
        // The child's output becomes the failure message, so its failed checks can be read in the
        // parent's log.
        QVERIFY2(testrun::rerunAsNobody(dir.path(), output), qPrintable(output));
    } else {
        savesModesAsTheUser(dir.path());
        // A failed QVERIFY in the helper returns only from the helper. Without this check the test
        // would go on and report follow-up errors.
        if (QTest::currentTestFailed())
            return;
    }

    for (const auto& [name, mode] : files)
        QCOMPARE(modeOf(folder.filePath(name)), mode);
    QCOMPARE(readFile(folder.filePath("shared.bin")), QByteArray("new"));
    QCOMPARE(readFile(folder.filePath("private.bin")), QByteArray("new"));
    QCOMPARE(readFile(folder.filePath("read-only.bin")), QByteArray("old"));
    QCOMPARE(everyName(dir.path()), (QStringList{"private.bin", "read-only.bin", "shared.bin"}));
}

// In a folder that takes no new file: the user's own file, a file of someone else's (read-only to the user),
// a name not there yet, and the user's file again with a write that fails part-way.
void TestFileSave::savesAsTheUser(const QString& folder) {
    const QDir dir(folder);
    // If the folder accepted this file, the saves below could replace files in the usual way and
    // would prove nothing about writing in place.
    QVERIFY2(!QFile(dir.filePath("probe")).open(QIODevice::WriteOnly), "the folder takes new files: nothing is tested");

    QVERIFY(platform::SaveFileContent(dir.filePath("mine.bin"), "new"));
    // Neither way is open for this file: its mode forbids writing to it, and the folder forbids
    // putting a new one in its place.
    QVERIFY(!platform::SaveFileContent(dir.filePath("theirs.bin"), "new"));
    QVERIFY(!platform::SaveFileContent(dir.filePath("new.bin"), "new"));
    // Set only now, as the limit would apply to any save made after it, and it lasts until the
    // helper returns. Of the 256 KiB only 4 KiB fit, so the write breaks off part-way.
    memotest::FileSizeLimit limit(4096);
    QVERIFY(limit.isSet());
    QVERIFY(!platform::SaveFileContent(dir.filePath("big.bin"), sample(256 * 1024)));
}

void TestFileSave::writesInPlaceWhereTheFolderRefuses() {
    // As in keepsModesAsTheUser, the child process only does the saves and leaves the checks to
    // the parent.
    if (testrun::isUnprivilegedChild()) {
        savesAsTheUser(testrun::childFolder());
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir folder(dir.path());
    // 100 bytes are far longer than "new". A write in place that did not cut the file would leave
    // 97 old bytes behind.
    QVERIFY(writeFile(folder.filePath("mine.bin"), QByteArray(100, 'x')));
    QVERIFY(writeFile(folder.filePath("theirs.bin"), "keep"));
    QVERIFY(writeFile(folder.filePath("big.bin"), "old"));

    if (testrun::runningAsRoot()) {
        // The folder and theirs.bin stay root's; nobody may enter the folder but not add to it.
        QVERIFY(testrun::handToNobody(folder.filePath("mine.bin")));
        QVERIFY(testrun::handToNobody(folder.filePath("big.bin")));
        // This is mode 0705: root keeps full access, while others may list and enter the folder
        // but not create or rename anything in it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        QString output;
        QVERIFY2(testrun::rerunAsNobody(dir.path(), output), qPrintable(output));
    } else {
        // Without root all files belong to the same user, so a read-only mode stands in for
        // foreign ownership.
        QVERIFY(QFile::setPermissions(folder.filePath("theirs.bin"), QFile::ReadOwner));
        // Taken away only after the files exist, because creating them needs write permission on
        // the folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        savesAsTheUser(dir.path());
        // Write permission comes back before the failure check, so that QTemporaryDir can delete
        // the folder's contents on every way out.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QTest::currentTestFailed())
            return;
    }

    // Only a write in place can have put this content here, since the folder accepts no new file.
    QCOMPARE(readFile(folder.filePath("mine.bin")), QByteArray("new"));
    QCOMPARE(readFile(folder.filePath("theirs.bin")), QByteArray("keep"));
    // Neither "new.bin" nor "probe" may appear, nor any temporary file.
    QCOMPARE(everyName(dir.path()), (QStringList{"big.bin", "mine.bin", "theirs.bin"}));
}

QTEST_MAIN(TestFileSave)
#include "test_filesave.moc"

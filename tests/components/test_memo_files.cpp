// The hex memo's buffer files: raw bytes, read and written whole.
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define MERIVAX_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERIVAX_TEST_UNDER_ASAN 1
#endif
#endif

#include "components/MyMemo.h"
#include "support/FileSizeLimit.h"
#include "support/MemoBytes.h"
#include "tests/platform/support/UnprivilegedRun.h"

using memotest::Add;
using memotest::BufferOf;
using memotest::Counting;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file of the size that reads as zeros and takes no room on the disk.
bool MakeSparseFile(const QString& path, qint64 sizeBytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(sizeBytes);
}

#ifndef MERIVAX_TEST_UNDER_ASAN
// The address space the process holds now, from /proc/self/statm (pages). Not under AddressSanitizer,
// whose shadow memory makes an address-space cap meaningless (the test caps it only without).
rlim_t AddressSpaceBytes() {
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    const int read = std::fscanf(statm, "%lu", &pages);
    std::fclose(statm);
    return read == 1 ? static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) : 0;
}
#endif

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

}  // namespace

class TestMemoFiles : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }
    void loadShowsTheFile_data();
    void loadShowsTheFile();
    void typingAfterALoadGoesOnAtTheEnd_data();
    void typingAfterALoadGoesOnAtTheEnd();
    void saveThenLoadGivesTheSameBytes_data();
    void saveThenLoadGivesTheSameBytes();
    void unreadableFileLeavesTheBuffer_data();
    void unreadableFileLeavesTheBuffer();
    void fileAboveTheBoundIsRefused();
    void loadThatCannotBeAllocatedChangesNothing_data();
    void loadThatCannotBeAllocatedChangesNothing();
    void failedSaveReportsAndKeepsTheFile();
    void saveIntoAReadOnlyFolder();
    void saveFailingPartWayKeepsTheFile();

private:
    QTemporaryDir dir;
};

void TestMemoFiles::loadShowsTheFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("20 bytes: two lines")
        << Counting(20) << QStringLiteral("00 01 02 03 04 05 06 07    08 09 0A 0B 0C 0D 0E 0F \n10 11 12 13 ");
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestMemoFiles::loadShowsTheFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    const QString path = dir.filePath(QStringLiteral("in.bin"));
    QVERIFY(WriteFile(path, content));
    TMyMemo memo;
    memo.setBytesOfEachLine(LEN_SIXTEEN);
    Add(memo, QByteArray("old bytes"));
    unsigned long sizeAtNotice = 99;
    connect(&memo, &TMyMemo::OnChange, this, [&] { sizeAtNotice = memo.GetBufSize(); });
    QVERIFY(memo.LoadFromFile(path));
    QCOMPARE(BufferOf(memo), content);
    QCOMPARE(memo.toPlainText(), text);
    QCOMPARE(sizeAtNotice, static_cast<unsigned long>(content.size()));
}

void TestMemoFiles::typingAfterALoadGoesOnAtTheEnd_data() {
    QTest::addColumn<int>("fileBytes");
    QTest::addColumn<int>("caretColumn");  // where the caret stands after the load, on the last line
    QTest::newRow("a partial last row") << 1000 * 16 + 4 << 12;
    QTest::newRow("whole rows") << 1000 * 16 << 0;
    QTest::newRow("one byte") << 1 << 3;
}

// A loaded file is shown from its end; keys typed at once go on from there, and the view stays at the end.
void TestMemoFiles::typingAfterALoadGoesOnAtTheEnd() {
    QFETCH(int, fileBytes);
    QFETCH(int, caretColumn);
    const QByteArray content = Counting(fileBytes);
    const QString path = dir.filePath(QStringLiteral("in.bin"));
    QVERIFY(WriteFile(path, content));
    TMyMemo memo;
    memo.setBytesOfEachLine(LEN_SIXTEEN);
    memo.resize(600, 200);
    memo.show();
    memo.setFocus();
    QVERIFY(memo.LoadFromFile(path));
    memo.ScrollToBottom();  // as the window does after a load
    QCOMPARE(memo.CaretLine(), fileBytes / 16);
    QCOMPARE(memo.CaretColumn(), caretColumn);
    for (const char* digit : {"f", "f", "1"})
        QCoreApplication::postEvent(&memo, new QKeyEvent(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QString::fromLatin1(digit)));
    for (int round = 0; round < 8; ++round) QCoreApplication::sendPostedEvents(&memo);
    QCOMPARE(BufferOf(memo), content + '\xFF');
    QVERIFY(memo.toPlainText().endsWith(QLatin1Char('1')));  // the first digit of the next byte, still typed
    QCOMPARE(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
}

void TestMemoFiles::saveThenLoadGivesTheSameBytes_data() {
    QTest::addColumn<QByteArray>("content");
    QByteArray random(5000, '\0');
    QRandomGenerator generator(7);
    for (char& byte : random) byte = char(generator.bounded(256));
    QTest::newRow("every byte value, zeros and CR LF included") << random + QByteArray("\r\n\0\r", 4);
    QTest::newRow("empty buffer gives an empty file") << QByteArray();
}

void TestMemoFiles::saveThenLoadGivesTheSameBytes() {
    QFETCH(QByteArray, content);
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QVERIFY(WriteFile(path, QByteArray("previous, longer content of the file")));
    TMyMemo source;
    Add(source, content);
    QVERIFY(source.SaveToFile(path));
    QCOMPARE(ReadFile(path), content);
    TMyMemo loaded;
    QVERIFY(loaded.LoadFromFile(path));
    QCOMPARE(BufferOf(loaded), content);
}

void TestMemoFiles::unreadableFileLeavesTheBuffer_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << QStringLiteral("no such file.bin");
    QTest::newRow("a folder") << QStringLiteral(".");
    QTest::newRow("opens but cannot be read") << QStringLiteral("/proc/self/mem");
    QTest::newRow("a device, not a file") << QStringLiteral("/dev/null");
}

void TestMemoFiles::unreadableFileLeavesTheBuffer() {
    QFETCH(QString, path);
    const QString fullPath = path.startsWith(QLatin1Char('/')) ? path : dir.filePath(path);
    TMyMemo memo;
    memo.setBytesOfEachLine(LEN_SIXTEEN);
    Add(memo, Counting(20));
    const QString shown = memo.toPlainText();
    QSignalSpy changes(&memo, &TMyMemo::OnChange);
    QVERIFY(!memo.LoadFromFile(fullPath));
    QCOMPARE(BufferOf(memo), Counting(20));
    QCOMPARE(memo.toPlainText(), shown);
    QCOMPARE(changes.count(), 0);
}

void TestMemoFiles::fileAboveTheBoundIsRefused() {
    const QString path = dir.filePath(QStringLiteral("huge.bin"));
    QVERIFY(MakeSparseFile(path, qint64(TMyMemo::MaxFileBytes) + 1));
    TMyMemo memo;
    Add(memo, Counting(20));
    const QString shown = memo.toPlainText();
    QSignalSpy changes(&memo, &TMyMemo::OnChange);
    QVERIFY(!memo.LoadFromFile(path));
    QCOMPARE(BufferOf(memo), Counting(20));
    QCOMPARE(memo.toPlainText(), shown);
    QCOMPARE(changes.count(), 0);
}

void TestMemoFiles::loadThatCannotBeAllocatedChangesNothing_data() {
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<qint64>("spareBytes");  // address space left to the process for the load
    QTest::addColumn<bool>("loads");
    // Sizes above the largest block the C library takes from its heap, so that each load maps new memory.
    const qint64 mib = 1024 * 1024;
    QTest::newRow("the bytes do not fit: refused") << 64 * mib << 16 * mib << false;
    QTest::newRow("room for the bytes: the view needs no more") << 64 * mib << 80 * mib << true;
}

namespace {

// What a load under a cap on memory left behind: 0 when it did as the row expects, else the first thing
// that went wrong: 11 loaded anyway; 12 buffer changed; 13 view changed; 14 change notices not as expected;
// 15 refused; 16 not all bytes held; 17 the view does not show them.
int CappedLoadOutcome(bool loaded, bool loads, TMyMemo& memo, qint64 fileBytes, const QString& shown, int notices) {
    if (loads) {
        if (!loaded) return 15;
        if (memo.GetBufSize() != static_cast<unsigned long>(fileBytes)) return 16;
        if (memo.TextModel().LineCount() != int(fileBytes / 16) + 1) return 17;
        return notices == 1 ? 0 : 14;
    }
    if (loaded) return 11;
    if (BufferOf(memo) != Counting(20)) return 12;
    if (memo.toPlainText() != shown) return 13;
    if (notices != 0) return 14;
    return 0;
}

}  // namespace

// The load meets a real allocation failure in a child process whose memory is capped just above what it
// holds; the child reports what it found.
void TestMemoFiles::loadThatCannotBeAllocatedChangesNothing() {
    QFETCH(qint64, fileBytes);
    QFETCH(qint64, spareBytes);
    QFETCH(bool, loads);
    TMyMemo memo;
    memo.setBytesOfEachLine(LEN_SIXTEEN);
    Add(memo, Counting(20));
    const QString shown = memo.toPlainText();
    int notices = 0;
    connect(&memo, &TMyMemo::OnChange, this, [&] { ++notices; });
#if MERIVAX_TEST_UNDER_ASAN
    // AddressSanitizer holds terabytes of address space for its shadow memory, so the address space cannot
    // be capped. Its own cap on each allocation stands in, with a failed allocation given back as null (as
    // the C++ library's nothrow new does) rather than ending the program: the child is this test function
    // run again with that cap, and the file's path, in its environment.
    static const char cappedFileVariable[] = "MERIVAX_TEST_CAPPED_LOAD_FILE";
    if (qEnvironmentVariableIsSet(cappedFileVariable)) {
        const bool loaded = memo.LoadFromFile(qEnvironmentVariable(cappedFileVariable));
        QCOMPARE(CappedLoadOutcome(loaded, loads, memo, fileBytes, shown, notices), 0);
        return;
    }
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QVERIFY(MakeSparseFile(path, fileBytes));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(cappedFileVariable), path);
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":allocator_may_return_null=1:max_allocation_size_mb=%1")
                               .arg(spareBytes / (1024 * 1024)));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString function = QStringLiteral("loadThatCannotBeAllocatedChangesNothing");
    child.start(QCoreApplication::applicationFilePath(),
                {function + u':' + QString::fromUtf8(QTest::currentDataTag())});
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("PASS   : TestMemoFiles::%1(%2)")
                                 .arg(function, QString::fromUtf8(QTest::currentDataTag()))),
             qPrintable(output));
#else
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QVERIFY(MakeSparseFile(path, fileBytes));
    std::fflush(nullptr);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit cap{AddressSpaceBytes() + static_cast<rlim_t>(spareBytes), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(10);
        const bool loaded = memo.LoadFromFile(path);
        const rlimit uncapped{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &uncapped);
        _exit(CappedLoadOutcome(loaded, loads, memo, fileBytes, shown, notices));
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("the child ended by signal %1").arg(WTERMSIG(status))));
    QCOMPARE(WEXITSTATUS(status), 0);  // 10: the cap could not be set; the others as CappedLoadOutcome says
#endif
}

void TestMemoFiles::failedSaveReportsAndKeepsTheFile() {
    TMyMemo memo;
    Add(memo, QByteArray("new content"));
    // A path below a regular file cannot be created, whoever runs the test.
    const QString plainFile = dir.filePath(QStringLiteral("plain"));
    QVERIFY(WriteFile(plainFile, QByteArray("keep")));
    QVERIFY(!memo.SaveToFile(plainFile + QStringLiteral("/data.bin")));
    QCOMPARE(ReadFile(plainFile), QByteArray("keep"));
}

// The folder takes no new file, but the file is the user's: it is written in place.
void TestMemoFiles::saveIntoAReadOnlyFolder() {
    if (testrun::isUnprivilegedChild()) {
        TMyMemo memo;
        Add(memo, QByteArray("new content"));
        QVERIFY(memo.SaveToFile(QDir(testrun::childFolder()).filePath(QStringLiteral("data.bin"))));
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.bin"));
    QVERIFY(WriteFile(path, QByteArray("old, longer content")));
    if (testrun::runningAsRoot()) {
        QVERIFY(testrun::handToNobody(path));
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther));
        QString output;
        QVERIFY2(testrun::rerunAsNobody(folder.path(), output), qPrintable(output));
    } else {
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        TMyMemo memo;
        Add(memo, QByteArray("new content"));
        const bool saved = memo.SaveToFile(path);
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(saved);
    }
    QCOMPARE(ReadFile(path), QByteArray("new content"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.bin")});
}

void TestMemoFiles::saveFailingPartWayKeepsTheFile() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.bin"));
    QVERIFY(WriteFile(path, QByteArray("keep")));
    TMyMemo memo;
    Add(memo, QByteArray(256 * 1024, '\x5A'));
    bool saved = true;
    {
        memotest::FileSizeLimit limit(4096);
        QVERIFY(limit.isSet());
        saved = memo.SaveToFile(path);
    }
    QVERIFY(!saved);
    QCOMPARE(ReadFile(path), QByteArray("keep"));
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.bin")});
}

QTEST_MAIN(TestMemoFiles)
#include "test_memo_files.moc"

// The activity log: the shape of its lines, their colours, the code page they pass through, clearing,
// scrolling, and the export to a text file.
#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextEdit>
#include <QTime>

#include "platform/CodePage.h"
#include "support/AppFixture.h"
#include "tests/components/support/FileSizeLimit.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<LogLine>)

namespace {

// The system's long time format without the time-zone name that Qt's long format adds.
QString timeText(const QTime& time) {
    // A long format such as "HH:mm:ss t" becomes "HH:mm:ss " once the t is gone, so the space left
    // behind has to be trimmed too.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(time, format.trimmed());
}

// Rebuilds what stands before the text of a log line: short date, one space, time, then two
// spaces. The locale is the system's, so the expected text follows the machine the test runs on.
QString prefixAt(const QDate& date, const QTime& time) {
    return QLocale::system().toString(date, QLocale::ShortFormat) + QLatin1Char(' ') + timeText(time) +
           QStringLiteral("  ");
}

// A file that cannot be opened gives "<missing>" rather than an empty array, so a comparison with
// an empty file cannot pass by mistake.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Keeps the code page that a test chose from leaking into the next one.
struct CodePageScope {
    // Tests check ok before they rely on the charset. The destructor also runs when a failed
    // QVERIFY returns early from the test.
    explicit CodePageScope(const QByteArray& charset) { ok = platform::SetAnsiCodePage(charset); }
    ~CodePageScope() { platform::SetAnsiCodePage(QByteArray()); }
    bool ok;
};

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for its namesake. Each test builds its own AppFixture, so no log text is carried from one test
// to the next.
class LogTest : public QObject {
    Q_OBJECT

private slots:
    void lineIsDateTimeAndText();
    void eachLineInItsColour();
    void textPassesThroughTheCodePage_data();
    void textPassesThroughTheCodePage();
    void clearThenAddLeavesOneLine();
    void staysScrolledToTheNewestLine();
    void exportFileName_data();
    void exportFileName();
    void exportReplacesTheExtendedNameWithoutAsking();
    void exportOfAnEmptyLogIsAnEmptyFile();
    void exportInTheCodePage();
    void cancelledExportWritesNothing();
    void exportThatCannotBeWrittenIsLogged();
    void exportOntoAFullDiskKeepsTheOldFile_data();
    void exportOntoAFullDiskKeepsTheOldFile();
};

void LogTest::lineIsDateTimeAndText() {
    AppFixture app;
    // The clock is read on both sides of AddLog because a second, or midnight, may pass in
    // between. If it moves from 10:15:07 to 10:15:08, the line may carry either time and still
    // match one of the two candidates.
    const QDate dateBefore = QDate::currentDate();
    const QTime timeBefore = QTime::currentTime();
    app.form().AddLog(QStringLiteral("probe"), clBlue);
    const QTime timeAfter = QTime::currentTime();
    const QDate dateAfter = QDate::currentDate();

    const QString line = app.form().RichEdit1->document()->lastBlock().text();
    const QStringList possible = {prefixAt(dateBefore, timeBefore) + QStringLiteral("probe"),
                                  prefixAt(dateAfter, timeAfter) + QStringLiteral("probe")};
    QVERIFY2(possible.contains(line), qPrintable(line));
}

void LogTest::eachLineInItsColour() {
    AppFixture app;
    app.form().AddLog(QStringLiteral("one"), clBlue);
    app.form().AddLog(QStringLiteral("two"), clRed);
    app.form().AddLog(QStringLiteral("three"), clBlue);
    // The fixture's log already holds a greeting line, and takeNewLog leaves it out, so only the
    // three lines added here are compared.
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{"one", clBlue}, {"two", clRed}, {"three", clBlue}}));

    // 0x00BBGGRR: blue in the third byte, red in the lowest, as painted.
    const QTextDocument* document = app.form().RichEdit1->document();
    // The last block is "three", so the one before it is the red "two".
    const QTextBlock red = document->lastBlock().previous();
    QCOMPARE(red.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
    QCOMPARE(document->lastBlock().begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
}

void LogTest::textPassesThroughTheCodePage_data() {
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Chinese code page keeps Chinese") << QByteArray("GBK") << u"成功读入16字节!"_s
                                                     << u"成功读入16字节!"_s;
    // Latin-1 has é but not 读, so only the latter turns into a question mark.
    QTest::newRow("Latin code page loses it") << QByteArray("ISO-8859-1") << u"读 é ok"_s << u"? é ok"_s;
    QTest::newRow("ASCII") << QByteArray("ASCII") << u"设备 ok"_s << u"?? ok"_s;
}

void LogTest::textPassesThroughTheCodePage() {
    QFETCH(QByteArray, charset);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    AppFixture app;
    // Set after the fixture is built and before AddLog, since it is the added line that must go
    // through the chosen charset.
    CodePageScope codePage(charset);
    QVERIFY(codePage.ok);
    app.form().AddLog(text, clBlue);
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{shown, clBlue}}));
}

void LogTest::clearThenAddLeavesOneLine() {
    AppFixture app;
    app.form().AddLog(QStringLiteral("old"), clRed);
    // Triggering the action also tests its connection to the handler, which a direct call to
    // Save1Click would bypass.
    app.form().Save1->trigger();
    QVERIFY(app.log().isEmpty());
    app.form().AddLog(QStringLiteral("new"), clBlue);
    QCOMPARE(app.log(), (QList<LogLine>{{"new", clBlue}}));
}

void LogTest::staysScrolledToTheNewestLine() {
    AppFixture app;
    app.form().show();
    QTextEdit* log = app.form().RichEdit1;
    for (int i = 0; i < 300; ++i)
        app.form().AddLog(QStringLiteral("line %1").arg(i), clBlue);
    log->verticalScrollBar()->setValue(0);  // the user scrolls up
    app.form().AddLog(QStringLiteral("newest"), clRed);

    // The newest line lies inside the visible part of the log.
    const QRectF newestLine = log->document()->documentLayout()->blockBoundingRect(log->document()->lastBlock());
    const int topPx = log->verticalScrollBar()->value();
    // Both sides are in document pixels, as the scroll bar's value is the document position at the
    // top of the viewport. With a value of 4000 and a height of 300, the line must lie within 4000
    // to 4301; the extra pixel allows for fractional layout heights.
    QVERIFY2(newestLine.top() >= topPx && newestLine.bottom() <= topPx + log->viewport()->height() + 1,
             qPrintable(QStringLiteral("line at %1..%2, view at %3..%4")
                            .arg(newestLine.top())
                            .arg(newestLine.bottom())
                            .arg(topPx)
                            .arg(topPx + log->viewport()->height())));
}

void LogTest::exportFileName_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    QTest::newRow("no extension") << "log" << "log.txt";
    // The search for ".txt" is case-sensitive, so capitals do not count and the extension is
    // added. In the next row ".txt" in the middle of the name is enough to leave it alone.
    QTest::newRow("extension in capitals") << "log.TXT" << "log.TXT.txt";
    QTest::newRow(".txt inside the name") << "log.txt.bak" << "log.txt.bak";
    QTest::newRow(".txt") << "log.txt" << "log.txt";
    QTest::newRow("Chinese name") << u"日志"_s << u"日志.txt"_s;
}

void LogTest::exportFileName() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);

    QTemporaryDir dir;
    AppFixture app;
    app.form().AddLog(QStringLiteral("second"), clRed);
    app.takeNewLog();
    // The answer must be in place before the action runs, because the export asks for its file
    // name at once.
    app.answerNextFileDialog(dir.filePath(chosen));
    app.form().Save2->trigger();

    QCOMPARE(app.lastFileDialogFilters(), (QStringList{"txt file (*.txt)", "all file (*.*)"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    const QList<QByteArray> lines = fileBytes(dir.filePath(written)).split('\n');
    QCOMPARE(lines.size(), 3);  // two lines, each ended by a line break
    // Only the end of the line is compared, which leaves out the date and time.
    QVERIFY(lines[0].endsWith(platform::toAnsi(u"欢迎使用MERIVAX适配器"_s)));
    QVERIFY(lines[1].endsWith("second"));
    QVERIFY(lines[2].isEmpty());
    QVERIFY2(app.takeNewLog().isEmpty(), "a successful export logs nothing");
}

void LogTest::exportReplacesTheExtendedNameWithoutAsking() {
    QTemporaryDir dir;
    {
        QFile existing(dir.filePath("log.txt"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // Longer than the one-line export, so old content left behind by a missing truncation
        // would show as x.
        existing.write(QByteArray(1000, 'x'));
    }
    AppFixture app;
    app.answerNextFileDialog(dir.filePath("log"));
    app.form().Save2Click();
    const QByteArray bytes = fileBytes(dir.filePath("log.txt"));
    QVERIFY(!bytes.contains('x'));
    QVERIFY(bytes.endsWith(platform::toAnsi(u"欢迎使用MERIVAX适配器\n"_s)));
}

void LogTest::exportOfAnEmptyLogIsAnEmptyFile() {
    QTemporaryDir dir;
    AppFixture app;
    app.form().Save1Click();
    app.answerNextFileDialog(dir.filePath("empty.txt"));
    app.form().Save2Click();
    QVERIFY(QFile::exists(dir.filePath("empty.txt")));
    QCOMPARE(fileBytes(dir.filePath("empty.txt")), QByteArray());
}

void LogTest::exportInTheCodePage() {
    QTemporaryDir dir;
    AppFixture app;
    CodePageScope codePage("GBK");
    QVERIFY(codePage.ok);
    app.form().Save1Click();
    app.form().AddLog(u"欢迎使用MERIVAX适配器"_s, clBlue);
    app.answerNextFileDialog(dir.filePath("gbk.txt"));
    app.form().Save2Click();
    const QByteArray bytes = fileBytes(dir.filePath("gbk.txt"));
    // The bytes are spelled out instead of calling toAnsi, so that the conversion itself is
    // tested. The two leading spaces are those that end the time prefix.
    QVERIFY2(bytes.endsWith("  \xbb\xb6\xd3\xad\xca\xb9\xd3\xc3MERIVAX\xca\xca\xc5\xe4\xc6\xf7\n"), bytes.constData());
    QVERIFY2(!bytes.startsWith("\xef\xbb\xbf"), "no byte-order mark");
}

void LogTest::cancelledExportWritesNothing() {
    QTemporaryDir dir;
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(dir.path());  // where a nameless export would land
    AppFixture app;
    app.answerNextFileDialog(std::nullopt);
    app.form().Save2Click();
    // Restored before the checks, since a failing one returns at once and would leave later tests
    // in the temporary folder.
    QDir::setCurrent(previousFolder);
    // No answer left over proves that the dialog was really opened and cancelled.
    QCOMPARE(app.pendingFileDialogAnswers(), 0);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(app.takeNewLog().isEmpty());
}

void LogTest::exportThatCannotBeWrittenIsLogged() {
    QTemporaryDir dir;
    AppFixture app;
    // The parent folders do not exist, so the file cannot be created.
    const QString target = dir.filePath("missing/folder/log.txt");
    app.answerNextFileDialog(target);
    app.form().Save2Click();
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{u"导出信息失败: "_s + target, clRed}}));
    QVERIFY(!QFile::exists(target));
}

// The disk fills part-way (the file may not grow past a limit, for root too), for a log within a write
// buffer's 16 KiB and one past it: the red line, and the old file as it was.
void LogTest::exportOntoAFullDiskKeepsTheOldFile_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("freeBytes");
    // The text alone is 29 characters a line, so ten lines need at least 290 bytes against 256,
    // and 400 lines at least 11600 against 8192. Both exports therefore hit the limit, even before
    // the time prefixes are counted.
    QTest::newRow("a short log") << 10 << 256;
    QTest::newRow("a log past 16 KiB") << 400 << 8 * 1024;
}

void LogTest::exportOntoAFullDiskKeepsTheOldFile() {
    QFETCH(int, lines);
    QFETCH(int, freeBytes);
    QTemporaryDir dir;
    const QString target = dir.filePath("log.txt");
    {
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
    }
    AppFixture app;
    for (int i = 0; i < lines; ++i)
        app.form().AddLog(u"读出数据: 00 01 02 03 04 05 06 07"_s, clBlue);
    app.takeNewLog();
    app.answerNextFileDialog(target);
    {
        // Set only around the export, after the old file has been written.
        memotest::FileSizeLimit limit(static_cast<rlim_t>(freeBytes));
        QVERIFY(limit.isSet());
        app.form().Save2Click();
    }
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{u"导出信息失败: "_s + target, clRed}}));
    QCOMPARE(fileBytes(target), QByteArray("kept"));
    // Hidden files are listed too, so a partial or temporary file left beside the target fails the
    // test.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("log.txt")});
}

// The class is declared in a .cpp file, so its moc output has to be included here.
QTEST_MAIN(LogTest)
#include "test_log.moc"

/*
 * Checks the conversion between QString and the bytes of the current ANSI code page in both
 * directions. The conversion rows first select their charset with SetAnsiCodePage. That choice is
 * shared by the whole process, so cleanup clears it after each test function or row; the locale
 * test needs this, as it chooses no code page and changes LC_ALL instead.
 */
#include <QtTest>

#include <cstdlib>

#include "platform/CodePage.h"

class TestCodePage : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { platform::SetAnsiCodePage(QByteArray()); }

    void toAnsi_data();
    void toAnsi();
    void fromAnsi_data();
    void fromAnsi();
    void cLocaleCountsAsUtf8();
    void unknownCharsetIsRefused();
};

void TestCodePage::toAnsi_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("gbk ascii") << QByteArray("GBK") << QString("Set Address successful")
                               << QByteArray("Set Address successful");
    QTest::newRow("gbk chinese") << QByteArray("GBK") << QString::fromUtf8("欢迎") << QByteArray("\xBB\xB6\xD3\xAD");
    // A character missing from the charset becomes one "?". The emoji is two UTF-16 units but
    // still gives a single "?", so units must not be converted one by one.
    QTest::newRow("gbk unrepresentable") << QByteArray("GBK") << QString::fromUtf8("a😀b한c")
                                         << QByteArray("a?b?c");
    // 3000 characters become 6000 bytes, so a two-byte character split or lost at a buffer
    // boundary would show.
    QTest::newRow("gbk long text crosses buffers") << QByteArray("GBK") << QString(3000, QChar(0x6B22))
                                                   << QByteArray("\xBB\xB6").repeated(3000);
    QTest::newRow("utf8 chinese") << QByteArray("UTF-8") << QString::fromUtf8("欢迎") << QString::fromUtf8("欢迎").toUtf8();
    QTest::newRow("latin1 unrepresentable") << QByteArray("ISO-8859-1") << QString::fromUtf8("é欢") << QByteArray("\xE9?");
    QTest::newRow("empty") << QByteArray("GBK") << QString() << QByteArray();
}

void TestCodePage::toAnsi()
{
    QFETCH(QByteArray, charset);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QVERIFY(platform::SetAnsiCodePage(charset));
    QCOMPARE(platform::toAnsi(text), bytes);
}

void TestCodePage::fromAnsi_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString bad(QChar(0xFFFD));
    QTest::newRow("gbk chinese") << QByteArray("GBK") << QByteArray("\xBB\xB6\xD3\xAD") << QString::fromUtf8("欢迎");
    // 0x20 cannot follow the lead byte 0x81. Only the lead byte is replaced, and the space is kept
    // as a character of its own.
    QTest::newRow("gbk invalid trail byte") << QByteArray("GBK") << QByteArray("\x81\x20x") << bad + " x";
    // A lead byte at the very end must give a replacement character and not vanish silently.
    QTest::newRow("gbk cut-off lead byte") << QByteArray("GBK") << QByteArray("A\xBB") << "A" + bad;
    // The length is passed explicitly because the constructor would otherwise stop at the zero
    // byte.
    QTest::newRow("gbk embedded zero kept") << QByteArray("GBK") << QByteArray("a\0b", 3) << QString("a") + QChar(0) + "b";
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape.
    QTest::newRow("utf8 invalid byte") << QByteArray("UTF-8") << QByteArray("a\xFF" "b") << "a" + bad + "b";
}

void TestCodePage::fromAnsi()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QVERIFY(platform::SetAnsiCodePage(charset));
    QCOMPARE(platform::fromAnsi(bytes), text);
}

void TestCodePage::cLocaleCountsAsUtf8()
{
    // A null result means the variable was unset, an empty one that it was set to nothing; the
    // restore below keeps the two apart.
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    // Both results are taken before LC_ALL is restored and compared only afterwards, because a
    // failing QCOMPARE returns at once and would leave the changed locale behind.
    const QByteArray charset = platform::AnsiCodePage();
    const QByteArray bytes = platform::toAnsi(QString::fromUtf8("当前设备拔出"));
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);

    QCOMPARE(charset, QByteArray("UTF-8"));
    QCOMPARE(bytes, QString::fromUtf8("当前设备拔出").toUtf8());
}

void TestCodePage::unknownCharsetIsRefused()
{
    QVERIFY(platform::SetAnsiCodePage("GBK"));
    QVERIFY(!platform::SetAnsiCodePage("NO-SUCH-CHARSET"));
    QCOMPARE(platform::AnsiCodePage(), QByteArray("GBK"));
}

QTEST_APPLESS_MAIN(TestCodePage)
#include "test_codepage.moc"

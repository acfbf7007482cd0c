// A program started without a locale runs with UTF-8 characters and says nothing about it; the other
// categories and any real charset stay as the environment gives them.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

#include "platform/Utf8Locale.h"

using namespace Qt::StringLiterals;

namespace {

const char* const kLocaleVariables[] = {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME"};

// "NAME=value" pairs into the environment, every other locale variable cleared.
void setLocaleEnvironment(const QStringList& pairs)
{
    for (const char* name : kLocaleVariables)
        qunsetenv(name);
    for (const QString& pair : pairs)
        qputenv(pair.section(u'=', 0, 0).toLatin1().constData(), pair.section(u'=', 1).toLatin1());
}

QStringList localeEnvironment()
{
    QStringList pairs;
    for (const char* name : kLocaleVariables)
        if (qEnvironmentVariableIsSet(name))
            pairs << QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name);
    return pairs;
}

bool hasLocale(const char* name)
{
    locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (locale)
        freelocale(locale);
    return locale != static_cast<locale_t>(nullptr);
}

// A locale such as "zh_CN.GBK" that the system has not generated is made with localedef into the
// folder, which LOCPATH then names. Empty when the locale can be had, else why not.
QString provideLocale(const QByteArray& name, const QString& folder)
{
    if (hasLocale(name.constData()))
        return {};
    QProcess localedef;
    localedef.start(u"localedef"_s, {u"-i"_s, QString::fromLatin1(name.split('.').first()), u"-f"_s,
                                    QString::fromLatin1(name.split('.').last()), folder + u'/' + QString::fromLatin1(name)});
    if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit || localedef.exitCode() != 0)
        return u"the locale %1 is not here and localedef cannot make it (package locales: scripts/setup)"_s.arg(
            QString::fromLatin1(name));
    qputenv("LOCPATH", QFile::encodeName(folder));
    return hasLocale(name.constData()) ? QString() : u"the C library does not take the locale made by localedef"_s;
}

}  // namespace

class TestUtf8Locale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_saved = localeEnvironment(); }
    void cleanup()
    {
        setLocaleEnvironment(m_saved);
        qunsetenv("LOCPATH");
    }

    void onlyThePlainAsciiLocaleChanges_data();
    void onlyThePlainAsciiLocaleChanges();
    void aProgramWithoutLocaleIsQuietAndUtf8();

private:
    QStringList m_saved;
};

void TestUtf8Locale::onlyThePlainAsciiLocaleChanges_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QByteArray>("needs");  // a locale the case needs, made where the system lacks it

    QTest::newRow("no locale at all") << QStringList() << QStringList{u"LC_CTYPE=C.UTF-8"_s} << QByteArray();
    QTest::newRow("LANG=C") << QStringList{u"LANG=C"_s} << QStringList{u"LANG=C"_s, u"LC_CTYPE=C.UTF-8"_s}
                            << QByteArray();
    QTest::newRow("LC_CTYPE=POSIX beside messages")
        << QStringList{u"LC_CTYPE=POSIX"_s, u"LC_MESSAGES=C.UTF-8"_s}
        << QStringList{u"LC_CTYPE=C.UTF-8"_s, u"LC_MESSAGES=C.UTF-8"_s} << QByteArray();
    // LC_ALL would override LC_CTYPE: it becomes each category's own, so that messages, numbers and
    // times stay what LC_ALL made them.
    QTest::newRow("LC_ALL=C over other categories")
        << QStringList{u"LC_ALL=C"_s, u"LC_MESSAGES=C.UTF-8"_s, u"LANG=C.UTF-8"_s}
        << QStringList{u"LANG=C.UTF-8"_s, u"LC_CTYPE=C.UTF-8"_s, u"LC_MESSAGES=C"_s, u"LC_NUMERIC=C"_s,
                       u"LC_TIME=C"_s}
        << QByteArray();
    QTest::newRow("UTF-8 already") << QStringList{u"LANG=C.UTF-8"_s} << QStringList{u"LANG=C.UTF-8"_s}
                                   << QByteArray();
    QTest::newRow("LC_ALL UTF-8 already") << QStringList{u"LC_ALL=C.UTF-8"_s, u"LC_CTYPE=C"_s}
                                          << QStringList{u"LC_ALL=C.UTF-8"_s, u"LC_CTYPE=C"_s} << QByteArray();
    // A real charset of the user's (the code page follows it) is left to the user.
    QTest::newRow("GBK stays") << QStringList{u"LANG=zh_CN.GBK"_s} << QStringList{u"LANG=zh_CN.GBK"_s}
                               << QByteArray("zh_CN.GBK");
    QTest::newRow("Latin-1 stays") << QStringList{u"LC_ALL=en_US.ISO-8859-1"_s}
                                   << QStringList{u"LC_ALL=en_US.ISO-8859-1"_s} << QByteArray("en_US.ISO-8859-1");
}

void TestUtf8Locale::onlyThePlainAsciiLocaleChanges()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, needs);
    QTemporaryDir locales;
    if (!needs.isEmpty())
        if (const QString why = provideLocale(needs, locales.path()); !why.isEmpty())
            QSKIP(qPrintable(why));

    setLocaleEnvironment(given);
    platform::TakeCLocaleAsUtf8();
    QCOMPARE(localeEnvironment(), expected);
}

// The whole program: with no locale variable at all, its application object finds a UTF-8 locale and
// prints nothing (Qt 6.8 wrote four lines here).
void TestUtf8Locale::aProgramWithoutLocaleIsQuietAndUtf8()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : kLocaleVariables)
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), {u"--application-charset"_s});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QCOMPARE(program.readAllStandardOutput(), QByteArray("UTF-8\n"));
}

// "--application-charset": makes the application object as the programs do and prints the charset it
// left the process in.
int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--application-charset") == 0) {
        QCoreApplication app(argc, argv);
        std::puts(nl_langinfo(CODESET));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestUtf8Locale test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_utf8_locale.moc"

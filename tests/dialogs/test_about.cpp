#include <QtTest>

#include <QLabel>

#include "dialogs/ReleaseDate.h"
#include "dialogs/about.h"

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void releaseDateText_data();
    void releaseDateText();
    void malformedStampIsRefused_data();
    void malformedStampIsRefused();
    void boxShowsVersionAndBuildDate();
};

void TestAbout::releaseDateText_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QString>("text");

    QTest::newRow("day 5: two spaces") << QByteArray("Jan  5 2018") << QByteArray("17:56:10")
                                       << "Jan  5 2018 17:56:10";
    QTest::newRow("day 1") << QByteArray("Feb  1 2024") << QByteArray("00:00:00") << "Feb  1 2024 00:00:00";
    QTest::newRow("day 9") << QByteArray("Sep  9 2026") << QByteArray("09:05:01") << "Sep  9 2026 09:05:01";
    QTest::newRow("day 10: one space") << QByteArray("Oct 10 2026") << QByteArray("23:59:59")
                                       << "Oct 10 2026 23:59:59";
    QTest::newRow("day 31") << QByteArray("Dec 31 2026") << QByteArray("12:00:00") << "Dec 31 2026 12:00:00";
    QTest::newRow("this build") << QByteArray(__DATE__) << QByteArray(__TIME__) << QString(__DATE__ " " __TIME__);
}

void TestAbout::releaseDateText()
{
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, time);
    QFETCH(QString, text);
    const auto stamp = dialogs::ParseCompilerStamp(date.constData(), time.constData());
    QVERIFY(stamp.has_value());
    QCOMPARE(dialogs::ReleaseDateText(*stamp), text);
}

void TestAbout::malformedStampIsRefused_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("time");

    QTest::newRow("unknown month") << QByteArray("Foo  5 2018") << QByteArray("17:56:10");
    QTest::newRow("day 0") << QByteArray("Jan  0 2018") << QByteArray("17:56:10");
    QTest::newRow("day 32") << QByteArray("Jan 32 2018") << QByteArray("17:56:10");
    QTest::newRow("hour 24") << QByteArray("Jan  5 2018") << QByteArray("24:00:00");
    QTest::newRow("unknown time") << QByteArray("Jan  5 2018") << QByteArray("??:??:??");
}

void TestAbout::malformedStampIsRefused()
{
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, time);
    QVERIFY(!dialogs::ParseCompilerStamp(date.constData(), time.constData()).has_value());
}

void TestAbout::boxShowsVersionAndBuildDate()
{
    QWidget owner;
    QString firstDate;
    for (int opening = 0; opening < 2; ++opening) {
        TForm1 box(&owner);
        QCOMPARE(box.StaticText5->text(), QString("MERIVAX_APP_008"));
        const auto stamp = dialogs::ParseCompilerStamp(box.StaticText6->text().left(11).toLatin1().constData(),
                                                       box.StaticText6->text().mid(12).toLatin1().constData());
        QVERIFY2(stamp.has_value(), qPrintable(box.StaticText6->text()));
        QCOMPARE(dialogs::ReleaseDateText(*stamp), box.StaticText6->text());
        if (opening == 0)
            firstDate = box.StaticText6->text();
        else
            QCOMPARE(box.StaticText6->text(), firstDate);
        QCOMPARE(box.Image1->pixmap().size(), QSize(89, 115));
    }
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"

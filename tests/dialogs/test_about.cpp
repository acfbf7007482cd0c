/*
 * Checks the about box and the date text it shows. Compiler date and time strings go through
 * ParseCompilerStamp and back through ReleaseDateText, on their own and as the box displays them,
 * and the text must survive the round trip unchanged. The remaining tests build a TForm1 on a
 * throwaway owner widget and compare its labels, group box, picture, icon and position with fixed
 * design values. Slots ending in _data supply rows, and QtTest runs the slot of the same name once
 * per row.
 */
#include <QtTest>

#include <QGroupBox>
#include <QLabel>
#include <QScreen>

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
    void rowsAsDesigned_data();
    void rowsAsDesigned();
    void formAsDesigned();
};

void TestAbout::releaseDateText_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QString>("text");

    // A one-digit day is padded with a blank, so the date part stays 11 characters long;
    // boxShowsVersionAndBuildDate cuts the text at that fixed place.
    QTest::newRow("day 5: two spaces") << QByteArray("Jan  5 2018") << QByteArray("17:56:10")
                                       << "Jan  5 2018 17:56:10";
    QTest::newRow("day 1") << QByteArray("Feb  1 2024") << QByteArray("00:00:00") << "Feb  1 2024 00:00:00";
    QTest::newRow("day 9") << QByteArray("Sep  9 2026") << QByteArray("09:05:01") << "Sep  9 2026 09:05:01";
    QTest::newRow("day 10: one space") << QByteArray("Oct 10 2026") << QByteArray("23:59:59")
                                       << "Oct 10 2026 23:59:59";
    QTest::newRow("day 31") << QByteArray("Dec 31 2026") << QByteArray("12:00:00") << "Dec 31 2026 12:00:00";
    // Both sides come from the same macros in this translation unit, so the row holds whenever the
    // test is compiled and shows that the parser takes what the compiler in use really emits.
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
    // The preprocessor may put question marks here when it cannot tell the time, so the parser
    // must return an empty optional for them.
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
    // Declared before the box so that it outlives it, as a Qt parent of an object on the stack
    // must.
    QWidget owner;
    QString firstDate;
    for (int opening = 0; opening < 2; ++opening) {
        TForm1 box(&owner);
        QCOMPARE(box.StaticText5->text(), QString("MERIVAX_APP_008"));
        // The date fills characters 0 to 10, a blank sits at 11 and the time starts at 12. The
        // temporary byte arrays live until the end of this full expression, so the pointers from
        // constData() stay valid during the call but not after it.
        const auto stamp = dialogs::ParseCompilerStamp(box.StaticText6->text().left(11).toLatin1().constData(),
                                                       box.StaticText6->text().mid(12).toLatin1().constData());
        QVERIFY2(stamp.has_value(), qPrintable(box.StaticText6->text()));
        QCOMPARE(dialogs::ReleaseDateText(*stamp), box.StaticText6->text());
        // The second opening must show the date of the first: the text belongs to the build, not
        // to the moment the box is opened.
        if (opening == 0)
            firstDate = box.StaticText6->text();
        else
            QCOMPARE(box.StaticText6->text(), firstDate);
        QCOMPARE(box.Image1->pixmap().size(), QSize(89, 115));
    }
}

void TestAbout::rowsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");    // a label may grow to the right, never move
    QTest::addColumn<QString>("caption"); // null: ours to choose, only not empty
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("pixelHeight");
    QTest::addColumn<int>("rightLimit");  // labels stop before the values, values inside the group

    // A null caption becomes a null QString, which rowsAsDesigned tells from a text to compare.
    // The label flag selects style and limit together: bold, 11 pixels and 102, where the values
    // begin, or plain, 12 pixels and 273, the width of the group box.
    const auto row = [](const char* name, QRect place, const char* caption, bool label) {
        QTest::newRow(name) << QString(name) << place << (caption ? QString::fromUtf8(caption) : QString()) << label
                            << (label ? 11 : 12) << (label ? 102 : 273);
    };
    row("StaticText4", {16, 15, 62, 17}, nullptr, true);
    row("StaticText7", {102, 12, 52, 18}, nullptr, false);
    row("StaticText9", {16, 38, 62, 17}, "技术支持: ", true);
    row("StaticText8", {102, 36, 115, 18}, nullptr, false);
    row("StaticText1", {18, 61, 60, 17}, "邮        箱: ", true);
    row("StaticText10", {102, 60, 152, 18}, nullptr, false);
    row("StaticText2", {18, 84, 60, 17}, "版        本: ", true);
    row("StaticText5", {102, 84, 105, 18}, "MERIVAX_APP_008", false);
    row("StaticText3", {18, 107, 62, 17}, "发行日期: ", true);
    row("StaticText6", {102, 106, 102, 18}, nullptr, false);
}

void TestAbout::rowsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(bool, bold);
    QFETCH(int, pixelHeight);
    QFETCH(int, rightLimit);

    QWidget owner;
    TForm1 box(&owner);
    const auto* label = box.findChild<QLabel*>(name);
    QVERIFY2(label, qPrintable(name));
    QCOMPARE(label->parentWidget(), box.GroupBox3);
    QCOMPARE(label->pos(), place.topLeft());
    QCOMPARE(label->height(), place.height());
    QVERIFY(label->width() >= place.width());
    // QRect::right() is x + width - 1. StaticText4 at x 16 with its design width 62 ends at 77 and
    // may grow to width 86, ending at 101, one pixel before the value column.
    QVERIFY2(label->geometry().right() < rightLimit, qPrintable(QString::number(label->geometry().right())));
    if (caption.isNull())
        QVERIFY(!label->text().trimmed().isEmpty());
    else
        QCOMPARE(label->text(), caption);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->font().pixelSize(), pixelHeight);
}

void TestAbout::formAsDesigned()
{
    QWidget owner;  // off the screen's centre: the box centres on its owner
    owner.setGeometry(20, 30, 500, 300);
    owner.show();
    TForm1 box(&owner);
    box.show();

    QCOMPARE(box.windowTitle(), QString::fromUtf8("设备信息"));
    QCOMPARE(box.size(), QSize(414, 164));
    QCOMPARE(box.minimumSize(), box.maximumSize());  // fixed dialog border
    QCOMPARE(box.font().pixelSize(), 11);
    QVERIFY(box.font().families().startsWith(QStringLiteral("Tahoma")));
    QCOMPARE(box.GroupBox3->geometry(), QRect(8, 8, 273, 137));
    QVERIFY(box.GroupBox3->title().isEmpty());
    // The 89 x 115 pixmap is taller than this 90 x 110 label; with scaled contents off it keeps
    // its own proportions instead of being squeezed to fit.
    QCOMPARE(box.Image1->geometry(), QRect(292, 22, 90, 110));
    QVERIFY(!box.Image1->hasScaledContents());
    const QList<QSize> iconSizes = box.windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(16, 16)) && iconSizes.contains(QSize(32, 32)));
    const QPoint offCentre = box.frameGeometry().center() - owner.frameGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2,  // the window frame
             qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"

// The About command: the box comes up modally, shows the version and the release date, and is released
// when it closes; a second opening shows the same texts.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include "dialogs/about.h"
#include "support/AppFixture.h"

namespace {

struct AboutTexts {
    QString version;
    QString releaseDate;
    QPoint offCentrePx;  // of the box's frame from the main window's
};

// Runs Button3Click and closes the box, as its close box does, once it is up. The pointer tells whether the
// box outlived the command.
bool openAbout(TMainForm& form, AboutTexts& shown, QPointer<TForm1>& box)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<TForm1*>(QApplication::activeModalWidget());
        if (!about) {
            return;
        }
        seen = true;
        box = about;
        shown = {about->StaticText5->text(), about->StaticText6->text(),
                 about->frameGeometry().center() - form.frameGeometry().center()};
        about->close();
    });
    form.Button3Click();
    return seen;
}

}  // namespace

class AboutCommandTest : public QObject {
    Q_OBJECT

private slots:
    void opensTwiceWithTheSameTexts();
};

void AboutCommandTest::opensTwiceWithTheSameTexts()
{
    AppFixture app;  // not connected: the About box does not need the adapter
    app.form().move(40, 60);  // away from the screen's centre: the box centres on the window
    app.form().show();
    AboutTexts first;
    AboutTexts second;
    QPointer<TForm1> firstBox;
    QPointer<TForm1> secondBox;

    QVERIFY(openAbout(app.form(), first, firstBox));
    QVERIFY(firstBox.isNull());  // released when it closed
    QVERIFY(openAbout(app.form(), second, secondBox));
    QVERIFY(secondBox.isNull());

    QCOMPARE(first.version, QStringLiteral("MERIVAX_APP_008"));
    static const QRegularExpression stamp(QStringLiteral("^[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$"));
    QVERIFY2(stamp.match(first.releaseDate).hasMatch(), qPrintable(first.releaseDate));
    QCOMPARE(second.version, first.version);
    QCOMPARE(second.releaseDate, first.releaseDate);
    for (const QPoint& offCentre : {first.offCentrePx, second.offCentrePx})
        QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
    QVERIFY(app.takeNewLog().isEmpty());
}

QTEST_MAIN(AboutCommandTest)
#include "test_about.moc"

// A number that does not convert, met by a handler that runs from a click or a timer tick: the error box
// names the text every time, the exception stops at the handler (it never unwinds through Qt's signal
// code to the application object), and the window goes on working.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "support/AppFixture.h"

namespace {

// The application object of this test: it counts what a handler let escape as far as notify, where the
// program's TApplication would catch it. Nothing should get that far.
class WatchingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ++escapedToNotify;
            return true;
        }
    }

    int escapedToNotify = 0;
};

int escapedToNotify()
{
    return static_cast<WatchingApplication*>(QCoreApplication::instance())->escapedToNotify;
}

// A left click as the window system delivers it: press and release posted, handled later by the loop.
void postClick(QWidget* target)
{
    const QPointF centre = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(centre);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(target, new QMouseEvent(type, centre, global, Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                             : Qt::NoButton,
                                                            Qt::NoModifier));
    }
}

QString conversionError(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value.").arg(text);
}

}  // namespace

class HandlerErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void repeatedClicksShowTheBoxEachTime_data();
    void repeatedClicksShowTheBoxEachTime();
    void pollingTicksShowTheBoxEachTime();
};

void HandlerErrorsTest::repeatedClicksShowTheBoxEachTime_data()
{
    QTest::addColumn<bool>("eeprom");
    QTest::addColumn<bool>("pollingPeriod");  // else the read length
    QTest::addColumn<QString>("badText");

    QTest::newRow("generic read length") << false << false << "abc";
    QTest::newRow("EEPROM read length") << true << false << "1.5";
    QTest::newRow("empty polling period") << false << true << "";
}

void HandlerErrorsTest::repeatedClicksShowTheBoxEachTime()
{
    QFETCH(bool, eeprom);
    QFETCH(bool, pollingPeriod);
    QFETCH(QString, badText);

    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    app.takeNewLog();
    form.CheckBox1->setChecked(eeprom);
    QPushButton* const button = pollingPeriod ? form.Button1 : form.Button4;
    if (pollingPeriod) {
        form.RadioButton3->setChecked(true);
        form.Edit2->setText(badText);
    } else {
        form.Edit1->setText(badText);
    }

    constexpr int kClicks = 4;
    for (int i = 0; i < kClicks; ++i)
        postClick(button);
    QCoreApplication::processEvents();

    QCOMPARE(app.shownMessages(), QStringList(kClicks, conversionError(badText)));
    QCOMPARE(escapedToNotify(), 0);
    QVERIFY(app.takeNewLog().isEmpty());
    QVERIFY(!button->isDown());

    // Corrected, the same button works.
    if (pollingPeriod) {
        form.Edit2->setText(QStringLiteral("20"));
        postClick(button);
        QCoreApplication::processEvents();
        QVERIFY(form.polling);
        QCOMPARE(form.Button1->text(), QStringLiteral("结束轮询"));
        form.Button1Click();  // stops
        QVERIFY(!form.polling);
    } else {
        form.Edit1->setText(QStringLiteral("16"));
        postClick(button);
        QCoreApplication::processEvents();
        const QList<LogLine> log = app.takeNewLog();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last(), (LogLine{QStringLiteral("成功读入16字节!"), clBlue}));
    }
    QCOMPARE(app.shownMessages().size(), kClicks);
    QCOMPARE(escapedToNotify(), 0);
}

void HandlerErrorsTest::pollingTicksShowTheBoxEachTime()
{
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    form.CheckBox1->setChecked(false);
    form.RadioButton3->setChecked(true);  // timed, reading
    form.Edit2->setText(QStringLiteral("10"));
    form.Button1Click();
    QVERIFY(form.polling);
    form.Edit1->setText(QStringLiteral("x"));  // every tick's read now meets a bad length

    QTRY_VERIFY_WITH_TIMEOUT(app.shownMessages().size() >= 3, 5000);
    QCOMPARE(escapedToNotify(), 0);
    for (const QString& shown : app.shownMessages())
        QCOMPARE(shown, conversionError(QStringLiteral("x")));

    // The ticks go on, and with a good length again they read.
    app.takeNewLog();
    form.Edit1->setText(QStringLiteral("4"));
    QTRY_VERIFY_WITH_TIMEOUT(app.log().last() == (LogLine{QStringLiteral("成功读入4字节!"), clBlue}), 5000);
    form.Button1Click();
    QVERIFY(!form.polling);
    QCOMPARE(escapedToNotify(), 0);
}

int main(int argc, char** argv)
{
    WatchingApplication application(argc, argv);
    HandlerErrorsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_handler_errors.moc"

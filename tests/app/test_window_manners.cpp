// The main window's manners: it does not shrink below its design size, where every control is seen; the
// keyboard shortcuts of the repeated commands, each key press reaching the window as typed keys do
// (through the shortcut map, whichever control has the focus), press their buttons; the buttons' tool
// tips name the keys.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/main.h"
#include "components/MyMemo.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"

using namespace Qt::StringLiterals;

class WindowMannersTest : public QObject {
    Q_OBJECT

private slots:
    void doesNotShrinkBelowItsDesignSize();
    void toolTipsNameTheKeys();
    void keysPressTheirButtons();
};

void WindowMannersTest::doesNotShrinkBelowItsDesignSize() {
    AppFixture app;
    TMainForm& form = app.form();
    form.show();
    QCOMPARE(form.minimumSize(), QSize(805, 502));
    form.resize(400, 300);
    QCOMPARE(form.size(), QSize(805, 502));
    for (const QWidget* control : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control->isVisible())
            QVERIFY2(form.rect().contains(control->geometry()), qPrintable(control->objectName() + control->metaObject()->className()));
}

void WindowMannersTest::toolTipsNameTheKeys() {
    AppFixture app;
    TMainForm& form = app.form();
    const std::pair<QPushButton*, QString> expected[] = {
        {form.Button7, u"连接/断开 (F2)"_s},          {form.Button4, u"执行读出 (F5)"_s},
        {form.Button5, u"执行写入 (F6)"_s},           {form.Button13, u"清除接收缓存 (F8)"_s},
        {form.Button17, u"清除发送缓存 (Shift+F8)"_s},
    };
    for (const auto& [button, toolTip] : expected)
        QCOMPARE(button->toolTip(), toolTip);
}

void WindowMannersTest::keysPressTheirButtons() {
    AppFixture app;
    TMainForm& form = app.form();
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.MyMemo1->setFocus();  // keys typed into the send view still reach the shortcuts
    app.takeNewLog();

    QTest::keyClick(&form, Qt::Key_F2);
    app.processPostedEvents();
    QVERIFY(form.connected);
    QCOMPARE(app.takeNewLog().first().text, u"设备打开成功!"_s);

    QTest::keyClick(&form, Qt::Key_F5);
    QCOMPARE(app.takeNewLog().last().text, u"成功读入16字节!"_s);
    QCOMPARE(form.MyMemo2->GetBufSize(), 16ul);

    const std::uint8_t bytes[] = {0x11, 0x22};
    form.MyMemo1->AddBuf(bytes, sizeof bytes);
    QTest::keyClick(&form, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(form.MyMemo1->GetBufSize(), 0ul);
    QCOMPARE(form.MyMemo2->GetBufSize(), 16ul);
    QTest::keyClick(&form, Qt::Key_F8);
    QCOMPARE(form.MyMemo2->GetBufSize(), 0ul);

    form.MyMemo1->AddBuf(bytes, sizeof bytes);
    form.Edit3->setText(QStringLiteral("2"));
    QTest::keyClick(&form, Qt::Key_F6);
    QVERIFY(std::equal(bytes, bytes + 2, app.eeprom().memory().begin()));

    QTest::keyClick(&form, Qt::Key_F2);
    QVERIFY(!form.connected);
    QCOMPARE(app.takeNewLog().last().text, u"设备已断开!"_s);
}

QTEST_MAIN(WindowMannersTest)
#include "test_window_manners.moc"

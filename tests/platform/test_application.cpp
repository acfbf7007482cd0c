/*
 * Checks that exceptions thrown by event handlers, and texts passed to the message functions,
 * reach the user through one presenter. init installs a presenter that appends each title and text
 * to m_shown, so a test reads what would have been displayed without opening a box. The test of
 * the default box takes that presenter out again and answers the real modal box from a timer. main
 * creates the TApplication before the tests run, because its event dispatch is what catches the
 * exceptions.
 */
#include <QtTest>

#include <QMessageBox>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/StrToInt.h"

namespace {

struct Shown {
    QString title;
    QString text;
};

// The number is handed out at run time, so it cannot clash with Qt's own events. It is therefore
// no compile-time constant, and the handlers compare it with an if instead of a case label.
const auto kHandlerEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Throws from its event handler, as a handler that converts a bad number does.
class Thrower : public QObject {
public:
    explicit Thrower(int kind) : m_kind(kind) {}
    bool event(QEvent* e) override
    {
        if (e->type() != kHandlerEvent)
            return QObject::event(e);
        switch (m_kind) {
        // This case relies on StrToInt throwing; if it returned, the event would count as handled
        // and no message would be recorded.
        case 0: StrToInt("abc"); break;
        case 1: throw std::runtime_error("总线错误!");
        case 2: throw std::runtime_error("总线错误");
        // An int is not derived from std::exception, so this reaches the handling for exceptions
        // that carry no text.
        default: throw 42;
        }
        return true;
    }

private:
    int m_kind;
};

class Counter : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kHandlerEvent)
            return QObject::event(e);
        ++handled;
        return true;
    }
    int handled = 0;
};

}  // namespace

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void init();
    // The presenter from init captures this test object. The empty one drops that capture and
    // brings the default box back.
    void cleanup() { platform::SetMessagePresenter({}); }

    void handlerExceptionIsShownAndLoopGoesOn_data();
    void handlerExceptionIsShownAndLoopGoesOn();
    void showMessageDecodesGbk_data();
    void showMessageDecodesGbk();
    void defaultPresenterIsModalBox_data();
    void defaultPresenterIsModalBox();

private:
    QList<Shown> m_shown;
};

void TestApplication::init()
{
    // One test object serves all rows, so messages left from the row before would spoil the size
    // checks.
    m_shown.clear();
    platform::SetMessagePresenter([this](const QString& title, const QString& text) { m_shown.append({title, text}); });
}

void TestApplication::handlerExceptionIsShownAndLoopGoesOn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("conversion error") << 0 << QString("'abc' is not a valid integer value.");
    QTest::newRow("std exception, ends in punctuation") << 1 << QString::fromUtf8("总线错误!");
    // A full stop is added only where the text does not already end in punctuation: the row above
    // keeps its "!" and gains nothing.
    QTest::newRow("std exception, full stop added") << 2 << QString::fromUtf8("总线错误.");
    QTest::newRow("anything else") << 3 << QString();
}

void TestApplication::handlerExceptionIsShownAndLoopGoesOn()
{
    QFETCH(int, kind);
    QFETCH(QString, text);

    // Event handlers that throw: what the application's notify is there to catch. (A throw out of a slot
    // would unwind through Qt's signal code, which Qt does not survive cleanly; handlers are guarded at
    // their connection for that.)
    Thrower thrower(kind);
    Counter other;
    QCoreApplication::postEvent(&thrower, new QEvent(kHandlerEvent));
    // The counter's event sits between two throwing ones. Its count of 1 shows that the first
    // exception did not stop the queue, and the second message shows that catching works
    // repeatedly.
    QCoreApplication::postEvent(&other, new QEvent(kHandlerEvent));
    QCoreApplication::postEvent(&thrower, new QEvent(kHandlerEvent));
    QCoreApplication::sendPostedEvents();

    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown[0].text, text);
    QCOMPARE(m_shown[0].title, QCoreApplication::applicationName());
    QCOMPARE(m_shown[1].text, text);
    QCOMPARE(other.handled, 1);
}

void TestApplication::showMessageDecodesGbk_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("text");

    // Each Chinese character takes two bytes in GBK and "!" takes one, so these 11 bytes decode to
    // 6 characters.
    QTest::newRow("address error") << QByteArray::fromHex("b5d8d6b7cae4c8ebb4ed21") << QString::fromUtf8("地址输入错!");
    QTest::newRow("already running") << QByteArray::fromHex("b3ccd0f2d2d1beadd4cbd0d021")
                                     << QString::fromUtf8("程序已经运行!");
}

void TestApplication::showMessageDecodesGbk()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QString, text);
    platform::ShowMessage(gbk);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].text, text);
}

void TestApplication::defaultPresenterIsModalBox_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");

    QTest::newRow("simple box") << false << int(QMessageBox::NoIcon) << QString::fromUtf8("地址输入错!");
    QTest::newRow("error box") << true << int(QMessageBox::Critical) << QString("'x' is not a valid integer value.");
}

void TestApplication::defaultPresenterIsModalBox()
{
    QFETCH(bool, error);
    QFETCH(int, icon);
    QFETCH(QString, text);

    platform::SetMessagePresenter({});
    QString seenText;
    // -1 is no icon value. NoIcon is 0, so starting from 0 would let the simple row's icon check
    // pass even if no box was found.
    int seenIcon = -1;
    // The timer must be queued before the message call, which blocks in the box's own event loop.
    // It fires inside that loop, reads the box and accepts it; without the accept the call would
    // not return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seenText = box->text();
            seenIcon = box->icon();
            box->accept();
        }
    });
    if (error)
        platform::ShowErrorMessage("'x' is not a valid integer value");
    else
        platform::ShowMessage(QByteArray::fromHex("b5d8d6b7cae4c8ebb4ed21"));
    QCOMPARE(seenText, text);
    QCOMPARE(seenIcon, icon);
}

int main(int argc, char** argv)
{
    platform::TApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_application.moc"

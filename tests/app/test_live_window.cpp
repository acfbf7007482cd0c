// The window during a long EEPROM command on the simulated bridge: what is inert and what comes back, the
// progress, Escape and the cancel button, a polling tick, a close and an unplug that arrive meanwhile, and
// typing into the send view while a write sends it. Each action is taken at a chosen line of the log,
// while the command is running.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/CommandProgress.h"
#include "components/MyMemo.h"
#include "components/hexEdit.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"
#include "support/BusCommandHelpers.h"

using namespace Qt::StringLiterals;

namespace {

using apptest::MemoBytes;
using Bytes = std::vector<std::uint8_t>;
constexpr int k24C256 = 8;
constexpr std::uint8_t kPartAddress = 0xA8;
constexpr int kPageBytes = 32;
// 64 pages: long enough for the progress bar, short enough for a test.
constexpr int kLongWriteBytes = 64 * kPageBytes;

Bytes Noise(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = std::uint8_t((i * 37 + 11) ^ (i >> 8));
    return bytes;
}

// Runs action with each line the log gets that holds one of the texts, until it answers false.
class AtEachLogLine : public QObject {
public:
    AtEachLogLine(TMainForm& form, QStringList texts, std::function<bool(const QString& line)> action)
        : m_document(*form.RichEdit1->document()), m_texts(std::move(texts)), m_action(std::move(action)) {
        m_handledBlock = m_document.blockCount() - 1;
        connect(&m_document, &QTextDocument::contentsChanged, this, [this] { Check(); });
    }
    bool done() const { return m_done; }

private:
    void Check() {
        const QTextBlock last = m_document.lastBlock();
        // A new line is an empty block first, then gets its text.
        if (m_done || last.blockNumber() <= m_handledBlock || last.text().isEmpty()) return;
        m_handledBlock = last.blockNumber();
        for (const QString& text : m_texts)
            if (last.text().contains(text)) {
                m_done = !m_action(last.text());
                return;
            }
    }

    QTextDocument& m_document;
    QStringList m_texts;
    std::function<bool(const QString& line)> m_action;
    int m_handledBlock = 0;
    bool m_done = false;
};

// Runs action once, when the log gets the nth line holding text.
class AtLogLine : public AtEachLogLine {
public:
    AtLogLine(TMainForm& form, const QString& text, int nth, std::function<void()> action)
        : AtEachLogLine(form, {text}, [this, nth, action = std::move(action)](const QString&) {
              if (++m_seen < nth) return true;
              m_fired = true;
              action();
              return false;
          }) {}
    bool fired() const { return m_fired; }

private:
    int m_seen = 0;
    bool m_fired = false;
};

// Connected, EEPROM mode on a 24C256 at 0xA8 (erased), the send buffer holding `bytes` bytes for address 0.
std::shared_ptr<sim::SimEeprom> PrepareEeprom(AppFixture& app, int bytes) {
    auto part = std::make_shared<sim::SimEeprom>(k24C256, kPartAddress);
    app.adapter().addSlave(part);
    if (!app.connect()) qFatal("cannot connect");
    TMainForm& form = app.form();
    form.CheckBox1->setChecked(true);
    form.ComboBox1->setCurrentIndex(k24C256);
    form.settings.slaveAddress = kPartAddress;
    form.HexEdit1->setText(QStringLiteral("0000"));
    form.HexEdit2->setText(QStringLiteral("0000"));
    form.Edit1->setText(QString::number(kLongWriteBytes));
    const Bytes data = Noise(std::size_t(bytes));
    form.MyMemo1->AddBuf(data.data(), data.size());
    app.adapter().clearBusLog();
    app.takeNewLog();
    return part;
}

// The window shown and active, so that typed keys reach it, with a length of eight pages in the length field.
bool ShowForTyping(TMainForm& form) {
    form.Edit1->setText(QString::number(8 * kPageBytes));
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

QStringList Texts(const QList<LogLine>& lines) {
    QStringList texts;
    for (const LogLine& line : lines) texts << line.text;
    return texts;
}

// Posts a key press and release, as the window system delivers typed keys.
void PostKey(QWidget* target, int key, const QString& text = QString()) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

// Keys typed as a script: characters stand for themselves, and {ctrl+a}, {backspace} and {shift+right}
// for those keys.
struct TypedKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
QList<TypedKey> KeysOf(const QString& script) {
    static const QHash<QString, TypedKey> named{
        {u"ctrl+a"_s, {Qt::Key_A, Qt::ControlModifier, u"\x01"_s}},
        {u"backspace"_s, {Qt::Key_Backspace, Qt::NoModifier, u"\b"_s}},
        {u"shift+right"_s, {Qt::Key_Right, Qt::ShiftModifier, QString()}},
    };
    QList<TypedKey> keys;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c == u'{') {
            const qsizetype end = script.indexOf(u'}', i);
            const QString name = script.mid(i + 1, end - i - 1);
            if (end < 0 || !named.contains(name)) qFatal("unknown key in a script: %s", qPrintable(script));
            keys << named.value(name);
            i = end;
            continue;
        }
        const int key = c.isDigit() ? Qt::Key_0 + (c.unicode() - '0') : Qt::Key_A + (c.toUpper().unicode() - 'A');
        keys << TypedKey{key, Qt::NoModifier, QString(c)};
    }
    return keys;
}

// Queues key presses and releases for the keys of a script at the window, as the window system queues
// typed keys behind each other: each goes to the control that has the focus when it is delivered. Each
// starts out not accepted, as a key from the window system may: the application offers it to the
// control's parents until one takes it.
void QueueTypedKeys(QWidget& window, const QString& script) {
    for (const TypedKey& typed : KeysOf(script)) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            auto* event = new QKeyEvent(type, typed.key, typed.modifiers, typed.text);
            event->ignore();
            QCoreApplication::postEvent(window.windowHandle(), event);
        }
    }
}

// A text field's caret and the other end of its selection (the caret itself when nothing is selected).
QPair<int, int> AnchorAndCaret(const QLineEdit& field) {
    const int caret = field.cursorPosition();
    if (!field.hasSelectedText()) return {caret, caret};
    return {caret == field.selectionStart() ? field.selectionEnd() : field.selectionStart(), caret};
}

// Polling on in read mode, at period (ms; 0: the test ticks).
void StartPolling(TMainForm& form, const QString& period) {
    form.RadioButton3->setChecked(true);  // timed
    form.RadioButton5->setChecked(true);  // read
    form.Edit2->setText(period);
    form.Button1->click();
}

}  // namespace

class LiveWindowTest : public QObject {
    Q_OBJECT

private slots:
    // While a write runs, every control that starts a command or changes its inputs is inert and the send
    // view refuses edits; the long write shows its progress. Afterwards all is as before.
    void controlsInertDuringCommand() {
        AppFixture app;
        auto part = PrepareEeprom(app, kLongWriteBytes);
        TMainForm& form = app.form();
        const QList<QWidget*> inert{form.Button4, form.Button5, form.Button16, form.Button17, form.Button13,
                                    form.Button14, form.Button2, form.Button3, form.Button7, form.Button6,
                                    form.Button1, form.GroupBox4, form.GroupBox7, form.CheckBox1, form.ComboBox1,
                                    form.HexEdit1, form.Edit1, form.HexEdit2, form.Edit3};
        QList<bool> before;
        for (QWidget* control : inert) before << control->isEnabled();
        QVERIFY(before.count(true) == before.size());

        QList<bool> during;
        bool sendViewReadOnly = false, progressShown = false, pollingFieldEnabled = false;
        int progressMaximum = 0;
        AtLogLine probe(form, u"正在执行写..."_s, 3, [&] {
            for (QWidget* control : inert) during << control->isEnabled();
            sendViewReadOnly = form.MyMemo1->isReadOnly();
            progressShown = form.CommandProgress1->isVisibleTo(&form);
            progressMaximum = form.CommandProgress1->ProgressBar1->maximum();
            pollingFieldEnabled = form.Edit2->isEnabled() && form.Button8->isEnabled();
        });
        form.Button5Click();

        QVERIFY(probe.fired());
        QCOMPARE(during, QList<bool>(inert.size(), false));
        QVERIFY(sendViewReadOnly);
        QVERIFY(progressShown);
        QCOMPARE(progressMaximum, kLongWriteBytes);
        QVERIFY(pollingFieldEnabled);
        QList<bool> after;
        for (QWidget* control : inert) after << control->isEnabled();
        QCOMPARE(after, before);
        QVERIFY(!form.MyMemo1->isReadOnly());
        QVERIFY(!form.CommandProgress1->isVisibleTo(&form));
        QCOMPARE(app.takeNewLog().last(), (LogLine{QString::asprintf("成功写入%d字节!", kLongWriteBytes), clBlue}));
        QVERIFY(std::equal(part->memory().begin(), part->memory().begin() + kLongWriteBytes,
                           MemoBytes(*form.MyMemo1).begin()));
    }

    // The menu items that start a command or open a window are off while a read runs (写入并校验 among
    // them); clearing the log stays; afterwards all are as before.
    void menuItemsInertDuringCommand() {
        AppFixture app;
        PrepareEeprom(app, 8 * kPageBytes);
        TMainForm& form = app.form();
        const QList<QAction*> inert{form.N1, form.N2, form.N3, form.N4, form.N5, form.N6, form.N7, form.Save2};
        QList<bool> during;
        bool clearLogEnabled = false;
        AtLogLine probe(form, u"正在执行读..."_s, 1, [&] {
            for (QAction* action : inert) during << action->isEnabled();
            clearLogEnabled = form.Save1->isEnabled();
        });
        form.Button4Click();
        QVERIFY(probe.fired());
        QCOMPARE(during, QList<bool>(inert.size(), false));
        QVERIFY(clearLogEnabled);
        for (QAction* action : inert) QVERIFY(action->isEnabled());
    }

    // A command expected to be short (one generic read) shows no progress.
    void shortCommandShowsNoProgress() {
        AppFixture app;
        QVERIFY(app.connect());
        TMainForm& form = app.form();
        form.CheckBox1->setChecked(false);
        bool progressShown = true;
        AtLogLine probe(form, u"正在执行读..."_s, 1, [&] { progressShown = form.CommandProgress1->isVisibleTo(&form); });
        form.Button4Click();
        QVERIFY(probe.fired());
        QVERIFY(!progressShown);
    }

    // Escape or the cancel button stops the command at its next poll or request: one red line with the
    // bytes done, no summary, a cancelled read adds nothing, a cancelled write leaves the later pages alone.
    void cancel_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("write, Escape") << true << true;
        QTest::newRow("write, cancel button") << true << false;
        QTest::newRow("read, Escape") << false << true;
    }
    void cancel() {
        QFETCH(bool, write);
        QFETCH(bool, byEscape);
        AppFixture app;
        auto part = PrepareEeprom(app, kLongWriteBytes);
        TMainForm& form = app.form();
        form.MyMemo1->setFocus();
        AtLogLine probe(form, write ? u"正在执行写..."_s : u"正在执行读..."_s, write ? 3 : 2, [&] {
            if (byEscape)
                PostKey(form.MyMemo1, Qt::Key_Escape);
            else
                form.CommandProgress1->Button18->click();
        });
        write ? form.Button5Click() : form.Button4Click();

        QVERIFY(probe.fired());
        const QStringList lines = Texts(app.takeNewLog());
        QCOMPARE(lines.filter(u"操作已取消!"_s).size(), 1);
        QVERIFY2(lines.last().startsWith(u"操作已取消! 已完成"_s), qPrintable(lines.last()));
        QVERIFY(lines.filter(u"成功写入"_s).isEmpty() && lines.filter(u"成功读入"_s).isEmpty());
        QCOMPARE(form.MyMemo2->GetBufSize(), 0ul);
        if (write) QCOMPARE(part->memory()[kLongWriteBytes - 1], std::uint8_t(0xFF));
        QVERIFY(app.adapter().busLog().size() < std::size_t(write ? kLongWriteBytes / kPageBytes : 4));
        // The window is ready for the next command.
        QVERIFY(form.Button5->isEnabled() && !form.CommandProgress1->isVisibleTo(&form));
    }

    // A tick of the polling timer during a command starts nothing then; it is taken up once the command
    // has ended, as one tick.
    void timerTickDuringCommand() {
        AppFixture app;
        PrepareEeprom(app, 8 * kPageBytes);
        TMainForm& form = app.form();
        form.RadioButton3->setChecked(true);  // timed
        form.RadioButton6->setChecked(true);  // write
        form.Edit2->setText(QStringLiteral("0"));  // polling on, with no ticks of its own: the test ticks
        form.Button1->click();
        QVERIFY(form.polling);
        AtLogLine probe(form, u"正在执行写..."_s, 2, [&] {
            form.Timer1Timer();
            form.Timer1Timer();
        });
        form.Button5Click();
        QVERIFY(probe.fired());
        // The bus is looked at once the command has ended, under the simulator's lock: its own eight page
        // writes, in order, and nothing the ticks started.
        const auto pageStarts = [](const std::vector<sim::BusTransaction>& bus) {
            QList<int> starts;
            for (const sim::BusTransaction& request : bus)
                starts << (request.written.size() < 2 ? -1 : request.written[0] << 8 | request.written[1]);
            return starts;
        };
        QList<int> commandPages;
        for (int page = 0; page < 8; ++page) commandPages << page * kPageBytes;
        QCOMPARE(Texts(app.takeNewLog()).filter(u"成功写入"_s).size(), 1);
        QCOMPARE(pageStarts(app.adapter().busLogCopy()), commandPages);

        app.processPostedEvents();  // the late tick: one more write, not two
        QCOMPARE(Texts(app.takeNewLog()).filter(u"成功写入"_s).size(), 1);
        QCOMPARE(pageStarts(app.adapter().busLogCopy()), commandPages + commandPages);
        QVERIFY(form.polling);
    }

    // Closing the window during a command cancels the command first, then closes as always.
    void closeDuringCommand() {
        AppFixture app;
        PrepareEeprom(app, kLongWriteBytes);
        TMainForm& form = app.form();
        form.show();
        AtLogLine probe(form, u"正在执行写..."_s, 3, [&] { form.close(); });
        form.Button5Click();
        QVERIFY(probe.fired());
        QVERIFY(form.isVisible());  // still open while the command ended
        app.processPostedEvents();
        const QStringList lines = Texts(app.takeNewLog());
        QVERIFY(lines.filter(u"成功写入"_s).isEmpty());
        QCOMPARE(lines.mid(lines.size() - 2, 1).value(0).left(6), u"操作已取消!"_s);
        QCOMPARE(lines.last(), u"设备已关闭"_s);
        QVERIFY(!form.isVisible());
    }

    // The open adapter unplugged during a command: the command ends at its next bridge call with its red
    // line, then the notice is handled and the window ends disconnected.
    void unplugDuringCommand() {
        AppFixture app;
        PrepareEeprom(app, kLongWriteBytes);
        TMainForm& form = app.form();
        AtLogLine probe(form, u"正在执行写..."_s, 3, [&] { app.backend().unplug(app.adapter()); });
        form.Button5Click();
        QVERIFY(probe.fired());
        app.processPostedEvents();
        const QList<LogLine> lines = app.takeNewLog();
        QCOMPARE(lines.mid(lines.size() - 3),
                 (QList<LogLine>{{u"正在执行写..."_s, clBlue}, {u"设备端口"_s, clRed}, {u"当前KORVELD设备拔出"_s, clRed}}));
        QVERIFY(!form.connected);
        QCOMPARE(form.Button7->text(), u"连接"_s);
        for (QWidget* control : app.connectionControls()) QVERIFY(!control->isEnabled());
        QVERIFY(form.Button5->isEnabled() && form.Button7->isEnabled() && form.HexEdit2->isEnabled());
    }

    // The user clicks into the send view while a command runs, with the focus on a control that went inert
    // (the button just clicked, or the length field): the focus stays where the click put it, and the digits
    // typed after the command, queued at once, all land in the send view in order.
    void clickIntoSendViewDuringCommandKeepsTheFocus_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("focusedAtStart");
        QTest::newRow("read, from the read button") << false << u"Button4"_s;
        QTest::newRow("write, from the length field") << true << u"Edit1"_s;
    }
    void clickIntoSendViewDuringCommandKeepsTheFocus() {
        QFETCH(bool, write);
        QFETCH(QString, focusedAtStart);
        AppFixture app;
        PrepareEeprom(app, 8 * kPageBytes);
        TMainForm& form = app.form();
        QVERIFY(ShowForTyping(form));
        form.findChild<QWidget*>(focusedAtStart)->setFocus();
        // Below the rows: the caret goes to the end of the data.
        const QPoint belowTheRows(form.MyMemo1->viewport()->width() / 2, form.MyMemo1->viewport()->height() - 4);
        AtLogLine probe(form, write ? u"正在执行写..."_s : u"正在执行读..."_s, 1,
                        [&] { QTest::mouseClick(form.MyMemo1->viewport(), Qt::LeftButton, Qt::NoModifier, belowTheRows); });
        write ? form.Button5Click() : form.Button4Click();
        QVERIFY(probe.fired());

        const Bytes before = MemoBytes(*form.MyMemo1);
        const QString typed = u"0123456789abcdefFEDCBA98765432100123456789ABCDEF"_s;
        QueueTypedKeys(form, typed);
        app.processPostedEvents();
        const Bytes after = MemoBytes(*form.MyMemo1);
        QVERIFY(after.size() >= before.size() && std::equal(before.begin(), before.end(), after.begin()));
        const QByteArray added(reinterpret_cast<const char*>(after.data()) + before.size(), qsizetype(after.size() - before.size()));
        QCOMPARE(added.toHex().toUpper(), typed.toLatin1().toUpper());
        QCOMPARE(form.Edit1->text(), QString::number(8 * kPageBytes));
        QCOMPARE(QApplication::focusWidget(), form.MyMemo1);
    }

    // Keys typed into the send view while a write sends it wait for the write: what reaches the part is the
    // bytes of the start, and then the keys are taken in order. A byte begun before the write (a lone digit)
    // is finished by the digit typed during it, as when polling writes every few milliseconds under typing.
    void typingIntoSendViewDuringWrite() {
        AppFixture app;
        auto part = PrepareEeprom(app, kLongWriteBytes);
        TMainForm& form = app.form();
        const Bytes original = MemoBytes(*form.MyMemo1);
        form.MyMemo1->setFocus();
        form.MyMemo1->SetCaretPosition(form.MyMemo1->toPlainText().size());  // after the last byte
        PostKey(form.MyMemo1, Qt::Key_1, u"1"_s);
        app.processPostedEvents();
        AtLogLine probe(form, u"正在执行写..."_s, 2, [&] {
            for (const QChar digit : u"2345678"_s) PostKey(form.MyMemo1, Qt::Key_1 + (digit.unicode() - '1'), digit);
        });
        form.Button5Click();
        QVERIFY(probe.fired());
        QVERIFY(std::equal(original.begin(), original.end(), part->memory().begin()));
        app.processPostedEvents();
        Bytes expected = original;
        expected.insert(expected.end(), {0x12, 0x34, 0x56, 0x78});
        QCOMPARE(MemoBytes(*form.MyMemo1), expected);
        QCOMPARE(form.Label38->text(), QStringLiteral("%1").arg(kLongWriteBytes + 4, 6, 10, QLatin1Char('0')));
    }

    // Digits typed into a parameter or length field while a command runs (the field is inert, as when
    // polling runs a short command every few milliseconds) wait for the command and land in the field in
    // order, after those typed before it.
    void typingIntoFieldDuringCommand_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("during");
        QTest::newRow("write parameter, during a read") << false << u"HexEdit2"_s << u"12"_s << u"345678"_s;
        QTest::newRow("read length, during a read") << false << u"Edit1"_s << u"1"_s << u"024"_s;
        QTest::newRow("read parameter, during a write") << true << u"HexEdit1"_s << u"00"_s << u"AB12cd"_s;
    }
    void typingIntoFieldDuringCommand() {
        QFETCH(bool, write);
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, during);
        AppFixture app;
        PrepareEeprom(app, 8 * kPageBytes);
        TMainForm& form = app.form();
        QVERIFY(ShowForTyping(form));
        auto* edit = form.findChild<QLineEdit*>(field);
        edit->clear();
        edit->setFocus();
        QueueTypedKeys(form, before);
        app.processPostedEvents();
        QCOMPARE(edit->text(), before);
        AtLogLine probe(form, write ? u"正在执行写..."_s : u"正在执行读..."_s, 1, [&] { QueueTypedKeys(form, during); });
        write ? form.Button5Click() : form.Button4Click();
        QVERIFY(probe.fired());
        app.processPostedEvents();
        QCOMPARE(edit->text(), (before + during).toUpper());
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    // A parameter or length field with the focus goes inert at every tick of polling and comes back with
    // its text, caret and selection exactly as they were; the keys typed meanwhile act on them as they
    // would have (a value selected and typed over is replaced, not added to).
    void fieldKeepsCaretAndSelectionAcrossCommand_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typedDuring");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedAnchor");
        QTest::addColumn<int>("expectedCaret");
        QTest::newRow("write parameter selected, typed over") << u"HexEdit2"_s << u"00"_s << 0 << 2 << u"10"_s
                                                              << u"10"_s << 2 << 2;
        QTest::newRow("write parameter after Ctrl+A: Backspace, digits")
            << u"HexEdit2"_s << u"00"_s << 0 << 2 << u"{backspace}abcdef12"_s << u"ABCDEF12"_s << 8 << 8;
        QTest::newRow("read length, caret inside") << u"Edit1"_s << u"1234"_s << 1 << 1 << u"9"_s << u"19234"_s
                                                   << 2 << 2;
        QTest::newRow("read parameter selected leftwards, Shift+Right")
            << u"HexEdit1"_s << u"001122"_s << 4 << 0 << u"{shift+right}F"_s << u"0F22"_s << 2 << 2;
        QTest::newRow("write length at its limit, selected") << u"Edit3"_s << u"0"_s << 0 << 1 << u"5"_s << u"5"_s
                                                             << 1 << 1;
        QTest::newRow("nothing typed: selection kept") << u"HexEdit2"_s << u"1234"_s << 3 << 1 << QString()
                                                       << u"1234"_s << 3 << 1;
    }
    void fieldKeepsCaretAndSelectionAcrossCommand() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, typedDuring);
        QFETCH(QString, expected);
        QFETCH(int, expectedAnchor);
        QFETCH(int, expectedCaret);
        AppFixture app;
        PrepareEeprom(app, 8 * kPageBytes);
        TMainForm& form = app.form();
        QVERIFY(ShowForTyping(form));
        StartPolling(form, u"0"_s);
        QVERIFY(form.polling);
        auto* edit = form.findChild<QLineEdit*>(field);
        edit->setText(text);
        edit->setFocus();
        edit->setSelection(anchor, caret - anchor);
        QCOMPARE(AnchorAndCaret(*edit), qMakePair(anchor, caret));
        AtLogLine probe(form, u"正在执行读..."_s, 1, [&] { QueueTypedKeys(form, typedDuring); });
        form.Timer1Timer();
        QVERIFY(probe.fired());
        app.processPostedEvents();
        QCOMPARE(edit->text(), expected);
        QCOMPARE(AnchorAndCaret(*edit), qMakePair(expectedAnchor, expectedCaret));
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    // The same at a fast poll, the input arriving across ticks as a user types it: each group of keys (or
    // a double-click) comes with a line of the log, "during" a read (its first line) or "after" one (its
    // summary, when the next tick's read is about to start).
    void typingOverFieldAtFastPoll_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("groups");  // when: what ("dblclick" double-clicks the field)
        QTest::addColumn<QString>("expected");
        QTest::newRow("write parameter double-clicked, typed over")
            << u"HexEdit2"_s << u"00"_s << QStringList{u"after:dblclick"_s, u"during:1"_s, u"during:0"_s} << u"10"_s;
        QTest::newRow("write parameter double-clicked during a read, typed over after")
            << u"HexEdit2"_s << u"00"_s << QStringList{u"during:dblclick"_s, u"after:1"_s, u"during:0"_s} << u"10"_s;
        QTest::newRow("Ctrl+A, Backspace, digits across ticks")
            << u"HexEdit2"_s << u"00"_s
            << QStringList{u"after:{ctrl+a}"_s, u"during:{backspace}"_s, u"during:ab"_s, u"after:cd"_s,
                           u"during:ef"_s, u"during:12"_s}
            << u"ABCDEF12"_s;
        QTest::newRow("Ctrl+A, Backspace, digits queued at once")
            << u"HexEdit2"_s << u"00"_s << QStringList{u"after:{ctrl+a}{backspace}abcdef12"_s} << u"ABCDEF12"_s;
        QTest::newRow("write length double-clicked, typed over")
            << u"Edit3"_s << u"0"_s << QStringList{u"after:dblclick"_s, u"during:7"_s} << u"7"_s;
    }
    void typingOverFieldAtFastPoll() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, groups);
        QFETCH(QString, expected);
        AppFixture app;
        PrepareEeprom(app, 8 * kPageBytes);
        TMainForm& form = app.form();
        QVERIFY(ShowForTyping(form));
        auto* edit = form.findChild<QLineEdit*>(field);
        edit->setText(text);
        edit->setFocus();
        int next = 0;
        AtEachLogLine typing(form, {u"正在执行读..."_s, u"成功读入"_s}, [&](const QString& line) {
            const QString when = line.contains(u"正在执行读..."_s) ? u"during:"_s : u"after:"_s;
            if (!groups[next].startsWith(when)) return true;
            const QString group = groups[next++].mid(when.size());
            if (group == u"dblclick"_s)
                QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
            else
                QueueTypedKeys(form, group);
            return next < groups.size();
        });
        StartPolling(form, u"1"_s);
        QVERIFY(form.polling);
        QTRY_VERIFY_WITH_TIMEOUT(typing.done(), 20000);
        // Two more reads, then polling stops and the last command ends.
        int reads = 0;
        AtEachLogLine more(form, {u"成功读入"_s}, [&](const QString&) { return ++reads < 2; });
        QTRY_VERIFY_WITH_TIMEOUT(more.done(), 20000);
        form.Button1->click();
        QTRY_VERIFY(!form.CommandRunning());
        app.processPostedEvents();
        QVERIFY(!form.polling);
        QCOMPARE(edit->text(), expected);
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    // Input held during a read, with the adapter unplugged during it or not: after the read come its own
    // lines and data, then the notice, then the held click or shortcut, each against the state that the
    // one before left (a click on 断开 meets a button that says 连接 by then, a read meets no adapter,
    // the settings button is off). The log from the read's second request on, less its progress lines.
    void heldInputAfterTheCommandAndItsNotices_data() {
        QTest::addColumn<QString>("held");  // a control's name, or a shortcut ("F5")
        QTest::addColumn<bool>("unplug");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("receivedBytes");
        const QString read = u"正在执行读..."_s;
        const QString readFails = u"设备端口"_s;
        const QString unplugged = u"当前KORVELD设备拔出"_s;
        const QString summary = u"成功读入2048字节!"_s;
        QTest::newRow("断开, unplugged") << u"Button7"_s << true
                                         << QStringList{read, readFails, unplugged, u"没有找到KORVELD设备!"_s} << 0;
        QTest::newRow("执行读出, unplugged") << u"Button4"_s << true
                                             << QStringList{read, readFails, unplugged, u"设备未连接!"_s} << 0;
        QTest::newRow("设置, unplugged") << u"Button2"_s << true << QStringList{read, readFails, unplugged} << 0;
        QTest::newRow("F5, unplugged") << u"F5"_s << true
                                       << QStringList{read, readFails, unplugged, u"设备未连接!"_s} << 0;
        QTest::newRow("F2, unplugged") << u"F2"_s << true
                                       << QStringList{read, readFails, unplugged, u"没有找到KORVELD设备!"_s} << 0;
        QTest::newRow("执行读出") << u"Button4"_s << false
                                  << QStringList{read, read, read, summary, read, read, read, read, summary} << 4096;
        QTest::newRow("F5") << u"F5"_s << false
                            << QStringList{read, read, read, summary, read, read, read, read, summary} << 4096;
        QTest::newRow("F8, the receive buffer cleared after the read's data") << u"F8"_s << false
                                                                              << QStringList{read, read, read, summary} << 0;
        QTest::newRow("断开") << u"Button7"_s << false << QStringList{read, read, read, summary, u"设备已断开!"_s} << 2048;
    }
    void heldInputAfterTheCommandAndItsNotices() {
        QFETCH(QString, held);
        QFETCH(bool, unplug);
        QFETCH(QStringList, expected);
        QFETCH(int, receivedBytes);
        AppFixture app;
        PrepareEeprom(app, 8 * kPageBytes);
        TMainForm& form = app.form();
        QVERIFY(ShowForTyping(form));
        form.Edit1->setText(QString::number(kLongWriteBytes));  // four requests of 512 bytes
        // A dialog that opens is closed again at once, and counted.
        int dialogsOpened = 0;
        QTimer dialogCloser;
        QObject::connect(&dialogCloser, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++dialogsOpened;
                dialog->reject();
            }
        });
        dialogCloser.start(5);
        const int linesBefore = int(app.log().size());
        AtLogLine probe(form, u"正在执行读..."_s, 2, [&] {
            static const QHash<QString, int> shortcuts{{u"F2"_s, Qt::Key_F2}, {u"F5"_s, Qt::Key_F5}, {u"F8"_s, Qt::Key_F8}};
            if (shortcuts.contains(held))
                QTest::keyClick(&form, Qt::Key(shortcuts.value(held)));
            else
                QTest::mouseClick(form.findChild<QPushButton*>(held), Qt::LeftButton);
            if (unplug) app.backend().unplug(app.adapter());
        });
        form.Button4Click();
        QVERIFY(probe.fired());
        app.processPostedEvents();

        QStringList lines = Texts(app.log().mid(linesBefore));
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString& line) { return line.startsWith(u"读取"_s) || line.startsWith(u"读完成"_s); }),
                    lines.end());
        lines = lines.mid(lines.indexOf(u"正在执行读..."_s) + 1);  // from the second request on
        // The unplug meets the worker wherever it is: at a status poll ("设备端口") or while it takes the
        // read's data ("无法取得数据! 设备端口"); either is the read failing on the removed port.
        for (QString& line : lines)
            if (line.endsWith(u"设备端口"_s)) line = u"设备端口"_s;
        QCOMPARE(lines, expected);
        QCOMPARE(form.MyMemo2->GetBufSize(), static_cast<unsigned long>(receivedBytes));
        QCOMPARE(dialogsOpened, 0);
        QCOMPARE(form.connected, !unplug && held != u"Button7"_s);
    }

    // A click into a field that is inert while a command runs (polling makes it inert most of the time)
    // waits for the command, as do the keys typed after it: the field gets the focus and the digits, and
    // the send view, which had the focus and stays live during a read, gets none of them.
    void clickIntoInertFieldDuringCommand() {
        AppFixture app;
        PrepareEeprom(app, 8 * kPageBytes);
        TMainForm& form = app.form();
        form.HexEdit1->setText(u"00"_s);
        QVERIFY(ShowForTyping(form));
        form.MyMemo1->setFocus();
        const Bytes sendBytes = MemoBytes(*form.MyMemo1);
        AtLogLine probe(form, u"正在执行读..."_s, 1, [&] {
            QTest::mouseClick(form.HexEdit1, Qt::LeftButton, Qt::NoModifier, form.HexEdit1->rect().center());
            QueueTypedKeys(form, u"1234"_s);
        });
        form.Button4Click();
        QVERIFY(probe.fired());
        app.processPostedEvents();
        QCOMPARE(QApplication::focusWidget(), form.HexEdit1);
        QCOMPARE(form.HexEdit1->text(), u"001234"_s);
        QCOMPARE(MemoBytes(*form.MyMemo1), sendBytes);
    }
};

QTEST_MAIN(LiveWindowTest)
#include "test_live_window.moc"

// The main window as the program shows it: the state right after start-up, UpdateControlState and
// UpdateStatusBar from the window's state, the context menus, the routing of device notices, closing,
// and captions that fit their controls.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "app/StatusBar.h"
#include "components/MyMemo.h"
#include "components/hexEdit.h"
#include "platform/DeviceNotify.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"

using namespace Qt::StringLiterals;

// The expectedLog column of deviceNoticesAreHandledByTheWindow_data stores this type, and QTest
// moves column values through Qt's metatype system.
Q_DECLARE_METATYPE(QList<LogLine>)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs the private slots as tests and calls a slot named X_data first to get the rows
    // for X, so both names of a pair have to change together.
    void controlsFollowTheDesign_data();
    void controlsFollowTheDesign();
    void fieldLimits_data();
    void fieldLimits();
    void eepromTypesAndStatusPanels();
    void rightAfterStart();
    void pinControlsFromTheAdapter_data();
    void pinControlsFromTheAdapter();
    void disconnectKeepsPinControlsInDisabledGroups();
    void pollingCaptionAndPinsWhileConnected();
    void statusBar_data();
    void statusBar();
    void contextMenus_data();
    void contextMenus();
    void deviceNoticesAreHandledByTheWindow_data();
    void deviceNoticesAreHandledByTheWindow();
    void closeLogsEvenWhenNeverConnected();
    void captionsFitTheirControls();
};

namespace {

// The caption or default text a control shows.
QString shownText(const QWidget* control) {
    // The casts test unrelated branches of the widget classes, so at most one matches and their
    // order does not affect the result.
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    // The abstract base covers push buttons, radio buttons and check boxes with one cast.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    // The THexEdit fields come through here too: fieldLimits finds them as QLineEdit.
    if (const auto* field = qobject_cast<const QLineEdit*>(control))
        return field->text();
    // Combo boxes, memos, the log and plain frames end here. Their design rows carry a null text,
    // so the caller skips the comparison for them.
    return QString();
}

}  // namespace

// Supplies one row per control: its object name, its class, the name of its parent, its rectangle
// inside that parent and its text.
void MainWindowTest::controlsFollowTheDesign_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");  // "" for the window itself
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");

    // A null text means that there is nothing to compare. An empty text that is not null would be
    // compared, because the test asks isNull() and not isEmpty().
    struct Design {
        const char* name;
        const char* kind;
        const char* parent;
        QRect place;
        QString text;
    };
    // Each place is relative to the row's parent, as QWidget::pos() is. Button4 at (179, 12) in
    // GroupBox1 at (8, 73) therefore lies at (187, 85) in the window. HexEdit1 lies over the area
    // of GroupBox1 but is a child of the window, so its (88, 85) is in window coordinates. Moving
    // a control to another parent means converting its place as well.
    const Design designs[] = {
        {"GroupBox6", "QGroupBox", "", {8, 4, 164, 63}, u"操作模式"_s},
        {"RadioButton3", "QRadioButton", "GroupBox6", {16, 18, 65, 17}, u"定时"_s},
        {"RadioButton4", "QRadioButton", "GroupBox6", {16, 38, 65, 17}, u"手动"_s},
        {"Edit2", "QLineEdit", "GroupBox6", {72, 15, 49, 21}, u"1000"_s},
        {"StaticText4", "QLabel", "GroupBox6", {127, 18, 28, 17}, u"毫秒"_s},
        {"GroupBox5", "QGroupBox", "", {178, 4, 109, 63}, u"操作方式"_s},
        {"RadioButton5", "QRadioButton", "GroupBox5", {11, 18, 65, 17}, u"读操作"_s},
        {"RadioButton6", "QRadioButton", "GroupBox5", {11, 38, 65, 17}, u"写操作"_s},
        {"GroupBox3", "QGroupBox", "", {293, 4, 104, 63}, u"设备选择"_s},
        {"CheckBox1", "QCheckBox", "GroupBox3", {19, 18, 70, 17}, u"EEPROM"_s},
        {"ComboBox1", "QComboBox", "GroupBox3", {18, 38, 60, 21}, QString()},
        {"GroupBox4", "QGroupBox", "", {406, 4, 83, 63}, u"IO配置"_s},
        {"CheckBox2", "QCheckBox", "GroupBox4", {11, 18, 69, 17}, u"In/Out"_s},
        {"CheckBox3", "QCheckBox", "GroupBox4", {11, 38, 70, 17}, u"High/Low"_s},
        {"GroupBox7", "QGroupBox", "", {495, 4, 99, 63}, u"时钟配置"_s},
        {"CheckBox4", "QCheckBox", "GroupBox7", {12, 18, 70, 17}, u"CLK Enable"_s},
        {"HexEdit3", "THexEdit", "GroupBox7", {12, 37, 22, 21}, u"00"_s},
        {"StaticText5", "QLabel", "GroupBox7", {40, 42, 52, 17}, u"分频系数"_s},
        {"Button7", "QPushButton", "", {603, 11, 60, 25}, u"连接"_s},  // start-up's caption, not the design's
        {"Button8", "QPushButton", "", {603, 39, 60, 25}, u"退  出"_s},
        {"Button2", "QPushButton", "", {668, 11, 60, 25}, u"设  置"_s},
        {"Button6", "QPushButton", "", {668, 39, 60, 25}, u"复  位"_s},
        {"Button1", "QPushButton", "", {732, 11, 60, 25}, u"开始轮询"_s},
        {"Button3", "QPushButton", "", {732, 39, 60, 25}, u"关  于"_s},
        {"GroupBox1", "QGroupBox", "", {8, 73, 392, 329}, u"接收"_s},
        {"StaticText1", "QLabel", "GroupBox1", {23, 18, 40, 17}, u"读参数"_s},
        {"HexEdit1", "THexEdit", "", {88, 85, 65, 21}, u"00"_s},
        {"StaticText2", "QLabel", "GroupBox1", {23, 40, 40, 17}, u"读长度"_s},
        {"Edit1", "QLineEdit", "GroupBox1", {80, 35, 65, 21}, u"16"_s},
        {"Button4", "QPushButton", "GroupBox1", {179, 12, 53, 21}, u"执行读出"_s},
        {"Button14", "QPushButton", "GroupBox1", {238, 12, 53, 21}, u"保存缓存"_s},
        {"Button13", "QPushButton", "GroupBox1", {297, 12, 53, 21}, u"清除缓存"_s},
        {"Label34", "QLabel", "GroupBox1", {240, 40, 48, 13}, u"接收计数"_s},
        {"Label35", "QLabel", "GroupBox1", {301, 40, 36, 13}, u"000000"_s},
        {"MyMemo2", "TMyMemo", "GroupBox1", {3, 63, 386, 263}, QString()},
        {"GroupBox2", "QGroupBox", "", {403, 73, 398, 329}, u"发送"_s},
        {"StaticText3", "QLabel", "GroupBox2", {23, 18, 40, 17}, u"写参数"_s},
        {"HexEdit2", "THexEdit", "GroupBox2", {69, 12, 65, 21}, u"00"_s},
        {"Label1", "QLabel", "GroupBox2", {24, 41, 36, 13}, u"写长度"_s},
        {"Edit3", "QLineEdit", "GroupBox2", {69, 36, 65, 21}, u"0"_s},
        {"Button5", "QPushButton", "GroupBox2", {171, 12, 53, 21}, u"执行写入"_s},
        {"Button16", "QPushButton", "GroupBox2", {235, 12, 53, 21}, u"载入文件"_s},
        {"Button17", "QPushButton", "GroupBox2", {297, 12, 53, 21}, u"清除缓存"_s},
        {"Label37", "QLabel", "GroupBox2", {240, 40, 48, 13}, u"发送计数"_s},
        {"Label38", "QLabel", "GroupBox2", {310, 40, 36, 13}, u"000000"_s},
        {"MyMemo1", "TMyMemo", "GroupBox2", {3, 63, 392, 263}, QString()},
        // Bottom-aligned in the 805 x 502 client area: the log, then the strip with the status bar.
        {"RichEdit1", "QTextEdit", "", {0, 408, 805, 64}, QString()},
        {"Panel1", "QFrame", "", {0, 472, 805, 30}, QString()},
        {"StatusBar1", "TStatusBar", "Panel1", {4, 4, 797, 22}, QString()},
    };
    // The control's name doubles as the row name, so a failure report says which control is off.
    for (const Design& design : designs)
        QTest::newRow(design.name) << QString::fromLatin1(design.name) << QString::fromLatin1(design.kind)
                                   << QString::fromLatin1(design.parent) << design.place << design.text;
}

// Looks one control up by name in a newly built window and compares class, parent, text and
// geometry with its row. The window is not shown first, so the geometry is what construction gave
// it.
void MainWindowTest::controlsFollowTheDesign() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, text);

    AppFixture app(false);
    // The bottom-aligned rows depend on this size: the log ends at 408 + 64 = 472, and the strip
    // that starts there ends at 472 + 30 = 502.
    QCOMPARE(app.form().size(), QSize(805, 502));
    // The search goes through all levels below the window, so a control inside a group box is
    // found by its name alone. That works only while object names are unique in the window.
    auto* control = app.form().findChild<QWidget*>(name);
    QVERIFY(control);
    // inherits() compares class names along the meta-object chain, so a row may name a base class
    // of the control's real class. On failure the message shows the real class.
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // An empty name would also match some other parent without an object name, so the pointer
    // itself is compared for direct children of the window.
    if (parent.isEmpty())
        QCOMPARE(control->parentWidget(), static_cast<QWidget*>(&app.form()));
    // The null text of a row survives the trip through the column, which keeps "no caption" apart
    // from "empty caption".
    if (!text.isNull())
        QCOMPARE(shownText(control), text);

    // A label, check box or radio button may grow to the right to fit its caption in the installed font,
    // and the EEPROM type list to fit its longest name; everything else keeps the design's place exactly.
    const bool mayGrow = qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control) ||
                         qobject_cast<QRadioButton*>(control) || qobject_cast<QComboBox*>(control);
    // Position and height are exact even for controls that may grow, since growth is allowed to
    // the right only.
    QCOMPARE(control->pos(), place.topLeft());
    QCOMPARE(control->height(), place.height());
    // For a growing control the design width is a lower bound: Label34 may be wider than 48 pixels
    // but not narrower.
    if (mayGrow)
        QVERIFY2(control->width() >= place.width(), qPrintable(QString::number(control->width())));
    else
        QCOMPARE(control->width(), place.width());
}

// Lists the length limit of each input field and, where typing is tested, the keys sent and the
// text that must remain. An empty typed column limits the row to the length check.
void MainWindowTest::fieldLimits_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    // Qt is asked for its default, so the row for Edit1 says "limit not changed" without relying
    // on a number.
    const int qtDefaultMaxLength = QLineEdit().maxLength();
    // The letter, the dash and the space are refused. The digits 1, 2, 3, 4 and 5 fill the five
    // places, so the final 6 finds no room.
    QTest::newRow("polling interval: digits, at most 5") << "Edit2" << 5 << "12a3-45 6" << "12345";
    // The x is refused, 7 takes the only place and 8 is dropped.
    QTest::newRow("bytes per write: digits, at most 1") << "Edit3" << 1 << "x78" << "7";
    // The letter stays, which shows that this field has no digit filter either.
    QTest::newRow("read length: no limit of its own") << "Edit1" << qtDefaultMaxLength << "12x" << "12x";
    QTest::newRow("read parameter: at most 16") << "HexEdit1" << 16 << "" << "";
    QTest::newRow("write parameter: at most 8") << "HexEdit2" << 8 << "" << "";
    QTest::newRow("clock divider: at most 2") << "HexEdit3" << 2 << "" << "";
}

// Checks the declared limit first and then, by typing, that the filter and the limit work
// together.
void MainWindowTest::fieldLimits() {
    QFETCH(QString, name);
    QFETCH(int, maxLength);
    QFETCH(QString, typed);
    QFETCH(QString, kept);

    AppFixture app(false);
    auto* field = app.form().findChild<QLineEdit*>(name);
    QVERIFY(field);
    QCOMPARE(field->maxLength(), maxLength);
    if (typed.isEmpty())
        return;  // the hex fields' own filter is the hex edit's business
    // The field starts with its default text, and Edit3's "0" alone would fill its one place, so
    // typing has to begin with an empty field.
    field->clear();
    // Key events pass through the field's own input handling, where characters are refused one at
    // a time. Setting the text from code would not exercise that path.
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), kept);
}

// Checks the list of EEPROM types with its start selection, then the panel widths of the status
// bar once the window is on the screen.
void MainWindowTest::eepromTypesAndStatusPanels() {
    AppFixture app(false);
    TMainForm& form = app.form();
    QStringList types;
    for (int i = 0; i < form.ComboBox1->count(); ++i)
        types.append(form.ComboBox1->itemText(i));
    // The comparison covers order as well as content, because the selection below is checked by
    // index.
    QCOMPARE(types, (QStringList{"24C01", "24C02", "24C04", "24C08", "24C16", "24C32", "24C64", "24C128", "24C256",
                                 "24C512", "24C1024", "24C2048", "24C4096"}));
    // Index 2 is the third entry, 24C04.
    QCOMPARE(form.ComboBox1->currentIndex(), 2);
    QVERIFY2(!form.ComboBox1->isEditable(), "a drop-down list without free text");

    // The panels as laid out on the screen: six of their designed widths, the last one taking the rest.
    form.show();
    // The panel widths are read after the window is exposed, when the layout has placed the
    // labels.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Only direct children count as panels, so a label nested deeper in the status bar would not
    // shift the indexes.
    const QList<QLabel*> panels = form.StatusBar1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // The first six widths add up to 573 of the bar's 797 pixels. The last panel gets what is left
    // after any spacing, so its 50 is only a minimum.
    const QList<int> widthsPx = {80, 100, 95, 95, 95, 108, 50};
    QCOMPARE(panels.size(), widthsPx.size());
    // The loop stops before the last panel, whose width is not fixed.
    for (int i = 0; i + 1 < widthsPx.size(); ++i)
        QCOMPARE(panels[i]->width(), widthsPx[i]);
    QVERIFY(panels.last()->width() >= widthsPx.last());
    // QRect::right() is left + width - 1, so a panel that ends exactly at the bar's edge still
    // passes this strict comparison.
    QVERIFY(panels.last()->geometry().right() < form.StatusBar1->width());
}

// Pins down the state a user meets before the first connect: log, captions, flags, enabled
// controls, tab order, status panels and the empty adapter record.
void MainWindowTest::rightAfterStart() {
    AppFixture app;
    TMainForm& form = app.form();
    // The whole log is compared, so any additional start-up line fails the test, as does a
    // different colour.
    QCOMPARE(app.log(), (QList<LogLine>{{u"欢迎使用MERIVAX适配器"_s, clBlue}}));
    QCOMPARE(form.windowTitle(), u"MERIVAX适配器"_s);
    QCOMPARE(form.Button7->text(), u"连接"_s);
    QCOMPARE(form.Button1->text(), u"开始轮询"_s);
    QVERIFY(!form.connected);
    QVERIFY(!form.polling);
    QVERIFY(!form.Timer1->isActive());
    // These controls make sense only with an open adapter. The message names the one that is
    // enabled too early.
    for (QWidget* control : app.connectionControls())
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    // isEnabled() is false as soon as a parent is disabled, so the checks on Button4 and Button5
    // also depend on GroupBox1 and GroupBox2 staying enabled without a connection.
    for (QWidget* control : {static_cast<QWidget*>(form.Button7), static_cast<QWidget*>(form.Button8),
                             static_cast<QWidget*>(form.Button3), static_cast<QWidget*>(form.Button4),
                             static_cast<QWidget*>(form.Button5), static_cast<QWidget*>(form.GroupBox1),
                             static_cast<QWidget*>(form.GroupBox2), static_cast<QWidget*>(form.GroupBox3)})
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    QVERIFY(!form.HexEdit3->isEnabled());
    // Walks the focus chain from the window to the first widget that accepts the Tab key, passing
    // over labels and frames. The chain is a ring, so the walk stops at the window itself if
    // nothing qualifies, and the comparison then fails instead of looping forever. Only the focus
    // policy is looked at, not whether the widget is enabled.
    QWidget* firstInTabOrder = form.nextInFocusChain();
    while (firstInTabOrder != &form && !(firstInTabOrder->focusPolicy() & Qt::TabFocus))
        firstInTabOrder = firstInTabOrder->nextInFocusChain();
    QCOMPARE(firstInTabOrder, static_cast<QWidget*>(form.RichEdit1));

    const QStringList panels = AppFixture::defaultStatusPanels(false);
    // The loop below runs over the expected list, so it would not notice an additional panel. The
    // count closes that gap.
    QCOMPARE(form.StatusBar1->panelCount(), 7);
    for (int i = 0; i < panels.size(); ++i)
        QCOMPARE(form.StatusBar1->panelText(i), panels[i]);

    // Nothing of the adapter is known before the first connect.
    QCOMPARE(form.settings.serialString[0], '\0');
    // The OR of the five bytes is zero only if each of them is zero. It also promotes them to int,
    // the type of the 0 it is compared with.
    QCOMPARE(form.settings.gpioDirection | form.settings.gpioMode | form.settings.gpioSpecial |
                 form.settings.clockDivider | form.settings.gpioLatch,
             0);
    QVERIFY(app.shownMessages().isEmpty());
}

// The rows show which bits matter: 0x20 of direction and latch stands for pin 5, and 0x01 of
// special for the clock. High/Low can be used only when pin 5 is an output.
void MainWindowTest::pinControlsFromTheAdapter_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("latch");
    QTest::addColumn<int>("special");
    QTest::addColumn<int>("divider");
    QTest::addColumn<bool>("inOut");
    QTest::addColumn<bool>("highLow");
    QTest::addColumn<bool>("highLowEnabled");
    QTest::addColumn<bool>("clockOn");
    QTest::addColumn<QString>("dividerText");

    // Direction 0x00 leaves In/Out unchecked and High/Low disabled, yet latch 0x20 still checks
    // High/Low. With the clock off the field shows "00" and not the chip's divider of 10.
    QTest::newRow("pin 5 input at high, clock off") << 0x00 << 0x20 << 0x00 << 10 << false << true << false << false
                                                    << "00";
    // Divider 10 appears as "0A": two digits, upper case, with a leading zero.
    QTest::newRow("pin 5 output at low, clock on") << 0x20 << 0x00 << 0x01 << 10 << true << false << true << true
                                                   << "0A";
    // 0xDF is all bits but 0x20, and 0xFE all bits but 0x01. A check for "not zero" instead of the
    // single bit would turn the boxes on here.
    QTest::newRow("only the other bits set") << 0xDF << 0xDF << 0xFE << 0x7F << false << false << false << false
                                             << "00";
    QTest::newRow("everything set") << 0xFF << 0xFF << 0xFF << 0xFF << true << true << true << true << "FF";
}

// Loads the simulated chip, puts the controls in a different state, connects and checks that the
// controls follow the chip without changing it.
void MainWindowTest::pinControlsFromTheAdapter() {
    QFETCH(int, direction);
    QFETCH(int, latch);
    QFETCH(int, special);
    QFETCH(int, divider);
    QFETCH(bool, inOut);
    QFETCH(bool, highLow);
    QFETCH(bool, highLowEnabled);
    QFETCH(bool, clockOn);
    QFETCH(QString, dividerText);

    AppFixture app;
    // The second member is the mode byte, which has no column because no control shows it.
    const sim::GpioState before{std::uint8_t(direction), 0xFF, std::uint8_t(special), std::uint8_t(divider),
                                std::uint8_t(latch)};
    app.adapter().setGpio(before);
    // The opposite of what is expected, so that every control has to change.
    app.form().CheckBox2->setChecked(!inOut);
    app.form().CheckBox3->setChecked(!highLow);
    app.form().CheckBox4->setChecked(!clockOn);
    // "5C" is none of the expected texts, so a field that connect leaves alone is noticed.
    app.form().HexEdit3->setText(QStringLiteral("5C"));
    QVERIFY(app.connect());

    QCOMPARE(app.form().CheckBox2->isChecked(), inOut);
    QCOMPARE(app.form().CheckBox3->isChecked(), highLow);
    QCOMPARE(app.form().CheckBox3->isEnabled(), highLowEnabled);
    QCOMPARE(app.form().CheckBox4->isChecked(), clockOn);
    QCOMPARE(app.form().HexEdit3->text(), dividerText);
    // The divider can be edited only while the clock is on.
    QCOMPARE(app.form().HexEdit3->isEnabled(), clockOn);
    // Showing the adapter's state sends nothing back to it.
    QCOMPARE(app.adapter().configWrites(), 0);
    // configWrites() does not count latch writes, as the High/Low test of the pin controls shows,
    // so the chip's bytes are compared too.
    const sim::GpioState after = app.adapter().gpio();
    QCOMPARE(after.direction, before.direction);
    QCOMPARE(after.latch, before.latch);
    QCOMPARE(after.special, before.special);
    QCOMPARE(after.divider, before.divider);
}

// Disconnecting must end polling and disable the pin groups while the controls inside keep their
// last values.
void MainWindowTest::disconnectKeepsPinControlsInDisabledGroups() {
    AppFixture app;
    // Pin 5 is an output at high level and the clock runs with divider 0x33, so all three boxes
    // are checked. A reset on disconnect would show as a cleared box or as "00".
    app.adapter().setGpio({0x20, 0xFF, 0x01, 0x33, 0x20});
    QVERIFY(app.connect());
    // Polling is set up by hand, through the flag and the timer, so that disconnecting has
    // something to stop.
    app.form().polling = true;
    app.form().Timer1->start();
    // The same button connects and disconnects. Since a connection is open, this call closes it.
    app.form().Button7Click();

    QCOMPARE(app.form().windowTitle(), u"MERIVAX适配器"_s);
    QVERIFY(!app.form().polling);
    QVERIFY(!app.form().Timer1->isActive());
    QCOMPARE(app.form().Button1->text(), u"开始轮询"_s);
    QVERIFY(!app.form().GroupBox4->isEnabled());
    QVERIFY(!app.form().GroupBox7->isEnabled());
    // A disabled group does not change the check state of its boxes, so the values can still be
    // read.
    QVERIFY(app.form().CheckBox2->isChecked());
    QVERIFY(app.form().CheckBox3->isChecked());
    QVERIFY(app.form().CheckBox4->isChecked());
    QCOMPARE(app.form().HexEdit3->text(), QStringLiteral("33"));
}

// Changes the window's record directly and calls UpdateControlState, which must take caption and
// pin state from that record and from the polling flag.
void MainWindowTest::pollingCaptionAndPinsWhileConnected() {
    AppFixture app;
    QVERIFY(app.connect());
    TMainForm& form = app.form();
    // The chip is not touched: 0x20 makes pin 5 an output in the record only, and the latch value
    // below puts it at low.
    form.settings.gpioDirection = 0x20;
    form.settings.gpioLatch = 0x00;
    // The box starts opposite to latch 0x00, so the update has to clear it.
    form.CheckBox3->setChecked(true);

    form.polling = true;
    form.UpdateControlState();
    QCOMPARE(form.Button1->text(), u"结束轮询"_s);
    QVERIFY(!form.CheckBox3->isChecked());
    // Pin 5 is an output, so High/Low stays usable while polling.
    QVERIFY(form.CheckBox3->isEnabled());

    form.polling = false;
    form.UpdateControlState();
    QCOMPARE(form.Button1->text(), u"开始轮询"_s);
}

// Each row pairs one set of settings with the seven texts they must produce. Only the connected
// text ends with a separator bar.
void MainWindowTest::statusBar_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("slaveAddress");
    // The column is unsigned because the largest bit rate, 4294967295, does not fit an int.
    QTest::addColumn<uint>("bitRate");
    QTest::addColumn<int>("readTimeout");
    QTest::addColumn<int>("writeTimeout");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("sclLowTimeout");
    QTest::addColumn<QStringList>("panels");

    QTest::newRow("connected, defaults") << true << 0xA0 << 100000u << 0 << 0 << 0 << 0
                                         << QStringList{u"设备已连接  |"_s, u"设备地址:0xA0"_s, u"频率:100KHz"_s,
                                                        u"读超时:0ms"_s, u"写超时:0ms"_s, u"重试次数:0"_s,
                                                        u"SCL Low Timeout: 禁止"_s};
    // 99999 / 1000 gives 99 in integer division, and address 0x0A keeps its leading zero.
    QTest::newRow("bit rate rounded down, small address")
        << false << 0x0A << 99999u << 1000 << 65535 << 1000 << 1
        << QStringList{u"设备未连接"_s, u"设备地址:0x0A"_s, u"频率:99KHz"_s, u"读超时:1000ms"_s,
                       u"写超时:65535ms"_s, u"重试次数:1000"_s, u"SCL Low Timeout: 允许"_s};
    // 4294967295 / 1000 gives 4294967. The timeout flag -1 counts as allowed just as 1 does: only
    // 0 means forbidden.
    QTest::newRow("largest values") << true << 0xFE << 4294967295u << 65535 << 0 << 65535 << -1
                                    << QStringList{u"设备已连接  |"_s, u"设备地址:0xFE"_s, u"频率:4294967KHz"_s,
                                                   u"读超时:65535ms"_s, u"写超时:0ms"_s, u"重试次数:65535"_s,
                                                   u"SCL Low Timeout: 允许"_s};
}

// Fills the window's state by hand and calls UpdateStatusBar directly, so the texts are tested
// without an adapter.
void MainWindowTest::statusBar() {
    QFETCH(bool, connected);
    QFETCH(int, slaveAddress);
    QFETCH(uint, bitRate);
    QFETCH(int, readTimeout);
    QFETCH(int, writeTimeout);
    QFETCH(int, retries);
    QFETCH(int, sclLowTimeout);
    QFETCH(QStringList, panels);

    AppFixture app(false);
    TMainForm& form = app.form();
    form.connected = connected;
    // The columns use plain int for readable rows, and the values fit the narrower fields they are
    // cast to.
    form.settings.slaveAddress = std::uint8_t(slaveAddress);
    form.settings.bitRate = bitRate;
    form.settings.readTimeout = std::uint16_t(readTimeout);
    form.settings.writeTimeout = std::uint16_t(writeTimeout);
    form.settings.transferRetries = std::uint16_t(retries);
    form.settings.sclLowTimeout = sclLowTimeout;
    form.UpdateStatusBar();
    for (int i = 0; i < panels.size(); ++i)
        QCOMPARE(form.StatusBar1->panelText(i), panels[i]);
    form.connected = false;  // nothing was opened
}

// The null string in an item list stands for a separator, whose action has an empty text; QString
// treats null and empty as equal in comparisons.
void MainWindowTest::contextMenus_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("log") << "RichEdit1" << "PopupMenu1" << QStringList{u"清空信息"_s, u"导出信息"_s};
    QTest::newRow("data to send") << "MyMemo1" << "PopupMenu2"
                                  << QStringList{u"执行写入"_s, u"写入并校验"_s, u"载入文件"_s, u"清除缓存"_s, QString(), u"复制"_s, u"全选"_s};
    QTest::newRow("received data") << "MyMemo2" << "PopupMenu3"
                                   << QStringList{u"执行读入"_s, u"保存缓存"_s, u"清除缓存"_s, QString(), u"复制"_s, u"全选"_s};
}

// Checks the captions of a menu in order, then that a right click on its control opens that very
// menu.
void MainWindowTest::contextMenus() {
    QFETCH(QString, control);
    QFETCH(QString, menu);
    QFETCH(QStringList, items);

    AppFixture app;
    // The window has to be on the screen before a popup of it can be seen as visible.
    app.form().show();
    auto* owner = app.form().findChild<QWidget*>(control);
    auto* popup = app.form().findChild<QMenu*>(menu);
    QVERIFY(owner && popup);
    QStringList captions;
    for (const QAction* action : popup->actions())
        captions.append(action->text());
    QCOMPARE(captions, items);

    // A right click in the text area, as the window system reports it.
    auto* area = qobject_cast<QAbstractScrollArea*>(owner);
    // The event goes to the viewport, the inner widget that covers the text area and receives the
    // mouse there, so the owner has to be a scroll area.
    QVERIFY(area);
    const QPoint clickPx(10, 10);
    // The first point is relative to the viewport and the second is the same point on the screen.
    QContextMenuEvent click(QContextMenuEvent::Mouse, clickPx, area->viewport()->mapToGlobal(clickPx));
    QCoreApplication::sendEvent(area->viewport(), &click);
    // sendEvent returns only after the event is handled, so the menu must be open by now. A
    // handler that waited inside QMenu::exec() would not return here until the menu closed.
    QVERIFY(popup->isVisible());
    // An open popup holds the mouse and keyboard, so it is closed before the window goes away.
    popup->hide();
}

// Only an arrival that comes with interface data may write a log line. The other rows each change
// one of these two conditions and expect silence.
void MainWindowTest::deviceNoticesAreHandledByTheWindow_data() {
    QTest::addColumn<uint>("event");
    QTest::addColumn<bool>("interfaceBroadcast");
    QTest::addColumn<QList<LogLine>>("expectedLog");

    const QList<LogLine> arrival{{u"新的KORVELD设备插上!"_s, clBlue}};
    QTest::newRow("arrival of a bridge") << uint(platform::DBT_DEVICEARRIVAL) << true << arrival;
    QTest::newRow("other event code") << 0x0007u << true << QList<LogLine>{};
    QTest::newRow("no broadcast") << uint(platform::DBT_DEVICEARRIVAL) << false << QList<LogLine>{};
}

// Builds a device notice, hands it to the window and compares the log lines that result.
void MainWindowTest::deviceNoticesAreHandledByTheWindow() {
    QFETCH(uint, event);
    QFETCH(bool, interfaceBroadcast);
    QFETCH(QList<LogLine>, expectedLog);

    AppFixture app;
    // The pointer owns the event in both cases. sendEvent, unlike postEvent, does not take
    // ownership, so the event would otherwise leak.
    std::unique_ptr<platform::DeviceChangeEvent> notice(
        interfaceBroadcast
            ? platform::DeviceChangeEvent::interfaceNotice(event, QStringLiteral("hid#vid_10c4&pid_ea90#sim7"))
            : new platform::DeviceChangeEvent(event, QByteArray()));
    // The window takes the notice itself and does not pass it on.
    QVERIFY(QCoreApplication::sendEvent(&app.form(), notice.get()));
    // The welcome line that rightAfterStart finds in log() is not in the expected lists:
    // takeNewLog() has to leave it out.
    QCOMPARE(app.takeNewLog(), expectedLog);
}

// The exit button must close the window and write the "closed" line even though no adapter was
// opened.
void MainWindowTest::closeLogsEvenWhenNeverConnected() {
    AppFixture app(false);
    app.form().show();
    QTest::mouseClick(app.form().Button8, Qt::LeftButton);
    QVERIFY(!app.form().isVisible());
    // Exactly one line is expected, so logging the close twice would fail too.
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{u"设备已关闭"_s, clBlue}}));
}

// Measures each visible caption in its control's font and compares it with the width available,
// which catches texts cut off by the fonts installed on the machine.
void MainWindowTest::captionsFitTheirControls() {
    AppFixture app;
    QVERIFY(app.connect());  // the longest texts: "断开" and the connected status panel
    app.form().show();
    // The search is recursive and takes in unnamed widgets such as the labels inside the status
    // bar.
    for (QWidget* control : app.form().findChildren<QWidget*>()) {
        // Hidden widgets, such as closed popup menus, may not have their final size.
        if (!control->isVisible())
            continue;
        const QFontMetrics metrics(control->font());
        int textPx = 0;
        int roomPx = control->width();
        // Only the title is measured. What a group box contains is checked through its children.
        if (auto* group = qobject_cast<QGroupBox*>(control)) {
            textPx = metrics.horizontalAdvance(group->title());
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            // This branch must come before the QAbstractButton one, which would also match push
            // buttons and would count the padding in their size hint.
            textPx = metrics.horizontalAdvance(button->text());
            roomPx -= 4;  // the button's frame
        } else if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLabel*>(control)) {
            // The size hint of a check box or radio button includes its indicator, which needs
            // room as well as the text.
            textPx = control->sizeHint().width();
        } else {
            // Input fields, memos and lists can scroll their content, so no caption has to fit.
            continue;
        }
        QVERIFY2(textPx <= roomPx, qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                                  .arg(control->objectName())
                                                  .arg(textPx)
                                                  .arg(roomPx)));
    }
}

// QTEST_MAIN creates the QApplication that widgets need and then runs the slots. The .moc include
// after it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "test_main.moc"

// The window's controls with the places, captions and limits of its design. Places are parent-relative
// pixels (left, top, width, height); the log and the status strip are placed by PlaceBottomStrip.
#include "app/main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include "app/CommandGate.h"
#include "app/StatusBar.h"
#include "components/MyMemo.h"
#include "components/CaptionedGroupBox.h"
#include "components/hexEdit.h"
#include "parts/EepromParts.h"
#include "platform/FileDialog.h"
#include "platform/HandlerBoundary.h"

using namespace Qt::StringLiterals;

namespace {

template <typename Widget>
Widget* place(Widget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The frame line runs through the caption, as in the dialogs, so that the first row of controls (placed a
// few pixels below the group's top) sits inside the frame.
QGroupBox* groupBox(QWidget* parent, const QString& caption, int left, int top, int width, int height) {
    return place(new components::CaptionedGroupBox(caption, parent), left, top, width, height);
}

// Labels grow to fit their text, the counters too when they pass six digits.
TAutoSizeLabel* label(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    return new TAutoSizeLabel(text, QRect(left, top, width, height), parent);
}

// This style's drop-down button is wider than the one the design was drawn with, so at its design width
// the list shows "24C25" for "24C256". It keeps its place and grows to the right, inside its group, until
// the longest type name shows whole.
void FitTypeListToItsNames(QComboBox& list) {
    const int room = list.parentWidget()->width() - list.x() - 4;
    list.resize(std::clamp(list.sizeHint().width(), list.width(), std::max(list.width(), room)), list.height());
}

QPushButton* button(QWidget* parent, const QString& caption, int left, int top, int width, int height) {
    return place(new QPushButton(caption, parent), left, top, width, height);
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, bool checked, int left, int top, int width,
                    int height) {
    auto* box = place(new QCheckBox(caption, parent), left, top, width, height);
    box->setChecked(checked);
    return box;
}

QRadioButton* radioButton(QWidget* parent, const QString& caption, bool checked, int left, int top, int width,
                          int height) {
    auto* radio = place(new QRadioButton(caption, parent), left, top, width, height);
    radio->setChecked(checked);
    return radio;
}

// A hex view: 16 bytes a row, an 11-pixel fixed-width face, the vertical scroll bar always shown.
TMyMemo* hexMemo(QWidget* parent, bool readOnly, int left, int top, int width, int height) {
    auto* view = place(new TMyMemo(parent), left, top, width, height);
    view->setReadOnly(readOnly);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")});
    font.setPixelSize(11);
    view->setFont(font);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setBytesOfEachLine(LEN_SIXTEEN);
    return view;
}

THexEdit* hexEdit(QWidget* parent, int maxLength, int left, int top, int width, int height) {
    auto* field = place(new THexEdit(parent), left, top, width, height);
    field->setMaxLength(maxLength);
    field->setText(QStringLiteral("00"));
    return field;
}

// maxLength 0: no limit of its own. digitsOnly: only 0-9 can be typed.
QLineEdit* edit(QWidget* parent, const QString& text, int maxLength, bool digitsOnly, int left, int top,
                int width, int height) {
    auto* field = place(new QLineEdit(parent), left, top, width, height);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    if (digitsOnly)
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setText(text);
    return field;
}

// The design's sizes were made for Tahoma; with another face a caption may need a few more pixels. Those
// controls grow to the right rather than cut their text.
void widenToFitCaption(QWidget* control) {
    const int neededPx = control->sizeHint().width();
    if (neededPx > control->width())
        control->resize(neededPx, control->height());
}

}  // namespace

void TMainForm::CreateControls() {
    // The activity log comes first: the tab order follows the order in which controls are made, and the
    // log is first in it. It is placed with the status strip by PlaceBottomStrip.
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setReadOnly(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setTextColor(TColorToQColor(clBlue));
    RichEdit1->setFocusPolicy(Qt::StrongFocus);  // read-only, but reached with the Tab key

    // Top row: modes, device selection, pins and commands.
    GroupBox6 = groupBox(this, u"操作模式"_s, 8, 4, 164, 63);
    RadioButton3 = radioButton(GroupBox6, u"定时"_s, false, 16, 18, 65, 17);
    RadioButton4 = radioButton(GroupBox6, u"手动"_s, true, 16, 38, 65, 17);
    Edit2 = edit(GroupBox6, QStringLiteral("1000"), 5, true, 72, 15, 49, 21);
    StaticText4 = label(GroupBox6, u"毫秒"_s, 127, 18, 28, 17);

    GroupBox5 = groupBox(this, u"操作方式"_s, 178, 4, 109, 63);
    RadioButton5 = radioButton(GroupBox5, u"读操作"_s, true, 11, 18, 65, 17);
    RadioButton6 = radioButton(GroupBox5, u"写操作"_s, false, 11, 38, 65, 17);

    GroupBox3 = groupBox(this, u"设备选择"_s, 293, 4, 104, 63);
    CheckBox1 = checkBox(GroupBox3, QStringLiteral("EEPROM"), true, 19, 18, 70, 17);
    ComboBox1 = place(new QComboBox(GroupBox3), 18, 38, 60, 21);
    ComboBox1->setEditable(false);
    for (int type = 0; type < eeprom::kTypeCount; ++type) ComboBox1->addItem(QLatin1String(eeprom::PartAt(type)->name));
    ComboBox1->setCurrentIndex(2);
    FitTypeListToItsNames(*ComboBox1);

    GroupBox4 = groupBox(this, u"IO配置"_s, 406, 4, 83, 63);
    CheckBox2 = checkBox(GroupBox4, QStringLiteral("In/Out"), true, 11, 18, 69, 17);
    CheckBox3 = checkBox(GroupBox4, QStringLiteral("High/Low"), true, 11, 38, 70, 17);

    GroupBox7 = groupBox(this, u"时钟配置"_s, 495, 4, 99, 63);
    CheckBox4 = checkBox(GroupBox7, QStringLiteral("CLK Enable"), false, 12, 18, 70, 17);
    HexEdit3 = hexEdit(GroupBox7, 2, 12, 37, 22, 21);
    HexEdit3->setEnabled(false);
    StaticText5 = label(GroupBox7, u"分频系数"_s, 40, 42, 52, 17);

    Button7 = button(this, u"连  接"_s, 603, 11, 60, 25);
    Button8 = button(this, u"退  出"_s, 603, 39, 60, 25);
    Button2 = button(this, u"设  置"_s, 668, 11, 60, 25);
    Button6 = button(this, u"复  位"_s, 668, 39, 60, 25);
    Button1 = button(this, u"开始轮询"_s, 732, 11, 60, 25);
    Button3 = button(this, u"关  于"_s, 732, 39, 60, 25);

    // Middle: the receive side (left) and the send side (right).
    GroupBox1 = groupBox(this, u"接收"_s, 8, 73, 392, 329);
    StaticText1 = label(GroupBox1, u"读参数"_s, 23, 18, 40, 17);
    // The read parameter's parent is the window itself; it lies over GroupBox1 beside its caption.
    HexEdit1 = hexEdit(this, 16, 88, 85, 65, 21);
    StaticText2 = label(GroupBox1, u"读长度"_s, 23, 40, 40, 17);
    Edit1 = edit(GroupBox1, QStringLiteral("16"), 0, false, 80, 35, 65, 21);
    Button4 = button(GroupBox1, u"执行读出"_s, 179, 12, 53, 21);
    Button14 = button(GroupBox1, u"保存缓存"_s, 238, 12, 53, 21);
    Button13 = button(GroupBox1, u"清除缓存"_s, 297, 12, 53, 21);
    Label34 = label(GroupBox1, u"接收计数"_s, 240, 40, 48, 13);
    Label35 = label(GroupBox1, QStringLiteral("000000"), 301, 40, 36, 13);
    MyMemo2 = hexMemo(GroupBox1, true, 3, 63, 386, 263);

    GroupBox2 = groupBox(this, u"发送"_s, 403, 73, 398, 329);
    StaticText3 = label(GroupBox2, u"写参数"_s, 23, 18, 40, 17);
    HexEdit2 = hexEdit(GroupBox2, 8, 69, 12, 65, 21);
    Label1 = label(GroupBox2, u"写长度"_s, 24, 41, 36, 13);
    Edit3 = edit(GroupBox2, QStringLiteral("0"), 1, true, 69, 36, 65, 21);
    Button5 = button(GroupBox2, u"执行写入"_s, 171, 12, 53, 21);
    Button16 = button(GroupBox2, u"载入文件"_s, 235, 12, 53, 21);
    Button17 = button(GroupBox2, u"清除缓存"_s, 297, 12, 53, 21);
    Label37 = label(GroupBox2, u"发送计数"_s, 240, 40, 48, 13);
    Label38 = label(GroupBox2, QStringLiteral("000000"), 310, 40, 36, 13);
    MyMemo1 = hexMemo(GroupBox2, false, 3, 63, 392, 263);
    HexEdit1->raise();  // above GroupBox1, which was made before it

    // Bottom: below the log, the strip that holds the status bar.
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::NoFrame);
    StatusBar1 = new TStatusBar(Panel1);
    StatusBar1->setPanelWidthsPx({80, 100, 95, 95, 95, 108, 50});
    PlaceBottomStrip();

    // Components without a place of their own.
    SaveDialog1 = new TFileDialog(TFileDialog::Kind::Save, this);
    SaveDialog1->Filter = QStringLiteral("dat file (*.dat)|*.dat|all file (*.*)|*.*");
    SaveDialog1->Options = TFileDialog::ofOverwritePrompt | TFileDialog::ofHideReadOnly | TFileDialog::ofEnableSizing;
    OpenDialog1 = new TFileDialog(TFileDialog::Kind::Open, this);
    OpenDialog1->Filter = QStringLiteral("dat file (*.dat)|*.dat|all file (*.*)|*.*");

    PopupMenu1 = new QMenu(this);
    Save1 = PopupMenu1->addAction(u"清空信息"_s);
    Save2 = PopupMenu1->addAction(u"导出信息"_s);
    PopupMenu2 = new QMenu(this);
    N1 = PopupMenu2->addAction(u"执行写入"_s);
    N7 = PopupMenu2->addAction(u"写入并校验"_s);
    N2 = PopupMenu2->addAction(u"载入文件"_s);
    N3 = PopupMenu2->addAction(u"清除缓存"_s);
    MyMemo1->AddCopyActions(PopupMenu2);
    PopupMenu3 = new QMenu(this);
    N4 = PopupMenu3->addAction(u"执行读入"_s);
    N5 = PopupMenu3->addAction(u"保存缓存"_s);
    N6 = PopupMenu3->addAction(u"清除缓存"_s);
    MyMemo2->AddCopyActions(PopupMenu3);

    // Created enabled at 1000 ms, as the class library's timer is; start-up stops it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer1->start();

    // Every control answers to its design name (findChild, style sheets, accessibility).
    const std::pair<QObject*, const char*> designNames[] = {
        {GroupBox6, "GroupBox6"}, {RadioButton3, "RadioButton3"}, {RadioButton4, "RadioButton4"},
        {Edit2, "Edit2"}, {StaticText4, "StaticText4"}, {GroupBox5, "GroupBox5"},
        {RadioButton5, "RadioButton5"}, {RadioButton6, "RadioButton6"}, {GroupBox3, "GroupBox3"},
        {CheckBox1, "CheckBox1"}, {ComboBox1, "ComboBox1"}, {GroupBox4, "GroupBox4"}, {CheckBox2, "CheckBox2"},
        {CheckBox3, "CheckBox3"}, {GroupBox7, "GroupBox7"}, {CheckBox4, "CheckBox4"},
        {HexEdit3, "HexEdit3"}, {StaticText5, "StaticText5"}, {Button7, "Button7"}, {Button8, "Button8"}, {Button2, "Button2"},
        {Button6, "Button6"}, {Button1, "Button1"}, {Button3, "Button3"}, {GroupBox1, "GroupBox1"},
        {StaticText1, "StaticText1"}, {HexEdit1, "HexEdit1"}, {StaticText2, "StaticText2"}, {Edit1, "Edit1"},
        {Button4, "Button4"}, {Button14, "Button14"}, {Button13, "Button13"}, {Label34, "Label34"},
        {Label35, "Label35"}, {MyMemo2, "MyMemo2"}, {GroupBox2, "GroupBox2"}, {StaticText3, "StaticText3"}, {HexEdit2, "HexEdit2"},
        {Label1, "Label1"}, {Edit3, "Edit3"}, {Button5, "Button5"},
        {Button16, "Button16"}, {Button17, "Button17"}, {Label37, "Label37"}, {Label38, "Label38"},
        {MyMemo1, "MyMemo1"}, {RichEdit1, "RichEdit1"}, {Panel1, "Panel1"}, {StatusBar1, "StatusBar1"},
        {PopupMenu1, "PopupMenu1"}, {Save1, "Save1"}, {Save2, "Save2"}, {PopupMenu2, "PopupMenu2"}, {N1, "N1"}, {N7, "N7"},
        {N2, "N2"}, {N3, "N3"}, {PopupMenu3, "PopupMenu3"}, {N4, "N4"}, {N5, "N5"}, {N6, "N6"},
        {Timer1, "Timer1"},
    };
    for (const auto& [control, name] : designNames)
        if (control)
            control->setObjectName(QString::fromLatin1(name));

    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))
            widenToFitCaption(control);
    }
}

void TMainForm::PlaceBottomStrip() {
    constexpr int kLogHeightPx = 64;
    constexpr int kStripHeightPx = 30;
    constexpr int kStatusMarginPx = 4;
    constexpr int kStatusWidthPx = 797;
    RichEdit1->setGeometry(0, height() - kStripHeightPx - kLogHeightPx, width(), kLogHeightPx);
    Panel1->setGeometry(0, height() - kStripHeightPx, width(), kStripHeightPx);
    StatusBar1->setGeometry(kStatusMarginPx, kStatusMarginPx, kStatusWidthPx, kStripHeightPx - 2 * kStatusMarginPx);
}

// Every handler is connected through ConnectHandler: what one throws (a number that does not convert) is
// shown in the error box at the handler's edge and the window carries on with the next event. Each
// control that matters to a bus command is registered here once with its role (app/CommandGate.h).
void TMainForm::ConnectHandlers() {
    using platform::ConnectHandler;
    constexpr CommandRole starts = CommandRole::StartsCommand;
    struct Button {
        QPushButton* control;
        void (TMainForm::*handler)();
        CommandRole role;
    };
    const Button buttons[] = {
        {Button2, &TMainForm::Button2Click, starts},   {Button3, &TMainForm::Button3Click, starts},
        {Button4, &TMainForm::Button4Click, starts},   {Button5, &TMainForm::Button5Click, starts},
        {Button6, &TMainForm::Button6Click, starts},   {Button7, &TMainForm::Button7Click, starts},
        {Button13, &TMainForm::Button13Click, starts}, {Button14, &TMainForm::Button14Click, starts},
        {Button16, &TMainForm::Button16Click, starts}, {Button17, &TMainForm::Button17Click, starts},
        {Button8, &TMainForm::Button8Click, CommandRole::EndsCommand},  // 退出: cancels, then closes
    };
    for (const auto& [control, handler, role] : buttons) {
        ConnectHandler(control, &QPushButton::clicked, this, handler);
        commandGate->Register(control, role);
    }
    // While polling it stops the repetition; otherwise it would start one and is inert.
    ConnectHandler(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    commandGate->Register(Button1, CommandRole::EndsCommand, [this] { return polling; });
    // The inputs of a command, and the pins, which a command must not meet half changed.
    for (QWidget* input : std::initializer_list<QWidget*>{GroupBox4, GroupBox7, CheckBox1, ComboBox1, HexEdit1, Edit1,
                                                          HexEdit2, Edit3})
        commandGate->Register(input, starts);
    // The polling period and mode, the views and the log.
    for (QWidget* live : std::initializer_list<QWidget*>{Edit2, RadioButton3, RadioButton4, RadioButton5, RadioButton6,
                                                         MyMemo1, MyMemo2, RichEdit1})
        commandGate->Register(live, CommandRole::StaysLive);

    // clicked: raised by the user's clicks only, so that the window's own updates of these boxes
    // (UpdateControlState) never reach the adapter.
    ConnectHandler(CheckBox2, &QCheckBox::clicked, this, &TMainForm::CheckBox2Click);
    ConnectHandler(CheckBox3, &QCheckBox::clicked, this, &TMainForm::CheckBox3Click);
    ConnectHandler(CheckBox4, &QCheckBox::clicked, this, &TMainForm::CheckBox4Click);
    // textEdited: the user's edits only, not the window's own setText.
    ConnectHandler(HexEdit3, &QLineEdit::textEdited, this, &TMainForm::HexEdit3Change);

    struct Item {
        QAction* action;
        void (TMainForm::*handler)();
        CommandRole role;
    };
    const Item actions[] = {
        {Save1, &TMainForm::Save1Click, CommandRole::StaysLive}, {Save2, &TMainForm::Save2Click, starts},
        {N1, &TMainForm::N1Click, starts}, {N7, &TMainForm::N7Click, starts}, {N2, &TMainForm::N2Click, starts},
        {N3, &TMainForm::N3Click, starts}, {N4, &TMainForm::N4Click, starts}, {N5, &TMainForm::N5Click, starts},
        {N6, &TMainForm::N6Click, starts},
    };
    for (const auto& [action, handler, role] : actions) {
        ConnectHandler(action, &QAction::triggered, this, handler);
        commandGate->Register(action, role);
    }

    ConnectHandler(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    ConnectHandler(MyMemo1, &TMyMemo::OnChange, this, &TMainForm::MyMemo1Change);
    ConnectHandler(MyMemo2, &TMyMemo::OnChange, this, &TMainForm::MyMemo2Change);

    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(RichEdit1->viewport()->mapToGlobal(pos)); });
    // The send and receive views offer their commands at the cursor: the send side's (PopupMenu2) on the
    // data to send, the receive side's (PopupMenu3) on the received data.
    MyMemo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MyMemo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->popup(MyMemo1->viewport()->mapToGlobal(pos)); });
    MyMemo2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MyMemo2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(MyMemo2->viewport()->mapToGlobal(pos)); });
}

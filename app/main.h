// The main window: controls, connection state, the activity log and every command of the utility.
// Its methods live in files by concern: MainForm.cpp (construction, lifecycle), MainFormLayout.cpp
// (controls), ActivityLog.cpp, ControlState.cpp, Connection.cpp, Transfer.cpp, GenericCommands.cpp,
// EepromCommands.cpp, Polling.cpp, PinControls.cpp, BufferCommands.cpp, DialogCommands.cpp, BusCommand.cpp;
// its bus commands pass the command gate (CommandGate.h), where each control has its role.
#pragma once

#include <QColor>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "adapter/AdapterSettings.h"
#include "adapter/HidSmbus.h"
#include "components/AutoSizeLabel.h"  // the labels' setText is the one that fits them to their text
#include "core/AdapterSession.h"
#include "app/LogColour.h"
#include "core/Reporting.h"
#include "platform/DeviceNotify.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimer;
class QAction;
class THexEdit;
class TMyMemo;
class TStatusBar;
class TFileDialog;
class TCommandProgress;
class CommandGate;
namespace core {
class TransferEngine;
enum class Outcome;
}  // namespace core

// The colour of a log line as the screen paints it (red in the lowest byte of a TColor).
inline QColor TColorToQColor(TColor color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    // --- controls (names and kinds of the window's design) ---
    QGroupBox* GroupBox6 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QLineEdit* Edit2 = nullptr;
    TAutoSizeLabel* StaticText4 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QRadioButton* RadioButton5 = nullptr;
    QRadioButton* RadioButton6 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    THexEdit* HexEdit3 = nullptr;
    TAutoSizeLabel* StaticText5 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;

    QGroupBox* GroupBox1 = nullptr;
    TAutoSizeLabel* StaticText1 = nullptr;
    THexEdit* HexEdit1 = nullptr;
    TAutoSizeLabel* StaticText2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button14 = nullptr;
    QPushButton* Button13 = nullptr;
    TAutoSizeLabel* Label34 = nullptr;
    TAutoSizeLabel* Label35 = nullptr;
    TMyMemo* MyMemo2 = nullptr;

    QGroupBox* GroupBox2 = nullptr;
    TAutoSizeLabel* StaticText3 = nullptr;
    THexEdit* HexEdit2 = nullptr;
    TAutoSizeLabel* Label1 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button16 = nullptr;
    QPushButton* Button17 = nullptr;
    TAutoSizeLabel* Label37 = nullptr;
    TAutoSizeLabel* Label38 = nullptr;
    TMyMemo* MyMemo1 = nullptr;

    QTextEdit* RichEdit1 = nullptr;
    QFrame* Panel1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;

    TFileDialog* SaveDialog1 = nullptr;
    TFileDialog* OpenDialog1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Save2 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N7 = nullptr;  // "写入并校验": an EEPROM write read back and compared
    QMenu* PopupMenu3 = nullptr;
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;
    QAction* N6 = nullptr;
    QTimer* Timer1 = nullptr;
    // The progress of a long bus command, with its cancel button, at the right end of the status strip.
    TCommandProgress* CommandProgress1 = nullptr;

    // --- state owned by the window ---
    bool connected = false;
    bool polling = false;
    HID_SMBUS_DEVICE deviceHandle = 0;
    AdapterSettings settings{};
    // The bus settings the open bridge last accepted (empty since the open until it accepts some): what it
    // runs with, whatever the record says after a refused change. The transfer engine's bounds use them.
    std::optional<AdapterSettings> acceptedSettings;
    std::uint32_t sentCount = 0;

    // Each line of RichEdit1 keeps the TColor it was written with in this text-format property, beside
    // the QColor it is painted in.
    static constexpr int LogColorProperty = 0x100000 + 1;  // QTextFormat::UserProperty + 1

    // --- the window's own methods ---
    void AddLog(const QString& text, TColor color);
    void UpdateControlState();
    void UpdateStatusBar();
    void OnDeviceChange(std::uint32_t event, const platform::DEV_BROADCAST_HDR* broadcast);
    // A bus command runs (app/CommandGate.h).
    bool CommandRunning() const;
    // Asks the running command to stop at its next request or status poll; nothing when none runs.
    void CancelCommand();
    bool TransferWrite(std::uint8_t slaveAddress, const std::uint8_t* data, std::uint16_t length);
    bool TransferRead(std::uint8_t slaveAddress, std::uint8_t* destination, std::uint16_t count,
                      std::uint8_t targetAddressSize, const std::uint8_t* targetAddress);
    void EepromRead();
    // thenVerify: read the range back afterwards and compare ("写入并校验").
    void EepromWrite(bool thenVerify = false);

public slots:
    // --- event handlers ---
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button13Click();
    void Button14Click();
    void Button16Click();
    void Button17Click();
    void Save1Click();
    void Save2Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N5Click();
    void N6Click();
    void N7Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void HexEdit3Change();
    void MyMemo1Change();
    void MyMemo2Change();
    void Timer1Timer();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // --- the window's own methods, used by its handlers only ---
    void LoadDefaultSettings();
    bool FindAdapter(std::uint32_t& deviceIndex);
    void RegisterDeviceNotify();
    void UnregisterDeviceNotify();
    // The open adapter as the bus core sees it: handle, settings record and the accepted bus settings.
    core::AdapterSession Session() const;
    // Runs the bus work of one command on the bus core, off the window's thread, and returns when it has
    // ended: job gets a transfer engine on a copy of Session() whose lines reach AddLog as they are made.
    // Meanwhile the window stays alive but the controls registered as starting a command are inert (and
    // the send view refuses edits when the command sends it), device notices, a close and input wait for
    // the end, Escape and the cancel button cancel. A command expected to take longer than about half a
    // second shows its progress (of totalBytes). Refused (Failed, nothing logged) while a command runs:
    // the one check of that, for every handler.
    core::Outcome RunBusCommand(const std::function<core::Outcome(core::TransferEngine&)>& job,
                                std::chrono::microseconds expected, std::uint64_t totalBytes, bool sendsSendBuffer);
    // The send buffer's bytes as the user left them: edits still on their way to the buffer are applied first.
    std::vector<std::uint8_t> SendBufferSnapshot();
    // The read length of Edit1 (a non-number throws EConvertError); false after its red line when it is 0
    // or, taken as unsigned, above maxBytes.
    bool ReadLengthWithin(std::uint32_t maxBytes, std::uint32_t& length);
    // A completed read: appended to the receive buffer, the receive counter, the summary line, the view at
    // its last line.
    void ShowReadData(const std::uint8_t* bytes, std::uint32_t length);

    void CreateCommandRunner();
    void CreateControls();
    void ConnectHandlers();
    void PlaceBottomStrip();

    platform::HDEVNOTIFY notifyHandle = 0;
    bool pollingPeriodErrorShown = false;  // an unusable period while polling is reported once
    bool formDestroyed = false;  // FormDestroy runs once: from the destructor (closing does not run it)

    // One command at a time, the controls' roles around it, the held input and what waits for its end.
    CommandGate* commandGate = nullptr;
};

// The one main window of the running program (assigned before the window's start-up code runs).
extern TMainForm* MainForm;

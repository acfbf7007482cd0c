// One bus command at a time, with the window alive around it.
//
// The bus work runs on a thread of its own (BusCommandRunner) while the command's entry point waits in a
// local event loop: the window repaints and answers input throughout, and a bridge call that takes long
// (the library waits up to a second for an answer) holds only the worker. Waits that pump the window's
// events between polls were the alternative; they would keep every bridge call on the window's thread,
// and the bus core would have to know about an event loop that a command-line tool does not have.
//
// Around the work: the controls that start a command or change its inputs are inert and come back as they
// were; the send view takes no edit while a write sends it (the write sends a copy taken at its start);
// the keyboard focus leaves a control that goes inert, so that keys typed meanwhile land nowhere instead
// of in a neighbour, and a text field gets its caret and selection back exactly as they were. Keys typed
// meanwhile into a text field that went inert, and keys and clicks meant for the send view during a
// write, wait for the command's end and are then taken in their order: polling runs a command every few
// milliseconds under the user's typing, and a key refused here and there would leave half bytes and
// shifted digits. The window's command shortcuts wait like clicks.
//
// After the command: first its own result (its lines, its data in the view: the entry point has returned),
// then the device notices, a close and a polling tick that arrived meanwhile, in their order, as they
// were when a command held the window's thread, then the held input, each against the state that the one
// before left: a click held during a read meets the window as the unplug that came with it left it. Until
// all of that has been taken up, whatever else arrives waits behind it.
#include "app/main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <deque>
#include <functional>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/BusCommandRunner.h"
#include "app/CommandProgress.h"
#include "app/StatusBar.h"
#include "components/MyMemo.h"
#include "components/hexEdit.h"
#include "core/TransferEngine.h"
#include "platform/HandlerBoundary.h"

namespace {

// Commands expected to take longer than this show their progress.
constexpr std::chrono::milliseconds kProgressShownFrom{500};

// One event held for its control, to be taken in its turn.
struct HeldEvent {
    QPointer<QObject> target;
    std::unique_ptr<QEvent> event;
    QPointer<QWidget> focus;  // for a press: the control it gives the focus to
};

// The one holder of input while the window waits for a command: from the command's start until what
// arrived during it has been taken up. During the command, Escape, wherever it is typed in the window,
// cancels it; the input that must wait for the command's end is held, in its order, for its control. A
// click on a control that went inert waits too, and so does everything the window gets after it (the
// keys typed next are meant for the control clicked), except Escape and what stays live to end the
// command; the window's command shortcuts wait like clicks. Once the command has ended, everything the
// window gets waits behind what arrived during it.
class CommandInput : public QObject {
public:
    // waiting: whether the window waits for a command now; later: takes what is held once no command
    // runs any more, behind what waits already.
    CommandInput(TMainForm& form, std::function<bool()> waiting, std::function<void(HeldEvent)> later)
        : m_form(form), m_waiting(std::move(waiting)), m_later(std::move(later)) {}
    ~CommandInput() override { StopWatching(); }

    void StartCommand(QWidget* parkedTextField, bool holdSendView, std::vector<QWidget*> inert) {
        m_commandRunning = true;
        m_keyTarget = parkedTextField;
        m_holdSendView = holdSendView;
        m_holdingAll = false;
        m_inert = std::move(inert);
        if (!m_watching) qApp->installEventFilter(this);
        m_watching = true;
    }

    // The input held during the command, in order. From now on all of the window's input is held; the
    // keys go where the focus is, or, after a held click, to the control clicked.
    std::vector<HeldEvent> EndCommand() {
        m_commandRunning = false;
        if (!m_holdingAll) m_keyTarget = nullptr;
        m_holdingAll = true;
        m_holdSendView = false;
        m_inert.clear();
        return std::move(m_held);
    }

    void StopWatching() {
        if (m_watching) qApp->removeEventFilter(this);
        m_watching = false;
        m_keyTarget = nullptr;
    }

    // A held event goes to its control as the window system would have delivered it, with its own
    // follow-ups (the memo corrects its cells with events it posts to itself) before the next one. A
    // held press gives the focus first. A control that is gone or inert by now takes nothing.
    static void Deliver(const HeldEvent& held) {
        if (!held.target) return;
        if (held.focus && held.focus->isEnabled() && held.focus->isVisible()) held.focus->setFocus(Qt::MouseFocusReason);
        QCoreApplication::sendEvent(held.target, held.event.get());
        QCoreApplication::sendPostedEvents(held.target);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Shortcut) {
            auto* action = qobject_cast<QAction*>(watched);
            return action && m_form.actions().contains(action) && m_waiting() && Hold(watched, event);
        }
        const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        const bool mouse = press || type == QEvent::MouseButtonRelease ||
                           (type == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton);
        if (!key && !mouse && type != QEvent::InputMethod) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != &m_form || !m_waiting()) return false;
        if (m_commandRunning) {
            if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                m_form.CancelCommand();
                return true;
            }
            if (mouse && EndsTheCommand(widget)) return false;
            if (press && !m_holdingAll && IsInert(widget)) m_holdingAll = true;
        }
        if (m_holdingAll) {
            if (press) {
                QWidget* focus = ClickFocusOf(widget);
                if (focus) m_keyTarget = focus;
                return Hold(widget, event, focus);
            }
            if (key || type == QEvent::InputMethod) return Hold(m_keyTarget ? m_keyTarget.data() : widget, event);
            return Hold(widget, event);
        }
        // The window holds the focus for the text field it took it from: the keys are the field's.
        if (key && widget == &m_form && m_keyTarget) return Hold(m_keyTarget, event);
        if (m_holdSendView) {
            TMyMemo* sendView = m_form.MyMemo1;
            if (widget == sendView && !mouse) return Hold(sendView, event);
            if (widget == sendView->viewport() && mouse) return Hold(widget, event);
        }
        return false;
    }

private:
    // Taken: the application offers an event nobody accepted to the control's parents, which must not
    // hold it once more.
    bool Hold(QObject* target, QEvent* event, QWidget* focus = nullptr) {
        HeldEvent held{target, std::unique_ptr<QEvent>(event->clone()), focus};
        if (m_commandRunning)
            m_held.push_back(std::move(held));
        else
            m_later(std::move(held));
        event->accept();
        return true;
    }

    bool IsInert(const QWidget* widget) const {
        for (const QWidget* control : m_inert)
            if (control && (control == widget || control->isAncestorOf(widget)) && !widget->isEnabled()) return true;
        return false;
    }

    // The cancel button, the polling button (while polling it stops the repetition) and the exit button.
    bool EndsTheCommand(const QWidget* widget) const {
        for (const QWidget* control :
             std::initializer_list<const QWidget*>{m_form.CommandProgress1, m_form.Button1, m_form.Button8})
            if (control && (control == widget || control->isAncestorOf(widget))) return true;
        return false;
    }

    // The control that a click on widget gives the focus to once it is enabled.
    static QWidget* ClickFocusOf(QWidget* widget) {
        for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if ((w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) return w;
        return nullptr;
    }

    TMainForm& m_form;
    std::function<bool()> m_waiting;
    std::function<void(HeldEvent)> m_later;
    bool m_watching = false;
    bool m_commandRunning = false;
    QPointer<QWidget> m_keyTarget;
    bool m_holdSendView = false;
    bool m_holdingAll = false;
    std::vector<QWidget*> m_inert;
    std::vector<HeldEvent> m_held;
};

// A text field's caret and the other end of its selection (the caret itself when nothing is selected):
// what a field loses when the focus leaves it, and gets back exactly when it comes back.
struct FieldCaret {
    int anchor = 0;
    int caret = 0;

    static FieldCaret Of(const QLineEdit& field) {
        const int caret = field.cursorPosition();
        if (!field.hasSelectedText()) return {caret, caret};
        return {caret == field.selectionStart() ? field.selectionEnd() : field.selectionStart(), caret};
    }
    void ApplyTo(QLineEdit& field) const {
        if (anchor == caret)
            field.setCursorPosition(caret);
        else
            field.setSelection(anchor, caret - anchor);  // a negative length leaves the caret at the start
    }
};

}  // namespace

struct TMainForm::CommandFreeze {
    std::vector<std::pair<QPointer<QWidget>, bool>> controls;  // with whether each was enabled
    std::vector<std::pair<QPointer<QAction>, bool>> actions;
    QPointer<QWidget> focus;  // the control that had the focus when it went inert
    FieldCaret focusCaret;    // the caret and selection of that control, a text field
    bool sendsSendBuffer = false;
    bool sendViewWasReadOnly = false;
};

// What arrived while the window waited for a command, taken up in order once it has ended: device
// notices, a close and a polling tick as they came during the command, then the input held during it,
// then what came after it while the window was still waiting.
struct TMainForm::AfterCommand {
    enum class Kind { Notice, Close, Tick, Input };
    Kind kind;
    std::unique_ptr<platform::DeviceChangeEvent> notice;
    HeldEvent input;
};

struct TMainForm::CommandWaits {
    std::unique_ptr<CommandInput> input;
    std::deque<AfterCommand> queue;
    bool takingUp = false;       // one of them is being taken up: what arrives meanwhile is not held
    bool takeUpQueued = false;
};

void TMainForm::CreateCommandRunner() {
    CommandProgress1 = new TCommandProgress(StatusBar1);
    CommandProgress1->setObjectName(QStringLiteral("CommandProgress1"));
    StatusBar1->addTrailingWidget(CommandProgress1);
    connect(CommandProgress1->Button18, &QPushButton::clicked, this, &TMainForm::CancelCommand);
    commandRunner = new BusCommandRunner(
        [this](const QString& text, TColor color) { AddLog(text, color); },
        [this](std::uint64_t doneBytes, std::uint64_t totalBytes) {
            if (CommandProgress1->isVisible()) CommandProgress1->Update(doneBytes, totalBytes);
        },
        this);
    commandWaits = std::make_shared<CommandWaits>();
    commandWaits->input = std::make_unique<CommandInput>(
        *this, [this] { return WaitsForCommand(); },
        [this](HeldEvent held) { commandWaits->queue.push_back(AfterCommand{AfterCommand::Kind::Input, nullptr, std::move(held)}); });
}

bool TMainForm::CommandRunning() const { return commandRunner != nullptr && commandRunner->running(); }

void TMainForm::CancelCommand() {
    if (CommandRunning()) commandRunner->Cancel();
}

std::vector<std::uint8_t> TMainForm::SendBufferSnapshot() {
    // The memo finishes a typed digit with events it posts to itself; they belong to input that came
    // before this command.
    QCoreApplication::sendPostedEvents(MyMemo1);
    const unsigned char* bytes = MyMemo1->GetBuf();
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + MyMemo1->GetBufSize()) : std::vector<std::uint8_t>{};
}

core::Outcome TMainForm::RunBusCommand(const std::function<core::Outcome(core::TransferEngine&)>& job,
                                       std::chrono::microseconds expected, std::uint64_t totalBytes,
                                       bool sendsSendBuffer) {
    if (CommandRunning()) return core::Outcome::Failed;
    const core::AdapterSession session = Session();
    BeginCommand(expected, totalBytes, sendsSendBuffer);
    core::Outcome outcome = core::Outcome::Failed;
    try {
        outcome = commandRunner->Run([&session, &job](const core::Reporter& reporter) {
            core::TransferEngine engine(session, reporter);
            return job(engine);
        });
    } catch (...) {
        EndCommand();
        throw;
    }
    EndCommand();
    return outcome;
}

void TMainForm::BeginCommand(std::chrono::microseconds expected, std::uint64_t totalBytes, bool sendsSendBuffer) {
    commandFreeze = std::make_shared<CommandFreeze>();
    CommandFreeze& freeze = *commandFreeze;
    // Read, write, load, clear, save, settings, About, connect, reset, polling start, the pins, the EEPROM
    // choice and the parameter and length fields. The ones that open a window of their own are among them,
    // since that window's loop would hold the command's end until it closed.
    for (QWidget* control : std::initializer_list<QWidget*>{
             Button4, Button5, Button16, Button17, Button13, Button14, Button2, Button3, Button7, Button6, Button1,
             GroupBox4, GroupBox7, CheckBox1, ComboBox1, HexEdit1, Edit1, HexEdit2, Edit3})
        freeze.controls.emplace_back(control, !control->testAttribute(Qt::WA_ForceDisabled));
    for (QAction* action : {N1, N2, N3, N4, N5, N6, Save2}) freeze.actions.emplace_back(action, action->isEnabled());

    QWidget* focused = QApplication::focusWidget();
    for (const auto& [control, enabled] : freeze.controls) {
        if (focused && (focused == control || control->isAncestorOf(focused))) {
            freeze.focus = focused;
            // A text field drops its selection when the focus leaves it; it gets it back at the end.
            if (const auto* field = qobject_cast<QLineEdit*>(focused)) freeze.focusCaret = FieldCaret::Of(*field);
            setFocus(Qt::OtherFocusReason);  // keys go to the window, which takes nothing but Escape
        }
    }
    ApplyCommandInertness();

    freeze.sendsSendBuffer = sendsSendBuffer;
    if (sendsSendBuffer) {
        freeze.sendViewWasReadOnly = MyMemo1->isReadOnly();
        MyMemo1->setReadOnly(true);
    }
    std::vector<QWidget*> inert;
    for (const auto& [control, enabled] : freeze.controls) inert.push_back(control);
    commandWaits->input->StartCommand(qobject_cast<QLineEdit*>(freeze.focus.data()), sendsSendBuffer, std::move(inert));
    if (expected > kProgressShownFrom) CommandProgress1->Start(totalBytes);
}

// Also after a stop of polling during a command, whose refresh enabled the connected controls again.
void TMainForm::ApplyCommandInertness() {
    if (!commandFreeze) return;
    for (const auto& [control, enabled] : commandFreeze->controls) {
        // While polling, its button stays: it can stop the repetition (and then cannot start it again).
        if (control && !(control == Button1 && polling)) control->setEnabled(false);
    }
    for (const auto& [action, enabled] : commandFreeze->actions)
        if (action) action->setEnabled(false);
}

void TMainForm::EndCommand() {
    const std::shared_ptr<CommandFreeze> freeze = std::move(commandFreeze);
    CommandProgress1->Stop();
    std::vector<HeldEvent> held = commandWaits->input->EndCommand();
    if (freeze->sendsSendBuffer) MyMemo1->setReadOnly(freeze->sendViewWasReadOnly);
    for (const auto& [control, enabled] : freeze->controls)
        if (control) control->setEnabled(enabled);
    for (const auto& [action, enabled] : freeze->actions)
        if (action) action->setEnabled(enabled);
    // The focus goes back only if it is still where the command put it: a control the user clicked into
    // meanwhile keeps it, so that the keys typed next go where the user sees the caret.
    if (freeze->focus && freeze->focus->isEnabled() && (focusWidget() == nullptr || focusWidget() == this)) {
        freeze->focus->setFocus(Qt::OtherFocusReason);
        if (auto* field = qobject_cast<QLineEdit*>(freeze->focus.data())) freeze->focusCaret.ApplyTo(*field);
    }
    for (HeldEvent& each : held)
        commandWaits->queue.push_back(AfterCommand{AfterCommand::Kind::Input, nullptr, std::move(each)});

    // Taken up once the command's entry point has returned, so that its own lines and data come first.
    if (commandWaits->queue.empty()) {
        if (!commandWaits->takingUp) commandWaits->input->StopWatching();
    } else if (!commandWaits->takeUpQueued) {
        commandWaits->takeUpQueued = true;
        QMetaObject::invokeMethod(this, [this] { TakeUpAfterCommand(); }, Qt::QueuedConnection);
    }
}

bool TMainForm::WaitsForCommand() const {
    return CommandRunning() || (commandWaits && !commandWaits->queue.empty() && !commandWaits->takingUp);
}

void TMainForm::NoticeAfterCommand(const platform::DeviceChangeEvent& notice) {
    const platform::DEV_BROADCAST_HDR* broadcast = notice.lParam();
    QByteArray bytes;
    if (broadcast) bytes = QByteArray(reinterpret_cast<const char*>(broadcast), int(broadcast->dbch_size));
    commandWaits->queue.push_back(AfterCommand{
        AfterCommand::Kind::Notice, std::make_unique<platform::DeviceChangeEvent>(notice.wParam(), bytes), {}});
}

void TMainForm::CloseAfterCommand() { commandWaits->queue.push_back(AfterCommand{AfterCommand::Kind::Close, nullptr, {}}); }

void TMainForm::TickAfterCommand() {
    // Ticks do not pile up: one that waits already stands for this one too.
    for (const AfterCommand& waiting : commandWaits->queue)
        if (waiting.kind == AfterCommand::Kind::Tick) return;
    commandWaits->queue.push_back(AfterCommand{AfterCommand::Kind::Tick, nullptr, {}});
}

// Each against the state the one before left. One taken up may run a command of its own: what arrives
// during that one waits behind those still waiting here.
void TMainForm::TakeUpAfterCommand() {
    CommandWaits& waits = *commandWaits;
    waits.takeUpQueued = false;
    if (waits.takingUp || CommandRunning()) return;
    waits.takingUp = true;
    while (!waits.queue.empty()) {
        AfterCommand next = std::move(waits.queue.front());
        waits.queue.pop_front();
        if (next.kind == AfterCommand::Kind::Close) {
            waits.queue.clear();  // the window goes: what waited behind the close is no one's business
            platform::RunHandler([this] { close(); });
            break;
        }
        platform::RunHandler([this, &next] {
            switch (next.kind) {
            case AfterCommand::Kind::Notice: OnDeviceChange(next.notice->wParam(), next.notice->lParam()); break;
            case AfterCommand::Kind::Tick: Timer1Timer(); break;
            case AfterCommand::Kind::Input: CommandInput::Deliver(next.input); break;
            case AfterCommand::Kind::Close: break;
            }
        });
    }
    waits.takingUp = false;
    if (!CommandRunning()) waits.input->StopWatching();
}

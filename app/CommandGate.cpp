#include "app/CommandGate.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>

#include "app/BusCommandRunner.h"
#include "app/CommandProgress.h"
#include "app/main.h"
#include "components/MyMemo.h"
#include "platform/DeviceNotify.h"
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
    // later: takes what is held once no command runs any more, behind what waits already.
    CommandInput(TMainForm& form, CommandGate& gate, std::function<void(HeldEvent)> later)
        : m_form(form), m_gate(gate), m_later(std::move(later)) {}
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
            return action && m_form.actions().contains(action) && m_gate.Waits() && Hold(watched, event);
        }
        const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        const bool mouse = press || type == QEvent::MouseButtonRelease ||
                           (type == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton);
        if (!key && !mouse && type != QEvent::InputMethod) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != &m_form || !m_gate.Waits()) return false;
        if (m_commandRunning) {
            if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                m_gate.Cancel();
                return true;
            }
            if (mouse && m_gate.EndsCommand(widget)) return false;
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

    // The control that a click on widget gives the focus to once it is enabled.
    static QWidget* ClickFocusOf(QWidget* widget) {
        for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if ((w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) return w;
        return nullptr;
    }

    TMainForm& m_form;
    CommandGate& m_gate;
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

class CommandGate::Input : public CommandInput {
public:
    using CommandInput::CommandInput;
};

struct CommandGate::Registered {
    QPointer<QObject> control;
    CommandRole role;
    std::function<bool()> liveWhile;
};

struct CommandGate::Freeze {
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
struct CommandGate::Later {
    enum class Kind { Notice, Close, Tick, Input };
    Kind kind;
    std::unique_ptr<platform::DeviceChangeEvent> notice;
    HeldEvent input;
};

CommandGate::CommandGate(TMainForm& form, TCommandProgress& progress)
    : QObject(&form), m_form(form), m_progress(progress) {
    m_runner = new BusCommandRunner(
        [&form](const QString& text, TColor color) { form.AddLog(text, color); },
        [&progress](std::uint64_t doneBytes, std::uint64_t totalBytes) {
            if (progress.isVisible()) progress.Update(doneBytes, totalBytes);
        },
        this);
    m_input = std::make_unique<Input>(form, *this, [this](HeldEvent held) {
        m_later.push_back(Later{Later::Kind::Input, nullptr, std::move(held)});
    });
    connect(progress.Button18, &QPushButton::clicked, this, [this] { Cancel(); });
    Register(&progress, CommandRole::EndsCommand);
}

CommandGate::~CommandGate() = default;

void CommandGate::Register(QObject* control, CommandRole role, std::function<bool()> liveWhile) {
    m_registered.push_back(Registered{control, role, std::move(liveWhile)});
}

bool CommandGate::LiveNow(const Registered& control) const {
    switch (control.role) {
    case CommandRole::StartsCommand: return false;
    case CommandRole::StaysLive: return true;
    case CommandRole::EndsCommand: return !control.liveWhile || control.liveWhile();
    }
    return true;
}

bool CommandGate::EndsCommand(const QWidget* widget) const {
    for (const Registered& each : m_registered) {
        const auto* control = qobject_cast<const QWidget*>(each.control.data());
        if (each.role == CommandRole::EndsCommand && control && (control == widget || control->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool CommandGate::Running() const { return m_runner->running(); }

void CommandGate::Cancel() {
    if (Running()) m_runner->Cancel();
}

core::Outcome CommandGate::Run(const core::AdapterSession& session, const Job& job, std::chrono::microseconds expected,
                               std::uint64_t totalBytes, bool sendsSendBuffer) {
    if (Running()) return core::Outcome::Failed;  // one command at a time
    Begin(expected, totalBytes, sendsSendBuffer);
    core::Outcome outcome = core::Outcome::Failed;
    try {
        outcome = m_runner->Run([&session, &job](const core::Reporter& reporter) {
            core::TransferEngine engine(session, reporter);
            return job(engine);
        });
    } catch (...) {
        End();
        throw;
    }
    End();
    return outcome;
}

void CommandGate::Begin(std::chrono::microseconds expected, std::uint64_t totalBytes, bool sendsSendBuffer) {
    m_freeze = std::make_unique<Freeze>();
    Freeze& freeze = *m_freeze;
    // Every control that can be inert during a command, with whether it was enabled. The ones that open a
    // window of their own are among them, since that window's loop would hold the command's end until it
    // closed.
    for (const Registered& each : m_registered) {
        if (each.role == CommandRole::StaysLive || (each.role == CommandRole::EndsCommand && !each.liveWhile))
            continue;
        if (auto* action = qobject_cast<QAction*>(each.control.data()))
            freeze.actions.emplace_back(action, action->isEnabled());
        else if (auto* control = qobject_cast<QWidget*>(each.control.data()))
            freeze.controls.emplace_back(control, !control->testAttribute(Qt::WA_ForceDisabled));
    }

    QWidget* focused = QApplication::focusWidget();
    for (const auto& [control, enabled] : freeze.controls) {
        if (focused && control && (focused == control || control->isAncestorOf(focused))) {
            freeze.focus = focused;
            // A text field drops its selection when the focus leaves it; it gets it back at the end.
            if (const auto* field = qobject_cast<QLineEdit*>(focused)) freeze.focusCaret = FieldCaret::Of(*field);
            m_form.setFocus(Qt::OtherFocusReason);  // keys go to the window, which takes nothing but Escape
        }
    }
    KeepInert();

    freeze.sendsSendBuffer = sendsSendBuffer;
    if (sendsSendBuffer) {
        freeze.sendViewWasReadOnly = m_form.MyMemo1->isReadOnly();
        m_form.MyMemo1->setReadOnly(true);
    }
    std::vector<QWidget*> inert;
    for (const auto& [control, enabled] : freeze.controls) inert.push_back(control);
    m_input->StartCommand(qobject_cast<QLineEdit*>(freeze.focus.data()), sendsSendBuffer, std::move(inert));
    if (expected > kProgressShownFrom) m_progress.Start(totalBytes);
}

// Also after a stop of polling during a command, whose refresh enabled the connected controls again.
void CommandGate::KeepInert() {
    if (!m_freeze) return;
    for (const Registered& each : m_registered) {
        if (LiveNow(each)) continue;
        if (auto* action = qobject_cast<QAction*>(each.control.data()))
            action->setEnabled(false);
        else if (auto* control = qobject_cast<QWidget*>(each.control.data()))
            control->setEnabled(false);
    }
}

void CommandGate::End() {
    const std::unique_ptr<Freeze> freeze = std::move(m_freeze);
    m_progress.Stop();
    std::vector<HeldEvent> held = m_input->EndCommand();
    TMyMemo* sendView = m_form.MyMemo1;
    if (freeze->sendsSendBuffer) sendView->setReadOnly(freeze->sendViewWasReadOnly);
    for (const auto& [control, enabled] : freeze->controls)
        if (control) control->setEnabled(enabled);
    for (const auto& [action, enabled] : freeze->actions)
        if (action) action->setEnabled(enabled);
    // The focus goes back only if it is still where the command put it: a control the user clicked into
    // meanwhile keeps it, so that the keys typed next go where the user sees the caret.
    QWidget* focusNow = m_form.focusWidget();
    if (freeze->focus && freeze->focus->isEnabled() && (focusNow == nullptr || focusNow == &m_form)) {
        freeze->focus->setFocus(Qt::OtherFocusReason);
        if (auto* field = qobject_cast<QLineEdit*>(freeze->focus.data())) freeze->focusCaret.ApplyTo(*field);
    }
    for (HeldEvent& each : held) m_later.push_back(Later{Later::Kind::Input, nullptr, std::move(each)});

    // Taken up once the command's entry point has returned, so that its own lines and data come first.
    if (m_later.empty()) {
        if (!m_takingUp) m_input->StopWatching();
    } else if (!m_takeUpQueued) {
        m_takeUpQueued = true;
        QMetaObject::invokeMethod(this, [this] { TakeUpLater(); }, Qt::QueuedConnection);
    }
}

bool CommandGate::Waits() const { return Running() || (!m_later.empty() && !m_takingUp); }

void CommandGate::NoticeLater(const platform::DeviceChangeEvent& notice) {
    const platform::DEV_BROADCAST_HDR* broadcast = notice.lParam();
    QByteArray bytes;
    if (broadcast) bytes = QByteArray(reinterpret_cast<const char*>(broadcast), int(broadcast->dbch_size));
    m_later.push_back(Later{Later::Kind::Notice, std::make_unique<platform::DeviceChangeEvent>(notice.wParam(), bytes), {}});
}

void CommandGate::CloseLater() { m_later.push_back(Later{Later::Kind::Close, nullptr, {}}); }

void CommandGate::TickLater() {
    // One that waits already stands for this one too.
    for (const Later& waiting : m_later)
        if (waiting.kind == Later::Kind::Tick) return;
    m_later.push_back(Later{Later::Kind::Tick, nullptr, {}});
}

// Each against the state the one before left. One taken up may run a command of its own: what arrives
// during that one waits behind those still waiting here.
void CommandGate::TakeUpLater() {
    m_takeUpQueued = false;
    if (m_takingUp || Running()) return;
    m_takingUp = true;
    while (!m_later.empty()) {
        Later next = std::move(m_later.front());
        m_later.pop_front();
        if (next.kind == Later::Kind::Close) {
            m_later.clear();  // the window goes: what waited behind the close is no one's business
            platform::RunHandler([this] { m_form.close(); });
            break;
        }
        platform::RunHandler([this, &next] {
            switch (next.kind) {
            case Later::Kind::Notice: m_form.OnDeviceChange(next.notice->wParam(), next.notice->lParam()); break;
            case Later::Kind::Tick: m_form.Timer1Timer(); break;
            case Later::Kind::Input: CommandInput::Deliver(next.input); break;
            case Later::Kind::Close: break;
            }
        });
    }
    m_takingUp = false;
    if (!Running()) m_input->StopWatching();
}

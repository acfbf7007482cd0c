// The window's one gate for bus commands. Each control is registered once with its role: it starts a
// command (or opens a window, or is a command's input), it stays live, or it ends one. The gate runs one
// command at a time and refuses a second; it makes the controls that start a command inert around it
// and gives them back as they were; it is the one holder of input while the window waits for the
// command; and it takes up what arrived meanwhile once the command has ended.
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
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/AdapterSession.h"
#include "core/TransferEngine.h"

class QAction;
class QWidget;
class TMainForm;
class TCommandProgress;
class BusCommandRunner;
namespace platform {
class DeviceChangeEvent;
}

enum class CommandRole {
    StartsCommand,  // inert while a command runs: it starts one, opens a window or is a command's input;
                    // a click on it waits for the command's end
    StaysLive,      // left as it is: usable while a command runs
    EndsCommand,    // usable while a command runs, its clicks going through: it cancels the command or
                    // ends the repetition or the window
};

class CommandGate : public QObject {
public:
    using Job = std::function<core::Outcome(core::TransferEngine&)>;

    // The window's controls, the progress panel of the status strip whose cancel button ends a command.
    CommandGate(TMainForm& form, TCommandProgress& progress);
    ~CommandGate() override;

    // A control or an action of the window, once. An EndsCommand control with liveWhile is live only
    // while it holds and inert otherwise (the polling button ends a command only while polling; a click
    // on it when it is inert starts nothing later either).
    void Register(QObject* control, CommandRole role, std::function<bool()> liveWhile = {});

    bool Running() const;
    // Asks the running command to stop at its next request or status poll; nothing when none runs.
    void Cancel();
    // Runs job on a transfer engine on session, off the window's thread, and returns when it has ended;
    // Failed, with nothing logged, while another command runs. A command expected to take longer than
    // about half a second shows its progress (of totalBytes); sendsSendBuffer: the send view takes no edit.
    core::Outcome Run(const core::AdapterSession& session, const Job& job, std::chrono::microseconds expected,
                      std::uint64_t totalBytes, bool sendsSendBuffer);
    // Makes the controls that start a command inert again after a refresh during one.
    void KeepInert();

    // A command runs, or what arrived during one still waits to be taken up: then notices, a close and a
    // tick wait too, in their order.
    bool Waits() const;
    void NoticeLater(const platform::DeviceChangeEvent& notice);
    void CloseLater();
    void TickLater();  // ticks do not pile up

    // Whether widget is, or lies in, a control that ends a command.
    bool EndsCommand(const QWidget* widget) const;

private:
    struct Registered;
    struct Freeze;
    struct Later;
    class Input;

    void Begin(std::chrono::microseconds expected, std::uint64_t totalBytes, bool sendsSendBuffer);
    void End();
    void TakeUpLater();
    bool LiveNow(const Registered& control) const;

    TMainForm& m_form;
    TCommandProgress& m_progress;
    BusCommandRunner* m_runner = nullptr;
    std::vector<Registered> m_registered;
    std::unique_ptr<Freeze> m_freeze;  // what the running command made inert, to give back
    std::unique_ptr<Input> m_input;
    std::deque<Later> m_later;
    bool m_takingUp = false;  // one of them is being taken up: what arrives meanwhile is not held
    bool m_takeUpQueued = false;
};

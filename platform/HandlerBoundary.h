// Event handlers are connected through ConnectHandler, which catches what a handler throws at the handler's
// own edge and shows it in the error box, as the class library's message loop did. Qt's signal code is not
// built to be unwound through: an exception that left a handler there would skip Qt's own clean-up (and
// leak what it had allocated for the call) before the application's notify could catch it.
#pragma once

#include <QObject>
#include <functional>

namespace platform {

// Runs the handler; what it throws is shown in the error box and goes no further.
void RunHandler(const std::function<void()>& handler);

// Connects signal of sender to a handler of receiver that takes no arguments (the signal's are dropped).
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection ConnectHandler(const Sender* sender, Signal signal, Receiver* receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver,
                            [receiver, handler] { RunHandler([receiver, handler] { std::invoke(handler, receiver); }); });
}

}  // namespace platform

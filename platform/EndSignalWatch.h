// The end signals (platform/posix/EndSignals.h) for a program with a window: caught from the start of
// main and held, then handed to the window's thread, where the program ends the way its own quit command
// ends it.
#pragma once

#include <functional>

class QObject;

namespace platform {

// Catches the end signals from now on and holds them until WhenEndSignalled; call it first thing in main,
// before a signal could end the program without its clean-up. Once only.
void HoldEndSignals();

// `end` runs on `context`'s thread, from its event loop, once for the signals held so far and once for
// each later burst of them, while `context` lives. Needs the application object and HoldEndSignals.
void WhenEndSignalled(QObject* context, std::function<void()> end);

}  // namespace platform

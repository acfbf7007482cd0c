// The program's entry, shared by merivax and merivax-demo: one instance only, the application object
// that shows what an event handler throws, and the main window until it closes.
#pragma once

#include <functional>

class QWidget;

// Runs the utility and returns the process's exit code (0 in every case). prepareBridge runs once the
// application object exists and before the window is made: it chooses the bridge library's device
// backend and the source of device notices. besideMainWindow, when given, runs once the main window is
// shown (the demo opens its simulator window there).
int RunMerivax(int& argc, char** argv, const std::function<void()>& prepareBridge,
               const std::function<void(QWidget& mainWindow)>& besideMainWindow = {});

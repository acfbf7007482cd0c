/*
 * Holds back Qt's window-system messages while the application object is being made, then either
 * replays them or ends the program with one line. The constructor puts holdWindowSystemMessages in
 * front of the previous handler; while holding is set, qt.qpa.* messages collect in heldMessages
 * and others pass through. started() clears the flag and replays the list, and the destructor does
 * the same before it restores the earlier handler. The file-wide state is guarded by heldMutex.
 */
#include "platform/WindowSystemStart.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Owns a copy of the category, since the context it comes from is the logging caller's.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

std::mutex heldMutex;
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;
bool holding = false;
std::string program;

bool isWindowSystemCategory(const char* category) { return category && std::strncmp(category, "qt.qpa.", 7) == 0; }

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (previousHandler) previousHandler(type, context, text);
}

// Qt's fatal message when no platform plugin started: what Qt said first about it, or that there is no
// display to reach at all.
[[noreturn]] void endWithOneLine() {
    QString why;
    for (const HeldMessage& message : heldMessages) {
        if (message.type == QtWarningMsg || message.type == QtCriticalMsg) {
            why = message.text.trimmed();
            break;
        }
    }
    const bool noDisplaySet = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // With no display set, a reason ending in a bare "display" names none, so "could not connect
    // to display" becomes "DISPLAY is not set".
    if (why.isEmpty() || (noDisplaySet && why.endsWith(QLatin1String("display")))) why = QStringLiteral("DISPLAY is not set");
    std::fprintf(stderr, "%s: no display to open the window on (%s)\n", program.c_str(), why.toLocal8Bit().constData());
    std::fflush(stderr);
    ::_exit(1);
}

void holdWindowSystemMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
        std::lock_guard<std::mutex> lock(heldMutex);
        if (holding) {
            // Ends through _exit with heldMutex still locked, so no exit handlers run.
            if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) endWithOneLine();
            if (isWindowSystemCategory(context.category)) {
                heldMessages.push_back({type, context.category, text});
                return;
            }
        }
    }
    passOn(type, context, text);
}

}  // namespace

platform::WindowSystemStart::WindowSystemStart(const char* programName) {
    std::lock_guard<std::mutex> lock(heldMutex);
    program = programName;
    holding = true;
    previousHandler = qInstallMessageHandler(holdWindowSystemMessages);
}

platform::WindowSystemStart::~WindowSystemStart() {
    started();
    qInstallMessageHandler(previousHandler);
}

void platform::WindowSystemStart::started() {
    std::vector<HeldMessage> held;
    {
        std::lock_guard<std::mutex> lock(heldMutex);
        holding = false;
        held.swap(heldMessages);
    }
    // Replayed outside the lock: a handler that logs in turn would come back to heldMutex and
    // block.
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        passOn(message.type, context, message.text);
    }
}

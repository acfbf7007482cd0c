#include "platform/EndSignalWatch.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/EndSignals.h"

namespace {

// A byte for each signal goes into the pipe: the one thing a handler may safely do to reach the event
// loop.
int heldSignals[2] = {-1, -1};

extern "C" void holdEndSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    if (::write(heldSignals[1], &byte, 1) < 0) {
        // A full pipe holds enough to end the program already.
    }
    errno = savedErrno;
}

}  // namespace

void platform::HoldEndSignals() {
    if (heldSignals[0] >= 0 || ::pipe2(heldSignals, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    CatchEndSignals(holdEndSignal);
}

void platform::WhenEndSignalled(QObject* context, std::function<void()> end) {
    if (heldSignals[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(heldSignals[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [end = std::move(end)] {
        char bytes[64];
        while (::read(heldSignals[0], bytes, sizeof bytes) > 0) {
        }
        end();
    });
}

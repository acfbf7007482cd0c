/*
 * Installs the handler for each signal through sigaction, so that it stays in place after a
 * delivery.
 */
#include "platform/posix/EndSignals.h"

#include <csignal>
#include <initializer_list>

void platform::CatchEndSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

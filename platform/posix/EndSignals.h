// The signals that ask a program to end: Ctrl-C (SIGINT), a kill (SIGTERM, as timeout(1) and the end of a
// session send) and a closed terminal or session (SIGHUP). Every program of the utility takes them the
// same way: it stops its bus work at the next request or status poll and ends as its own quit would, so
// that a simulated part's image is still written back.
#pragma once

namespace platform {

// From now on each of the end signals calls `handler`, which may do only what is safe in a signal handler
// (set an atomic flag, write to a pipe). A call interrupted by one is restarted.
void CatchEndSignals(void (*handler)(int));

}  // namespace platform

// Carries out a checked Job: the adapter opened (a real one through hidapi, or the simulated one with the
// job's devices), the command run on the bus core, its output written; returns the exit status (128 + the
// signal's number after an end signal, 130 for Ctrl-C). Every
// error is one line on `err`.
#pragma once

#include <cstdio>

#include "cli/Job.h"

namespace cli {

struct Streams {
    std::FILE* out = stdout;  // data and listings
    std::FILE* err = stderr;  // errors, summaries, the progress bar
};

int runJob(const Job& job, const Streams& streams);

// Ctrl-C (SIGINT), a kill (SIGTERM, as timeout(1) sends) and a closed session (SIGHUP) cancel the command
// at its next request or status poll, so that it ends cleanly (a simulated part's image still written back).
void cancelOnInterrupt();

}  // namespace cli

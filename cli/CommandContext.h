// What every subcommand of merivax-cli is given, and the small helpers they share for their output.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/CliLog.h"
#include "cli/HexNumber.h"
#include "cli/Job.h"
#include "cli/Runner.h"
#include "core/AdapterSession.h"
#include "core/Reporting.h"

namespace cli {

struct CommandContext {
    const Job& job;
    const Streams& streams;
    const core::AdapterSession& session;
    CliLog& log;
    const core::CancelFlag& cancel;
};

// Writes "merivax-cli: line" to the error stream; returns code.
int fail(const Streams& streams, int code, const std::string& line);
// A summary line on the error stream, unless --quiet.
void say(const CommandContext& context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Now on the clock durations are told on: the simulated adapter's own when the job runs on it (it accounts
// its USB frame waits instead of sleeping them), the steady clock otherwise.
std::chrono::steady_clock::time_point now();
void useSimulatedClock(bool simulated);
double secondsSince(std::chrono::steady_clock::time_point begun);

}  // namespace cli

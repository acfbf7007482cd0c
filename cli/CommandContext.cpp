/*
 * Prints the error and summary lines, both on the error stream so that standard output stays free
 * for data, and measures durations on one clock chosen for the whole process.
 */
#include "cli/CommandContext.h"

#include <cstdarg>
#include <cstdio>

#include "sim/SimClock.h"

namespace cli {
namespace {

bool simulatedClock = false;

}  // namespace

int fail(const Streams& streams, int code, const std::string& line) {
    std::fprintf(streams.err, "merivax-cli: %s\n", line.c_str());
    return code;
}

void say(const CommandContext& context, const char* format, ...) {
    if (context.job.quiet) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(context.streams.err, format, args);
    va_end(args);
    std::fputc('\n', context.streams.err);
}

// Choose the clock before taking a start time; a duration begun on one clock and ended on the
// other means nothing.
std::chrono::steady_clock::time_point now() { return simulatedClock ? sim::simNow() : std::chrono::steady_clock::now(); }

void useSimulatedClock(bool simulated) { simulatedClock = simulated; }

double secondsSince(std::chrono::steady_clock::time_point begun) {
    return std::chrono::duration<double>(now() - begun).count();
}

}  // namespace cli

// The subcommands of the bridge's own pins: pin 5's direction and level (gpio), and the clock output with
// its divider (clock). Each prints the state the bridge reports afterwards and returns its exit status.
#pragma once

#include "cli/CommandContext.h"

namespace cli {

int runGpio(const CommandContext& c);
int runClock(const CommandContext& c);

}  // namespace cli

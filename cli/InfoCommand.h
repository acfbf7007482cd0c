// The info subcommand: what the opened adapter says about itself (serial, product, IDs)
// and the bus settings it holds, read back from it after the command line's settings were sent.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/CommandContext.h"

namespace cli {

CLI::App* addInfoCommand(CLI::App& app);
int runInfo(const CommandContext& c);

}  // namespace cli

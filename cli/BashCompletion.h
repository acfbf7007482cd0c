// The bash completion of merivax-cli, made from the same option table as its --help (the CLI11 app), so
// that a new option or subcommand completes without a second list to keep.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

// A bash script that defines the completion function and registers it for merivax-cli.
std::string bashCompletion(CLI::App& app);

}  // namespace cli

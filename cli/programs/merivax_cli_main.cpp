// merivax-cli: the bus core from the command line (see `merivax-cli --help` and the README).
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/CheckArguments.h"
#include "cli/ExitCodes.h"
#include "cli/Runner.h"
#include "platform/Utf8Locale.h"

int main(int argc, char** argv) {
    platform::TakeCLocaleAsUtf8();  // no lines of Qt's about a C locale: every error is one line
    QCoreApplication application(argc, argv);  // the code page and the locale of the log lines
    const std::vector<std::string> words(argv + 1, argv + argc);
    cli::Arguments arguments;
    const cli::ParseOutcome parsed = cli::parseArguments(words, arguments);
    if (parsed.finished) {
        std::fprintf(parsed.exitCode == cli::kExitDone ? stdout : stderr, parsed.exitCode == cli::kExitDone ? "%s" : "merivax-cli: %s\n",
                     parsed.text.c_str());
        return parsed.exitCode;
    }
    std::string error;
    const auto job = cli::checkArguments(arguments, error);
    if (!job) {
        std::fprintf(stderr, "merivax-cli: %s\n", error.c_str());
        return cli::kExitBadInput;
    }
    cli::cancelOnInterrupt();
    return cli::runJob(*job, cli::Streams{stdout, stderr});
}

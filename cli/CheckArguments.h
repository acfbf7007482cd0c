// Judges the texts of the command line and builds the Job, or gives the one line that says what was wrong
// and where (the character of a bad hex string, the option, the limit). Files given with -i are read
// here and files to be written are checked here, so that bad input never reaches the bus.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Job.h"
#include "cli/TextChecks.h"

namespace cli {

std::optional<Job> checkArguments(const Arguments& arguments, std::string& error);

// Bytes of the EEPROM type (24C01 = 128 .. 24C4096 = 512 KiB).
std::uint32_t eepromBytes(int type);

}  // namespace cli

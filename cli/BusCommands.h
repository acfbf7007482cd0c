// The subcommands that move data on the bus, each on the bus core: scan, read, write and the EEPROM's
// read, write and verify. Each returns its exit status, with one error line when it fails.
#pragma once

#include "cli/CommandContext.h"
#include "core/TransferTiming.h"

namespace cli {

int runScan(const CommandContext& c);
int runRead(const CommandContext& c, const core::TransferTiming& timing);
int runWrite(const CommandContext& c, const core::TransferTiming& timing);
// xfer: a write, a read, or a write then a read; the bytes read printed as i2ctransfer prints them.
int runXfer(const CommandContext& c, const core::TransferTiming& timing);
// eeprom read, write (with --verify) and verify.
int runEeprom(const CommandContext& c, const core::TransferTiming& timing);

}  // namespace cli

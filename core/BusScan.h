// A scan of the bus: every 7-bit address of a range probed with a one-byte read, the way i2cdetect's read
// probe does (a write could change a slave's state; a read only moves its pointer). A slave that
// acknowledges is present; one that does not is absent (a failure on the bus, core/Failure.h's OnTheBus).
// Any other failure ends the scan, and the result names it and the address probed.
#pragma once

#include <cstdint>
#include <vector>

#include "core/TransferEngine.h"

namespace core {

// present: the 7-bit addresses that acknowledged, in order. The engine's lines go to its log; a timing
// without an allowance for unacknowledged addresses keeps each absent address to a few USB frames.
Result ScanBus(TransferEngine& engine, std::uint8_t first7, std::uint8_t last7, std::vector<std::uint8_t>& present);

}  // namespace core

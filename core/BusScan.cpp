/*
 * Probes each address of a range with a one-byte read through a second engine on the same session
 * and timing, sorting the results into present, absent and fatal. CommandProgress counts addresses
 * here instead of bytes.
 */
#include "core/BusScan.h"

#include "core/CommandProgress.h"

namespace core {

Result ScanBus(TransferEngine& engine, std::uint8_t first7, std::uint8_t last7, std::vector<std::uint8_t>& present) {
    present.clear();
    const Reporter& reporter = engine.reporter();
    // The probes report no progress of their own: the scan counts addresses.
    const Reporter probing{reporter.log, nullptr, reporter.cancel};
    TransferEngine prober(engine.session(), probing, engine.timing());
    // Both ends count: 0x08 to 0x77 gives 112. A reversed range gives 0, and the loop below then
    // returns Done with an empty list.
    CommandProgress progress(reporter, last7 >= first7 ? last7 - first7 + 1u : 0u);
    for (unsigned address = first7; address <= last7; ++address) {
        // The 7-bit address moves above the read/write bit: 0x50 becomes 0xA0.
        const auto slave = static_cast<std::uint8_t>(address << 1);
        if (progress.StopBeforeRequest()) return CancelledAt(slave, std::nullopt);
        std::uint8_t byte = 0;
        const Result probe = prober.Read(slave, &byte, 1, 0, nullptr);
        if (probe.completed()) {
            present.push_back(static_cast<std::uint8_t>(address));
        } else if (probe.outcome() == Outcome::Cancelled || !OnTheBus(probe.failure.kind)) {
            progress.Continue(probe, 1);  // says so when cancelled
            return probe;
        }
        progress.Continue(Outcome::Completed, 1);
    }
    return Result::Done();
}

}  // namespace core

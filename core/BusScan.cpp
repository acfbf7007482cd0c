#include "core/BusScan.h"

#include "core/CommandProgress.h"

namespace core {
namespace {

// Passes every line on and remembers whether the last red one was a transfer that failed on the bus
// (the slave did not acknowledge) rather than a bridge call that failed.
class ProbeLog : public LogSink {
public:
    explicit ProbeLog(LogSink& next) : m_next(next) {}
    void AddLog(const std::string& text, TColor color) override {
        if (color == clRed) m_busFailure = text.rfind("读失败!", 0) == 0;
        m_next.AddLog(text, color);
    }
    bool lastFailureWasOnTheBus() const { return m_busFailure; }

private:
    LogSink& m_next;
    bool m_busFailure = false;
};

}  // namespace

Outcome ScanBus(TransferEngine& engine, std::uint8_t first7, std::uint8_t last7, std::vector<std::uint8_t>& present) {
    present.clear();
    ProbeLog log(engine.reporter().log);
    Reporter reporter = engine.reporter();
    Reporter probing{log, nullptr, reporter.cancel};
    TransferEngine prober(engine.session(), probing, engine.timing());
    CommandProgress progress(reporter, last7 >= first7 ? last7 - first7 + 1u : 0u);
    for (unsigned address = first7; address <= last7; ++address) {
        if (progress.StopBeforeRequest()) return Outcome::Cancelled;
        std::uint8_t byte = 0;
        const Outcome outcome = prober.Read(static_cast<std::uint8_t>(address << 1), &byte, 1, 0, nullptr);
        if (outcome == Outcome::Completed) {
            present.push_back(static_cast<std::uint8_t>(address));
        } else if (outcome == Outcome::Cancelled || !log.lastFailureWasOnTheBus()) {
            progress.Continue(outcome, 1);  // says so when cancelled
            return outcome;
        }
        progress.Continue(Outcome::Completed, 1);
    }
    return Outcome::Completed;
}

}  // namespace core

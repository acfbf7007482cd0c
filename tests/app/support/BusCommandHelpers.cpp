/*
 * Copies a memo's buffer into a vector for comparison, and wraps a simulated slave so that it
 * drops off the bus after a set number of stops.
 */
#include "support/BusCommandHelpers.h"

#include "components/MyMemo.h"

namespace apptest {

std::vector<std::uint8_t> MemoBytes(const TMyMemo& memo) {
    const unsigned char* data = memo.GetBuf();
    return data ? std::vector<std::uint8_t>(data, data + memo.GetBufSize()) : std::vector<std::uint8_t>{};
}

GoesAwayAfter::GoesAwayAfter(std::shared_ptr<sim::SimSlave> inner, int transactions)
    : m_inner(std::move(inner)), m_left(transactions) {}

bool GoesAwayAfter::answersTo(std::uint8_t address) const { return m_left > 0 && m_inner->answersTo(address); }

sim::SimClock::time_point GoesAwayAfter::busyUntil() const { return m_inner->busyUntil(); }

void GoesAwayAfter::start(std::uint8_t address) { m_inner->start(address); }

void GoesAwayAfter::write(const std::uint8_t* data, std::size_t count) { m_inner->write(data, count); }

void GoesAwayAfter::read(std::uint8_t* data, std::size_t count) { m_inner->read(data, count); }

void GoesAwayAfter::stop(sim::SimClock::time_point at) {
    m_inner->stop(at);
    // Counted at the stop, so a running transaction is completed: with 2, two start-to-stop rounds
    // pass and answersTo then refuses the address.
    --m_left;
}

}  // namespace apptest

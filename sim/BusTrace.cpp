/*
 * Draws simulated I2C transfers as SCL and SDA edges in a VCD trace. drawTransfer turns a
 * transfer's timeline into a list of symbols, and draw then gives each symbol one bit time with
 * its edges on quarters of it. The order matters: apart from Start, each symbol relies on the one
 * before having left SCL low.
 */
#include "sim/BusTrace.h"

#include <algorithm>

namespace sim {

void BusTrace::draw(Symbol symbol, SimClock::time_point at, SimClock::duration bit) {
    const SimClock::duration quarter = bit / 4;
    switch (symbol) {
    case Symbol::Start:
        vcd_.set(at, true, true);
        // SDA falling while SCL is high is what makes a start.
        vcd_.setSda(at + 2 * quarter, false);
        vcd_.setScl(at + bit, false);
        break;
    case Symbol::RepeatedStart:
        // SDA has to rise while SCL is still low; with SCL high the rise would be a stop.
        vcd_.setSda(at + quarter, true);
        vcd_.setScl(at + 2 * quarter, true);
        vcd_.setSda(at + 3 * quarter, false);
        vcd_.setScl(at + bit, false);
        break;
    case Symbol::Low:
    case Symbol::High:
        // SDA changes only while SCL is low and is steady during the high half.
        vcd_.setSda(at + quarter, symbol == Symbol::High);
        vcd_.setScl(at + 2 * quarter, true);
        vcd_.setScl(at + bit, false);
        break;
    case Symbol::Stop:
        vcd_.setSda(at + quarter, false);
        vcd_.setScl(at + 2 * quarter, true);
        vcd_.setSda(at + 3 * quarter, true);
        break;
    }
}

void BusTrace::drawTransfer(const TransferTimeline& transfer, const std::vector<std::uint8_t>& readData,
                            SimClock::time_point cutoff) {
    if (!vcd_.isOpen()) return;
    const TransferRequest& request = transfer.request();
    const SimClock::duration bit = transfer.bitTime();
    if (bit <= SimClock::duration::zero()) return;

    std::vector<Symbol> symbols;
    const auto addByte = [&symbols](std::uint8_t value, bool acknowledged) {
        // Most significant bit first, then the ninth bit, low for an acknowledge.
        for (int i = 7; i >= 0; --i) symbols.push_back((value >> i) & 1 ? Symbol::High : Symbol::Low);
        symbols.push_back(acknowledged ? Symbol::Low : Symbol::High);
    };
    const auto address = static_cast<std::uint8_t>(request.slaveAddress & 0xFE);
    // For 0xA0 a plain read starts with 0xA1. An AddressRead starts with 0xA0, as its target bytes
    // are written first.
    const auto firstAddress = static_cast<std::uint8_t>(request.kind == TransferKind::Read ? address | 1 : address);
    const auto addRefusedAttempt = [&] {
        symbols.push_back(Symbol::Start);
        addByte(firstAddress, false);
        symbols.push_back(Symbol::Stop);
    };

    if (!transfer.acknowledged()) {
        // The chip retries until its limit, its time-out or whatever cut the transfer short.
        const SimClock::time_point last = std::min(cutoff, transfer.end().value_or(cutoff));
        const auto span = last - transfer.begin();
        // Rounds up, so an attempt under way at the end counts: a span of 25 with attempts of 10
        // gives 34 / 10 = 3.
        const auto attempts = span <= SimClock::duration::zero() ? 0 : (span + transfer.attemptTime() - SimClock::duration(1)) / transfer.attemptTime();
        for (std::int64_t i = 0; i < attempts; ++i) addRefusedAttempt();
    } else {
        for (std::uint16_t i = 0; i < transfer.unacknowledgedAttempts(); ++i) addRefusedAttempt();
        symbols.push_back(Symbol::Start);
        addByte(firstAddress, true);
        // A stalled transfer gets no symbols after its address, so the stop comes from the last
        // line.
        if (!transfer.stalled()) {
            for (const std::uint8_t value : request.written) addByte(value, true);  // the slave takes each byte
            if (request.kind == TransferKind::AddressRead) {
                symbols.push_back(Symbol::RepeatedStart);
                addByte(static_cast<std::uint8_t>(address | 1), true);
            }
            if (request.kind != TransferKind::Write) {
                // The master acknowledges every byte but the last, which tells the slave to let go.
                for (std::uint16_t i = 0; i < request.readCount; ++i)
                    addByte(i < readData.size() ? readData[i] : 0xFF, i + 1 < request.readCount);
            }
            symbols.push_back(Symbol::Stop);
        }
    }

    SimClock::time_point t = transfer.begin();
    bool stopped = true;
    for (const Symbol symbol : symbols) {
        // A symbol that would not fit whole before the cutoff is left out.
        if (t + bit > cutoff) break;
        draw(symbol, t, bit);
        stopped = symbol == Symbol::Stop;
        t += bit;
    }
    // Cut short, or hanging after the address until something ended it: the master lets go with a stop.
    if (!stopped) draw(Symbol::Stop, std::max(t, cutoff - bit), bit);
}

}  // namespace sim

// Inside the simulated bridge: the chip of one adapter. It decodes the HID reports that reach it with the
// bridge library's own decoders, runs transfers on the bus as planned by TransferTimeline, and queues its
// answers as IN reports, one per USB frame. Every call is made with the world's lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adapter/Reports.h"
#include "sim/BusTrace.h"
#include "sim/SimAdapter.h"
#include "sim/SimTransfer.h"

namespace sim {

struct SimWorld;

class SimChip {
public:
    SimChip(SimWorld& world, std::string path, std::u16string serial);

    // ---- USB side ----
    bool plugged() const { return plugged_; }
    // Changes at every unplug, re-plug and reset: connections opened before are no longer valid.
    std::uint64_t generation() const { return generation_; }
    const std::string& path() const { return path_; }

    int featureSet(const std::uint8_t* data, std::size_t length, SimClock::time_point now);
    int featureGet(std::uint8_t* data, std::size_t length, SimClock::time_point now);
    // The frame in which the next OUT report travels; reserves it.
    SimClock::time_point reserveOutFrame(SimClock::time_point now);
    int interruptOut(const std::uint8_t* data, std::size_t length, SimClock::time_point now);
    // When the next IN report may come: a report already queued, due in a later USB frame, or read data
    // still on its way over the bus.
    struct NextInput {
        std::optional<SimClock::time_point> queuedFrame;
        std::optional<SimClock::time_point> busData;
    };
    // The next IN report that has arrived by `now` (its size), or 0 and in `next` what may come later.
    int interruptIn(std::uint8_t* data, std::size_t length, SimClock::time_point now, NextInput& next);

    void unplug(SimClock::time_point now);
    void replug();

    // ---- Bus trace ----
    bool startTrace(const std::string& path, SimClock::time_point now);
    bool stopTrace(SimClock::time_point now);

    // ---- Bench side (what tests and the demo look at) ----
    std::u16string serial_;
    std::u16string manufacturer_ = u"MERIVAX";
    std::u16string product_ = u"MERIVAX USB-I2C Adapter";
    std::vector<std::shared_ptr<SimSlave>> slaves_;
    std::vector<BusTransaction> busLog_;
    GpioState gpio_;
    SmbusConfig smbus_;
    int configWrites_ = 0;
    std::map<std::uint8_t, int> failures_;  // report ID -> times left (-1: for ever)
    std::map<std::uint8_t, int> drops_;     // report ID -> answers still to lose
    bool stallTransfers_ = false;
    bool unplugDuringNextTransfer_ = false;
    std::optional<std::pair<std::uint8_t, bool>> forcedError_;  // status1, keep data

private:
    struct QueuedReport {
        SimClock::time_point availableAt;
        adapter::reports::ReportBytes bytes;
    };

    bool consumeFailure(std::uint8_t reportId);
    // The ID of a report that reaches the chip, with the chip brought up to `now`; nothing for an empty
    // report or one that an injected failure takes.
    std::optional<std::uint8_t> admit(adapter::reports::ByteView bytes, SimClock::time_point now);
    void settle(SimClock::time_point now);
    void commitFinishedWrite(SimClock::time_point now);
    void pumpReadResponses(SimClock::time_point now);
    std::uint16_t bytesInBuffer(SimClock::time_point now) const;
    bool moreDataComing(SimClock::time_point now) const;
    void queueAnswer(adapter::reports::ReportBytes bytes, SimClock::time_point generatedAt);
    void startTransfer(TransferRequest request, SimClock::time_point now);
    void powerOn();
    void reset(SimClock::time_point now);
    void dropTransfer(SimClock::time_point now);
    // Draws the current transfer into the trace (once), up to its end or `now`, whichever is first.
    void drawTransfer(SimClock::time_point now);

    SimWorld& world_;
    std::string path_;
    bool plugged_ = true;
    std::uint64_t generation_ = 0;
    std::uint8_t lockBits_ = 0xFF;
    adapter::reports::UsbConfig usbConfig_;

    std::optional<TransferTimeline> transfer_;
    std::shared_ptr<SimSlave> transferSlave_;
    bool writeCommitted_ = false;
    std::vector<std::uint8_t> readBuffer_;  // the bytes of the current read, as the slave gives them
    std::uint16_t bytesSent_ = 0;           // of readBuffer_, already sent as 0x13 reports
    std::uint16_t forcePending_ = 0;        // bytes a force-send still asks for
    SimClock::time_point forceAt_{};

    std::unique_ptr<BusTrace> trace_;
    bool transferDrawn_ = true;

    std::deque<QueuedReport> inQueue_;
    SimClock::time_point lastInFrame_{};
    SimClock::time_point lastOutFrame_{};
};

}  // namespace sim

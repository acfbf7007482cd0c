// EEPROM read and write of a whole 24C256 (32 KiB) through the bus core on a simulated adapter with USB
// frame timing (one interrupt report per direction per 1 ms frame), at 100 kHz and 400 kHz: the fast
// timing that merivax-cli uses by default against the bus limit, the window's original timing beside it.
//
//   bus limit  - the time the bits take on the wires: 9 clocks a byte with its acknowledge, start, address
//                bytes, repeated start, stop; for a write also the part's internal write cycle (5 ms)
//                after every page.
//   goals      - fast reads >= 0.90 of the bus limit, fast page writes >= 0.85 of the bus-plus-write-cycle
//                limit.
// Where the rest goes: the time beyond the bus limit per request, and for fast reads how it splits between
// the wait from the bus's end to the IN frame of the last response and the OUT frame of the next request;
// then one request in the middle response by response, to show which frame each report of it took.
// Elapsed is taken on the simulator's clock (which counts the frame waits it accounts instead of sleeping).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "adapter/HidSmbus.h"
#include "core/EepromCommands.h"
#include "core/EepromPlan.h"
#include "core/TransferEngine.h"
#include "sim/SimBackend.h"
#include "sim/SimClock.h"

namespace {

constexpr int k24C256 = 8;
constexpr std::uint8_t kPart = 0xA0;
constexpr double kWriteCycleMs = 5.0;
constexpr double kFrameMs = 1.0;

// Keeps the last error, and for reads the moments of each request (its line comes right after the request's
// OUT frame, when the bus starts) and of each completion (right after the last response's IN frame).
class TimingLog : public core::LogSink {
public:
    void AddLog(const std::string& text, core::Severity severity) override {
        if (severity == core::Severity::Error) lastError = text;
        if (text == "正在执行读...") requests.push_back(sim::simNow());
        if (text.rfind("读完成!", 0) == 0) completions.push_back(sim::simNow());
        if (text.rfind("读取", 0) == 0 && !requests.empty()) {
            pieces.resize(requests.size());
            pieces.back().push_back({sim::simNow(), std::atoi(text.c_str() + std::strlen("读取"))});
        }
    }
    struct Piece {
        sim::SimClock::time_point arrived;
        int bytes;
    };
    std::string lastError;
    std::vector<sim::SimClock::time_point> requests;
    std::vector<sim::SimClock::time_point> completions;
    std::vector<std::vector<Piece>> pieces;  // the responses of each request, as they arrived
};

double Ms(sim::SimClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double BusMs(std::uint32_t bitRateHz, unsigned written, unsigned read, unsigned phases) {
    return 1000.0 * double(core::BusBits(written, read, phases)) / bitRateHz;
}

struct Plan {
    double busMs = 0;
    int requests = 0;
};

Plan ReadPlan(std::uint32_t bitRateHz, std::uint32_t length) {
    Plan plan;
    for (const eeprom::Request& r : eeprom::PlanRead(kPart, k24C256, 0, length)) {
        plan.busMs += BusMs(bitRateHz, r.addressByteCount, r.dataBytes, 2);
        ++plan.requests;
    }
    return plan;
}

Plan WritePlan(std::uint32_t bitRateHz, std::uint32_t length) {
    Plan plan;
    for (const eeprom::Request& r : eeprom::PlanWrite(kPart, k24C256, 0, length)) {
        plan.busMs += BusMs(bitRateHz, r.addressByteCount + r.dataBytes, 0, 1) + kWriteCycleMs;
        ++plan.requests;
    }
    return plan;
}

}  // namespace

int main() {
    auto backend = std::make_shared<sim::SimBackend>();
    backend->setUsbFrameTime(std::chrono::milliseconds(1));
    sim::SimAdapter& adapter = backend->plug(u"BENCH2");
    auto part = std::make_shared<sim::SimEeprom>(k24C256, kPart);
    adapter.addSlave(part);
    adapter::SetDeviceBackend(backend);

    core::AdapterSession session;
    if (HidSmbus_Open(&session.handle, 0, MERIVAX_VID, MERIVAX_PID) != HID_SMBUS_SUCCESS) return 1;
    SetDefaultBusSettings(session.settings);
    const std::uint32_t length = static_cast<std::uint32_t>(part->memory().size());
    const core::FastTiming fast(core::FastTiming::kEepromWriteCycle);
    const core::OriginalTiming original;
    bool goalsMet = true;
    bool allOk = true;

    std::printf("24C256, %u bytes, USB frame %.0f ms, part write cycle %.0f ms\n", length, kFrameMs, kWriteCycleMs);
    std::printf("%-5s %-8s %7s  %10s  %10s  %9s  %18s\n", "", "timing", "rate", "elapsed s", "limit s", "limit/el.",
                "beyond limit/req.");
    for (const std::uint32_t bitRateHz : {100000u, 400000u}) {
        session.settings.bitRate = bitRateHz;
        HidSmbus_SetSmbusConfig(session.handle, bitRateHz, 0x02, 0, 0, 0, 0, 0);
        session.accepted = session.settings;
        for (const bool isFast : {true, false}) {
            const core::TransferTiming& timing = isFast ? static_cast<const core::TransferTiming&>(fast) : original;
            TimingLog log;
            core::TransferEngine engine(session, core::Reporter{log}, timing);

            std::vector<std::uint8_t> data(length);
            for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7 + bitRateHz / 1000 + isFast);
            sim::sleepUntil(sim::simNow() + std::chrono::milliseconds(6));  // no write cycle left from before
            auto begun = sim::simNow();
            const bool written = core::EepromWrite(engine, kPart, k24C256, 0, data.data(), length) == core::Outcome::Completed &&
                                 part->memory() == data;
            const double writeMs = std::chrono::duration<double, std::milli>(sim::simNow() - begun).count();

            sim::sleepUntil(sim::simNow() + std::chrono::milliseconds(6));
            log.requests.clear();
            log.completions.clear();
            log.pieces.clear();
            std::vector<std::uint8_t> back(length);
            begun = sim::simNow();
            const bool read = core::EepromRead(engine, kPart, k24C256, 0, back.data(), length) == core::Outcome::Completed &&
                              back == data;
            const double readMs = std::chrono::duration<double, std::milli>(sim::simNow() - begun).count();
            allOk = allOk && written && read;

            const Plan readPlan = ReadPlan(bitRateHz, length);
            const Plan writePlan = WritePlan(bitRateHz, length);
            const double readShare = readPlan.busMs / readMs;
            const double writeShare = writePlan.busMs / writeMs;
            std::printf("read  %-8s %3u kHz  %10.3f  %10.3f  %9.3f  %15.3f ms%s%s\n", isFast ? "fast" : "original",
                        bitRateHz / 1000, readMs / 1000, readPlan.busMs / 1000, readShare,
                        (readMs - readPlan.busMs) / readPlan.requests, read ? "" : "  FAILED",
                        isFast ? (readShare >= 0.90 ? "  goal 0.90 met" : "  goal 0.90 NOT met") : "");
            std::printf("write %-8s %3u kHz  %10.3f  %10.3f  %9.3f  %15.3f ms%s%s\n", isFast ? "fast" : "original",
                        bitRateHz / 1000, writeMs / 1000, writePlan.busMs / 1000, writeShare,
                        (writeMs - writePlan.busMs) / writePlan.requests, written ? "" : "  FAILED",
                        isFast ? (writeShare >= 0.85 ? "  goal 0.85 met" : "  goal 0.85 NOT met") : "");
            if (isFast) goalsMet = goalsMet && readShare >= 0.90 && writeShare >= 0.85;
            if (isFast && log.requests.size() == log.completions.size() && !log.requests.empty()) {
                // Where a fast read request's time beyond its bus time goes.
                const double requestBusMs = ReadPlan(bitRateHz, 512).busMs;
                double tail = 0, gap = 0;
                for (std::size_t i = 0; i < log.requests.size(); ++i) {
                    tail += Ms(log.completions[i] - log.requests[i]) - requestBusMs;
                    if (i + 1 < log.requests.size()) gap += Ms(log.requests[i + 1] - log.completions[i]);
                }
                const double n = double(log.requests.size());
                std::printf("      per read request of 512 bytes (%.3f ms on the bus): %.3f ms from the bus's end to the last "
                            "response (the chip sends a report once 61 bytes are in, one report a frame), %.3f ms from "
                            "it to the next request on the bus (its OUT frame)\n",
                            requestBusMs, tail / n, gap / (n - 1));
                // One request in the middle, response by response: when its last byte was through on the
                // bus (bits counted from the request's OUT frame, where the bus starts) and when it arrived.
                const std::size_t middle = log.requests.size() / 2;
                if (middle < log.pieces.size()) {
                    std::printf("      request %zu, each response: bytes, its data through on the bus / its IN frame, in ms "
                                "after the bus started:",
                                middle + 1);
                    int through = 0;
                    for (const TimingLog::Piece& piece : log.pieces[middle]) {
                        through += piece.bytes;
                        const double ready = through >= 512 ? requestBusMs : 1000.0 * (10 + 28 + 9.0 * through) / bitRateHz;
                        std::printf(" %d:%.3f/%.3f", piece.bytes, ready, Ms(piece.arrived - log.requests[middle]));
                    }
                    std::printf("\n");
                }
            }
            if (!log.lastError.empty()) std::printf("      last error: %s\n", log.lastError.c_str());
        }
    }
    HidSmbus_Close(session.handle);
    adapter::SetDeviceBackend(nullptr);
    std::printf("%s\n", goalsMet ? "all goals met" : "not every goal met (see above)");
    return allOk ? 0 : 1;
}

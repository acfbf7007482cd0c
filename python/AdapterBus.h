// One bus of the module: an open adapter (real, or the simulated bridge with its devices) and the calls a
// script makes on it. Plain C++ on the core's transfer engine and EEPROM commands, with no Python in it:
// the bindings run these off the interpreter's lock. Every call holds the bus's lock for its whole
// transfer, so two threads on one bus take turns. A failure throws BusFailure.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/AdapterSession.h"
#include "core/Reporting.h"
#include "core/TransferTiming.h"

namespace sim {
class SimAdapter;
class SimBackend;
}

namespace merivax_python {

struct OpenOptions {
    std::optional<std::uint32_t> index;  // the adapter's index as list_adapters gives them (default 0)
    std::string serial;                  // or the one with this serial
    bool simulated = false;
    std::vector<std::string> simDevices;  // TYPE@ADDR[=IMAGE], as the programs' --sim-device; none: the demo's bus
    std::string tracePath;               // simulated only: SCL and SDA to this VCD file
    std::uint32_t bitRateHz = 100000;
    bool fastTiming = true;
};

// The bus settings a script can change; the bridge is given them all at once.
struct BusSettings {
    std::uint32_t bitRateHz = 100000;
    std::uint16_t readTimeoutMs = 0;
    std::uint16_t writeTimeoutMs = 0;
    std::uint16_t retries = 0;
    bool sclLowTimeout = false;
};

struct PinState {
    bool output = false;  // pin 5 is an output
    bool high = false;    // pin 5's level
};

struct ClockState {
    bool enabled = false;
    std::uint8_t divider = 0;
};

class AdapterBus {
public:
    AdapterBus();
    ~AdapterBus();
    AdapterBus(const AdapterBus&) = delete;
    AdapterBus& operator=(const AdapterBus&) = delete;

    // Opens the adapter and gives it the bus settings; a bus already open is closed first. Throws
    // std::invalid_argument for a device text that does not parse, std::runtime_error for another
    // backend in use, BusFailure for an adapter that is not there or refuses.
    void open(const OpenOptions& options);
    // Closes the adapter; a simulated bus writes its image files back (std::runtime_error when that fails,
    // after closing). Nothing when not open.
    void close();
    bool isOpen() const;
    bool simulated() const;
    std::string serial() const;
    bool fastTiming() const;
    void setFastTiming(bool fast);

    BusSettings settings() const;
    // Given to the bridge; the bus keeps the old ones when it refuses (BusFailure).
    void setSettings(const BusSettings& settings);

    // A read of count bytes (1..512) from slave7, the target bytes (0..16) sent first with a repeated start.
    std::vector<std::uint8_t> read(std::uint8_t slave7, const std::vector<std::uint8_t>& target, std::uint16_t count,
                                   const core::CancelFlag& cancel, std::optional<std::uint32_t> where);
    // A write of 1..61 bytes.
    void write(std::uint8_t slave7, const std::vector<std::uint8_t>& bytes, const core::CancelFlag& cancel,
               std::optional<std::uint32_t> where);

    // EEPROM commands of the part typeIndex at slave7 (its base address), with the write cycle waited for.
    std::vector<std::uint8_t> eepromRead(std::uint8_t slave7, int typeIndex, std::uint32_t start, std::uint32_t count,
                                         const core::CancelFlag& cancel, core::ProgressSink* progress);
    void eepromWrite(std::uint8_t slave7, int typeIndex, std::uint32_t start, const std::vector<std::uint8_t>& data,
                     const core::CancelFlag& cancel, core::ProgressSink* progress);
    // Throws VerifyFailure when the part holds something else.
    void eepromVerify(std::uint8_t slave7, int typeIndex, std::uint32_t start, const std::vector<std::uint8_t>& expected,
                      const core::CancelFlag& cancel, core::ProgressSink* progress);

    PinState pin();
    void setPinOutput(bool output);
    // Pin 5 must be an output (std::logic_error otherwise).
    void setPinHigh(bool high);
    ClockState clock();
    void setClock(std::optional<bool> enabled, std::optional<std::uint8_t> divider);

    // The simulated bridge of a simulated bus and its adapter, else null; the backend keeps the adapter
    // alive. Its slaves' memory and its bus log are looked at under lock().
    std::shared_ptr<sim::SimBackend> simulatedBackend();
    sim::SimAdapter* simulatedAdapter();
    std::unique_lock<std::mutex> lock();

private:
    struct Simulation;
    void openLocked(const OpenOptions& options);
    void closeLocked();
    void requireOpen() const;
    const core::TransferTiming& genericTiming() const;
    const core::TransferTiming& eepromTiming() const;

    mutable std::mutex m_mutex;
    bool m_open = false;
    bool m_fast = true;
    core::AdapterSession m_session{};
    std::unique_ptr<Simulation> m_simulation;
};

// The adapters on USB, in index order.
struct AdapterEntry {
    std::uint32_t index = 0;
    std::string serial;
    std::string path;
    std::string manufacturer;
    std::string product;
};
std::vector<AdapterEntry> ListRealAdapters();

}  // namespace merivax_python

/*
 * Runs a script's bus work on one adapter, real or simulated, behind one mutex. open() chooses the
 * backend, finds and opens the adapter and sends it the bus settings; close() undoes this and
 * saves the simulated parts' images. Each transfer method takes the mutex, checks that the bus is
 * open, builds a TransferEngine over the shared session and hands the work to a core command,
 * whose failure is turned into an exception. The pin and clock methods go straight to the bridge
 * library. Methods ending in Locked expect the caller to hold the mutex.
 */
#include "python/AdapterBus.h"

#include <algorithm>
#include <stdexcept>

#include "adapter/BridgeLimits.h"
#include "adapter/DeviceStrings.h"
#include "adapter/HidApiBackend.h"
#include "adapter/HidSmbus.h"
#include "adapter/StatusText.h"
#include "core/CommandProgress.h"
#include "core/EepromCommands.h"
#include "core/EepromPlan.h"
#include "core/EepromVerify.h"
#include "core/GenericCommands.h"
#include "core/TransferEngine.h"
#include "python/BackendChoice.h"
#include "python/BusFailure.h"
#include "python/CoreFailure.h"
#include "sim/DemoBus.h"
#include "sim/SimBackend.h"
#include "sim/SimDeviceOption.h"

namespace merivax_python {
namespace {

// Bit 5 of the direction and latch bytes.
constexpr std::uint8_t kPin5 = 0x20;
// Bit 0 of the special-function byte, which switches the clock output on.
constexpr std::uint8_t kClockOutputBit = 0x01;
// The bridge's own slave address stays at its power-on 0x02, so that it never answers for a target.
constexpr std::uint8_t kBridgeOwnAddress = 0x02;
// Every GPIO configuration write sends this mode, as the window and the command line do.
constexpr std::uint8_t kGpioMode = 0xFF;

// The timings live as long as the module, since genericTiming() and eepromTiming() hand out
// references to them.
const core::OriginalTiming kOriginalTiming;
const core::FastTiming kFastGenericTiming;
const core::FastTiming kFastEepromTiming(core::FastTiming::kEepromWriteCycle);

[[noreturn]] void ThrowLibraryFailure(std::uint8_t status, const std::string& what) {
    throw BusFailure(FailureOfLibraryStatus(status, what));
}

// For failures found here rather than reported by the library: there is no status to translate, so
// the reason travels as text.
[[noreturn]] void ThrowNoAdapter(std::string why) {
    FailureInfo info;
    info.own = ModuleFailure::NoAdapter;
    info.bridgeText = std::move(why);
    throw BusFailure(info);
}

// Turns a library status other than success into a BusFailure; `what` names the step that failed.
void Check(std::uint8_t status, const char* what) {
    if (status != HID_SMBUS_SUCCESS) ThrowLibraryFailure(status, what);
}

// Counts the bytes an EEPROM command has done, for the address of a failure, and passes them on.
class DoneBytes : public core::ProgressSink {
public:
    // `next` may be null, when the caller wants no progress; the count is kept all the same.
    explicit DoneBytes(core::ProgressSink* next) : m_next(next) {}
    void Progress(std::uint64_t doneBytes, std::uint64_t totalBytes) override {
        m_done = doneBytes;
        if (m_next) m_next->Progress(doneBytes, totalBytes);
    }
    std::uint32_t done() const { return static_cast<std::uint32_t>(m_done); }

private:
    core::ProgressSink* m_next;
    std::uint64_t m_done = 0;
};

// The 7-bit slave address an EEPROM request at `address` goes to (its block-select bits in).
std::uint8_t EepromSlaveAt(std::uint8_t slave7, int typeIndex, std::uint32_t address) {
    // The core works with 8-bit addresses, so slave 0x50 goes in as 0xA0; a request addressed to
    // 0xA2 comes back as 0x51.
    const eeprom::Request request =
        eeprom::AddressRequest(static_cast<std::uint8_t>(slave7 << 1), address, eeprom::ReadAddressByteCount(typeIndex));
    return static_cast<std::uint8_t>(request.slaveAddress >> 1);
}

// An EEPROM command's failure: where the core names the request that failed, its slave and address;
// else (a cancel before a request) the address reached and the slave that holds it.
FailureInfo EepromFailure(const core::Result& result, const FirstErrorLine& log, std::uint8_t slave7, int typeIndex,
                          std::uint32_t reached) {
    return FailureOf(result, log, EepromSlaveAt(slave7, typeIndex, reached), reached);
}

}  // namespace

// What a simulated bus keeps while open. `adapter` is a plain pointer to what the backend plugged
// in and does not own it; `devices` stays here so that close() can save the images.
struct AdapterBus::Simulation {
    std::shared_ptr<sim::SimBackend> backend;
    sim::SimAdapter* adapter = nullptr;
    sim::SimBusDevices devices;
};

AdapterBus::AdapterBus() = default;

AdapterBus::~AdapterBus() {
    try {
        close();
    } catch (...) {
        // A destructor cannot report; close() is where a script hears of images that were not written.
    }
}

// Closes the old adapter first, under the same lock. If its images or trace could not be written,
// that exception leaves here and the new adapter is not tried; the old one is closed by then.
void AdapterBus::open(const OpenOptions& options) {
    std::lock_guard<std::mutex> guard(m_mutex);
    closeLocked();
    openLocked(options);
}

// Call with the mutex held and the bus closed. Everything is built in locals and moved into the
// members at the very end, so a failed open leaves the bus closed.
void AdapterBus::openLocked(const OpenOptions& options) {
    std::unique_ptr<Simulation> simulation;
    if (options.simulated) {
        // Bad options are thrown as std::invalid_argument before a backend is acquired, so these
        // exits have nothing to release.
        std::vector<sim::SimDeviceOption> devices;
        for (const std::string& text : options.simDevices) {
            std::string error;
            const std::optional<sim::SimDeviceOption> device = sim::parseSimDeviceOption(text, error);
            if (!device) throw std::invalid_argument("sim: " + error);
            devices.push_back(*device);
        }
        simulation = std::make_unique<Simulation>();
        std::string error;
        if (!simulation->devices.build(devices, error)) throw std::invalid_argument("sim: " + error);
        simulation->backend = std::make_shared<sim::SimBackend>();
        simulation->backend->setUsbFrameTime(std::chrono::milliseconds(1));  // as a real adapter on USB
        simulation->adapter = &simulation->backend->plug(u"MXSIM0001");
        // Without any device given, the simulated adapter gets the demo slaves; with at least one,
        // only the devices asked for.
        if (devices.empty()) sim::addDemoSlaves(*simulation->adapter);
        else simulation->devices.addTo(*simulation->adapter);
        if (!options.tracePath.empty() && !simulation->adapter->startBusTrace(options.tracePath))
            throw std::invalid_argument("trace: " + options.tracePath + " cannot be written");
        // The last step of the set-up: from here on a failure has to release the backend, which
        // the catch below does.
        BackendChoice::instance().acquireSimulated(simulation->backend);
    } else {
        BackendChoice::instance().acquireReal();
    }

    core::AdapterSession session{};
    try {
        std::uint32_t count = 0;
        // A failed count and a count of zero are reported alike, as no adapter.
        if (HidSmbus_GetNumDevices(&count, MERIVAX_VID, MERIVAX_PID) != HID_SMBUS_SUCCESS || count == 0)
            ThrowNoAdapter("no adapter found");
        std::uint32_t index = options.index.value_or(0);
        // A serial takes precedence over an index given with it.
        if (!options.serial.empty()) {
            bool found = false;
            for (std::uint32_t i = 0; i < count && !found; ++i) {
                char serial[HID_SMBUS_DEVICE_STRLEN] = {};
                // An adapter whose serial cannot be read is passed over, not treated as an error;
                // the first match ends the loop.
                if (HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, serial, HID_SMBUS_GET_SERIAL_STR) == HID_SMBUS_SUCCESS &&
                    options.serial == serial) {
                    index = i;
                    found = true;
                }
            }
            if (!found) ThrowNoAdapter("no adapter with the serial " + options.serial);
        } else if (index >= count) {
            // Indexes count from 0, so index 2 with two adapters gives "no adapter 2 (2 present)".
            ThrowNoAdapter("no adapter " + std::to_string(index) + " (" + std::to_string(count) + " present)");
        }
        Check(HidSmbus_Open(&session.handle, index, MERIVAX_VID, MERIVAX_PID), "open");
        // The defaults come first, since the own address and bit rate set next are exceptions to
        // them.
        SetDefaultBusSettings(session.settings);
        session.settings.slaveAddress = kBridgeOwnAddress;
        session.settings.bitRate = options.bitRateHz;
        char serial[HID_SMBUS_SERIAL_STRLEN + 1] = {};
        std::uint8_t length = 0;
        // A serial that cannot be read does not fail the open. The reported length is capped so
        // that the copy stays within what was read into the buffer.
        if (HidSmbus_GetSerialString(session.handle, serial, &length) == HID_SMBUS_SUCCESS)
            std::copy(serial, serial + std::min<int>(length, HID_SMBUS_SERIAL_STRLEN), session.settings.serialString);
        const std::uint8_t status = core::SendBusSettings(session.handle, session.settings);
        // Not through Check(): the handle is known only here, and the catch below releases the
        // backend but closes no handle.
        if (status != HID_SMBUS_SUCCESS) {
            HidSmbus_Close(session.handle);
            ThrowLibraryFailure(status, "bus settings");
        }
        // Recorded only after the adapter took the settings; settings() reports this record in
        // preference to the other.
        session.accepted = session.settings;
    } catch (...) {
        // The trace is ended before the backend is released; for a real adapter there is no
        // simulation and only the release is left.
        if (simulation && simulation->adapter) simulation->adapter->stopBusTrace();
        BackendChoice::instance().release();
        throw;
    }
    // Nothing above touched the members; from here on the bus counts as open.
    m_session = session;
    m_simulation = std::move(simulation);
    m_open = true;
    m_fast = options.fastTiming;
}

void AdapterBus::close() {
    std::lock_guard<std::mutex> guard(m_mutex);
    closeLocked();
}

// Call with the mutex held; closing a closed bus does nothing. The handle, the session and the
// backend are let go before anything here throws for an image or trace, so the bus is closed even
// when this reports an error.
void AdapterBus::closeLocked() {
    if (!m_open) return;
    HidSmbus_Close(m_session.handle);
    m_open = false;
    m_session = core::AdapterSession{};
    // Moved out so that simulated() answers false from now on, while the parts live on in this
    // function until their images are saved.
    std::unique_ptr<Simulation> simulation = std::move(m_simulation);
    BackendChoice::instance().release();
    if (!simulation) return;
    std::string error;
    // The trace result is kept until the images are saved: a trace that failed must not stop the
    // saving. If both fail, the image error is the one reported.
    const bool traced = simulation->adapter->stopBusTrace();
    if (!simulation->devices.saveImages(error)) throw std::runtime_error(error);
    if (!traced) throw std::runtime_error("the bus trace could not be written completely");
}

bool AdapterBus::isOpen() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open;
}

bool AdapterBus::simulated() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_simulation != nullptr;
}

// Answers from the copy read at open, without asking the adapter; empty while closed.
std::string AdapterBus::serial() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open ? std::string(m_session.settings.serialString) : std::string();
}

bool AdapterBus::fastTiming() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fast;
}

// Works on a closed bus too, but the next open() sets the timing from its own options. A command
// already running holds the mutex, so the change applies from the next one.
void AdapterBus::setFastTiming(bool fast) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_fast = fast;
}

// Call with the mutex held, so that the bus cannot be closed between this check and the work that
// follows.
void AdapterBus::requireOpen() const {
    if (m_open) return;
    FailureInfo info;
    info.kind = core::FailureKind::NotOpen;
    throw BusFailure(info);
}

const core::TransferTiming& AdapterBus::genericTiming() const {
    // The cast gives both branches the common base type; the two timing classes would not
    // otherwise meet in one conditional expression.
    return m_fast ? static_cast<const core::TransferTiming&>(kFastGenericTiming) : kOriginalTiming;
}

// Fast EEPROM commands use a timing of their own, built with the EEPROM write cycle.
const core::TransferTiming& AdapterBus::eepromTiming() const {
    return m_fast ? static_cast<const core::TransferTiming&>(kFastEepromTiming) : kOriginalTiming;
}

// Needs no open bus: while closed it reports the values of a fresh session.
BusSettings AdapterBus::settings() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    const AdapterSettings& s = m_session.accepted ? *m_session.accepted : m_session.settings;
    return BusSettings{s.bitRate, s.readTimeout, s.writeTimeout, s.transferRetries, s.sclLowTimeout != 0};
}

// Works on a copy and keeps it only once the adapter has accepted it, so a refused change leaves
// the old record standing. Fields that BusSettings does not carry, such as the bridge's own
// address and the serial, go along unchanged.
void AdapterBus::setSettings(const BusSettings& settings) {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    AdapterSettings record = m_session.settings;
    record.bitRate = settings.bitRateHz;
    record.readTimeout = settings.readTimeoutMs;
    record.writeTimeout = settings.writeTimeoutMs;
    record.transferRetries = settings.retries;
    record.sclLowTimeout = settings.sclLowTimeout ? 1 : 0;
    Check(core::SendBusSettings(m_session.handle, record), "bus settings");
    m_session.settings = record;
    m_session.accepted = record;
}

// `target` is passed to the core as the bytes that select what to read. `where` plays no part in
// the transfer; it is only the address a failure reports. A read that does not complete throws,
// and the bytes received so far are dropped.
std::vector<std::uint8_t> AdapterBus::read(std::uint8_t slave7, const std::vector<std::uint8_t>& target,
                                           std::uint16_t count, const core::CancelFlag& cancel,
                                           std::optional<std::uint32_t> where) {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    FirstErrorLine log;
    core::TransferEngine engine(m_session, core::Reporter{log, nullptr, &cancel}, genericTiming());
    std::vector<std::uint8_t> bytes(count);
    // The core takes the 8-bit form of the address: 0x50 becomes 0xA0.
    const core::Result result =
        core::GenericRead(engine, static_cast<std::uint8_t>(slave7 << 1), target, bytes.data(), count);
    if (!result.completed()) throw BusFailure(FailureOf(result, log, slave7, where));
    return bytes;
}

// As in read(), `where` is used only for the failure's address.
void AdapterBus::write(std::uint8_t slave7, const std::vector<std::uint8_t>& bytes, const core::CancelFlag& cancel,
                       std::optional<std::uint32_t> where) {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    FirstErrorLine log;
    core::TransferEngine engine(m_session, core::Reporter{log, nullptr, &cancel}, genericTiming());
    std::uint32_t sent = 0;
    // The whole frame goes out as one request: no parameter bytes, one chunk of all the data.
    const core::Result result = core::GenericWrite(engine, static_cast<std::uint8_t>(slave7 << 1), {}, bytes.data(),
                                                   bytes.size(), adapter::limits::kMaxWriteRequestBytes, sent);
    if (!result.completed()) throw BusFailure(FailureOf(result, log, slave7, where));
}

std::vector<std::uint8_t> AdapterBus::eepromRead(std::uint8_t slave7, int typeIndex, std::uint32_t start,
                                                 std::uint32_t count, const core::CancelFlag& cancel,
                                                 core::ProgressSink* progress) {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    FirstErrorLine log;
    // Sits between the engine and the caller's sink, so the count is there for a failure even when
    // the caller passed no sink.
    DoneBytes done(progress);
    core::TransferEngine engine(m_session, core::Reporter{log, &done, &cancel}, eepromTiming());
    std::vector<std::uint8_t> bytes(count);
    const core::Result result =
        core::EepromRead(engine, static_cast<std::uint8_t>(slave7 << 1), typeIndex, start, bytes.data(), count);
    // The address reached is the start plus the bytes done: a read from 0x100 that stops after 32
    // bytes reached 0x120.
    if (!result.completed()) throw BusFailure(EepromFailure(result, log, slave7, typeIndex, start + done.done()));
    return bytes;
}

// A failure part-way is reported with the address reached; nothing here puts back what was written
// before it.
void AdapterBus::eepromWrite(std::uint8_t slave7, int typeIndex, std::uint32_t start,
                             const std::vector<std::uint8_t>& data, const core::CancelFlag& cancel,
                             core::ProgressSink* progress) {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    FirstErrorLine log;
    DoneBytes done(progress);
    core::TransferEngine engine(m_session, core::Reporter{log, &done, &cancel}, eepromTiming());
    const core::Result result = core::EepromWrite(engine, static_cast<std::uint8_t>(slave7 << 1), typeIndex, start,
                                                  data.data(), static_cast<std::uint32_t>(data.size()));
    if (!result.completed()) throw BusFailure(EepromFailure(result, log, slave7, typeIndex, start + done.done()));
}

// Tells two outcomes apart: a read that did not complete throws BusFailure, while a full read with
// differences throws VerifyFailure with their count and the first one's address and values.
void AdapterBus::eepromVerify(std::uint8_t slave7, int typeIndex, std::uint32_t start,
                              const std::vector<std::uint8_t>& expected, const core::CancelFlag& cancel,
                              core::ProgressSink* progress) {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    FirstErrorLine log;
    DoneBytes done(progress);
    core::TransferEngine engine(m_session, core::Reporter{log, &done, &cancel}, eepromTiming());
    core::VerifyResult result;
    const core::Result read = core::EepromVerify(engine, static_cast<std::uint8_t>(slave7 << 1), typeIndex, start,
                                                 expected.data(), static_cast<std::uint32_t>(expected.size()), result);
    if (!read.completed()) throw BusFailure(EepromFailure(read, log, slave7, typeIndex, start + done.done()));
    if (result.differingBytes == 0) return;
    FailureInfo info;
    info.own = ModuleFailure::VerifyMismatch;
    // Worked out from the first differing address, not the start, since the block-select bits may
    // differ between the two.
    info.slave = EepromSlaveAt(slave7, typeIndex, result.firstAddress);
    info.address = result.firstAddress;
    // Gives, for example, "3 of 256 bytes differ".
    info.bridgeText = std::to_string(result.differingBytes) + " of " + std::to_string(expected.size()) +
                      " bytes differ";
    throw VerifyFailure(info, result.differingBytes, result.expected, result.read);
}

PinState AdapterBus::pin() {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    std::uint8_t direction = 0, mode = 0, special = 0, divider = 0, latch = 0;
    Check(HidSmbus_GetGpioConfig(m_session.handle, &direction, &mode, &special, &divider), "GPIO configuration");
    Check(HidSmbus_ReadLatch(m_session.handle, &latch), "GPIO latch");
    // The direction comes from the configuration and the level from the latch; a set direction bit
    // means output.
    return PinState{(direction & kPin5) != 0, (latch & kPin5) != 0};
}

// Reads the whole configuration and writes it back with one direction bit changed, because the
// library sets all the fields at once. Direction 0x00 becomes 0x20 for an output, and 0xFF becomes
// 0xDF for an input.
void AdapterBus::setPinOutput(bool output) {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    std::uint8_t direction = 0, mode = 0, special = 0, divider = 0;
    Check(HidSmbus_GetGpioConfig(m_session.handle, &direction, &mode, &special, &divider), "GPIO configuration");
    direction = output ? std::uint8_t(direction | kPin5) : std::uint8_t(direction & ~kPin5);
    Check(HidSmbus_SetGpioConfig(m_session.handle, direction, kGpioMode, special, divider), "GPIO configuration");
}

void AdapterBus::setPinHigh(bool high) {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    std::uint8_t direction = 0, mode = 0, special = 0, divider = 0;
    Check(HidSmbus_GetGpioConfig(m_session.handle, &direction, &mode, &special, &divider), "GPIO configuration");
    // Refused before anything is written; this is a misuse by the script, not a bus failure, hence
    // the other exception type.
    if ((direction & kPin5) == 0) throw std::logic_error("pin 5 is an input: set gpio.output = True first");
    // The last argument is the mask of pins to change, so the other pins keep their levels.
    Check(HidSmbus_WriteLatch(m_session.handle, high ? kPin5 : 0, kPin5), "GPIO latch");
}

ClockState AdapterBus::clock() {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    std::uint8_t direction = 0, mode = 0, special = 0, divider = 0;
    Check(HidSmbus_GetGpioConfig(m_session.handle, &direction, &mode, &special, &divider), "GPIO configuration");
    return ClockState{(special & kClockOutputBit) != 0, divider};
}

// An argument left out keeps the adapter's present value, which is why the configuration is read
// first. Special byte 0x06 becomes 0x07 with the clock on and goes back to 0x06 with it off.
void AdapterBus::setClock(std::optional<bool> enabled, std::optional<std::uint8_t> divider) {
    std::lock_guard<std::mutex> guard(m_mutex);
    requireOpen();
    std::uint8_t direction = 0, mode = 0, special = 0, clockDivider = 0;
    Check(HidSmbus_GetGpioConfig(m_session.handle, &direction, &mode, &special, &clockDivider), "GPIO configuration");
    if (enabled) special = *enabled ? std::uint8_t(special | kClockOutputBit) : std::uint8_t(special & ~kClockOutputBit);
    if (divider) clockDivider = *divider;
    Check(HidSmbus_SetGpioConfig(m_session.handle, direction, kGpioMode, special, clockDivider), "GPIO configuration");
}

// The caller shares ownership, so the backend outlives a close() for as long as the caller holds
// it. Null for a real adapter or a closed bus.
std::shared_ptr<sim::SimBackend> AdapterBus::simulatedBackend() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_simulation ? m_simulation->backend : nullptr;
}

// A plain pointer that keeps nothing alive: it is good only while the backend exists, so hold
// simulatedBackend() along with it.
sim::SimAdapter* AdapterBus::simulatedAdapter() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_simulation ? m_simulation->adapter : nullptr;
}

// For work on the bus from outside the class. The mutex is not recursive: a thread that holds this
// lock must not call the methods that take it themselves, or it waits for itself.
std::unique_lock<std::mutex> AdapterBus::lock() { return std::unique_lock<std::mutex>(m_mutex); }

// Asks a HID backend of its own, without going through BackendChoice, so an open simulated bus
// does not change the list.
std::vector<AdapterEntry> ListRealAdapters() {
    adapter::HidApiBackend backend;
    std::vector<AdapterEntry> entries;
    std::uint32_t index = 0;
    for (const adapter::DeviceInfo& info : backend.enumerate(MERIVAX_VID, MERIVAX_PID)) {
        // The index is the place in the enumeration, from 0. Strings are cut one short of the
        // library's buffer size, which leaves room for a terminator.
        entries.push_back(AdapterEntry{index++, adapter::NarrowUtf16(info.serial, HID_SMBUS_DEVICE_STRLEN - 1), info.path,
                                       adapter::NarrowUtf16(info.manufacturer, HID_SMBUS_DEVICE_STRLEN - 1),
                                       adapter::NarrowUtf16(info.product, HID_SMBUS_DEVICE_STRLEN - 1)});
    }
    return entries;
}

}  // namespace merivax_python

/*
 * Gives tests and the demo direct access to the state of a simulated chip, past the report
 * protocol. Apart from the power-on values, path() and busLog(), the accessors take the world's
 * recursive mutex, since commands on other threads may be changing the same chip. The fault
 * methods only leave a mark in the chip; it takes effect when the chip handles a matching report,
 * answer or transfer.
 */
#include "sim/SimAdapter.h"

#include <algorithm>
#include <mutex>

#include "sim/SimChip.h"
#include "sim/SimWorld.h"

namespace sim {

GpioState SimAdapter::powerOnGpio() {
    // All pins open-drain inputs, pulled high; no special functions.
    return GpioState{0x00, 0x00, 0x00, 0x00, 0xFF};
}

SmbusConfig SimAdapter::powerOnSmbusConfig() { return SmbusConfig{100000, 0x02, false, 0, 0, false, 0}; }

SimAdapter::SimAdapter(SimWorld& world, std::string path, std::u16string serial)
    : world_(world), chip_(std::make_unique<SimChip>(world, std::move(path), std::move(serial))) {}

SimAdapter::~SimAdapter() = default;

// Needs no lock: the path is set when the chip is built and stays the same through reset, unplug
// and replug.
const std::string& SimAdapter::path() const { return chip_->path(); }

bool SimAdapter::plugged() const {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->plugged();
}

std::u16string SimAdapter::serial() const {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->serial_;
}

void SimAdapter::setSerial(std::u16string serial) {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    chip_->serial_ = std::move(serial);
}

// Order matters: when two slaves answer to the same address, a transfer goes to the one added
// first, provided it is acknowledging. A null pointer is ignored.
void SimAdapter::addSlave(std::shared_ptr<SimSlave> slave) {
    if (!slave) return;
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    chip_->slaves_.push_back(std::move(slave));
}

// Erases one entry per call, so a slave that was added twice needs two calls.
bool SimAdapter::removeSlave(const SimSlave* slave) {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    auto& slaves = chip_->slaves_;
    const auto found = std::find_if(slaves.begin(), slaves.end(), [slave](const auto& s) { return s.get() == slave; });
    if (found == slaves.end()) return false;
    slaves.erase(found);
    return true;
}

std::vector<std::shared_ptr<SimSlave>> SimAdapter::slaves() const {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->slaves_;
}

const std::vector<BusTransaction>& SimAdapter::busLog() const { return chip_->busLog_; }

std::vector<BusTransaction> SimAdapter::busLogCopy() const {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->busLog_;
}

void SimAdapter::clearBusLog() {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    chip_->busLog_.clear();
}

GpioState SimAdapter::gpio() const {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->gpio_;
}

// Replaces all five fields at once, the latch included, and does not count as a configuration
// write.
void SimAdapter::setGpio(GpioState state) {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    chip_->gpio_ = state;
}

SmbusConfig SimAdapter::smbusConfig() const {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->smbus_;
}

int SimAdapter::configWrites() const {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->configWrites_;
}

// Divider 0 passes the 48 MHz clock through undivided; otherwise it is divided by twice the
// divider. 1 gives 24 MHz and 255 gives 48000000 / 510 = 94117 Hz, rounded down.
std::uint32_t SimAdapter::clockOutputHz() const {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    constexpr std::uint32_t kSystemClockHz = 48000000;
    const GpioState& gpio = chip_->gpio_;
    if ((gpio.special & 0x01) == 0) return 0;
    return gpio.divider == 0 ? kSystemClockHz : kSystemClockHz / (2u * gpio.divider);
}

bool SimAdapter::startBusTrace(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->startTrace(path, simNow());
}

bool SimAdapter::stopBusTrace() {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->stopTrace(simNow());
}

// Replaces any count still left for that report. SimChip::consumeFailure counts positive values
// down and leaves negative ones standing.
void SimAdapter::failReport(std::uint8_t reportId, int times) {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    chip_->failures_[reportId] = times;
}

void SimAdapter::stallTransfers(bool stall) {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    chip_->stallTransfers_ = stall;
}

bool SimAdapter::transfersStalled() const {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    return chip_->stallTransfers_;
}

// Unlike failReport, a negative count loses nothing: only positive counts are used up.
void SimAdapter::dropAnswers(std::uint8_t reportId, int times) {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    chip_->drops_[reportId] = times;
}

void SimAdapter::unplugDuringNextTransfer() {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    chip_->unplugDuringNextTransfer_ = true;
}

// Used up by the next transfer; a second call before then replaces the first.
void SimAdapter::forceTransferError(std::uint8_t status1, bool stillDeliverData) {
    std::lock_guard<std::recursive_mutex> lock(world_.mutex);
    chip_->forcedError_ = std::make_pair(status1, stillDeliverData);
}

}  // namespace sim

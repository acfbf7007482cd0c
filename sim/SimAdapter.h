// One simulated adapter: the bridge chip with its virtual I2C bus. It answers the chip's HID reports
// (the backend's connections hand them over) and drives the slaves on its bus with realistic timing.
// The methods below are what a test or the demo uses to set up the bus, look at what the chip was told,
// and inject faults.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimSlave.h"

namespace sim {

// One request that reached the bus.
struct BusTransaction {
    std::uint8_t slaveAddress;          // 8-bit form, as in the request
    std::vector<std::uint8_t> written;  // data of a write, target address of an address-then-read
    std::uint16_t readCount;            // 0 for a write
    bool acknowledged;                  // the slave acknowledged its address (at some attempt)
};

// What the chip holds for its GPIO pins.
struct GpioState {
    std::uint8_t direction;  // bit n = 1: pin n is an output
    std::uint8_t mode;       // bit n = 1: push-pull
    std::uint8_t special;    // bit 0: clock output on pin 7
    std::uint8_t divider;
    std::uint8_t latch;      // pin levels
};

// The chip's bus settings (report 0x06).
struct SmbusConfig {
    std::uint32_t bitRate;
    std::uint8_t address;
    bool autoReadRespond;
    std::uint16_t writeTimeoutMs;
    std::uint16_t readTimeoutMs;
    bool sclLowTimeout;
    std::uint16_t retries;
};

class SimBackend;
class SimChip;
struct SimWorld;

class SimAdapter {
public:
    // Power-on values of the chip's RAM settings, restored by a reset.
    static GpioState powerOnGpio();
    static SmbusConfig powerOnSmbusConfig();

    ~SimAdapter();
    SimAdapter(const SimAdapter&) = delete;
    SimAdapter& operator=(const SimAdapter&) = delete;

    // "hid#vid_10c4&pid_ea90#sim<N>", lower-case; the same string the hot-plug notices carry.
    const std::string& path() const;
    bool plugged() const;
    std::u16string serial() const;
    void setSerial(std::u16string serial);

    void addSlave(std::shared_ptr<SimSlave> slave);
    // Takes the slave off the bus; false when it is not on it. A transfer already running keeps it.
    bool removeSlave(const SimSlave* slave);
    // The slaves on the bus in the order they were added.
    std::vector<std::shared_ptr<SimSlave>> slaves() const;
    // The requests so far. The reference is for a caller that knows no transfer is running; one that may
    // meet a running transfer (another thread's command, the part's timeline) takes a copy, under the lock.
    const std::vector<BusTransaction>& busLog() const;
    std::vector<BusTransaction> busLogCopy() const;
    void clearBusLog();

    GpioState gpio() const;
    void setGpio(GpioState state);
    SmbusConfig smbusConfig() const;
    int configWrites() const;  // GPIO configuration set reports received
    // Frequency on the clock output pin, 0 while the clock output is off.
    std::uint32_t clockOutputHz() const;

    // ---- Bus trace ----
    // From now on, SCL and SDA of this adapter's bus are written to `path` as a Value Change Dump
    // (BusTrace.h); false when the file cannot be written. A trace already running is ended first.
    bool startBusTrace(const std::string& path);
    // Draws the transfer in progress up to now and closes the file; false when it could not be written.
    bool stopBusTrace();

    // ---- Faults ----
    // That report (feature get or set, or interrupt OUT) fails with -1, `times` times (-1: until cleared with 0).
    void failReport(std::uint8_t reportId, int times = -1);
    // Transfers that start while this is set stay busy (read or write in progress) for ever, until they are
    // cancelled or replaced by the next request.
    void stallTransfers(bool stall);
    bool transfersStalled() const;
    // The next `times` answers (interrupt IN reports) with that ID are lost on the way.
    void dropAnswers(std::uint8_t reportId, int times = 1);
    // The adapter is unplugged while the next transfer runs: its request is accepted, then the device goes.
    void unplugDuringNextTransfer();
    // The next transfer ends, at its usual time, in the error state with this status1; a read still fills
    // the chip's buffer when stillDeliverData is true.
    void forceTransferError(std::uint8_t status1, bool stillDeliverData);

private:
    friend class SimBackend;
    friend class SimConnection;
    SimAdapter(SimWorld& world, std::string path, std::u16string serial);
    SimWorld& world_;  // owns this adapter
    std::unique_ptr<SimChip> chip_;
};

}  // namespace sim

/*
 * Plays the bridge chip without a thread of its own: each report arrives with a simulated time,
 * and the chip first catches up to that moment through settle(). Feature reports read or change
 * settings at once, while interrupt OUT reports start, query or cancel the single transfer.
 * Answers are queued with the USB frame in which they become visible, and interruptIn() collects
 * them from there. Nothing here takes a lock, so callers must hold the world's mutex around calls
 * and field accesses.
 */
#include "sim/SimChip.h"

#include <algorithm>
#include <cstring>

#include "sim/SimWorld.h"

namespace sim {
namespace reports = adapter::reports;

namespace {

constexpr std::uint8_t kPartNumber = 0x0C;
constexpr std::uint8_t kDeviceVersion = 0x01;
constexpr std::uint16_t kReleaseNumber = 0x0100;

// A buffer shorter than the report receives only its beginning, and the returned count says how
// much.
int copyOut(const reports::ReportBytes& report, std::uint8_t* data, std::size_t length) {
    const std::size_t count = std::min(length, report.size());
    std::memcpy(data, report.data(), count);
    return static_cast<int>(count);
}

}  // namespace

SimChip::SimChip(SimWorld& world, std::string path, std::u16string serial)
    : serial_(std::move(serial)), world_(world), path_(std::move(path)) {
    usbConfig_.vendorId = 0x10C4;
    usbConfig_.productId = 0xEA90;
    usbConfig_.maxPower2mA = 50;
    usbConfig_.powerMode = 0;
    usbConfig_.releaseNumber = kReleaseNumber;
    powerOn();
}

// Resets only what a power cycle loses. USB strings, USB configuration, lock bits, slaves, the bus
// log and pending faults stay. It discards the transfer and its buffer without drawing them, so a
// running transfer must go through dropTransfer() first.
void SimChip::powerOn() {
    gpio_ = SimAdapter::powerOnGpio();
    smbus_ = SimAdapter::powerOnSmbusConfig();
    transfer_.reset();
    transferSlave_.reset();
    readBuffer_.clear();
    bytesSent_ = 0;
    forcePending_ = 0;
    inQueue_.clear();
}

// A count of 2 fails two reports and then rests at 0, which lets reports pass; a negative count is
// not reduced and fails them until it is replaced.
bool SimChip::consumeFailure(std::uint8_t reportId) {
    const auto it = failures_.find(reportId);
    if (it == failures_.end() || it->second == 0) return false;
    if (it->second > 0) --it->second;
    return true;
}

// Common entry for feature and OUT reports. An injected failure is taken before settle(), so a
// failed report changes nothing else in the chip. Settling before the command is carried out lets
// a write that has already finished reach its slave before a new request replaces it.
std::optional<std::uint8_t> SimChip::admit(reports::ByteView bytes, SimClock::time_point now) {
    const auto id = reports::reportIdOf(bytes);
    if (!id || consumeFailure(*id)) return std::nullopt;
    settle(now);
    return id;
}

// ---- Feature reports ----

int SimChip::featureSet(const std::uint8_t* data, std::size_t length, SimClock::time_point now) {
    const reports::ByteView bytes(data, length);
    const auto id = admit(bytes, now);
    if (!id) return -1;
    const int accepted = static_cast<int>(length);
    switch (*id) {
    case reports::kResetDeviceId:
        if (!reports::decodeResetDevice(bytes)) return -1;
        reset(now);
        return accepted;
    case reports::kGpioConfigId: {
        const auto config = reports::decodeGpioConfig(bytes);
        if (!config) return -1;
        gpio_.direction = config->direction;
        gpio_.mode = config->drive;
        gpio_.special = config->special;
        gpio_.divider = config->clockDivider;
        ++configWrites_;
        return accepted;
    }
    case reports::kSetLatchId: {
        const auto latch = reports::decodeSetLatch(bytes);
        if (!latch) return -1;
        // Only pins set in the mask change: latch 0xFF with mask 0x0F and value 0x05 becomes 0xF0
        // | 0x05 = 0xF5.
        gpio_.latch = static_cast<std::uint8_t>((gpio_.latch & ~latch->mask) | (latch->value & latch->mask));
        return accepted;
    }
    case reports::kSmbusConfigId: {
        const auto config = reports::decodeSmbusConfig(bytes);
        // The chip stalls a request with values outside its ranges and keeps the settings it had.
        if (!config || config->bitRateHz == 0 || config->autoReadRespond > 1 || config->sclLowTimeout > 1 ||
            config->writeTimeoutMs > adapter::limits::kMaxTimeoutMs || config->readTimeoutMs > adapter::limits::kMaxTimeoutMs ||
            config->retries > adapter::limits::kMaxRetries)
            return -1;
        smbus_ = {config->bitRateHz,      config->slaveAddress,  config->autoReadRespond != 0,
                  config->writeTimeoutMs, config->readTimeoutMs, config->sclLowTimeout != 0,
                  config->retries};
        return accepted;
    }
    case reports::kLockByteId: {
        const auto lock = reports::decodeLockByte(bytes);
        if (!lock) return -1;
        lockBits_ &= lock->lockBits;  // one-time programmable: a cleared bit stays cleared
        return accepted;
    }
    case reports::kUsbConfigId: {
        const auto config = reports::decodeUsbConfig(bytes);
        if (!config) return -1;
        // Each mask bit admits one field, so mask 0x05 changes the vendor ID and the maximum power
        // and leaves the other three alone.
        if (config->programMask & 0x01) usbConfig_.vendorId = config->vendorId;
        if (config->programMask & 0x02) usbConfig_.productId = config->productId;
        if (config->programMask & 0x04) usbConfig_.maxPower2mA = config->maxPower2mA;
        if (config->programMask & 0x08) usbConfig_.powerMode = config->powerMode;
        if (config->programMask & 0x10) usbConfig_.releaseNumber = config->releaseNumber;
        return accepted;
    }
    case reports::kManufacturerStringId:
    case reports::kProductStringId:
    case reports::kSerialStringId: {
        const auto text = reports::decodeUsbString(bytes);
        if (!text || text->text.size() > adapter::limits::kMaxUsbStringChars) return -1;
        if (*id == reports::kManufacturerStringId) manufacturer_ = text->text;
        if (*id == reports::kProductStringId) product_ = text->text;
        if (*id == reports::kSerialStringId) serial_ = text->text;
        return accepted;
    }
    default:
        return -1;  // get-only or unknown: the chip stalls the request
    }
}

// The buffer serves both ways: the wanted report ID is read from it, then the answer is copied
// over it.
int SimChip::featureGet(std::uint8_t* data, std::size_t length, SimClock::time_point now) {
    const auto admitted = admit(reports::ByteView(data, length), now);
    if (!admitted) return -1;
    const std::uint8_t id = *admitted;
    switch (id) {
    case reports::kGpioConfigId:
        return copyOut(reports::encode(reports::GpioConfig{gpio_.direction, gpio_.mode, gpio_.special, gpio_.divider}),
                       data, length);
    case reports::kGetLatchId:
        return copyOut(reports::encode(reports::LatchValue{gpio_.latch}), data, length);
    case reports::kVersionId:
        return copyOut(reports::encode(reports::Version{kPartNumber, kDeviceVersion}), data, length);
    case reports::kSmbusConfigId:
        return copyOut(reports::encode(reports::SmbusConfig{
                           smbus_.bitRate, smbus_.address, static_cast<std::uint8_t>(smbus_.autoReadRespond ? 1 : 0),
                           smbus_.writeTimeoutMs, smbus_.readTimeoutMs,
                           static_cast<std::uint8_t>(smbus_.sclLowTimeout ? 1 : 0), smbus_.retries}),
                       data, length);
    case reports::kLockByteId:
        return copyOut(reports::encode(reports::LockByte{lockBits_}), data, length);
    case reports::kUsbConfigId:
        return copyOut(reports::encode(usbConfig_), data, length);
    case reports::kManufacturerStringId:
        return copyOut(reports::encode(reports::UsbString{id, manufacturer_}), data, length);
    case reports::kProductStringId:
        return copyOut(reports::encode(reports::UsbString{id, product_}), data, length);
    case reports::kSerialStringId:
        return copyOut(reports::encode(reports::UsbString{id, serial_}), data, length);
    default:
        return -1;
    }
}

// ---- Interrupt reports ----

SimClock::time_point SimChip::reserveOutFrame(SimClock::time_point now) {
    // Spaces OUT reports at least one frame apart. With 1 ms frames and the last report at 5 ms, a
    // boundary of 5 ms is pushed to 6 ms. A default time point means that no report has been sent
    // yet, and a frame time of zero turns the spacing off.
    SimClock::time_point frame = world_.frameBoundary(now, false);
    if (world_.frameTime.count() > 0 && lastOutFrame_ != SimClock::time_point{})
        frame = std::max(frame, lastOutFrame_ + world_.frameTime);
    lastOutFrame_ = frame;
    return frame;
}

int SimChip::interruptOut(const std::uint8_t* data, std::size_t length, SimClock::time_point now) {
    const reports::ByteView bytes(data, length);
    const auto id = admit(bytes, now);
    if (!id) return -1;
    const int accepted = static_cast<int>(length);
    // A request the chip cannot parse is dropped; the USB transfer itself succeeds.
    switch (*id) {
    case reports::kReadRequestId:
        if (const auto request = reports::decodeReadRequest(bytes);
            request && request->count >= 1 && request->count <= adapter::limits::kMaxReadRequestBytes)
            startTransfer({TransferKind::Read, request->slaveAddress, {}, request->count}, now);
        break;
    case reports::kAddressReadRequestId:
        if (const auto request = reports::decodeAddressReadRequest(bytes);
            request && request->count >= 1 && request->count <= adapter::limits::kMaxReadRequestBytes &&
            !request->targetAddress.empty() && request->targetAddress.size() <= adapter::limits::kMaxTargetAddressBytes)
            startTransfer({TransferKind::AddressRead, request->slaveAddress, request->targetAddress, request->count},
                          now);
        break;
    case reports::kWriteRequestId:
        if (const auto request = reports::decodeWriteRequest(bytes);
            request && !request->data.empty() && request->data.size() <= adapter::limits::kMaxWriteRequestBytes)
            startTransfer({TransferKind::Write, request->slaveAddress, request->data, 0}, now);
        break;
    case reports::kForceReadRequestId:
        if (const auto request = reports::decodeForceReadRequest(bytes); request && request->count >= 1) {
            // A count that is too large is clipped here, whereas read requests with such a count
            // are dropped. It replaces an earlier pending count rather than adding to it. Pumping
            // at once sends bytes that are already waiting in the buffer.
            forcePending_ = std::min(request->count, adapter::limits::kMaxReadRequestBytes);
            forceAt_ = now;
            pumpReadResponses(now);
        }
        break;
    case reports::kTransferStatusRequestId:
        if (reports::decodeTransferStatusRequest(bytes)) {
            // A finished transfer stays in transfer_ until the next request or a power-on, so its
            // outcome can still be queried; without one, the default status is reported.
            const TransferStatus status = transfer_ ? transfer_->statusAt(now) : TransferStatus{};
            queueAnswer(reports::encode(reports::TransferStatusResponse{status.status0, status.status1,
                                                                        status.retries, status.bytesRead}),
                        now);
        }
        break;
    case reports::kCancelTransferId:
        if (reports::decodeCancelTransfer(bytes)) {
            // What was read stays in the buffer; only the transfer on the bus ends.
            if (transfer_) transfer_->cancelAt(now);
            // Only the outstanding demand goes; answers already queued are still delivered.
            forcePending_ = 0;
        }
        break;
    default:
        break;
    }
    return accepted;
}

// Returns 0 when nothing is ready yet, with next telling the caller what to wait for: queuedFrame
// when an answer is queued for a later frame, busData when bytes must still arrive over the bus.
// If both are empty, nothing is on its way.
int SimChip::interruptIn(std::uint8_t* data, std::size_t length, SimClock::time_point now, NextInput& next) {
    settle(now);
    next = {};
    if (!inQueue_.empty()) {
        if (inQueue_.front().availableAt <= now) {
            const int count = copyOut(inQueue_.front().bytes, data, length);
            inQueue_.pop_front();
            return count;
        }
        next.queuedFrame = inQueue_.front().availableAt;
        return 0;
    }
    if (forcePending_ > 0 && moreDataComing(now)) {
        // Total bytes that must have arrived before the next piece can go out. With a limit of 60
        // per answer, 60 already sent and 100 pending, that is the moment byte 120 is in.
        const auto wanted = static_cast<std::uint16_t>(
            bytesSent_ + std::min<std::uint16_t>(forcePending_, adapter::limits::kMaxReadResponseBytes));
        next.busData = transfer_->bytesReadyAt(wanted);
    }
    return 0;
}

// Assigns the answer the frame in which the host can see it. A dropped answer leaves before a
// frame is claimed, so it does not delay the ones after it. The frame is also kept from falling
// before that of the last queued answer, because interruptIn() looks only at the front of the
// queue.
void SimChip::queueAnswer(reports::ReportBytes bytes, SimClock::time_point generatedAt) {
    const std::uint8_t id = bytes.empty() ? 0 : bytes[0];
    if (auto it = drops_.find(id); it != drops_.end() && it->second > 0) {
        --it->second;
        return;
    }
    SimClock::time_point frame = world_.frameBoundary(generatedAt, true);
    if (world_.frameTime.count() > 0 && lastInFrame_ != SimClock::time_point{})
        frame = std::max(frame, lastInFrame_ + world_.frameTime);
    if (!inQueue_.empty()) frame = std::max(frame, inQueue_.back().availableAt);
    lastInFrame_ = frame;
    inQueue_.push_back({frame, std::move(bytes)});
}

// ---- Transfers ----

void SimChip::startTransfer(TransferRequest request, SimClock::time_point now) {
    // One transfer at a time: a new request ends the one still running.
    if (transfer_) transfer_->abortAt(now);
    // Must come after the abort and before the buffer is cleared, since the trace draws the old
    // transfer's bytes from readBuffer_.
    drawTransfer(now);
    readBuffer_.clear();
    bytesSent_ = 0;
    forcePending_ = 0;
    writeCommitted_ = false;

    transferSlave_.reset();
    // The first acknowledging slave with a matching address wins. Without a match transferSlave_
    // stays null, so it may be used only once movesData() has been checked.
    for (const auto& slave : slaves_) {
        if (slave->acknowledging() && slave->answersTo(request.slaveAddress)) {
            transferSlave_ = slave;
            break;
        }
    }
    std::optional<SimClock::time_point> readyAt;
    if (transferSlave_) readyAt = transferSlave_->busyUntil();
    const BusTiming timing{smbus_.bitRate,
                           request.kind == TransferKind::Write ? smbus_.writeTimeoutMs : smbus_.readTimeoutMs,
                           smbus_.retries};
    // Taken before the request is moved away on the next line. Clearing bit 0 gives the address
    // with the write direction: 0xA1 becomes 0xA0.
    const std::uint8_t address = static_cast<std::uint8_t>(request.slaveAddress & 0xFE);
    transfer_.emplace(std::move(request), timing, now, readyAt);
    transferDrawn_ = false;
    // The faults have to be in place before acknowledged() and movesData() are asked below. A
    // forced error serves one transfer; stalling applies to each new one until it is switched off.
    if (forcedError_) {
        transfer_->forceError(forcedError_->first, forcedError_->second);
        forcedError_.reset();
    }
    if (stallTransfers_) transfer_->stall();

    const TransferRequest& planned = transfer_->request();
    busLog_.push_back({planned.slaveAddress, planned.written, planned.readCount, transfer_->acknowledged()});

    // Nothing else can reach the slave while the transfer runs, so its answer is taken now; the bytes then
    // reach the chip's buffer at the pace of the bus. A write is given to the slave when its stop comes.
    if (planned.kind != TransferKind::Write && transfer_->movesData()) {
        transferSlave_->start(address);
        // The slave sees the sequence of a repeated start: for 0xA0, a start with 0xA0, the target
        // address bytes, then a start with 0xA1.
        if (planned.kind == TransferKind::AddressRead) {
            transferSlave_->write(planned.written.data(), planned.written.size());
            transferSlave_->start(static_cast<std::uint8_t>(address | 1));
        }
        // The buffer holds the full answer from here on, so its size says nothing about progress;
        // bytesInBuffer() limits it to what the bus has carried so far.
        readBuffer_.resize(planned.readCount);
        transferSlave_->read(readBuffer_.data(), readBuffer_.size());
        transferSlave_->stop(transfer_->stopAt());
    }

    // Comes last so that the request is already logged before unplug() aborts it. The flag is
    // cleared first and so works once.
    if (unplugDuringNextTransfer_) {
        unplugDuringNextTransfer_ = false;
        unplug(now);
    }
}

// Brings the chip up to date and can be repeated at the same moment without effect:
// writeCommitted_ and bytesSent_ record what has already been handled.
void SimChip::settle(SimClock::time_point now) {
    commitFinishedWrite(now);
    pumpReadResponses(now);
}

// Hands a write to its slave once, and only when it ran to its end; a write that was cut short
// does not change the slave. The stop carries the time it had on the bus rather than now, so a
// late call does not shift the slave's own timing.
void SimChip::commitFinishedWrite(SimClock::time_point now) {
    if (!transfer_ || writeCommitted_ || transfer_->request().kind != TransferKind::Write) return;
    if (!transfer_->movesData() || transfer_->aborted() || !transfer_->finishedBy(now)) return;
    writeCommitted_ = true;
    const TransferRequest& request = transfer_->request();
    transferSlave_->start(static_cast<std::uint8_t>(request.slaveAddress & 0xFE));
    transferSlave_->write(request.written.data(), request.written.size());
    transferSlave_->stop(transfer_->stopAt());
}

// Takes the smaller of the bus progress and the buffer size, so that callers cannot index past the
// bytes held, even when the buffer is empty.
std::uint16_t SimChip::bytesInBuffer(SimClock::time_point now) const {
    if (!transfer_ || transfer_->request().kind == TransferKind::Write) return 0;
    return std::min<std::uint16_t>(transfer_->bytesReadAt(now), static_cast<std::uint16_t>(readBuffer_.size()));
}

// Tells whether waiting can still bring bytes; an aborted transfer or one that moves no data gives
// false at once.
bool SimChip::moreDataComing(SimClock::time_point now) const {
    if (!transfer_ || transfer_->request().kind == TransferKind::Write || !transfer_->movesData()) return false;
    if (transfer_->aborted()) return false;
    return bytesInBuffer(now) < transfer_->request().readCount;
}

// Cuts the pending demand into answers. Take 100 bytes demanded and a limit of 60: with 40 bytes
// in and more coming it waits, at 60 it sends 60, and at 100 the last 40. If the transfer ends
// after 40, those go out as a short piece, and the next round finds nothing more and clears the
// demand.
void SimChip::pumpReadResponses(SimClock::time_point now) {
    while (forcePending_ > 0) {
        const std::uint16_t available = bytesInBuffer(now);
        const std::uint16_t unsent = available > bytesSent_ ? available - bytesSent_ : 0;
        const bool more = moreDataComing(now);
        const std::uint16_t wanted = std::min<std::uint16_t>(forcePending_, adapter::limits::kMaxReadResponseBytes);
        std::uint16_t piece = 0;
        if (unsent >= wanted) piece = wanted;
        else if (!more && unsent > 0) piece = unsent;
        if (piece == 0) {
            if (!more) forcePending_ = 0;  // nothing more will come
            return;
        }
        const auto end = static_cast<std::uint16_t>(bytesSent_ + piece);
        // The moment the chip would have sent this piece, not the moment it was noticed. Demanded
        // at 2 ms with its last byte in at 7 ms, a piece pumped at 10 ms counts as sent at 7 ms,
        // and its frame and status are taken from then.
        const SimClock::time_point generatedAt =
            std::min(now, std::max(forceAt_, transfer_->bytesReadyAt(end)));
        const std::uint8_t status0 = transfer_->statusAt(generatedAt).status0;
        reports::ReadResponse response;
        response.status = status0;
        response.data.assign(readBuffer_.begin() + bytesSent_, readBuffer_.begin() + end);
        queueAnswer(reports::encode(response), generatedAt);
        bytesSent_ = end;
        forcePending_ = static_cast<std::uint16_t>(forcePending_ - piece);
    }
}

// Used when the device leaves the bus: unread answers are lost with it. Drawing follows the abort
// so that the trace closes at this moment.
void SimChip::dropTransfer(SimClock::time_point now) {
    if (transfer_) transfer_->abortAt(now);
    drawTransfer(now);
    forcePending_ = 0;
    inQueue_.clear();
}

// ---- Bus trace ----

bool SimChip::startTrace(const std::string& path, SimClock::time_point now) {
    // The old trace ends even if the new file then fails to open; in that case no trace is
    // running.
    stopTrace(now);
    auto trace = std::make_unique<BusTrace>();
    if (!trace->open(path, now)) return false;
    trace_ = std::move(trace);
    transferDrawn_ = true;  // what ran before the trace began is not in it
    return true;
}

// Without a running trace there is nothing to write, which counts as success. The transfer must be
// drawn before the file is closed.
bool SimChip::stopTrace(SimClock::time_point now) {
    if (!trace_) return true;
    drawTransfer(now);
    const bool written = trace_->close();
    trace_.reset();
    return written;
}

// Draws each transfer at most once, and not at its end but when a new request, a drop or the end
// of the trace calls for it. A transfer that ended at 5 ms and is drawn at 9 ms is cut at 5; one
// with no end yet is cut at now.
void SimChip::drawTransfer(SimClock::time_point now) {
    if (!trace_ || !transfer_ || transferDrawn_) return;
    transferDrawn_ = true;
    const SimClock::time_point cutoff = std::min(now, transfer_->end().value_or(now));
    trace_->drawTransfer(*transfer_, readBuffer_, cutoff);
}

// ---- USB life ----

void SimChip::reset(SimClock::time_point now) {
    // Has to precede powerOn(), which discards the transfer and the bytes that the trace still
    // needs.
    dropTransfer(now);
    powerOn();
    ++generation_;
    if (world_.resetNotices) {
        world_.raise(false, path_);
        world_.raise(true, path_);
    }
}

// Settings are left as they were, so they can still be inspected while unplugged; replug()
// restores the power-on values.
void SimChip::unplug(SimClock::time_point now) {
    if (!plugged_) return;
    dropTransfer(now);
    plugged_ = false;
    ++generation_;
    world_.raise(false, path_);
}

void SimChip::replug() {
    if (plugged_) return;
    powerOn();
    plugged_ = true;
    ++generation_;
    world_.raise(true, path_);
}

}  // namespace sim

/*
 * Presents a simulated adapter to the kernel as a HID device through uhid. create() registers the
 * device and must succeed before there is traffic; after that handleEvent() takes one kernel event
 * and passes it to the chip, while forwardInput() takes one interrupt report from the chip and
 * passes it to the kernel. Both use the same descriptor and the same chip connection, which a
 * reset replaces, so the connection is fetched under a mutex for each step. Either returns false
 * when reading from or writing to uhid fails.
 */
#include "vadapter/VirtualAdapter.h"

#include <linux/uhid.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "adapter/Reports.h"
#include "sim/SimAdapter.h"
#include "sim/SimBackend.h"
#include "vadapter/ReportDescriptor.h"

namespace vadapter {
namespace {

constexpr std::uint16_t kBusUsb = 0x03;  // BUS_USB of linux/input.h

// Cuts the text to fit and always ends it with a zero: a 64-byte field takes at most 63
// characters.
template <std::size_t N>
void copyText(std::uint8_t (&field)[N], const std::string& text) {
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = 0;
}

}  // namespace

// Opens the chip but registers nothing yet; a failed open shows up in create(). The adapter is
// held by reference and must outlive this object.
VirtualAdapter::VirtualAdapter(int uhidFd, std::shared_ptr<sim::SimBackend> backend, sim::SimAdapter& adapter,
                               UsbIdentity identity)
    : fd_(uhidFd), backend_(std::move(backend)), adapter_(adapter), identity_(std::move(identity)),
      connection_(backend_->open(adapter_.path())) {}

VirtualAdapter::~VirtualAdapter() { destroy(); }

// uhid takes one event per write, so a short count is a failure and not something to continue
// from. Only an interrupted call is repeated.
bool VirtualAdapter::send(const void* event, std::size_t size) {
    for (;;) {
        const ssize_t written = ::write(fd_, event, size);
        if (written == ssize_t(size)) return true;
        if (written < 0 && errno == EINTR) continue;
        return false;
    }
}

// Hands out a shared copy, so a call in progress keeps its connection alive while reenumerate()
// puts a new one in place.
std::shared_ptr<adapter::DeviceConnection> VirtualAdapter::connection() {
    std::lock_guard<std::mutex> lock(connectionMutex_);
    return connection_;
}

bool VirtualAdapter::create(std::string& error) {
    if (!connection()) {
        error = "the simulated adapter cannot be opened";
        return false;
    }
    const std::vector<std::uint8_t> descriptor = BridgeReportDescriptor();
    // uhid_event carries buffers of several kilobytes, so it lives on the heap; zeroing it keeps
    // stray memory out of the unused fields.
    auto event = std::make_unique<uhid_event>();
    std::memset(event.get(), 0, sizeof *event);
    event->type = UHID_CREATE2;
    uhid_create2_req& create = event->u.create2;
    copyText(create.name, identity_.name);
    copyText(create.phys, "merivax-virtual-adapter");
    copyText(create.uniq, identity_.serial);
    create.rd_size = std::uint16_t(descriptor.size());
    std::memcpy(create.rd_data, descriptor.data(), descriptor.size());
    create.bus = kBusUsb;
    create.vendor = identity_.vendorId;
    create.product = identity_.productId;
    create.version = identity_.version;
    if (!send(event.get(), sizeof *event)) {
        error = std::string("the kernel refused the new HID device: ") + std::strerror(errno);
        return false;
    }
    // Set only once the kernel has taken the device, so destroy() has nothing to undo after a
    // failed create.
    created_ = true;
    return true;
}

void VirtualAdapter::destroy() {
    // The exchange lets just one caller go on, so the destructor does nothing after an earlier
    // destroy().
    if (!created_.exchange(false)) return;
    uhid_event event{};
    event.type = UHID_DESTROY;
    send(&event, sizeof event);
    started_ = false;
    openCount_ = 0;
}

// The chip leaves USB after a reset and comes back with its power-on settings: the device goes and a new
// one comes, and the connection to the chip is opened anew.
void VirtualAdapter::reenumerate() {
    destroy();
    {
        // The lock covers the swap alone; destroy() and create() run outside it, as create() takes
        // the same mutex through connection().
        std::lock_guard<std::mutex> lock(connectionMutex_);
        connection_ = backend_->open(adapter_.path());
    }
    std::string ignored;
    create(ignored);
}

bool VirtualAdapter::handleEvent() {
    auto event = std::make_unique<uhid_event>();
    std::memset(event.get(), 0, sizeof *event);
    ssize_t received;
    do {
        received = ::read(fd_, event.get(), sizeof *event);
    } while (received < 0 && errno == EINTR);
    // End of file or a read error tells the caller to stop.
    if (received <= 0) return false;

    switch (event->type) {
    case UHID_START: started_ = true; break;
    case UHID_STOP: started_ = false; break;
    case UHID_OPEN: ++openCount_; break;
    // destroy() sets the count to zero, so a close that arrives late must not take it below.
    case UHID_CLOSE: openCount_ = std::max(0, openCount_ - 1); break;
    case UHID_OUTPUT: {
        const uhid_output_req& output = event->u.output;
        if (output.rtype == UHID_OUTPUT_REPORT && output.size > 0)
            if (auto chip = connection()) chip->writeInterrupt(output.data, std::min<std::size_t>(output.size, UHID_DATA_MAX));
        break;
    }
    case UHID_GET_REPORT: {
        const uhid_get_report_req request = event->u.get_report;
        auto reply = std::make_unique<uhid_event>();
        std::memset(reply.get(), 0, sizeof *reply);
        reply->type = UHID_GET_REPORT_REPLY;
        uhid_get_report_reply_req& answer = reply->u.get_report_reply;
        // The kernel matches a reply to its request by this ID.
        answer.id = request.id;
        int length = -1;
        // Other report types leave length at -1 and are answered with EIO, so the kernel isn't
        // left waiting.
        if (request.rtype == UHID_FEATURE_REPORT) {
            // The chip's answer starts with the report ID, as a USB device's does for numbered reports.
            answer.data[0] = request.rnum;
            if (auto chip = connection()) length = chip->getFeatureReport(answer.data, adapter::reports::kUsbStringSize + 1);
        }
        if (length > 0) {
            answer.err = 0;
            answer.size = std::uint16_t(length);
        } else {
            answer.err = EIO;
            answer.size = 0;
        }
        if (!send(reply.get(), sizeof *reply)) return false;
        break;
    }
    case UHID_SET_REPORT: {
        const uhid_set_report_req& request = event->u.set_report;
        int result = -1;
        const std::size_t size = std::min<std::size_t>(request.size, UHID_DATA_MAX);
        if (auto chip = connection(); chip && size > 0) {
            if (request.rtype == UHID_FEATURE_REPORT) result = chip->sendFeatureReport(request.data, size);
            else if (request.rtype == UHID_OUTPUT_REPORT) result = chip->writeInterrupt(request.data, size);
        }
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = request.id;
        reply.u.set_report_reply.err = result > 0 ? 0 : EIO;
        // The reply goes out before a reset is acted on, because reenumerate() destroys the device
        // this request came through.
        if (!send(&reply, sizeof reply)) return false;
        if (result > 0 && request.rtype == UHID_FEATURE_REPORT && request.data[0] == adapter::reports::kResetDeviceId)
            reenumerate();
        break;
    }
    default: break;
    }
    return true;
}

// Waits up to timeoutMs for one report. Having nothing to send counts as success, so false means
// that the write to uhid failed.
bool VirtualAdapter::forwardInput(int timeoutMs) {
    const auto chip = connection();
    if (!chip) {
        ::usleep(useconds_t(timeoutMs) * 1000);
        return true;
    }
    std::uint8_t report[adapter::reports::kInterruptReportSize] = {};
    const int length = chip->readInterrupt(report, sizeof report, timeoutMs);
    if (length <= 0) {
        // A connection left behind by a reset fails at once; the new one is there a moment later.
        if (length < 0) ::usleep(useconds_t(std::min(timeoutMs, 10)) * 1000);
        return true;
    }
    if (!created_) return true;  // nobody on USB to send it to
    uhid_event event{};
    event.type = UHID_INPUT2;
    // Interrupt reports always travel whole: the ID and 63 bytes.
    event.u.input2.size = std::uint16_t(sizeof report);
    // The buffer starts zeroed, so a shorter answer is padded: 7 bytes read go out as those 7 and
    // 57 zeros.
    std::memcpy(event.u.input2.data, report, std::size_t(length));
    return send(&event, sizeof event);
}

}  // namespace vadapter

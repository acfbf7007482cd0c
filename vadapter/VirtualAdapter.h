// One simulated adapter put behind the kernel's uhid: the kernel sees a USB HID device 10c4:ea90 with the
// bridge's report descriptor, and every report that reaches it (feature get and set, interrupt OUT) goes
// to the simulated chip; the chip's IN reports go back to the kernel as input reports. A reset of the
// chip re-enumerates it: the device is destroyed and created again, as the chip leaves USB and comes back.
//
// The file descriptor is /dev/uhid, or in tests one end of a SOCK_SEQPACKET pair, which keeps the
// kernel's one-event-per-read-and-write framing.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "adapter/DeviceBackend.h"

namespace sim {
class SimAdapter;
class SimBackend;
}  // namespace sim

namespace vadapter {

struct UsbIdentity {
    std::string name;    // the HID name (hidapi's product string for a uhid device)
    std::string serial;  // the HID unique ID: the USB serial number that hidapi reports
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint32_t version = 0;
};

class VirtualAdapter {
public:
    VirtualAdapter(int uhidFd, std::shared_ptr<sim::SimBackend> backend, sim::SimAdapter& adapter,
                   UsbIdentity identity);
    ~VirtualAdapter();
    VirtualAdapter(const VirtualAdapter&) = delete;
    VirtualAdapter& operator=(const VirtualAdapter&) = delete;

    // Creates the HID device; false with a one-line reason.
    bool create(std::string& error);
    // Reads and answers one event from the kernel; false when the descriptor fails or closes.
    bool handleEvent();
    // Waits up to timeoutMs for the chip's next IN report and sends it; false when sending fails.
    bool forwardInput(int timeoutMs);
    // Destroys the HID device: for the kernel and the programs on it, the adapter is unplugged.
    void destroy();

    // The kernel has started the device (UHID_START) / some program holds it open (UHID_OPEN).
    bool started() const { return started_; }
    bool opened() const { return openCount_ > 0; }

private:
    bool send(const void* event, std::size_t size);
    std::shared_ptr<adapter::DeviceConnection> connection();
    void reenumerate();

    int fd_;
    std::shared_ptr<sim::SimBackend> backend_;
    sim::SimAdapter& adapter_;
    UsbIdentity identity_;
    std::mutex connectionMutex_;
    std::shared_ptr<adapter::DeviceConnection> connection_;
    std::atomic<bool> created_{false};
    std::atomic<bool> started_{false};
    std::atomic<int> openCount_{0};
};

}  // namespace vadapter

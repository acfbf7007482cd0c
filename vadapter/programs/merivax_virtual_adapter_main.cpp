// merivax-virtual-adapter: the simulated bridge behind the kernel's uhid, so that the real programs (and
// any hidapi program) find an adapter 10c4:ea90 on its hidraw node. Runs until SIGINT or SIGTERM, which
// unplug it; the images of its simulated devices are written back then.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "adapter/HidSmbus.h"
#include "sim/DemoBus.h"
#include "sim/SimBackend.h"
#include "sim/SimDeviceOption.h"
#include "vadapter/UhidAccess.h"
#include "vadapter/VirtualAdapter.h"

namespace {

constexpr const char* kProgram = "merivax-virtual-adapter";
constexpr int kExitFailure = 1;
// Also returned when the uhid device can't be opened: it covers everything that stops the program
// before the adapter exists.
constexpr int kExitUsage = 2;

// Widens byte by byte, which is right only for ASCII; main has rejected other characters before it
// calls this.
std::u16string utf16OfAscii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Hands the code back so that a caller can report and leave in one return statement.
int fail(int code, const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::string serial = "MXVIRT0001";
    std::vector<std::string> deviceTexts;
    std::string uhidPath = vadapter::kUhidPath;
    CLI::App app{std::string(kProgram) +
                 ": a simulated MERIVAX adapter (USB HID-to-SMBus bridge 10c4:ea90) on this machine's HID layer, "
                 "through the kernel's uhid. Runs until SIGINT or SIGTERM, which unplug it."};
    app.add_option("--serial", serial, "USB serial number string, up to 30 ASCII characters (default MXVIRT0001)")
        ->type_name("SERIAL");
    app.add_option("--sim-device", deviceTexts,
                   "TYPE@ADDR[=IMAGE] on the adapter's bus (repeatable): 24C01..24C4096 or REG, e.g. 24C256@0x50=part.bin (7-bit addresses); "
                   "images are read at start and written back at exit. Without any: the demo's devices")
        ->type_name("TYPE@ADDR[=IMAGE]");
    app.add_option("--uhid", uhidPath, "The uhid device (default /dev/uhid)")->type_name("PATH");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 prints the help or the error here. Help gives 0 and ends with success; its other
        // codes are all folded into kExitUsage.
        return app.exit(e) == 0 ? 0 : kExitUsage;
    }

    if (serial.empty() || serial.size() > 30)
        return fail(kExitUsage, "--serial " + serial + ": give 1 to 30 characters");
    // Where char is signed, a byte above 0x7F is negative and fails the first test (0xC3 is -61);
    // where it is unsigned, the second test catches it.
    for (const char c : serial)
        if (c < 0x20 || c > 0x7E) return fail(kExitUsage, "--serial " + serial + ": only printable ASCII characters");
    std::vector<sim::SimDeviceOption> options;
    for (const std::string& text : deviceTexts) {
        std::string error;
        const auto option = sim::parseSimDeviceOption(text, error);
        if (!option) return fail(kExitUsage, error);
        options.push_back(*option);
    }
    sim::SimBusDevices devices;
    // Runs before uhid is opened, so a bad device option ends the program with nothing plugged in.
    if (std::string error; !devices.build(options, error)) return fail(kExitUsage, error);

    std::string error;
    const int uhid = vadapter::OpenUhid(uhidPath, error);
    if (uhid < 0) return fail(kExitUsage, error);

    // SIGINT and SIGTERM arrive through a descriptor that the event loop waits on; every thread started
    // from here on has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before the signals are expected on the descriptor: unblocked, their default
    // action would end the process before the images are written back.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    auto backend = std::make_shared<sim::SimBackend>();
    // The kernel's HID layer carries the reports in real time; the chip adds no USB frames of its own.
    backend->setUsbFrameTime(std::chrono::microseconds(0));
    sim::SimAdapter& chip = backend->plug(utf16OfAscii(serial));
    // A single --sim-device is enough to leave out all the demo's devices.
    if (options.empty()) sim::addDemoSlaves(chip);
    else devices.addTo(chip);

    vadapter::UsbIdentity identity;
    identity.name = "MERIVAX USB-I2C Adapter";
    identity.serial = serial;
    identity.vendorId = MERIVAX_VID;
    identity.productId = MERIVAX_PID;
    identity.version = 0x0100;
    int status = 0;
    {
        // The adapter gets a bare descriptor and a reference to the chip, so both must outlive it;
        // the enclosing block ends its life before the descriptor is closed.
        vadapter::VirtualAdapter adapter(uhid, backend, chip, identity);
        if (!adapter.create(error)) return fail(kExitFailure, error);

        std::atomic<bool> stopping{false};
        std::atomic<bool> inputFailed{false};
        // Input reports need a thread of their own because forwardInput waits on the chip while
        // the loop below waits on the kernel. The 50 ms limit bounds how long a set stopping flag
        // goes unnoticed.
        std::thread input([&] {
            while (!stopping)
                if (!adapter.forwardInput(50)) {
                    inputFailed = true;
                    return;
                }
        });
        bool announced = false;
        pollfd waits[2] = {{uhid, POLLIN, 0}, {signals, POLLIN, 0}};
        while (!inputFailed) {
            // A failed input thread wakes neither descriptor, so the 200 ms timeout is what lets
            // the loop see inputFailed.
            if (::poll(waits, 2, 200) < 0 && errno != EINTR) break;
            if (waits[1].revents & POLLIN) break;
            if (waits[0].revents & (POLLERR | POLLHUP)) break;
            if ((waits[0].revents & POLLIN) && !adapter.handleEvent()) break;
            // The flag keeps this to one line per run, even if a chip reset makes the kernel start
            // the device again.
            if (adapter.started() && !announced) {
                std::printf("%s: adapter %s plugged in (10c4:ea90)\n", kProgram, serial.c_str());
                std::fflush(stdout);
                announced = true;
            }
        }
        if (inputFailed) status = fail(kExitFailure, "the kernel no longer takes input reports");
        // The order matters: the thread uses the adapter, so it is told to stop and joined before
        // the device is destroyed. Leaving the block with it unjoined would call std::terminate.
        stopping = true;
        input.join();
        adapter.destroy();
    }
    ::close(uhid);
    std::printf("%s: adapter %s unplugged\n", kProgram, serial.c_str());
    // Comes after the join and the unplugging, when no more reports reach the chip. A failed save
    // gives kExitFailure even after a normal stop.
    if (!devices.saveImages(error)) return fail(kExitFailure, error);
    return status;
}

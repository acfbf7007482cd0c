// merivax-demo: the utility on a simulated adapter, so that every feature can be tried without hardware.
// One adapter is plugged in, with real USB frame timing, and on its bus the demo's slaves (sim/DemoBus.h),
// or what the --sim-device TYPE@ADDR[=IMAGE] options name (sim/SimDeviceOption.h); image files are
// written back when the window has closed, by 退出 or by an end signal (Ctrl-C, a kill, a closed
// session), which closes it as 退出 does. Beside the main window, the simulator window changes that bench
// while the program runs.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "app/AppEntry.h"
#include "demo/SimulatorWindow.h"
#include "platform/EndSignalWatch.h"
#include "platform/WindowSystemStart.h"
#include "platform/sim/SimNotices.h"
#include "sim/DemoBus.h"
#include "sim/SimBackend.h"
#include "sim/SimDeviceOption.h"

namespace {

const char kHelp[] =
    "Usage: merivax-demo [--sim-device TYPE@ADDR[=IMAGE]]... [Qt's options]\n"
    "The MERIVAX adapter utility on a simulated adapter, with the simulator window (模拟器) beside it.\n"
    "\n"
    "  --sim-device TYPE@ADDR[=IMAGE]\n"
    "      a part on the simulated bus, in place of the demo's 24C04 at 0x50 and register device at 0x48\n"
    "      (repeatable): TYPE 24C01 .. 24C4096, or REG for the register device; ADDR the 7-bit address\n"
    "      (0x08 to 0x77); IMAGE a file that fills the part at the start and gets its content back when\n"
    "      the program ends (by its exit button, Ctrl-C, SIGTERM or SIGHUP)\n"
    "  -h, --help\n"
    "      print these options and exit\n"
    "\n"
    "Qt's own options, such as -platform offscreen, are taken as well. Exit status: 0, or 2 for a bad\n"
    "option, 1 when an image cannot be written back or there is no display.\n";

enum class Options { Run, Help, Bad };

// Takes the --sim-device options out of argv (the rest is Qt's); Bad after a one-line error.
Options takeOptions(int& argc, char** argv, std::vector<sim::SimDeviceOption>& options) {
    static const char kOption[] = "--sim-device";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return Options::Help;
        } else if (std::strcmp(argv[i], kOption) == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "merivax-demo: --sim-device needs TYPE@ADDR[=IMAGE]\n");
                return Options::Bad;
            }
            value = argv[++i];
        } else if (std::strncmp(argv[i], "--sim-device=", sizeof kOption) == 0) {
            value = argv[i] + sizeof kOption;
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        std::string error;
        const auto option = sim::parseSimDeviceOption(value, error);
        if (!option) {
            std::fprintf(stderr, "merivax-demo: %s\n", error.c_str());
            return Options::Bad;
        }
        options.push_back(*option);
    }
    argc = kept;
    argv[argc] = nullptr;
    return Options::Run;
}

}  // namespace

int main(int argc, char** argv) {
    platform::HoldEndSignals();
    std::vector<sim::SimDeviceOption> options;
    switch (takeOptions(argc, argv, options)) {
    case Options::Help:
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Options::Bad:
        return 2;
    case Options::Run:
        break;
    }
    sim::SimBusDevices devices;
    std::string error;
    if (!devices.build(options, error)) {
        std::fprintf(stderr, "merivax-demo: %s\n", error.c_str());
        return 2;
    }

    std::shared_ptr<sim::SimBackend> backend;
    platform::WindowSystemStart windowSystem("merivax-demo");
    const int result = RunMerivax(
        argc, argv,
        [&backend, &devices, &options, &windowSystem] {
            windowSystem.started();
            backend = std::make_shared<sim::SimBackend>();
            backend->setUsbFrameTime(std::chrono::milliseconds(1));
            sim::SimAdapter& adapter = backend->plug(u"MXDEMO0001");
            if (options.empty()) sim::addDemoSlaves(adapter);
            else devices.addTo(adapter);
            adapter::SetDeviceBackend(backend);
            platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));
        },
        [&backend](QWidget& mainWindow) {
            // A window of its own, owned by the main window, so that it goes when the main window does.
            (new demo::SimulatorWindow(*backend, &mainWindow))->showBeside(mainWindow);
            // As 退出: a running command is cancelled first, and the window closes once it has ended.
            platform::WhenEndSignalled(&mainWindow, [&mainWindow] { mainWindow.close(); });
        });
    if (!devices.saveImages(error)) {
        std::fprintf(stderr, "merivax-demo: %s\n", error.c_str());
        return 1;
    }
    return result;
}

// merivax-demo: the utility on a simulated adapter, so that every feature can be tried without hardware.
// One adapter is plugged in, with real USB frame timing, and on its bus:
//   - a 24C04 EEPROM at 0xA0 (the type the window starts with) holding "MERIVAX demo EEPROM" and then
//     a counting pattern, so that a first read shows something recognisable;
//   - a register device at 0x90 with a few registers set (an ID, a version, a temperature-like reading).
// Beside the main window, the simulator window changes that bench while the program runs.
#include <chrono>
#include <cstring>
#include <memory>

#include "adapter/DeviceBackend.h"
#include "app/AppEntry.h"
#include "demo/SimulatorWindow.h"
#include "platform/sim/SimNotices.h"
#include "sim/SimBackend.h"

namespace {

constexpr int k24C04 = 2;
constexpr std::uint8_t kEepromAddress = 0xA0;
constexpr std::uint8_t kRegisterDeviceAddress = 0x90;

void fillDemoEeprom(sim::SimEeprom& eeprom) {
    std::vector<std::uint8_t>& memory = eeprom.memory();
    static const char kBanner[] = "MERIVAX demo EEPROM ";
    const std::size_t bannerLength = std::strlen(kBanner);
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = i < bannerLength ? std::uint8_t(kBanner[i]) : std::uint8_t(i - bannerLength);
}

void fillDemoRegisters(sim::SimRegisterDevice& device) {
    std::vector<std::uint8_t>& registers = device.registers();
    const std::uint8_t preset[] = {0x4D, 0x58, 0x01, 0x19, 0x80, 0x00, 0x5A, 0xA5};  // "MX", v1, 25.5 C, ...
    for (std::size_t i = 0; i < sizeof preset && i < registers.size(); ++i)
        registers[i] = preset[i];
}

std::shared_ptr<sim::SimBackend> makeDemoBridge() {
    auto backend = std::make_shared<sim::SimBackend>();
    backend->setUsbFrameTime(std::chrono::milliseconds(1));
    sim::SimAdapter& adapter = backend->plug(u"MXDEMO0001");

    auto eeprom = std::make_shared<sim::SimEeprom>(k24C04, kEepromAddress);
    fillDemoEeprom(*eeprom);
    adapter.addSlave(eeprom);

    auto registers = std::make_shared<sim::SimRegisterDevice>(kRegisterDeviceAddress);
    fillDemoRegisters(*registers);
    adapter.addSlave(registers);
    return backend;
}

}  // namespace

int main(int argc, char** argv) {
    std::shared_ptr<sim::SimBackend> backend;
    const int result = RunMerivax(
        argc, argv,
        [&backend] {
            backend = makeDemoBridge();
            adapter::SetDeviceBackend(backend);
            platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));
        },
        [&backend](QWidget& mainWindow) {
            // A window of its own, owned by the main window, so that it goes when the main window does.
            (new demo::SimulatorWindow(*backend, &mainWindow))->showBeside(mainWindow);
        });
    return result;
}

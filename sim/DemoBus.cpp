/*
 * Puts two prefilled slaves on an adapter's bus, writing their storage directly before they are
 * added, so their contents need no bus transfer.
 */
#include "sim/DemoBus.h"

#include <cstring>
#include <memory>

#include "sim/SimAdapter.h"
#include "sim/SimEeprom.h"
#include "sim/SimRegisterDevice.h"

namespace sim {
namespace {

constexpr int k24C04 = 2;
constexpr std::uint8_t kEepromAddress = 0xA0;
constexpr std::uint8_t kRegisterDeviceAddress = 0x90;

void fillDemoEeprom(SimEeprom& eeprom) {
    std::vector<std::uint8_t>& memory = eeprom.memory();
    static const char kBanner[] = "MERIVAX demo EEPROM ";
    const std::size_t bannerLength = std::strlen(kBanner);
    // The count starts at 0 right after the 20 banner characters and wraps as a byte: index 20
    // holds 0x00, index 275 holds 0xFF and index 276 holds 0x00 again.
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = i < bannerLength ? std::uint8_t(kBanner[i]) : std::uint8_t(i - bannerLength);
}

void fillDemoRegisters(SimRegisterDevice& device) {
    std::vector<std::uint8_t>& registers = device.registers();
    const std::uint8_t preset[] = {0x4D, 0x58, 0x01, 0x19, 0x80, 0x00, 0x5A, 0xA5};  // "MX", v1, 25.5 C, ...
    // Stops at the shorter of the two lists; registers beyond the preset keep their earlier
    // values.
    for (std::size_t i = 0; i < sizeof preset && i < registers.size(); ++i)
        registers[i] = preset[i];
}

}  // namespace

void addDemoSlaves(SimAdapter& adapter) {
    auto eeprom = std::make_shared<SimEeprom>(k24C04, kEepromAddress);
    fillDemoEeprom(*eeprom);
    adapter.addSlave(eeprom);

    auto registers = std::make_shared<SimRegisterDevice>(kRegisterDeviceAddress);
    fillDemoRegisters(*registers);
    adapter.addSlave(registers);
}

}  // namespace sim

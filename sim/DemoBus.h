// The bus that merivax-demo (and merivax-cli --sim) start with when no --sim-device is given:
//   - a 24C04 EEPROM at 0xA0 (the type the window starts with) holding "MERIVAX demo EEPROM " and then a
//     counting pattern, so that a first read shows something recognisable;
//   - a register device at 0x90 with a few registers set (an ID, a version, a temperature-like reading).
#pragma once

namespace sim {

class SimAdapter;

void addDemoSlaves(SimAdapter& adapter);

}  // namespace sim

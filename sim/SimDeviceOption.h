// What sits on the simulated adapter's bus, as the programs take it from the command line:
//
//   TYPE@ADDR[=IMAGE]
//
//   TYPE   one of the thirteen EEPROM types 24C01 .. 24C4096, or REG for the register device (256
//          registers); letters in either case
//   ADDR   the 7-bit address, as i2cdetect shows it: hex with or without 0x, from 0x08 to 0x77 (the others
//          are reserved on I2C); an 8-bit form (0xA0) is refused with its 7-bit form named. An EEPROM that
//          takes memory address bits into its slave address (24C04/08/16, 24C1024/2048/4096) needs those
//          bits clear (0x50, not 0x52, for a 24C16).
//   IMAGE  a file that holds the device's content: read at start (a shorter file fills the beginning,
//          the rest stays erased, 0xFF), written back whole when the program ends; a file that does not
//          exist yet starts the device erased and is made at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimSlave.h"

namespace sim {

class SimAdapter;

struct SimDeviceOption {
    enum class Kind { Eeprom, RegisterDevice };
    Kind kind = Kind::Eeprom;
    int eepromType = 0;        // 0..12 = 24C01 .. 24C4096
    std::uint8_t address = 0;  // 8-bit form, as the simulated slaves take it (the text gives the 7-bit form)
    std::string imagePath;     // empty: no image file
    std::string text;          // as given
};

// "24C01" .. "24C4096" for 0..12.
std::string eepromTypeName(int type);
// The type of a name (either case), or -1.
int eepromTypeOfName(const std::string& name);

// What one --sim-device text names, or nothing with a one-line reason in `error`.
std::optional<SimDeviceOption> parseSimDeviceOption(const std::string& text, std::string& error);

// A fault of a simulated EEPROM, SLAVE:ADDRESS=VALUE in hex (0x50:0x0105=00, the slave in 7-bit form): the
// cell at ADDRESS of the part at SLAVE is worn out and keeps VALUE whatever is written; a verify after a write finds it.
struct SimStuckByte {
    std::uint8_t slave = 0;  // 8-bit form
    std::uint32_t address = 0;
    std::uint8_t value = 0;
    std::string text;
};
std::optional<SimStuckByte> parseSimStuckByte(const std::string& text, std::string& error);

// The devices of a set of options, made and filled from their image files, ready to be put on a bus; and the
// images written back at the end.
class SimBusDevices {
public:
    // false, with a one-line reason, when an image cannot be read or written later, does not fit its
    // device, or two devices answer the same address.
    bool build(const std::vector<SimDeviceOption>& options, std::string& error);
    void addTo(SimAdapter& adapter) const;
    // false, with a one-line reason, when no EEPROM of these devices answers the fault's slave address
    // or the address is beyond the part.
    bool addStuckByte(const SimStuckByte& fault, std::string& error);
    const std::vector<std::shared_ptr<SimSlave>>& slaves() const { return slaves_; }
    // Writes every device that has an image file back to it; false, naming the first file that failed.
    bool saveImages(std::string& error) const;

private:
    struct Image {
        std::string path;
        std::string name;  // 24C256@0x50
        std::shared_ptr<SimSlave> slave;
        std::vector<std::uint8_t>* content;  // the device's array, owned by the slave
    };
    std::vector<std::shared_ptr<SimSlave>> slaves_;
    std::vector<Image> images_;
};

}  // namespace sim

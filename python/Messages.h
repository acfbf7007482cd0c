// The messages of i2c_rdwr: merivax.i2c_msg, shaped as smbus2's (read, write, addr, flags, len, buf,
// iteration, bytes()), and smbus2's own i2c_msg objects, read through their public fields.
#pragma once

#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

namespace merivax_python {

constexpr std::uint16_t kMessageRead = 0x0001;  // I2C_M_RD
constexpr std::uint16_t kMessageTenBit = 0x0010;  // I2C_M_TEN

struct Message {
    std::uint16_t addr = 0;
    std::uint16_t flags = 0;
    std::vector<std::uint8_t> buf;  // the bytes to write, or those read (len of them)
};

// One message of a call, whatever its class.
struct MessageView {
    pybind11::handle object;
    std::uint8_t address = 0;
    bool read = false;
    std::uint16_t length = 0;
    std::vector<std::uint8_t> writeBytes;
};

void RegisterMessages(pybind11::module_& module);
// ValueError/TypeError for a message that is not one (or asks for a flag the bridge cannot do).
MessageView ViewOfMessage(pybind11::handle message);
// The bytes read go into the message: ours keep them in buf, smbus2's in the buffer its buf points to.
void StoreReadBytes(const MessageView& view, const std::vector<std::uint8_t>& bytes);

}  // namespace merivax_python

// A script's arguments checked before anything reaches the bus: TypeError for a value of the wrong type,
// ValueError for one out of range, each naming the argument.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

namespace merivax_python {

// An int from first to last; a bool is refused (True is no address).
long CheckedInt(pybind11::handle value, const char* name, long first, long last);
// A 7-bit address, 0x00..0x7F; an 8-bit form is refused with its 7-bit form named.
std::uint8_t SlaveAddress(pybind11::handle value);
// A sequence of bytes: bytes, bytearray, memoryview, or an iterable of ints 0..255; at most maxBytes.
std::vector<std::uint8_t> ByteSequence(pybind11::handle value, const char* name, std::size_t maxBytes);

}  // namespace merivax_python

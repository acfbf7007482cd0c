/*
 * Turns Python values into checked C++ integers and byte vectors, and puts the argument's name in
 * the error text. One range check serves both a lone int and each item of a sequence; addresses
 * have their own, for a more helpful message. All of it touches Python objects, so the caller must
 * hold the interpreter's lock.
 */
#include "python/Arguments.h"

#include <cstdio>

namespace py = pybind11;

namespace merivax_python {
namespace {

std::string Hex(long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%02lX", value);
    return text;
}

}  // namespace

long CheckedInt(py::handle value, const char* name, long first, long last) {
    // Python's bool is a subclass of int and passes PyLong_Check, so without the second test True
    // would be taken as 1.
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be an int, not " + std::string(py::str(value.get_type().attr("__name__"))));
    const long number = value.cast<long>();
    if (number < first || number > last)
        throw py::value_error(std::string(name) + " " + std::to_string(number) + " is out of range " +
                              std::to_string(first) + ".." + std::to_string(last));
    return number;
}

std::uint8_t SlaveAddress(py::handle value) {
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
        throw py::type_error("i2c_addr must be an int, not " + std::string(py::str(value.get_type().attr("__name__"))));
    const long address = value.cast<long>();
    if (address >= 0 && address <= 0x7F) return static_cast<std::uint8_t>(address);
    // An 8-bit form has the read/write bit lowest, so a shift right by one gives the 7-bit
    // address: for 0xA1 the text names 0x50 as the 7-bit form of 0xA0.
    if (address > 0x7F && address <= 0xFF)
        throw py::value_error("i2c_addr " + Hex(address) + " is not a 7-bit address (addresses are 7-bit, as in smbus2: " +
                              Hex(address >> 1) + " is the 7-bit form of " + Hex(address & 0xFE) + ")");
    throw py::value_error("i2c_addr " + std::to_string(address) + " is out of range 0x00..0x7F");
}

std::vector<std::uint8_t> ByteSequence(py::handle value, const char* name, std::size_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    if (PyBytes_Check(value.ptr()) || PyByteArray_Check(value.ptr()) || PyMemoryView_Check(value.ptr())) {
        // This gives a new reference, which is released below once the bytes are copied out.
        PyObject* raw = PyBytes_FromObject(value.ptr());
        if (raw == nullptr) throw py::error_already_set();
        const auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(raw));
        bytes.assign(data, data + PyBytes_GET_SIZE(raw));
        Py_DECREF(raw);
    } else if (PyUnicode_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " must be bytes or a sequence of ints, not str");
    } else {
        py::iterator items;
        try {
            items = py::iter(value);
        } catch (const py::error_already_set&) {
            throw py::type_error(std::string(name) + " must be bytes or a sequence of ints, not " +
                                 std::string(py::str(value.get_type().attr("__name__"))));
        }
        for (py::handle item : items) {
            // Stops once one item too many is held, so even an endless iterator ends and the size
            // check below refuses it: with maxBytes 2, three items are stored before the break.
            if (bytes.size() > maxBytes) break;
            bytes.push_back(static_cast<std::uint8_t>(CheckedInt(item, (std::string(name) + " item").c_str(), 0, 0xFF)));
        }
    }
    if (bytes.size() > maxBytes)
        throw py::value_error(std::string(name) + " holds more than " + std::to_string(maxBytes) + " bytes");
    return bytes;
}

}  // namespace merivax_python

/*
 * Carries I2C messages between Python and the bus code. The two factories build the module's own
 * message objects; ViewOfMessage reduces one of these, or a foreign object with the same fields,
 * to a MessageView with checked values, and StoreReadBytes later puts the bytes read back into the
 * object the view came from. The view only borrows that object, so the caller must keep it alive
 * between the two calls. Both work on Python objects and need the interpreter's lock.
 */
#include "python/Messages.h"

#include <string>

#include <pybind11/stl.h>

#include "python/Arguments.h"

namespace py = pybind11;

namespace merivax_python {
namespace {

// Gives the bytes to write from a str or from what ByteSequence takes. A str is read by character
// code, not as UTF-8: U+00E9 becomes the one byte 0xE9, where UTF-8 would give two.
std::vector<std::uint8_t> WriteBuffer(py::handle buf) {
    if (PyUnicode_Check(buf.ptr())) {  // as smbus2 takes a str: each character's code a byte
        std::vector<std::uint8_t> bytes;
        for (py::handle character : buf) {
            const long code = py::module_::import("builtins").attr("ord")(character).cast<long>();
            // Tested before the narrowing below, which would turn U+0141 into 0x41 without a word.
            if (code > 0xFF) throw py::value_error("buf: a str can hold only characters up to U+00FF");
            bytes.push_back(static_cast<std::uint8_t>(code));
        }
        return bytes;
    }
    return ByteSequence(buf, "buf", 0xFFFF);
}

}  // namespace

void RegisterMessages(py::module_& module) {
    // The setting lasts until this object goes out of scope at the end of the function. Without it
    // pybind11 would put its own signature line in front, and Python would no longer find the text
    // signature at the start of the docstring.
    py::options options;  // smbus2's signatures as text signatures (see the SMBus class)
    options.disable_function_signatures();
    py::class_<Message>(module, "i2c_msg",
                        "One message of i2c_rdwr, as smbus2's i2c_msg: made by i2c_msg.read(address, length) or\n"
                        "i2c_msg.write(address, buf); after the call a read message holds its bytes (list(msg),\n"
                        "bytes(msg)). smbus2's own i2c_msg objects are taken by i2c_rdwr as well.")
        .def_static(
            "read",
            [](py::handle address, py::handle length) {
                Message message;
                message.addr = SlaveAddress(address);
                message.flags = kMessageRead;
                // A read has no separate length field: the zero-filled buffer's size is the count
                // to ask for, and len shows it before the call as well.
                message.buf.assign(static_cast<std::size_t>(CheckedInt(length, "length", 0, 0xFFFF)), 0);
                return message;
            },
            py::arg("address"), py::arg("length"), "read(address, length)\n--\n\nA read of length bytes from the 7-bit address.")
        .def_static(
            "write",
            [](py::handle address, py::handle buf) {
                // flags stays 0, which marks a write.
                Message message;
                message.addr = SlaveAddress(address);
                message.buf = WriteBuffer(buf);
                return message;
            },
            py::arg("address"), py::arg("buf"), "write(address, buf)\n--\n\nA write of buf (bytes, ints or a str) to the 7-bit address.")
        .def_readwrite("addr", &Message::addr, "The 7-bit address.")
        .def_readwrite("flags", &Message::flags, "I2C_M_RD (1) for a read.")
        .def_property_readonly(
            "len", [](const Message& m) { return m.buf.size(); }, "Bytes to write or to read.")
        .def_property_readonly(
            "buf", [](const Message& m) { return py::bytes(reinterpret_cast<const char*>(m.buf.data()), m.buf.size()); },
            "The message's bytes.")
        .def("__len__", [](const Message& m) { return m.buf.size(); })
        .def("__iter__", [](const Message& m) { return py::iter(py::cast(m.buf)); })
        .def("__bytes__",
             [](const Message& m) { return py::bytes(reinterpret_cast<const char*>(m.buf.data()), m.buf.size()); })
        .def("__repr__", [](const Message& m) {
            // Room enough for the longest text: with a four-digit address and a twenty-digit
            // length it takes 53 characters and the closing zero.
            char text[64];
            std::snprintf(text, sizeof text, "i2c_msg(%s, addr=0x%02X, len=%zu)", (m.flags & kMessageRead) ? "read" : "write",
                          m.addr, m.buf.size());
            return std::string(text);
        });
}

MessageView ViewOfMessage(py::handle message) {
    MessageView view;
    view.object = message;
    if (py::isinstance<Message>(message)) {
        const Message& ours = message.cast<const Message&>();
        view.address = static_cast<std::uint8_t>(ours.addr);
        // addr has 16 bits and can be set from Python after the factory's check. The cast above
        // would make 0x50 of 0x150, so a wider value goes through SlaveAddress again.
        if (ours.addr > 0x7F) SlaveAddress(py::int_(ours.addr));
        if (ours.flags & ~kMessageRead) throw py::value_error("i2c_rdwr: only the flag I2C_M_RD can be given");
        view.read = (ours.flags & kMessageRead) != 0;
        view.length = static_cast<std::uint16_t>(ours.buf.size());
        // The view gets its own copy of the data, so sending it needs no further look at the
        // Python object.
        if (!view.read) view.writeBytes = ours.buf;
        return view;
    }
    // Foreign messages are known by their fields, not their class, so smbus2 need not be imported
    // or even installed.
    if (!py::hasattr(message, "addr") || !py::hasattr(message, "flags") || !py::hasattr(message, "len"))
        throw py::type_error("i2c_rdwr takes i2c_msg objects (merivax's or smbus2's), not " +
                             std::string(py::str(message.get_type().attr("__name__"))));
    view.address = SlaveAddress(message.attr("addr"));
    const long flags = CheckedInt(message.attr("flags"), "i2c_msg flags", 0, 0xFFFF);
    // Comes before the general flag test, which would refuse this flag too but with a less helpful
    // text.
    if (flags & kMessageTenBit) throw py::value_error("i2c_rdwr: 10-bit addresses (I2C_M_TEN) are not supported; addresses are 7-bit");
    if (flags & ~long(kMessageRead)) throw py::value_error("i2c_rdwr: only the flag I2C_M_RD can be given");
    view.read = (flags & kMessageRead) != 0;
    view.length = static_cast<std::uint16_t>(CheckedInt(message.attr("len"), "i2c_msg len", 0, 0xFFFF));
    if (!view.read) {
        // The object's own conversion to bytes is used, so the pointer in its buf field is not
        // followed here.
        const py::bytes raw = py::module_::import("builtins").attr("bytes")(message);
        const std::string text = raw;
        view.writeBytes.assign(text.begin(), text.end());
    }
    return view;
}

void StoreReadBytes(const MessageView& view, const std::vector<std::uint8_t>& bytes) {
    if (py::isinstance<Message>(view.object)) {
        // The buffer is replaced as a whole, so len afterwards is the number of bytes stored.
        view.object.cast<Message&>().buf = bytes;
        return;
    }
    // memmove checks no bounds: bytes must not be longer than the message's buffer, whose length
    // the view took from len.
    py::module_::import("ctypes").attr("memmove")(view.object.attr("buf"),
                                                  py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                                  bytes.size());
}

}  // namespace merivax_python

// merivax.SMBus: smbus2's SMBus on the adapter, with its constructor's and methods' names and parameters.
#include <cerrno>

#include <pybind11/stl.h>

#include "adapter/BridgeLimits.h"
#include "adapter/HidSmbus.h"
#include "python/Arguments.h"
#include "python/BusFailure.h"
#include "python/Messages.h"
#include "python/SmbusObject.h"

namespace py = pybind11;

namespace merivax_python {
namespace {

// A block read asks for one byte more than this, 33, to take in the slave's count byte as well.
constexpr std::size_t kSmbusBlockMax = 32;  // I2C_SMBUS_BLOCK_MAX, smbus2's bound on block calls

using Bytes = std::vector<std::uint8_t>;

// The first lines of a docstring that give inspect a function's signature (CPython's text signature).
#define SIGNATURE(text) text "\n--\n\n"

// A str can itself be iterated, so without the first check '24C256@0x50' would be taken apart into
// one-letter devices. An empty list gives an empty vector, which still means a simulated bus,
// because the constructor tests sim for None and not for its length.
std::vector<std::string> DeviceTexts(py::handle sim) {
    if (PyUnicode_Check(sim.ptr()))
        throw py::type_error("sim is a list of device texts such as ['24C256@0x50', 'REG@0x48'], not one str");
    std::vector<std::string> texts;
    for (py::handle item : sim) {
        if (!PyUnicode_Check(item.ptr())) throw py::type_error("sim: every device text must be a str");
        texts.push_back(item.cast<std::string>());
    }
    return texts;
}

// The match is exact: 'Fast' raises ValueError like any other unknown text. The constructor and
// the timing property both come through here, so they accept the same two words.
bool TimingIsFast(const std::string& timing) {
    if (timing == "fast") return true;
    if (timing == "original") return false;
    throw py::value_error("timing must be 'fast' or 'original', not '" + timing + "'");
}

// Whole kHz in, Hz out: 400 gives 400000. As the result is a multiple of 1000, the speed_khz
// getter's division gives back the number that was set.
std::uint32_t BitRateOfKhz(py::handle khz) {
    return static_cast<std::uint32_t>(CheckedInt(khz, "speed_khz", 1, 400)) * 1000u;
}

// Which adapter `bus` names: an index as list_adapters gives them, or a serial.
void ChooseAdapter(OpenOptions& options, py::handle bus) {
    // None leaves the options as they stand. That is how open(None) finds the adapter chosen
    // before, and how a serial= given to the constructor survives.
    if (bus.is_none()) return;
    if (PyUnicode_Check(bus.ptr())) {
        options.serial = bus.cast<std::string>();
        // Serial and index exclude each other: setting one clears the other, so that an adapter
        // chosen earlier does not linger beside the new choice.
        options.index.reset();
        return;
    }
    options.index = static_cast<std::uint32_t>(CheckedInt(bus, "bus", 0, 0xFFFF));
    options.serial.clear();
}

// Opens with self.options and brings the bridge to self.wanted. Both are copied while the
// interpreter's lock is still held, since the work runs without it and another Python thread could
// change them meanwhile.
void Open(SmbusObject& self) {
    const OpenOptions options = self.options;
    const BusSettings wanted = self.wanted;
    self.Run([&options, &wanted](AdapterBus& bus, const core::CancelFlag&) {
        // The bit rate lives in wanted, where the speed_khz setter puts it, and is merged in at
        // each open; whatever rate options holds is overridden.
        OpenOptions withRate = options;
        withRate.bitRateHz = wanted.bitRateHz;
        bus.open(withRate);
        // The rate went in with open(), so only the other four settings are compared, and the
        // bridge is sent the whole set only if one of them differs from what it opened with.
        const BusSettings opened = bus.settings();
        if (opened.readTimeoutMs != wanted.readTimeoutMs || opened.writeTimeoutMs != wanted.writeTimeoutMs ||
            opened.retries != wanted.retries || opened.sclLowTimeout != wanted.sclLowTimeout)
            bus.setSettings(wanted);
    });
}

// Reads count bytes, after writing target and a repeated start if target is not empty. The bus is
// also handed target's first byte on its own as the register: for process_call's {r, low, high}
// that is r. A plain read has no register and passes none.
Bytes Read(SmbusObject& self, std::uint8_t slave, const Bytes& target, std::uint16_t count) {
    const std::optional<std::uint32_t> where = target.empty() ? std::nullopt : std::optional<std::uint32_t>(target[0]);
    return self.Run([&](AdapterBus& bus, const core::CancelFlag& cancel) { return bus.read(slave, target, count, cancel, where); });
}

// With registerFirst the first byte is also passed on as the register, so bytes must not be empty
// then; the callers that set it put the register in front themselves. write_byte and i2c_rdwr pass
// false, as their first byte is just data.
void Write(SmbusObject& self, std::uint8_t slave, const Bytes& bytes, bool registerFirst) {
    const std::optional<std::uint32_t> where = registerFirst ? std::optional<std::uint32_t>(bytes[0]) : std::nullopt;
    self.Run([&](AdapterBus& bus, const core::CancelFlag& cancel) { bus.write(slave, bytes, cancel, where); });
}

// The range is checked before the cast, so 0x100 is refused and not cut down to register 0.
std::uint8_t Register(py::handle value) { return static_cast<std::uint8_t>(CheckedInt(value, "register", 0, 0xFF)); }

// Copies bytes[first] up to bytes[first + count - 1]; the caller must see to it that they exist.
// It builds Python objects, so it needs the interpreter's lock and runs after Read has returned,
// not inside the work given to Run.
py::list ListOf(const Bytes& bytes, std::size_t first, std::size_t count) {
    py::list list;
    for (std::size_t i = first; i < first + count; ++i) list.append(bytes[i]);
    return list;
}

// An SMBus block as the slave sends it: its count byte, then that many bytes. The bridge reads a fixed
// length, so the most a block can hold is read and what lies past the count dropped.
py::list BlockOf(const Bytes& bytes, std::uint8_t slave, std::uint8_t reg) {
    // The bytes 3, 10, 11, 12 and 29 more give [10, 11, 12]; a count of 0 gives an empty list. A
    // count of 32 ends at index 32, the last of the 33 bytes read.
    const std::size_t count = bytes[0];
    // The count comes from the slave and must be checked before it is used as a length: a larger
    // one would index past the 33 bytes read. An SDA line that nobody pulls low reads as 0xFF, a
    // count of 255, and ends up here.
    if (count > kSmbusBlockMax) {
        FailureInfo info;
        // The transfer itself went through, so the failure is marked as the module's own and
        // carries the slave, the register and the count for the message.
        info.own = ModuleFailure::BadBlockLength;
        info.slave = slave;
        info.address = reg;
        info.bridgeText = "count byte " + std::to_string(count);
        throw BusFailure(info);
    }
    return ListOf(bytes, 1, count);
}

// Calling OSError with a number and a text fills in errno and strerror, so callers can test for
// EOPNOTSUPP. The error has to be set before the throw, because error_already_set takes over the
// one that is pending. Needs the interpreter's lock.
void RaiseNotSupported(const char* what) {
    py::object error = py::module_::import("builtins").attr("OSError")(EOPNOTSUPP, what);
    PyErr_SetObject(PyExc_OSError, error.ptr());
    throw py::error_already_set();
}

// The bus's lock may be held by a transfer of another thread that wants the interpreter's lock for its
// progress callback: whatever takes the bus's lock gives up the interpreter's first.
BusSettings CurrentSettings(SmbusObject& self) {
    py::gil_scoped_release release;
    // An open bus reports the settings it has now; a closed one reports those it will open with.
    // The property getters read through here, so they work in both states.
    return self.bus->isOpen() ? self.bus->settings() : self.wanted;
}

// Asks the bus without the interpreter's lock, for the reason given at CurrentSettings.
bool IsOpen(SmbusObject& self) {
    py::gil_scoped_release release;
    return self.bus->isOpen();
}

// Changes one setting: takes the current set, lets change edit its field, and hands the whole set
// over, since setSettings takes them together. Every setter but the one for timing goes through
// here.
template <typename Change>
void ChangeSettings(SmbusObject& self, Change&& change) {
    BusSettings next = CurrentSettings(self);
    change(next);
    // A closed bus is sent nothing; the new value waits in wanted.
    if (IsOpen(self))
        self.Run([&next](AdapterBus& bus, const core::CancelFlag&) { bus.setSettings(next); });
    // Reached only if the bridge took the settings: when setSettings throws, wanted keeps its old
    // values. Storing them makes the change last, so speed_khz = 400 also holds after a close and
    // the next open.
    self.wanted = next;
}

// Maps a list of messages to one of the three requests the bridge can do, and refuses the rest
// before any bus work.
void I2cRdwr(SmbusObject& self, py::args messages) {
    std::vector<MessageView> views;
    // All messages are converted first, so an object that is no message raises before the bus is
    // touched.
    for (py::handle message : messages) views.push_back(ViewOfMessage(message));
    // Describes the messages for the error text, for example "[write 2, read 16]"; a call without
    // messages gives "[]".
    const auto shape = [&]() -> std::string {
        std::string text;
        for (const MessageView& v : views) text += (text.empty() ? "" : ", ") + std::string(v.read ? "read " : "write ") + std::to_string(v.length);
        return "[" + text + "]";
    };
    const char* rule =
        "; the bridge does a write of 1..61 bytes, a read of 1..512, or a write of 1..16 bytes then a read of "
        "1..512 from the same address, each in one request";
    // A single write. A length of 0 or one above the limit fails this test and the two below, and
    // so reaches the ValueError at the end.
    if (views.size() == 1 && !views[0].read && views[0].length >= 1 && views[0].length <= adapter::limits::kMaxWriteRequestBytes) {
        Write(self, views[0].address, views[0].writeBytes, false);
        return;
    }
    // A single read, sent with no target bytes. The message gets its bytes only after Read has
    // returned, so a failed transfer leaves it as it was.
    if (views.size() == 1 && views[0].read && views[0].length >= 1 && views[0].length <= adapter::limits::kMaxReadRequestBytes) {
        StoreReadBytes(views[0], Read(self, views[0].address, {}, views[0].length));
        return;
    }
    // A write and then a read from one address become a single read request, with the written
    // bytes as its target: a write of {0x01, 0x00} and a read of 16 is Read with a two-byte target
    // and a count of 16. Doing them as two requests would put a stop between them in place of the
    // repeated start.
    if (views.size() == 2 && !views[0].read && views[1].read && views[0].address == views[1].address &&
        views[0].length >= 1 && views[0].length <= adapter::limits::kMaxTargetAddressBytes && views[1].length >= 1 &&
        views[1].length <= adapter::limits::kMaxReadRequestBytes) {
        StoreReadBytes(views[1], Read(self, views[1].address, views[0].writeBytes, views[1].length));
        return;
    }
    // Read before write, two different addresses, three or more messages and lengths out of range
    // all end here.
    throw py::value_error("i2c_rdwr: messages " + shape() + " cannot be done" + rule);
}

}  // namespace

void RegisterSmbus(py::module_& module) {
    // The methods carry smbus2's signatures as text signatures, so that inspect.signature and help() show
    // them; pybind11's own signature line would hide them.
    py::options options;
    // The setting holds while the options object lives, so it covers every definition below and is
    // undone when this function returns.
    options.disable_function_signatures();
    py::class_<SmbusObject>(module, "SMBus",
                            "An I2C bus on a MERIVAX adapter, shaped as smbus2.SMBus: the same methods with the same\n"
                            "parameters, 7-bit addresses, and OSError with smbus2's errno when the bus fails\n"
                            "(merivax.BusError). Bus work releases the interpreter's lock; Ctrl-C cancels it at the\n"
                            "next request and raises KeyboardInterrupt.")
        .def(py::init([](py::object bus, bool force, py::object serial, py::object sim, py::object speed_khz,
                         const std::string& timing, py::object trace) {
                 // The arguments are checked and stored first and the adapter is opened last. An
                 // exception on the way destroys the half-built object, and Python gets no bus.
                 auto self = std::make_unique<SmbusObject>();
                 self->force = force;
                 self->options.fastTiming = TimingIsFast(timing);
                 // The rate goes into wanted and not into options, because Open takes it from
                 // there every time.
                 self->wanted.bitRateHz = BitRateOfKhz(speed_khz);
                 if (!serial.is_none()) {
                     if (!PyUnicode_Check(serial.ptr())) throw py::type_error("serial must be a str");
                     self->options.serial = serial.cast<std::string>();
                 }
                 // Tested against None and not for truth, so that sim=[] also selects the
                 // simulated adapter.
                 if (!sim.is_none()) {
                     self->options.simulated = true;
                     self->options.simDevices = DeviceTexts(sim);
                 }
                 if (!trace.is_none()) {
                     if (sim.is_none()) throw py::value_error("trace is for a simulated bus (give sim too)");
                     // os.fspath lets trace be a str or a path object such as pathlib.Path, and
                     // raises TypeError for things that are no path.
                     self->options.tracePath = py::str(py::module_::import("os").attr("fspath")(trace));
                 }
                 // Comes after serial has been stored, so bus wins when both are given: SMBus(0,
                 // serial='X') clears the serial and opens index 0.
                 ChooseAdapter(self->options, bus);
                 // Without bus, serial or sim nothing is opened, but speed_khz and timing are kept
                 // for a later open().
                 if (!bus.is_none() || !serial.is_none() || !sim.is_none()) Open(*self);
                 return self;
             }),
             py::arg("bus") = py::none(), py::arg("force") = false, py::kw_only(), py::arg("serial") = py::none(),
             py::arg("sim") = py::none(), py::arg("speed_khz") = 100, py::arg("timing") = "fast",
             py::arg("trace") = py::none(),
             SIGNATURE("__init__(self, bus=None, force=False, *, serial=None, sim=None, speed_khz=100, timing='fast', trace=None)") "Opens the adapter `bus` (an index as list_adapters() gives them, or a serial str) when bus, serial or\n"
             "sim is given; SMBus() alone opens nothing, as in smbus2. serial picks an adapter by its serial. sim\n"
             "is a list of simulated device texts TYPE@ADDR[=IMAGE] (24C01..24C4096 or REG, 7-bit address; an\n"
             "empty list: the demo's bus) and selects the simulated adapter; trace writes its SCL and SDA to a VCD\n"
             "file. speed_khz: 1..400. timing: 'fast' (as merivax-cli) or 'original' (a status poll every 10 ms).\n"
             "force is accepted for smbus2's sake and changes nothing.")
        .def(
            "open",
            [](SmbusObject& self, py::object bus) {
                // The choice is stored before the attempt and stays even if opening fails, so a
                // later open(None) tries the same adapter again.
                ChooseAdapter(self.options, bus);
                Open(self);
            },
            py::arg("bus"), SIGNATURE("open(self, bus)") "Opens the adapter `bus` (an index or a serial; None: the one the constructor named).")
        .def(
            "close", [](SmbusObject& self) { self.Run([](AdapterBus& bus, const core::CancelFlag&) { bus.close(); }); },
            SIGNATURE("close(self)") "Closes the adapter; a simulated bus writes its image files back.")
        .def("__enter__", [](py::object self) { return self; }, SIGNATURE("__enter__(self)") "Returns the bus.")
        .def(
            "__exit__",
            [](SmbusObject& self, py::object, py::object, py::object) {
                // Closes whether or not the with block raised. Nothing is returned, which Python
                // takes as None, so an exception from the block goes on to the caller.
                self.Run([](AdapterBus& bus, const core::CancelFlag&) { bus.close(); });
            },
            py::arg("exc_type"), py::arg("exc_val"), py::arg("exc_tb"),
            SIGNATURE("__exit__(self, exc_type, exc_val, exc_tb)") "Closes the bus.")
        .def(
            "enable_pec",
            [](SmbusObject&, bool enable) {
                // Turning PEC off asks for nothing the bridge lacks, so False passes quietly.
                if (enable) RaiseNotSupported("the bridge does not do SMBus packet error checking (PEC)");
            },
            py::arg("enable") = true, SIGNATURE("enable_pec(self, enable=True)") "PEC is not something the bridge does: True raises OSError(EOPNOTSUPP).")
        .def_property(
            "pec", [](const SmbusObject&) { return 0; },
            [](SmbusObject&, int value) {
                // Assigning 0 is accepted, which lets code that clears pec run unchanged; any
                // other number raises.
                if (value) RaiseNotSupported("the bridge does not do SMBus packet error checking (PEC)");
            },
            "Always 0: the bridge does not do PEC.")
        .def_readonly("force", &SmbusObject::force)
        .def(
            "write_quick",
            [](SmbusObject& self, py::handle i2c_addr, py::object) { Read(self, SlaveAddress(i2c_addr), {}, 1); },
            py::arg("i2c_addr"), py::arg("force") = py::none(),
            SIGNATURE("write_quick(self, i2c_addr, force=None)") "Whether the slave answers: the bridge cannot send an address without data, so this reads one byte\n"
            "(as i2cdetect's read probe does) and raises OSError(EREMOTEIO) when nothing acknowledges.")
        .def(
            "read_byte",
            [](SmbusObject& self, py::handle i2c_addr, py::object) { return Read(self, SlaveAddress(i2c_addr), {}, 1)[0]; },
            py::arg("i2c_addr"), py::arg("force") = py::none(), SIGNATURE("read_byte(self, i2c_addr, force=None)") "One byte read from the slave.")
        .def(
            "write_byte",
            [](SmbusObject& self, py::handle i2c_addr, py::handle value, py::object) {
                // The address gets its own statement because C++ leaves open the order in which a
                // call's arguments are evaluated. This way a bad address is always reported before
                // a bad value; the methods below do the same.
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                // The byte is data and not a register number, hence false.
                Write(self, slave, {static_cast<std::uint8_t>(CheckedInt(value, "value", 0, 0xFF))}, false);
            },
            py::arg("i2c_addr"), py::arg("value"), py::arg("force") = py::none(), SIGNATURE("write_byte(self, i2c_addr, value, force=None)") "One byte written to the slave.")
        .def(
            "read_byte_data",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                // The register is the one target byte, and the single byte read is returned as an
                // int.
                return Read(self, slave, {Register(reg)}, 1)[0];
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("force") = py::none(),
            SIGNATURE("read_byte_data(self, i2c_addr, register, force=None)") "The byte of a register: the register written, then one byte read after a repeated start.")
        .def(
            "write_byte_data",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::handle value, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                const std::uint8_t r = Register(reg);
                // Register 0x10 and value 0x5A go out as 10 5A; true marks the first byte as the
                // register.
                Write(self, slave, {r, static_cast<std::uint8_t>(CheckedInt(value, "value", 0, 0xFF))}, true);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("value"), py::arg("force") = py::none(),
            SIGNATURE("write_byte_data(self, i2c_addr, register, value, force=None)") "The register, then the byte, in one write.")
        .def(
            "read_word_data",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                const Bytes bytes = Read(self, slave, {Register(reg)}, 2);
                // The bytes 0x34, 0x12 give 0x1234. They are widened to int before the shift, so
                // the high byte is not lost.
                return bytes[0] | (bytes[1] << 8);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("force") = py::none(),
            SIGNATURE("read_word_data(self, i2c_addr, register, force=None)") "A 16-bit register, low byte first as SMBus sends words.")
        .def(
            "write_word_data",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::handle value, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                const std::uint8_t r = Register(reg);
                const long word = CheckedInt(value, "value", 0, 0xFFFF);
                // The mirror of read_word_data: 0x1234 goes out as the register, 0x34, 0x12. With
                // the range checked above, the shift leaves a value that fits one byte.
                Write(self, slave, {r, static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)}, true);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("value"), py::arg("force") = py::none(),
            SIGNATURE("write_word_data(self, i2c_addr, register, value, force=None)") "The register, then the word low byte first.")
        .def(
            "process_call",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::handle value, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                const std::uint8_t r = Register(reg);
                const long word = CheckedInt(value, "value", 0, 0xFFFF);
                // The register and the word are sent as the target of a read, which puts the
                // repeated start between the two halves. Three bytes are well within the 16 a
                // target may have.
                const Bytes bytes = Read(self, slave, {r, static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)}, 2);
                return bytes[0] | (bytes[1] << 8);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("value"), py::arg("force") = py::none(),
            SIGNATURE("process_call(self, i2c_addr, register, value, force=None)") "A word written, then a word read after a repeated start.")
        .def(
            "read_block_data",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                const std::uint8_t r = Register(reg);
                // Asks for the count byte and the longest block, 33 bytes, since the length is not
                // known before the read. Slave and register go along for the error BlockOf may
                // raise.
                return BlockOf(Read(self, slave, {r}, 1 + kSmbusBlockMax), slave, r);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("force") = py::none(),
            SIGNATURE("read_block_data(self, i2c_addr, register, force=None)") "An SMBus block: the slave's count byte and that many bytes. The bridge reads a fixed length, so 33\n"
            "bytes are clocked and those past the count dropped.")
        .def(
            "write_block_data",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::handle data, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                const std::uint8_t r = Register(reg);
                Bytes frame = ByteSequence(data, "data", kSmbusBlockMax);
                // The count is taken from frame.size() before the insertion, so it covers the data
                // alone: three bytes for register 0x10 go out as 10 03 and then the data. The
                // longest frame is 2 + 32 = 34 bytes.
                frame.insert(frame.begin(), {r, static_cast<std::uint8_t>(frame.size())});
                Write(self, slave, frame, true);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("data"), py::arg("force") = py::none(),
            SIGNATURE("write_block_data(self, i2c_addr, register, data, force=None)") "The register, the count and up to 32 bytes.")
        .def(
            "block_process_call",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::handle data, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                const std::uint8_t r = Register(reg);
                // What goes before the repeated start is the bridge's target address: 16 bytes at most.
                Bytes target = ByteSequence(data, "data", adapter::limits::kMaxTargetAddressBytes - 2);
                // Register and count use two of the 16 target bytes, which is why data was limited
                // to 14 above. The size is again taken before the insertion.
                target.insert(target.begin(), {r, static_cast<std::uint8_t>(target.size())});
                // The slave's answer has the same form as in read_block_data, so the same length
                // is read and BlockOf takes it apart.
                return BlockOf(Read(self, slave, target, 1 + kSmbusBlockMax), slave, r);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("data"), py::arg("force") = py::none(),
            SIGNATURE("block_process_call(self, i2c_addr, register, data, force=None)") "A block written (up to 14 bytes: the bridge sends at most 16 before its repeated start), then a\n"
            "block read as read_block_data reads one.")
        .def(
            "read_i2c_block_data",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::handle length, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                const std::uint8_t r = Register(reg);
                const auto count = static_cast<std::uint16_t>(CheckedInt(length, "length", 0, kSmbusBlockMax));
                // The bridge's reads start at one byte, so a length of 0 returns an empty list
                // without touching the bus. The address and the register have been checked by
                // then.
                if (count == 0) return py::list();
                const Bytes bytes = Read(self, slave, {r}, count);
                // No count byte here, unlike read_block_data: every byte read is data, from index
                // 0 on.
                return ListOf(bytes, 0, bytes.size());
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("length"), py::arg("force") = py::none(),
            SIGNATURE("read_i2c_block_data(self, i2c_addr, register, length, force=None)") "length bytes (up to 32, as smbus2) from a register on; i2c_rdwr or Eeprom read more.")
        .def(
            "write_i2c_block_data",
            [](SmbusObject& self, py::handle i2c_addr, py::handle reg, py::handle data, py::object) {
                const std::uint8_t slave = SlaveAddress(i2c_addr);
                const std::uint8_t r = Register(reg);
                Bytes frame = ByteSequence(data, "data", kSmbusBlockMax);
                // Only the register goes in front. The missing count byte is the whole difference
                // from write_block_data, and the frame is at most 33 bytes.
                frame.insert(frame.begin(), r);
                Write(self, slave, frame, true);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("data"), py::arg("force") = py::none(),
            SIGNATURE("write_i2c_block_data(self, i2c_addr, register, data, force=None)") "The register, then up to 32 bytes, in one write.")
        .def("i2c_rdwr", &I2cRdwr,
             SIGNATURE("i2c_rdwr(self, *i2c_msgs)") "Combined transfers in one request: a write (1..61 bytes), a read (1..512), or a write of 1..16 bytes\n"
             "and a read from the same address with a repeated start between. Takes merivax.i2c_msg and\n"
             "smbus2.i2c_msg objects; read messages hold their bytes afterwards. Other shapes raise ValueError.")
        .def_property(
            "speed_khz", [](SmbusObject& self) { return CurrentSettings(self).bitRateHz / 1000; },
            [](SmbusObject& self, py::handle khz) {
                // Checked before ChangeSettings asks the bus anything, so a bad value changes
                // nothing; the setters below keep to this order.
                const std::uint32_t rate = BitRateOfKhz(khz);
                ChangeSettings(self, [rate](BusSettings& s) { s.bitRateHz = rate; });
            },
            "The bus clock in kHz, 1..400.")
        .def_property(
            "read_timeout_ms", [](SmbusObject& self) { return CurrentSettings(self).readTimeoutMs; },
            [](SmbusObject& self, py::handle ms) {
                // The range check comes before the narrowing to 16 bits, so a large number is
                // refused and not wrapped round to a small one.
                const auto value = static_cast<std::uint16_t>(CheckedInt(ms, "read_timeout_ms", 0, adapter::limits::kMaxTimeoutMs));
                ChangeSettings(self, [value](BusSettings& s) { s.readTimeoutMs = value; });
            },
            "The bridge's read time-out, 0 (none) to 1000 ms.")
        .def_property(
            "write_timeout_ms", [](SmbusObject& self) { return CurrentSettings(self).writeTimeoutMs; },
            [](SmbusObject& self, py::handle ms) {
                const auto value = static_cast<std::uint16_t>(CheckedInt(ms, "write_timeout_ms", 0, adapter::limits::kMaxTimeoutMs));
                ChangeSettings(self, [value](BusSettings& s) { s.writeTimeoutMs = value; });
            },
            "The bridge's write time-out, 0 (none) to 1000 ms.")
        .def_property(
            "retries", [](SmbusObject& self) { return CurrentSettings(self).retries; },
            [](SmbusObject& self, py::handle count) {
                const auto value = static_cast<std::uint16_t>(CheckedInt(count, "retries", 0, adapter::limits::kMaxRetries));
                ChangeSettings(self, [value](BusSettings& s) { s.retries = value; });
            },
            "How often the bridge retries an address that is not acknowledged, 0 (no limit) to 1000.")
        .def_property(
            "scl_low_timeout", [](SmbusObject& self) { return CurrentSettings(self).sclLowTimeout; },
            [](SmbusObject& self, bool on) { ChangeSettings(self, [on](BusSettings& s) { s.sclLowTimeout = on; }); },
            "Whether the bridge gives up when SCL is held low for 25 ms.")
        .def_property(
            "timing", [](SmbusObject& self) { return self.options.fastTiming ? "fast" : "original"; },
            [](SmbusObject& self, const std::string& timing) {
                // An unknown word throws here, before anything has changed. The choice is kept in
                // options, which the getter reads and the next open uses.
                self.options.fastTiming = TimingIsFast(timing);
                py::gil_scoped_release release;
                // Passed on whether or not an adapter is open; unlike the other settings, timing
                // does not go through BusSettings.
                self.bus->setFastTiming(self.options.fastTiming);
            },
            "'fast' or 'original' (a status poll every 10 ms, as the window does).")
        .def_property_readonly(
            "serial",
            [](SmbusObject& self) {
                // The guard ends with the lambda, so the interpreter's lock is held again when
                // pybind11 turns the result into a Python str.
                py::gil_scoped_release release;
                return self.bus->serial();
            },
            "The open adapter's serial ('' when closed).")
        .def_property_readonly(
            "closed", [](SmbusObject& self) { return !IsOpen(self); }, "Whether no adapter is open.")
        .def_property_readonly(
            "gpio", [](SmbusObject& self) { return GpioOf(self.bus); }, "The bridge's GPIO pin 5 (merivax.Gpio).")
        .def_property_readonly(
            "clock", [](SmbusObject& self) { return ClockOf(self.bus); }, "The bridge's clock output (merivax.Clock).")
        .def_property_readonly(
            "simulator", [](SmbusObject& self) { return SimulatorOf(self.bus); },
            "The simulated adapter of a bus opened with sim= (merivax.Simulator); None otherwise.");
}

}  // namespace merivax_python

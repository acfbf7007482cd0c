// bus.simulator: the simulated adapter behind a bus opened with sim=, as the demo's simulator window
// drives it: unplug it, make slaves stop acknowledging, stall or fail transfers, and look at what reached
// the bus and what the slaves hold.
#include <pybind11/stl.h>

#include "python/Arguments.h"
#include "python/SmbusObject.h"
#include "sim/SimAdapter.h"
#include "sim/SimBackend.h"
#include "sim/SimClock.h"
#include "sim/SimEeprom.h"
#include "sim/SimRegisterDevice.h"

namespace py = pybind11;

namespace merivax_python {
namespace {

// What a Python Simulator holds. adapter is a bare pointer and good only as long as backend is
// held beside it; SimulatorOf hands out no object whose adapter is null.
struct SimulatorObject {
    std::shared_ptr<AdapterBus> bus;
    std::shared_ptr<sim::SimBackend> backend;  // keeps the adapter alive, also once the bus is closed
    sim::SimAdapter* adapter = nullptr;

    // The slave that answers to a 7-bit address.
    std::shared_ptr<sim::SimSlave> slave(std::uint8_t address7) const {
        // answersTo takes the address as it goes over the bus, with the read/write bit lowest:
        // 0x50 is asked as 0xA0. The first slave in the list that answers is taken.
        for (const auto& s : adapter->slaves())
            if (s->answersTo(static_cast<std::uint8_t>(address7 << 1))) return s;
        throw py::value_error("no simulated slave answers to that address");
    }
    // Points straight into the slave's own storage, so a caller uses it under the bus lock and
    // while it holds the slave. Null means a slave that is neither an EEPROM nor a register
    // device.
    static std::vector<std::uint8_t>* memory(sim::SimSlave& s) {
        if (auto* part = dynamic_cast<sim::SimEeprom*>(&s)) return &part->memory();
        if (auto* device = dynamic_cast<sim::SimRegisterDevice*>(&s)) return &device->registers();
        return nullptr;
    }
};

}  // namespace

// The methods that read or change the bus log or a slave's memory take the bus lock; the others
// call the adapter or backend without taking it here. Python values are made or read only while
// the interpreter's lock is held.
void RegisterSimulator(py::module_& module) {
    py::class_<SimulatorObject>(module, "Simulator",
                                "The simulated adapter of a bus opened with sim= (bus.simulator; None on a real bus).")
        .def(
            "unplug", [](SimulatorObject& s) { s.backend->unplug(*s.adapter); },
            "The adapter leaves USB: every call of the open bus fails with ENODEV from now on.")
        .def(
            "replug", [](SimulatorObject& s) { s.backend->replug(*s.adapter); }, "The adapter comes back onto USB.")
        .def(
            "unplug_during_next_transfer", [](SimulatorObject& s) { s.adapter->unplugDuringNextTransfer(); },
            "The adapter leaves USB while the next transfer runs.")
        .def(
            "stall_transfers", [](SimulatorObject& s, bool stall) { s.adapter->stallTransfers(stall); }, py::arg("stall") = true,
            "Transfers that start from now on stay in progress until cancelled.")
        .def(
            "force_transfer_error",
            [](SimulatorObject& s, py::handle status1, bool deliverData) {
                s.adapter->forceTransferError(static_cast<std::uint8_t>(CheckedInt(status1, "status1", 0, 5)), deliverData);
            },
            py::arg("status1"), py::arg("deliver_data") = false,
            "The next transfer ends in the bridge's error state with this status1 (0 no acknowledge, 1 bus not\n"
            "free, 2 arbitration lost, 3 read incomplete, 4 write incomplete).")
        .def(
            "set_acknowledging",
            [](SimulatorObject& s, py::handle address, bool acknowledging) {
                // An address that no slave answers to ends in slave()'s ValueError, and nothing is
                // changed.
                s.slave(SlaveAddress(address))->setAcknowledging(acknowledging);
            },
            py::arg("address"), py::arg("acknowledging"), "Whether the slave at the 7-bit address acknowledges.")
        .def(
            "bus_log",
            [](SimulatorObject& s) {
                py::list log;
                std::vector<sim::BusTransaction> copy;
                {
                    // The interpreter's lock goes first, then the bus lock is waited for. The
                    // other way round, a thread with the bus lock that needs the interpreter, as
                    // for a progress callback, could wait for this one for ever. At the end of the
                    // block they are undone in reverse order.
                    py::gil_scoped_release release;
                    auto lock = s.bus->lock();
                    // Copied under the bus lock, so the log can go on growing while the Python
                    // list is built from the copy.
                    copy = s.adapter->busLog();
                }
                // The log holds addresses with the read/write bit, so the shift gives the 7-bit
                // form: 0xA0 becomes 0x50.
                for (const sim::BusTransaction& t : copy)
                    log.append(py::make_tuple(t.slaveAddress >> 1, py::bytes(reinterpret_cast<const char*>(t.written.data()), t.written.size()),
                                              t.readCount, t.acknowledged));
                return log;
            },
            "The requests that reached the bus: (7-bit address, bytes written, bytes to read, acknowledged).")
        .def(
            "clear_bus_log",
            [](SimulatorObject& s) {
                // The same order as in bus_log: the interpreter's lock is given up before the bus
                // lock is waited for.
                py::gil_scoped_release release;
                auto lock = s.bus->lock();
                s.adapter->clearBusLog();
            },
            "Forgets the requests so far.")
        .def(
            "memory",
            [](SimulatorObject& s, py::handle address) {
                // Looked up before the interpreter's lock is released, since the address is still
                // a Python object. The shared pointer keeps the slave alive during the copy.
                const auto slave = s.slave(SlaveAddress(address));
                std::vector<std::uint8_t> copy;
                {
                    py::gil_scoped_release release;
                    auto lock = s.bus->lock();
                    // A slave without such memory leaves the copy empty, so the script gets b''
                    // and no error.
                    if (auto* bytes = s.memory(*slave)) copy = *bytes;
                }
                return py::bytes(reinterpret_cast<const char*>(copy.data()), copy.size());
            },
            py::arg("address"), "What the EEPROM or register device at the 7-bit address holds.")
        .def(
            "fill",
            [](SimulatorObject& s, py::handle address, py::handle data, py::handle offset) {
                // The three arguments are turned into C++ values first; from the release below to
                // the end of the function no Python object may be touched.
                const auto slave = s.slave(SlaveAddress(address));
                const std::vector<std::uint8_t> bytes = ByteSequence(data, "data", 1u << 20);
                const auto first = static_cast<std::size_t>(CheckedInt(offset, "offset", 0, 1L << 20));
                py::gil_scoped_release release;
                auto lock = s.bus->lock();
                std::vector<std::uint8_t>* memory = s.memory(*slave);
                // Tested under the bus lock and before any byte is copied, so a refused call
                // changes nothing. With 256 bytes of memory, 6 bytes at offset 250 just fit and 7
                // are refused. A slave without memory is refused with the same text.
                if (!memory || first + bytes.size() > memory->size()) throw std::invalid_argument("fill: the data runs past the slave's memory");
                std::copy(bytes.begin(), bytes.end(), memory->begin() + long(first));
            },
            py::arg("address"), py::arg("data"), py::arg("offset") = 0, "Puts data into the slave's memory from offset on.")
        .def_property_readonly(
            "bridge_settings",
            [](SimulatorObject& s) {
                // A copy of the settings at this moment: changing the dict does not change the
                // chip, and a later change of the chip does not show in it.
                const sim::SmbusConfig c = s.adapter->smbusConfig();
                py::dict settings;
                settings["bit_rate_hz"] = c.bitRate;
                settings["read_timeout_ms"] = c.readTimeoutMs;
                settings["write_timeout_ms"] = c.writeTimeoutMs;
                settings["retries"] = c.retries;
                settings["scl_low_timeout"] = c.sclLowTimeout;
                settings["own_address"] = c.address;
                return settings;
            },
            "The bus settings the chip holds (its report 0x06), as a dict.")
        .def_property_readonly(
            "gpio_state",
            [](SimulatorObject& s) {
                // The fields go into the dict as the chip's state has them, undecoded; the clock
                // frequency is not one of them and is asked of the adapter separately.
                const sim::GpioState g = s.adapter->gpio();
                py::dict state;
                state["direction"] = g.direction;
                state["mode"] = g.mode;
                state["special"] = g.special;
                state["divider"] = g.divider;
                state["latch"] = g.latch;
                state["clock_output_hz"] = s.adapter->clockOutputHz();
                return state;
            },
            "What the chip holds for its GPIO pins, and the frequency on its clock pin, as a dict.")
        .def_static(
            "now", [] { return std::chrono::duration<double>(sim::simNow().time_since_epoch()).count(); },
            "Simulated time in seconds (the steady clock plus the USB frame waits accounted): what a duration\n"
            "on the simulated adapter takes with a real adapter's USB frames.");
}

}  // namespace merivax_python

namespace merivax_python {

// Makes the object behind bus.simulator, or None when the bus has no simulated adapter.
pybind11::object SimulatorOf(const std::shared_ptr<AdapterBus>& bus) {
    SimulatorObject simulator;
    {
        // The bus is asked without the interpreter's lock, so other Python threads go on if it has
        // to wait. Only C++ pointers are set in this block; the object is declared outside it so
        // that they outlast it.
        py::gil_scoped_release release;
        simulator.bus = bus;
        simulator.backend = bus->simulatedBackend();
        simulator.adapter = bus->simulatedAdapter();
    }
    // Both returns make Python objects and so stand after the block, where the interpreter's lock
    // is held again.
    if (!simulator.adapter) return py::none();
    return py::cast(std::move(simulator));
}

}  // namespace merivax_python

// The merivax Python module: smbus2's SMBus on the MERIVAX adapter, with the EEPROM, pin and clock
// commands of the window and the simulated adapter beside it.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/AdapterBus.h"
#include "python/Messages.h"
#include "python/PythonErrors.h"
#include "python/SmbusObject.h"

namespace py = pybind11;

// Runs when the module is first imported and fills it in. RegisterErrors comes first, so the
// exception classes and their translator stand before the other classes are added. Eeprom's
// constructor takes a bus object, so it is registered after the SMBus class.
PYBIND11_MODULE(merivax, module) {
    using namespace merivax_python;
    module.doc() =
        "The MERIVAX USB-to-I2C adapter from Python, shaped as smbus2: SMBus(0).read_byte_data(0x48, 0x10).\n"
        "A script written for smbus2 runs on the adapter by importing SMBus and i2c_msg from merivax instead.\n"
        "Beyond smbus2: list_adapters(), Eeprom, bus.gpio, bus.clock, the bus settings as properties, and the\n"
        "simulated adapter (SMBus(sim=['24C256@0x50'])).";
    module.attr("I2C_M_RD") = kMessageRead;
    RegisterErrors(module);
    RegisterMessages(module);
    RegisterPins(module);
    RegisterSimulator(module);
    RegisterSmbus(module);
    RegisterEeprom(module);

    // No constructor is defined and the fields are read-only, so a script gets these entries from
    // the module and cannot make or change one.
    py::class_<AdapterEntry>(module, "AdapterInfo", "An adapter on USB, as list_adapters() gives them.")
        .def_readonly("index", &AdapterEntry::index, "What SMBus(bus=...) takes.")
        .def_readonly("serial", &AdapterEntry::serial)
        .def_readonly("path", &AdapterEntry::path)
        .def_readonly("manufacturer", &AdapterEntry::manufacturer)
        .def_readonly("product", &AdapterEntry::product)
        .def("__repr__", [](const AdapterEntry& a) {
            return "AdapterInfo(index=" + std::to_string(a.index) + ", serial='" + a.serial + "', path='" + a.path + "')";
        });
    // The interpreter's lock is given up only while the adapters are looked up, so
    // ListRealAdapters must touch no Python object; pybind11 converts its result after the lock is
    // back.
    module.def("list_adapters", &ListRealAdapters, py::call_guard<py::gil_scoped_release>(),
               "The MERIVAX adapters on USB, in index order (real ones, through hidraw).");
}

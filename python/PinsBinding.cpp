// bus.gpio (the bridge's pin 5) and bus.clock (its clock output), as the window's pin controls have them.
#include "python/Arguments.h"
#include "python/SmbusObject.h"

namespace py = pybind11;

namespace merivax_python {
namespace {

// The common part of the pin and clock objects: a share in the bus and the way to run one command
// on it away from the interpreter's lock.
struct PinObject {
    std::shared_ptr<AdapterBus> bus;

    template <typename Work>
    auto Run(Work&& work) {
        // RunOffTheGil needs a flag, but the work is not given it: after Ctrl-C the pin command
        // runs to its own end, and then the interrupt is raised.
        core::CancelFlag cancel;
        std::shared_ptr<AdapterBus> held = bus;
        return RunOffTheGil(cancel, [held, &work] { return work(*held); });
    }
};

// Two types without members of their own, because pybind11 ties each Python class to a distinct
// C++ type.
struct Gpio : PinObject {};
struct Clock : PinObject {};

constexpr double kClockBaseHz = 48e6;

}  // namespace

void RegisterPins(py::module_& module) {
    py::class_<Gpio>(module, "Gpio", "The bridge's GPIO pin 5: bus.gpio.output = True; bus.gpio.high = True.")
        .def_property(
            "output", [](Gpio& g) { return g.Run([](AdapterBus& bus) { return bus.pin().output; }); },
            [](Gpio& g, bool output) { g.Run([output](AdapterBus& bus) { bus.setPinOutput(output); }); },
            "Whether pin 5 is an output.")
        .def_property(
            "high", [](Gpio& g) { return g.Run([](AdapterBus& bus) { return bus.pin().high; }); },
            [](Gpio& g, bool high) { g.Run([high](AdapterBus& bus) { bus.setPinHigh(high); }); },
            "Pin 5's level (read as the latch has it); setting it needs the pin to be an output.");

    // Each setter hands setClock the one value it is about and nullopt in place of the other.
    py::class_<Clock>(module, "Clock", "The bridge's clock output: 48 MHz / (2 x divider), 48 MHz for divider 0.")
        .def_property(
            "enabled", [](Clock& c) { return c.Run([](AdapterBus& bus) { return bus.clock().enabled; }); },
            [](Clock& c, bool on) { c.Run([on](AdapterBus& bus) { bus.setClock(on, std::nullopt); }); },
            "Whether the clock output is on.")
        .def_property(
            "divider", [](Clock& c) { return c.Run([](AdapterBus& bus) { return bus.clock().divider; }); },
            [](Clock& c, py::handle divider) {
                // The range is checked before the cast, which alone would turn 256 into divider 0,
                // and while the interpreter's lock is still held.
                const auto value = static_cast<std::uint8_t>(CheckedInt(divider, "divider", 0, 0xFF));
                c.Run([value](AdapterBus& bus) { bus.setClock(std::nullopt, value); });
            },
            "The divider, 0..255.")
        .def_property_readonly(
            "frequency_hz",
            [](Clock& c) {
                const std::uint8_t divider = c.Run([](AdapterBus& bus) { return bus.clock().divider; });
                // Divider 0 is a case of its own and would otherwise divide by zero. Divider 1
                // gives 24 MHz, 24 gives 1 MHz and 255 about 94.1 kHz.
                return divider == 0 ? kClockBaseHz : kClockBaseHz / (2.0 * divider);
            },
            "The frequency the divider gives.");
}

// The inner braces fill the PinObject base. The result shares the bus, and the cast works only
// once RegisterPins has made the class known to pybind11.
pybind11::object GpioOf(const std::shared_ptr<AdapterBus>& bus) { return py::cast(Gpio{{bus}}); }
pybind11::object ClockOf(const std::shared_ptr<AdapterBus>& bus) { return py::cast(Clock{{bus}}); }

}  // namespace merivax_python

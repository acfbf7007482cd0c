// The state behind a merivax.SMBus object: the bus, what the constructor asked for (so that open() without
// arguments opens the same adapter again) and the settings a closed bus will open with.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "core/Reporting.h"
#include "python/AdapterBus.h"
#include "python/OffTheGil.h"

namespace merivax_python {

struct SmbusObject {
    std::shared_ptr<AdapterBus> bus = std::make_shared<AdapterBus>();
    OpenOptions options;     // of the constructor, or of the last open()
    BusSettings wanted;      // given to the bridge at every open
    bool force = false;      // smbus2's I2C_SLAVE_FORCE; the bridge has no kernel driver to override

    // Runs work(bus, cancel) off the interpreter's lock, Ctrl-C cancelling it.
    template <typename Work>
    auto Run(Work&& work) -> decltype(work(std::declval<AdapterBus&>(), std::declval<const core::CancelFlag&>())) {
        core::CancelFlag cancel;
        std::shared_ptr<AdapterBus> held = bus;
        return RunOffTheGil(cancel, [held, &cancel, &work] { return work(*held, cancel); });
    }
};

void RegisterSmbus(pybind11::module_& module);
void RegisterEeprom(pybind11::module_& module);
void RegisterPins(pybind11::module_& module);
void RegisterSimulator(pybind11::module_& module);
// bus.simulator's object for a simulated bus, None for a real or closed one.
pybind11::object SimulatorOf(const std::shared_ptr<AdapterBus>& bus);
// bus.gpio and bus.clock.
pybind11::object GpioOf(const std::shared_ptr<AdapterBus>& bus);
pybind11::object ClockOf(const std::shared_ptr<AdapterBus>& bus);

}  // namespace merivax_python

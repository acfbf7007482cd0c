// The module's exceptions: merivax.BusError, an OSError with smbus2's errno for the failure and the
// failure's facts as attributes, and merivax.VerifyError for an EEPROM that does not hold what was written.
#pragma once

#include <pybind11/pybind11.h>

namespace merivax_python {

// Adds BusError and VerifyError to the module and turns BusFailure and VerifyFailure into them.
void RegisterErrors(pybind11::module_& module);

}  // namespace merivax_python

/*
 * Counts the open buses and swaps the library's device backend to suit them. Each acquire that
 * returns must be matched by one release; an acquire that throws leaves the count as it was. The
 * kind and the count change together under one mutex, so two buses opening at once cannot both
 * pass the checks.
 */
#include "python/BackendChoice.h"

#include <stdexcept>

#include "adapter/DeviceBackend.h"
#include "adapter/HidApiBackend.h"

namespace merivax_python {

BackendChoice& BackendChoice::instance() {
    static BackendChoice choice;
    return choice;
}

void BackendChoice::acquireReal() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_kind == Kind::Simulated && m_openBuses > 0)
        throw std::runtime_error("a simulated bus is open: close it before opening a real adapter");
    // The kind stays Real after the last real bus is released, so a later one finds hidapi's
    // backend still in place.
    if (m_kind != Kind::Real) {
        adapter::SetDeviceBackend(std::make_shared<adapter::HidApiBackend>());
        m_kind = Kind::Real;
    }
    ++m_openBuses;
}

void BackendChoice::acquireSimulated(std::shared_ptr<sim::SimBackend> backend) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_openBuses > 0)
        throw std::runtime_error(m_kind == Kind::Simulated
                                     ? "a simulated bus is open already: one simulated adapter at a time"
                                     : "a bus on a real adapter is open: close it before opening a simulated one");
    adapter::SetDeviceBackend(std::move(backend));
    m_kind = Kind::Simulated;
    ++m_openBuses;
}

void BackendChoice::release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_openBuses > 0) --m_openBuses;
    if (m_openBuses == 0 && m_kind == Kind::Simulated) {
        adapter::SetDeviceBackend(nullptr);
        m_kind = Kind::None;
    }
}

}  // namespace merivax_python

// The bridge library serves one device backend at a time for the whole process: hidapi's for real
// adapters, or one simulated bridge. Buses on real adapters share hidapi's; a simulated bus brings its
// own. A bus asks for its backend when it opens and gives it back when it closes.
#pragma once

#include <memory>
#include <mutex>

#include "sim/SimBackend.h"

namespace merivax_python {

class BackendChoice {
public:
    static BackendChoice& instance();

    // hidapi's backend made the library's. Throws std::runtime_error while a simulated bus is open.
    void acquireReal();
    // `backend` made the library's. Throws std::runtime_error while any other bus is open.
    void acquireSimulated(std::shared_ptr<sim::SimBackend> backend);
    // One bus fewer on the backend; the last simulated one takes its backend out of the library.
    void release();

private:
    enum class Kind { None, Real, Simulated };
    std::mutex m_mutex;
    Kind m_kind = Kind::None;
    int m_openBuses = 0;
};

}  // namespace merivax_python

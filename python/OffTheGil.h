// Bus work runs on a thread of its own while the calling thread gives up the interpreter's lock: a
// script's other threads go on during a long transfer. The calling thread wakes every few milliseconds to
// let Python run its signal handlers, so Ctrl-C (KeyboardInterrupt) sets the call's cancel flag and the
// work stops at its next request or status poll; the interrupt is then raised in the caller.
#pragma once

#include <chrono>
#include <future>
#include <utility>

#include <pybind11/pybind11.h>

#include "core/Reporting.h"

namespace merivax_python {

constexpr std::chrono::milliseconds kSignalCheckInterval{20};

template <typename Work>
auto RunOffTheGil(core::CancelFlag& cancel, Work&& work) -> decltype(work()) {
    namespace py = pybind11;
    auto task = std::async(std::launch::async, std::forward<Work>(work));
    bool interrupted = false;
    {
        py::gil_scoped_release release;
        while (task.wait_for(kSignalCheckInterval) != std::future_status::ready) {
            if (interrupted) continue;
            py::gil_scoped_acquire acquire;
            if (PyErr_CheckSignals() != 0) {  // a handler raised: the error stays set for this thread
                interrupted = true;
                cancel.Cancel();
            }
        }
    }
    if (interrupted) {
        try {
            task.get();
        } catch (...) {
            // The work's own end (cancelled) gives way to the interrupt that caused it.
        }
        throw py::error_already_set();
    }
    return task.get();
}

}  // namespace merivax_python

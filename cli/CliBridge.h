// What a run of merivax-cli stands on: the bridge (the simulated one with the job's devices, faults and
// trace, or hidapi's for real adapters) and the adapter it opens with the job's bus settings.
#pragma once

#include <memory>
#include <string>

#include "cli/Job.h"
#include "core/AdapterSession.h"
#include "sim/SimBackend.h"
#include "sim/SimDeviceOption.h"

namespace cli {

class Bridge {
public:
    // Makes the backend the bridge library's; false with a one-line reason (an image, a fault, the trace).
    bool start(const Job& job, std::string& error);
    // Ends the trace and writes the images back; false with the first problem.
    bool finish(std::string& error);

private:
    std::shared_ptr<sim::SimBackend> m_backend;
    sim::SimAdapter* m_adapter = nullptr;
    sim::SimBusDevices m_devices;
};

// Opens the adapter the job names (--adapter: serial or index, the first by default) and gives it the job's
// bus settings; false with a one-line reason.
bool openAdapter(const Job& job, core::AdapterSession& session, std::string& error);

}  // namespace cli

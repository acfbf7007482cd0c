/*
 * Puts either hidapi or a simulated adapter behind the bridge library, then opens and configures
 * one adapter through that library. Bridge::start has to succeed before openAdapter, whose library
 * calls go to whichever backend was set; from there on real and simulated runs take the same path.
 * Bridge::finish comes after the last transfer, since it closes the trace, saves the images and
 * takes the backend away.
 */
#include "cli/CliBridge.h"

#include <chrono>

#include "adapter/DeviceBackend.h"
#include "adapter/HidApiBackend.h"
#include "adapter/HidSmbus.h"
#include "cli/FailureText.h"
#include "platform/AdapterAccess.h"
#include "sim/DemoBus.h"

namespace cli {

// On the simulated path the backend is handed to the library last, once devices, faults and trace
// are in place. A failure before that leaves the library's backend unchanged, and the trace is
// running before the library can cause any traffic.
bool Bridge::start(const Job& job, std::string& error) {
    if (!job.sim) {
        adapter::SetDeviceBackend(std::make_shared<adapter::HidApiBackend>());
        return true;
    }
    if (!m_devices.build(job.simDevices, error)) return false;
    m_backend = std::make_shared<sim::SimBackend>();
    m_backend->setUsbFrameTime(std::chrono::milliseconds(1));  // as a real adapter on USB
    m_adapter = &m_backend->plug(u"MXSIM0001");
    if (job.simDevices.empty()) sim::addDemoSlaves(*m_adapter);
    else m_devices.addTo(*m_adapter);
    for (const sim::SimStuckByte& fault : job.simStuckBytes)
        if (!m_devices.addStuckByte(fault, error)) return false;
    // "-": the trace's own stream onto standard output, which nothing else writes to then.
    if (!job.tracePath.empty() && !m_adapter->startBusTrace(job.tracePath == "-" ? "/dev/stdout" : job.tracePath)) {
        error = "--trace " + job.tracePath + ": cannot be written";
        return false;
    }
    adapter::SetDeviceBackend(m_backend);
    return true;
}
bool Bridge::finish(std::string& error) {
    bool good = true;
    if (m_adapter && !m_adapter->stopBusTrace()) {
        error = "the bus trace could not be written completely";
        good = false;
    }
    std::string imageError;
    // saveImages stands first in the condition so that it runs even after a failed trace; with the
    // operands swapped, a trace error would lose the images. The test of good keeps the first
    // error from being overwritten.
    if (!m_devices.saveImages(imageError) && good) {
        error = imageError;
        good = false;
    }
    adapter::SetDeviceBackend(nullptr);
    return good;
}

bool openAdapter(const Job& job, core::AdapterSession& session, std::string& error) {
    std::uint32_t count = 0;
    if (HidSmbus_GetNumDevices(&count, MERIVAX_VID, MERIVAX_PID) != HID_SMBUS_SUCCESS || count == 0) {
        error = "no adapter found";
        return false;
    }
    // A serial takes precedence and replaces this index; with neither given, adapter 0 is used.
    std::uint32_t index = job.adapterIndex.value_or(0);
    if (!job.adapterSerial.empty()) {
        bool found = false;
        for (std::uint32_t i = 0; i < count && !found; ++i) {
            char serial[HID_SMBUS_DEVICE_STRLEN] = {};
            // An adapter whose serial cannot be read is passed over, so one unreadable device does
            // not stop the search for another.
            if (HidSmbus_GetString(i, MERIVAX_VID, MERIVAX_PID, serial, HID_SMBUS_GET_SERIAL_STR) == HID_SMBUS_SUCCESS &&
                job.adapterSerial == serial) {
                index = i;
                found = true;
            }
        }
        if (!found) {
            error = "--adapter: no adapter with the serial " + job.adapterSerial;
            return false;
        }
    } else if (index >= count) {
        error = "--adapter: no adapter " + std::to_string(index) + " (" + std::to_string(count) + " present)";
        return false;
    }
    HID_SMBUS_STATUS status = HidSmbus_Open(&session.handle, index, MERIVAX_VID, MERIVAX_PID);
    if (status != HID_SMBUS_SUCCESS) {
        error = "adapter " + std::to_string(index) + " cannot be opened: " + libraryStatusWords(status);
        // Where this user may not open the device node, the window's hint follows on a line of its own.
        char path[HID_SMBUS_DEVICE_STRLEN] = {};
        if (status == HID_SMBUS_DEVICE_ACCESS_ERROR &&
            HidSmbus_GetString(index, MERIVAX_VID, MERIVAX_PID, path, HID_SMBUS_GET_PATH_STR) == HID_SMBUS_SUCCESS) {
            const std::string hint = platform::AdapterAccessHint(path).toStdString();
            // The program's name is written into the second line because fail() puts it only
            // before the start of the whole text.
            if (!hint.empty()) error += "\nmerivax-cli: " + hint;
        }
        return false;
    }
    AdapterSettings& s = session.settings;
    // The defaults go in first and the job's values over them; the other way round they would
    // erase the job's choices.
    SetDefaultBusSettings(s);
    s.slaveAddress = job.slave;
    s.bitRate = job.bitRateHz;
    s.readTimeout = s.writeTimeout = job.timeoutMs;
    s.transferRetries = job.retries;
    // The bridge's own slave address stays at its power-on 0x02: it must not answer for the target.
    status = HidSmbus_SetSmbusConfig(session.handle, s.bitRate, 0x02, 0, s.writeTimeout, s.readTimeout, 0,
                                     s.transferRetries);
    // The adapter is already open in session.handle at this point and is not closed here, so
    // closing it stays with the session's holder.
    if (status != HID_SMBUS_SUCCESS) {
        error = "the adapter refused the bus settings: " + libraryStatusWords(status);
        return false;
    }
    // Copied only after the adapter took the settings, so accepted never holds refused ones.
    session.accepted = s;
    return true;
}

}  // namespace cli

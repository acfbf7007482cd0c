// From the core's result of a bus command to the module's FailureInfo: the core's failure data, and the
// log's first error line as the bridge's words for it (shown, never looked into).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Failure.h"
#include "core/Reporting.h"
#include "python/BusFailure.h"

namespace merivax_python {

// The log sink of one bus call: it keeps the first error line; nothing is shown.
class FirstErrorLine : public core::LogSink {
public:
    void AddLog(const std::string& text, core::Severity severity) override {
        if (severity == core::Severity::Error && m_line.empty()) m_line = text;
    }
    const std::string& line() const { return m_line; }

private:
    std::string m_line;
};

// What failed in a command that did not complete, on slave7 (the call's; the failure's own wins, with its
// block-select bits) at `where` (the call's register; an EEPROM command's failure names its own address).
FailureInfo FailureOf(const core::Result& result, const FirstErrorLine& log, std::uint8_t slave7,
                      std::optional<std::uint32_t> where);
// A library call's failure outside the engine (open, settings, pins).
FailureInfo FailureOfLibraryStatus(HID_SMBUS_STATUS status, const std::string& what);

}  // namespace merivax_python

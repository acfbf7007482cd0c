// The colours of the window's activity log, and the colour each severity of the bus core's lines is shown in.
#pragma once

#include <cstdint>

#include "core/Reporting.h"

// Colour of a log line, laid out 0x00BBGGRR: blue for progress and success, red for errors.
using TColor = std::uint32_t;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;

// Steps and successes in blue; a cancel and a failure in red.
constexpr TColor SeverityColour(core::Severity severity) {
    return severity == core::Severity::Info || severity == core::Severity::Success ? clBlue : clRed;
}

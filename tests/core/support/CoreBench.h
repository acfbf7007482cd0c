// What the bus core's tests share: test bytes, a log sink that records every line with its colour, and an
// adapter session opened as the window leaves it after a connect.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AdapterSession.h"
#include "core/Reporting.h"

namespace coretest {

using Bytes = std::vector<std::uint8_t>;

// Bytes that differ from their neighbours and from the parts' erased 0xFF.
Bytes Noise(std::size_t count);

// Every line as "B text" (blue) or "R text" (red); after each line the hook, if any, sees its text.
class RecordingLog : public core::LogSink {
public:
    void AddLog(const std::string& text, TColor color) override;
    QStringList lines;
    std::function<void(const QString&)> hook;
};

// Opens the first simulated adapter into the session and gives it the default bus settings, which the
// bridge accepts.
void OpenWithDefaultBusSettings(core::AdapterSession& session);

}  // namespace coretest

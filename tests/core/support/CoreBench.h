// What the bus core's tests share: test bytes, a log sink that records every line with its colour, and an
// adapter session opened as the window leaves it after a connect.
#pragma once

#include <QList>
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

// Every line as "B text" (an info or success line, which the window shows blue) or "R text" (a warning
// or error, red), and its severity; after each line the hook, if any, sees its text.
class RecordingLog : public core::LogSink {
public:
    void AddLog(const std::string& text, core::Severity severity) override;
    QStringList lines;
    QList<core::Severity> severities;
    std::function<void(const QString&)> hook;
};

// Opens the first simulated adapter into the session and gives it the default bus settings, which the
// bridge accepts.
void OpenWithDefaultBusSettings(core::AdapterSession& session);

}  // namespace coretest

/*
 * Makes repeatable test bytes, records log lines with their colour, and brings an adapter session
 * to its state after a connect.
 */
#include "support/CoreBench.h"

#include <QString>
#include <QtGlobal>

namespace coretest {

Bytes Noise(std::size_t count) {
    Bytes bytes(count);
    // The shifted index keeps blocks of 256 from repeating: index 0 gives 11, index 256 gives 10.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = std::uint8_t((i * 37 + 11) ^ (i >> 8));
    return bytes;
}

void RecordingLog::AddLog(const std::string& text, core::Severity severity) {
    const bool blue = severity == core::Severity::Info || severity == core::Severity::Success;
    lines << (blue ? QStringLiteral("B ") : QStringLiteral("R ")) + QString::fromStdString(text);
    severities << severity;
    if (hook) hook(QString::fromStdString(text));
}

void OpenWithDefaultBusSettings(core::AdapterSession& session) {
    if (HidSmbus_Open(&session.handle, 0, MERIVAX_VID, MERIVAX_PID) != HID_SMBUS_SUCCESS) qFatal("cannot open");
    SetDefaultBusSettings(session.settings);
    if (core::SendBusSettings(session.handle, session.settings) != HID_SMBUS_SUCCESS) qFatal("settings refused");
    // Copied only once the bridge has taken the settings; a refusal ends the process before this.
    session.accepted = session.settings;
}

}  // namespace coretest

// The command line's activity log: every line of the bus core, stamped as the window stamps it, appended
// to the --log file (in the system's code page, as the window exports its log); and the last red line
// kept, for the one-line error that ends a failed command.
#pragma once

#include <QFile>
#include <string>

#include "core/Reporting.h"

namespace cli {

class CliLog : public core::LogSink {
public:
    // path empty: no file, the lines are only looked at.
    bool open(const std::string& path);
    void AddLog(const std::string& text, TColor color) override;
    const std::string& lastError() const { return m_lastError; }
    void clearLastError() { m_lastError.clear(); }

private:
    QFile m_file;
    std::string m_lastError;
};

}  // namespace cli

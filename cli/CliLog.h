// The command line's activity log: every line of the bus core, stamped as the window stamps it, appended
// to the --log file (in the system's code page, as the window exports its log). What failed comes from
// the command's result, not from these lines.
#pragma once

#include <QFile>
#include <string>

#include "core/Reporting.h"

namespace cli {

class CliLog : public core::LogSink {
public:
    // path empty: no file, the lines are only looked at.
    bool open(const std::string& path);
    void AddLog(const std::string& text, core::Severity severity) override;

private:
    QFile m_file;
};

}  // namespace cli

// The command line's activity log: every line of the bus core, stamped as the window stamps it and led by
// the slave it is about, appended to the --log file (in the system's code page, as the window exports its
// log); each run begins with its command line. What failed comes from
// the command's result, not from these lines.
#pragma once

#include <QFile>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Reporting.h"

namespace cli {

class CliLog : public core::LogSink {
public:
    // path empty: no file, the lines are only looked at.
    bool open(const std::string& path);
    void AddLog(const std::string& text, core::Severity severity) override;
    // A line of the command line's own (the run's command line, a scan's result), stamped the same way.
    void note(const std::string& text);
    // The slave the next bus lines are about (8-bit form); each line then begins with it in both forms.
    void setSlave(std::uint8_t slave) { m_slave = slave; }
    void clearSlave() { m_slave.reset(); }
    // While muted, the bus core's lines are dropped (a scan's probe of every address).
    void setMuted(bool muted) { m_muted = muted; }

private:
    void write(const std::string& text);

    QFile m_file;
    std::optional<std::uint8_t> m_slave;
    bool m_muted = false;
};

}  // namespace cli

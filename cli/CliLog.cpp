/*
 * Writes stamped lines to a file or standard output, flushing each one so that it is handed over
 * before the next bus step; without an open file, lines are dropped.
 */
#include "cli/CliLog.h"

#include <QDateTime>
#include <unistd.h>

#include "adapter/SlaveAddressText.h"
#include "platform/CodePage.h"
#include "platform/LogTime.h"

namespace cli {

bool CliLog::open(const std::string& path) {
    if (path.empty()) return true;
    // QFile does not close a descriptor opened this way, so standard output outlives the log.
    if (path == "-") return m_file.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_file.setFileName(QString::fromStdString(path));
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void CliLog::AddLog(const std::string& text, core::Severity) {
    // Muting stops only the bus core's lines; note() still writes.
    if (m_muted) return;
    write(m_slave ? "slave " + adapter::SlaveAddressText(*m_slave) + ": " + text : text);
}

void CliLog::note(const std::string& text) { write(text); }

void CliLog::write(const std::string& text) {
    if (!m_file.isOpen()) return;
    const QString line = platform::LogLinePrefix(QDateTime::currentDateTime()) + QString::fromStdString(text);
    m_file.write(platform::toAnsi(line) + '\n');
    m_file.flush();
}

}  // namespace cli

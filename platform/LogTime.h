// The date and time in front of every activity-log line: the system's short date and long time (without
// the time-zone name that Qt's long format carries), then two blanks. The window's log and the command
// line's --log file write the same stamp.
#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

QString LogLinePrefix(const QDateTime& when);

}  // namespace platform

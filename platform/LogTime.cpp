/*
 * Builds the log stamp from the system locale's short date and its long time format, filtered
 * first to drop the zone.
 */
#include "platform/LogTime.h"

#include <QLocale>

namespace platform {
namespace {

QString longTimeFormat() {
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // Only an unquoted t is the zone field; quoted text is literal, so "HH:mm:ss t" ends as
        // "HH:mm:ss".
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result.append(c);
    }
    return result.trimmed();
}

}  // namespace

QString LogLinePrefix(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), longTimeFormat()) + QStringLiteral("  ");
}

}  // namespace platform

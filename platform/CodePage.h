// The system's ANSI code page: the narrow charset that log lines, exported files and file-name checks
// pass through. It is the locale's charset; a C/POSIX locale counts as UTF-8 so that Chinese texts
// survive. Conversions never fail: characters the charset cannot hold become '?', bytes that are not
// valid in it become U+FFFD.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The iconv name of the charset in use, e.g. "UTF-8" or "GBK".
QByteArray AnsiCodePage();
// Uses the given charset from now on (e.g. "GBK"); an empty name goes back to the locale's.
// Returns false, changing nothing, when iconv does not know the name.
bool SetAnsiCodePage(const QByteArray& charset);

QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

// The same conversions for a named charset, e.g. the GBK byte strings that message-box texts are kept in.
// An unknown charset name is taken as UTF-8.
QByteArray toCharset(const QString& text, const QByteArray& charset);
QString fromCharset(const QByteArray& bytes, const QByteArray& charset);

}  // namespace platform

/*
 * Parses the compiler's two stamp strings into numbers and formats them back into one line, both
 * directions using the same month table.
 */
#include "dialogs/ReleaseDate.h"

#include <cstdio>
#include <cstring>

namespace dialogs {
namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::optional<BuildStamp> ParseCompilerStamp(const char* date, const char* time)
{
    // Room for the three letters and the terminating zero that %3s appends.
    char month[4] = {};
    BuildStamp stamp{};
    if (std::sscanf(date, "%3s %d %d", month, &stamp.day, &stamp.year) != 3 ||
        std::sscanf(time, "%d:%d:%d", &stamp.hour, &stamp.minute, &stamp.second) != 3)
        return std::nullopt;
    for (int m = 0; m < 12; ++m) {
        if (std::strcmp(month, kMonths[m]) == 0)
            stamp.month = m + 1;
    }
    // Month is still 0 from the zeroed stamp if no name matched; second 60 is let through as a
    // leap second.
    if (stamp.month == 0 || stamp.day < 1 || stamp.day > 31 || stamp.hour < 0 || stamp.hour > 23 ||
        stamp.minute < 0 || stamp.minute > 59 || stamp.second < 0 || stamp.second > 60)
        return std::nullopt;
    return stamp;
}

QString ReleaseDateText(const BuildStamp& stamp)
{
    // A caller can fill a stamp by hand, and month 0 or 13 would index outside the table.
    const char* month = stamp.month >= 1 && stamp.month <= 12 ? kMonths[stamp.month - 1] : "???";
    return QString::asprintf("%s %2d %04d %02d:%02d:%02d", month, stamp.day, stamp.year, stamp.hour, stamp.minute,
                             stamp.second);
}

}  // namespace dialogs

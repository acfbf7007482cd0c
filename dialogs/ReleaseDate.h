// The release date of the About box: the build's date and time in the compiler's own stamp form,
// "Jan  5 2018 17:56:10" (English month, the day right-aligned in two places, 24-hour clock).
#pragma once

#include <QString>
#include <optional>

namespace dialogs {

struct BuildStamp {
    int year;
    int month;   // 1-12
    int day;     // 1-31
    int hour;
    int minute;
    int second;
};

// Reads __DATE__ ("Jan  5 2018") and __TIME__ ("17:56:10"); nothing for text of another form.
std::optional<BuildStamp> ParseCompilerStamp(const char* date, const char* time);
QString ReleaseDateText(const BuildStamp& stamp);

}  // namespace dialogs

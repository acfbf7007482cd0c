#include "platform/Utf8Locale.h"

#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace platform {
namespace {

// The same test as the code page's: an empty charset or plain ASCII is the C/POSIX locale.
bool IsPlainAscii(const std::string& charset)
{
    return charset.empty() || charset == "ANSI_X3.4-1968" || charset == "ASCII";
}

bool HasLocale(const char* name)
{
    locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (locale)
        freelocale(locale);
    return locale != static_cast<locale_t>(nullptr);
}

}  // namespace

void TakeCLocaleAsUtf8()
{
    locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!named)
        return;  // a locale the C library does not have: nothing is known about it
    const std::string charset = nl_langinfo_l(CODESET, named);
    freelocale(named);
    if (!IsPlainAscii(charset) || !HasLocale("C.UTF-8"))
        return;
    const char* all = std::getenv("LC_ALL");
    if (all && *all) {
        const std::string value = all;
        for (const char* category : {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME",
                                     "LC_ADDRESS", "LC_IDENTIFICATION", "LC_MEASUREMENT", "LC_NAME", "LC_PAPER",
                                     "LC_TELEPHONE"})
            setenv(category, value.c_str(), 1);
        unsetenv("LC_ALL");
    }
    setenv("LC_CTYPE", "C.UTF-8", 1);
}

}  // namespace platform

// Programs started without a locale (containers, chroots, cron: the C or POSIX locale, plain ASCII)
// run with UTF-8 characters, as the code page takes them already. Qt 6.8 makes that switch itself but
// says so in four lines on standard error of every such program; making it in the environment first,
// before the application object reads the locale, keeps the programs quiet. Any other charset (GBK,
// Latin-1) is the user's choice and stays, and so do the other categories (messages, numbers, times).
#pragma once

namespace platform {

// Sets LC_CTYPE=C.UTF-8 in the process's environment when the locale it names is C or POSIX (an LC_ALL
// of such a locale is spread to the other categories first, since it would override LC_CTYPE). Call it
// before the QCoreApplication is made; programs started from then on inherit it.
void TakeCLocaleAsUtf8();

}  // namespace platform

// Before a test program's main makes its application object, the environment's C or POSIX locale is
// taken as UTF-8, as merivax, merivax-demo and merivax-cli do at their start; the programs a test starts
// inherit it.
#include "platform/Utf8Locale.h"

namespace {

const bool kLocaleSettled = (platform::TakeCLocaleAsUtf8(), true);

}  // namespace

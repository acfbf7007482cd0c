// printf-style formatting of the log's lines (UTF-8 formats, as the window's texts are).
#pragma once

#include <string>

namespace core {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace core

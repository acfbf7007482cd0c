// Opening the kernel's uhid device, with the one line that says why it failed and what to do.
#pragma once

#include <string>

namespace vadapter {

constexpr const char* kUhidPath = "/dev/uhid";

// The open descriptor, or -1 with `error` set: the device is missing (the module is not loaded) or this
// user may not open it (it is root's).
int OpenUhid(const std::string& path, std::string& error);

}  // namespace vadapter

/*
 * Opens the uhid node for reading and writing, and turns a failure into one line with the path and
 * the cause.
 */
#include "vadapter/UhidAccess.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace vadapter {

int OpenUhid(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) return fd;
    // Saved at once, because building the message may change errno.
    const int cause = errno;
    if (cause == ENOENT || cause == ENODEV || cause == ENXIO)
        error = path + " does not exist: the kernel's uhid module is not loaded (as root: modprobe uhid)";
    else if (cause == EACCES || cause == EPERM)
        error = path + ": permission denied: only root may create HID devices (run as root, e.g. with sudo)";
    else
        error = path + ": " + std::strerror(cause);
    return -1;
}

}  // namespace vadapter

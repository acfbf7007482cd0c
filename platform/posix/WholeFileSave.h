// Saving a whole file the way a user expects "save" to behave, in plain C++ without Qt, so that the
// simulated bridge's image files are written by the same rule as the window's and the command line's files.
//
// A regular file is replaced atomically: the content goes into a new file beside it, every write checked,
// synced to the disk, given the old file's permission bits (and owner, where the process may), and only
// then renamed over the old one. A save that fails at any step, a full disk included, leaves the old file
// as it was and nothing beside it.
#pragma once

#include <cstddef>

namespace platform {

// Writes `size` bytes at `data` as the whole content of `path`; false with errno set when it could not.
// - A symbolic link is followed to its target, which is the file saved (a link to a missing name creates
//   that name); the link itself stays.
// - A regular file, or a name that does not exist yet, is saved atomically. A regular file the process may
//   not write is refused, as is one in a folder that takes no new file only when the file itself may not be
//   written: there it is written in place (a failure part-way then leaves it cut short).
// - A FIFO or a device is opened and written in place. A FIFO that nobody is reading fails at once rather
//   than holding the caller until a reader comes.
// - A name that stands for an open file descriptor (/dev/stdout, /dev/fd/N, /proc/PID/fd/N) is written as
//   it is: into the pipe, terminal or socket behind it, or appended to the file behind it, never replaced.
// - A folder, a link loop, or a name that cannot be opened for writing fails without writing anything.
bool SaveWholeFile(const char* path, const void* data, std::size_t size);

}  // namespace platform

// Saving a whole file the way a user expects "save" to behave, shared by every command that writes one.
//
// A regular file is replaced atomically (the content goes into a new file beside it, every write checked and
// synced, which then takes its name and the old file's permission bits), so that a save that fails
// part-way, a full disk included, keeps the old file. Anything else a name can lead to (a FIFO, a character
// or block device, an open descriptor's /dev/fd/N) is opened and written in place: a save never puts a
// regular file where a device or a pipe was. The rule itself is platform/posix/WholeFileSave.h's.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

// Writes `content` as the whole content of `fileName`; false, with errno set, when it could not be written.
// The cases (links, files, FIFOs, devices, descriptors, folders) are SaveWholeFile's.
bool SaveFileContent(const QString& fileName, QByteArrayView content);

}  // namespace platform

// Saving a whole file the way a user expects "save" to behave, shared by every command that writes one.
//
// A regular file is replaced atomically (the content goes into a new file beside it, which then takes its
// name), so that a save that fails part-way keeps the old file. Anything else a name can lead to (a FIFO,
// a character or block device) is opened and written in place: a save never puts a regular file where a
// device or a pipe was.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

// Writes `content` as the whole content of `fileName`; false when it could not be written.
// - A symbolic link is followed to its target, which is the file saved (a link to a missing name creates
//   that name); the link itself stays.
// - A regular file, or a name that does not exist yet, is saved atomically. Where the folder takes no new
//   file but the file itself may be written, the file is written in place instead (then a failure part-way
//   leaves it cut short).
// - A FIFO or a device is opened and written in place. A FIFO that nobody is reading fails at once rather
//   than holding the caller until a reader comes.
// - A folder, a link loop, or a name that cannot be opened for writing fails without writing anything.
bool SaveFileContent(const QString& fileName, QByteArrayView content);

}  // namespace platform

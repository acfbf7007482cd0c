#include "platform/FileSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The kernel gives up on a path after as many links.
constexpr int kMaxLinkHops = 40;

// One write(2) at most this large: Linux moves at most about 2 GiB a call anyway.
constexpr qsizetype kMaxWriteChunkBytes = qsizetype(1) << 30;

// `fileName` with its chain of symbolic links followed to the name they end at, which need not exist.
// Empty when the chain does not end.
QString followLinks(const QString& fileName) {
    QFileInfo info(fileName);
    for (int hop = 0; info.isSymLink(); ++hop) {
        if (hop == kMaxLinkHops)
            return QString();
        info.setFile(info.symLinkTarget());
    }
    return info.filePath();
}

bool writeAll(int fd, QByteArrayView content) {
    const char* next = content.data();
    qsizetype leftBytes = content.size();
    while (leftBytes > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(std::min(leftBytes, kMaxWriteChunkBytes)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        leftBytes -= written;
    }
    return true;
}

enum class Target { RegularFile, SpecialFile };

// Opens an existing file for writing and writes the content into it, in place.
bool writeInPlace(const QString& path, QByteArrayView content, Target target) {
    // A FIFO is opened without waiting: with no reader the open fails at once instead of blocking the
    // window. Once open, writes wait for the reader as usual. O_NOCTTY: a terminal saved to does not
    // become this process's controlling terminal.
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    flags |= target == Target::RegularFile ? O_TRUNC : O_NONBLOCK;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return false;
    bool written = true;
    if (target == Target::SpecialFile)
        written = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    written = written && writeAll(fd, content);
    return ::close(fd) == 0 && written;
}

enum class Atomic { Saved, NoNewFile, Failed };

Atomic saveAtomically(const QString& path, QByteArrayView content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Atomic::NoNewFile;
    if (!content.isEmpty() && file.write(content.data(), content.size()) != content.size()) {
        file.cancelWriting();
        return Atomic::Failed;
    }
    return file.commit() ? Atomic::Saved : Atomic::Failed;
}

}  // namespace

bool platform::SaveFileContent(const QString& fileName, QByteArrayView content) {
    const QString path = followLinks(fileName);
    if (path.isEmpty())
        return false;
    const QFileInfo target(path);
    if (target.isDir())
        return false;
    if (target.exists() && !target.isFile())
        return writeInPlace(path, content, Target::SpecialFile);

    switch (saveAtomically(path, content)) {
    case Atomic::Saved:
        return true;
    case Atomic::Failed:
        return false;  // the old file, if any, is as it was
    case Atomic::NoNewFile:
        break;
    }
    // The folder refuses the new file beside the old one (no write permission on the folder, a file system
    // that takes no new names): an existing file that may itself be written is written where it is.
    return target.isFile() && writeInPlace(path, content, Target::RegularFile);
}

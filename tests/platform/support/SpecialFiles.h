// Files that are not regular files, made in a test's own folder: FIFOs with a reader, character device
// nodes, and what a name is on disk (lstat, links not followed).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace testfiles {

// "file", "fifo", "char device", "folder", "link", "other" or "missing".
inline QString kindOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISREG(info.st_mode)) return QStringLiteral("file");
    if (S_ISFIFO(info.st_mode)) return QStringLiteral("fifo");
    if (S_ISCHR(info.st_mode)) return QStringLiteral("char device");
    if (S_ISDIR(info.st_mode)) return QStringLiteral("folder");
    if (S_ISLNK(info.st_mode)) return QStringLiteral("link");
    return QStringLiteral("other");
}

inline bool makeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0666) == 0; }

// The Linux memory devices: writes to "null" vanish, writes to "full" fail with ENOSPC.
enum class Device { Null = 3, Full = 7 };

// Makes a character device node for one of the memory devices; on failure `why` says why (no privilege to
// make device nodes, or a folder on a file system mounted without device access).
inline bool makeCharDevice(const QString& path, Device device, QString& why) {
    const QByteArray name = QFile::encodeName(path);
    if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, static_cast<unsigned>(device))) != 0) {
        why = QStringLiteral("cannot make a device node (mknod: %1); it needs root").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::chmod(name.constData(), 0666);  // past the umask, so that a user who is not root can write it too
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        why = QStringLiteral("device nodes cannot be opened in %1 (%2; mounted nodev?)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(name.constData());
        return false;
    }
    ::close(fd);
    return true;
}

// Reads a FIFO on a thread of its own until its writer closes it. The read end is open from construction,
// so a writer that opens without waiting finds a reader; the thread drains the FIFO, so a writer of more
// than the pipe's buffer is not stuck.
class FifoReader {
public:
    explicit FifoReader(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (m_fd >= 0)
            m_thread = std::thread([this] { drain(); });
    }
    ~FifoReader() { take(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // What came through the FIFO; call after the writer is done.
    QByteArray take() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        return m_received;
    }

private:
    void drain() {
        char buffer[65536];
        for (;;) {
            pollfd wait{m_fd, POLLIN, 0};
            // No writer has come yet: neither data nor hang-up is reported, so the wait ends on its time.
            const int ready = ::poll(&wait, 1, 50);
            if (ready == 0) {
                if (m_stop) return;
                continue;
            }
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got > 0)
                m_received.append(buffer, static_cast<qsizetype>(got));
            else if (got == 0)
                return;  // the writer closed its end
            else if (errno != EAGAIN && errno != EINTR)
                return;
        }
    }

    int m_fd;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    QByteArray m_received;
};

}  // namespace testfiles

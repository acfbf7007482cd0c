#include "platform/posix/WholeFileSave.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The kernel gives up on a path after as many links.
constexpr int kMaxLinkHops = 40;

// One write(2) at most this large: Linux moves at most about 2 GiB a call anyway.
constexpr std::size_t kMaxWriteChunkBytes = std::size_t(1) << 30;

// The file system of /proc, where a process's descriptors appear as links.
constexpr long kProcFsMagic = 0x9fa0;

// The new file's name is the saved name's, cut to leave room for the rest within the 255 bytes of a name.
constexpr std::size_t kMaxNameStemBytes = 200;

// errno as it was when a step failed, across the clean-up calls after it.
class KeptError {
public:
    KeptError() : m_error(errno) {}
    ~KeptError() { errno = m_error; }
    KeptError(const KeptError&) = delete;
    KeptError& operator=(const KeptError&) = delete;

private:
    int m_error;
};

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isDescriptorLink(const std::string& link) {
    struct statfs fileSystem {};
    return ::statfs(folderOf(link).c_str(), &fileSystem) == 0 && fileSystem.f_type == kProcFsMagic;
}

// The descriptor of this process that a /proc link names, or -1 (another process's, or not a descriptor).
int ownDescriptorOf(const std::string& link) {
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string& folder : {std::string("/proc/self/fd/"), std::string("/proc/thread-self/fd/"), self,
                                      std::string("/dev/fd/")}) {
        if (link.compare(0, folder.size(), folder) != 0) continue;
        const std::string digits = link.substr(folder.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::atoi(digits.c_str());
    }
    return -1;
}

struct Target {
    enum class Kind { Missing, RegularFile, SpecialFile, Descriptor };
    Kind kind = Kind::Missing;
    std::string path;
    struct stat info {};
};

// Follows `name`'s chain of symbolic links to the name it ends at, which need not exist; false with errno
// when the chain does not end or a name on it cannot be looked at. A link that /proc shows for an open
// descriptor is not followed: its target is a description ("pipe:[1234]"), not a name.
bool findTarget(const std::string& name, Target& target) {
    target.path = name;
    for (int hop = 0;; ++hop) {
        struct stat link {};
        if (::lstat(target.path.c_str(), &link) != 0) {
            if (errno != ENOENT) return false;
            target.kind = Target::Kind::Missing;
            return true;
        }
        if (!S_ISLNK(link.st_mode)) break;
        if (isDescriptorLink(target.path)) {
            if (::stat(target.path.c_str(), &target.info) != 0) return false;
            if (S_ISDIR(target.info.st_mode)) {
                errno = EISDIR;
                return false;
            }
            target.kind = Target::Kind::Descriptor;
            return true;
        }
        if (hop == kMaxLinkHops) {
            errno = ELOOP;
            return false;
        }
        std::string linkTarget(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(target.path.c_str(), linkTarget.data(), linkTarget.size());
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) == linkTarget.size()) {  // grew since the lstat
            errno = ENAMETOOLONG;
            return false;
        }
        linkTarget.resize(static_cast<std::size_t>(length));
        target.path = linkTarget.front() == '/' ? linkTarget : folderOf(target.path) + "/" + linkTarget;
    }
    if (::stat(target.path.c_str(), &target.info) != 0) return false;
    if (S_ISDIR(target.info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    target.kind = S_ISREG(target.info.st_mode) ? Target::Kind::RegularFile : Target::Kind::SpecialFile;
    return true;
}

// Writes every byte, or fails with errno. A descriptor shared with another process may be in non-blocking
// mode: a full pipe or socket is waited for.
bool writeAll(int fd, const char* next, std::size_t leftBytes) {
    while (leftBytes > 0) {
        const ssize_t written = ::write(fd, next, std::min(leftBytes, kMaxWriteChunkBytes));
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return false;
        }
        if (written == 0) {  // no progress and no error: the device takes no more
            errno = ENOSPC;
            return false;
        }
        next += written;
        leftBytes -= static_cast<std::size_t>(written);
    }
    return true;
}

// Closes a descriptor this save opened; false with errno when the close reports a lost write.
bool closeChecked(int fd, bool good) {
    if (!good) {
        KeptError kept;
        ::close(fd);
        return false;
    }
    return ::close(fd) == 0;
}

// Opens an existing file that is not a regular one for writing in place, or -1 with errno. A FIFO is opened
// without waiting: with no reader the open fails at once instead of blocking the caller. Once open, writes
// wait for the reader as usual. O_NOCTTY: a terminal saved to does not become this process's controlling
// terminal.
int openInPlace(const std::string& path, int extraFlags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        closeChecked(fd, false);
        return -1;
    }
    return fd;
}

bool writeSpecialFile(const std::string& path, const char* data, std::size_t size) {
    const int fd = openInPlace(path, 0);
    return fd >= 0 && closeChecked(fd, writeAll(fd, data, size));
}

// The file behind a descriptor link: appended to, as the process that holds the descriptor would write to
// it (a shell's "> file" gives an empty one, ">> file" keeps what is there). A socket cannot be opened by
// name, so one of this process's own is written through a copy of its descriptor.
bool writeThroughDescriptor(const Target& target, const char* data, std::size_t size) {
    const bool regularFile = S_ISREG(target.info.st_mode);
    int fd = openInPlace(target.path, regularFile ? O_APPEND : 0);
    if (fd < 0 && errno == ENXIO && ownDescriptorOf(target.path) >= 0)
        fd = ::fcntl(ownDescriptorOf(target.path), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    return closeChecked(fd, writeAll(fd, data, size) && (!regularFile || ::fsync(fd) == 0));
}

// A regular file written where it is (its folder takes no new file): cut to the new content's length.
bool writeRegularFileInPlace(const std::string& path, const char* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_TRUNC);
    if (fd < 0) return false;
    return closeChecked(fd, writeAll(fd, data, size) && ::fsync(fd) == 0);
}

// A new file beside `path` that no one else has, made with 0666 less the umask, as the file itself would be.
int makeFileBeside(const std::string& path, std::string& madeName) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = "." + baseNameOf(path).substr(0, kMaxNameStemBytes) + ".";
    const std::string folder = folderOf(path);
    const auto clock = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        const unsigned long long mixed = (clock + ++counter) * 0x9E3779B97F4A7C15ull ^ static_cast<unsigned>(::getpid());
        std::snprintf(suffix, sizeof suffix, "%08llx", mixed & 0xFFFFFFFFull);
        madeName = folder + "/" + stem + suffix;
        const int fd = ::open(madeName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

enum class Atomic { Saved, NoNewFile, Failed };

// `old` is the file replaced, or null for a new name.
Atomic saveAtomically(const std::string& path, const struct stat* old, const char* data, std::size_t size) {
    std::string madeName;
    const int fd = makeFileBeside(path, madeName);
    if (fd < 0) return Atomic::NoNewFile;
    bool good = writeAll(fd, data, size);
    if (good && old) {
        // The owner first, where the process may give it (root): a change of owner clears set-id bits.
        const bool sameOwner = old->st_uid == ::geteuid() && old->st_gid == ::getegid();
        if (!sameOwner && ::fchown(fd, old->st_uid, old->st_gid) != 0)
            errno = 0;  // not the process's to give (a user who is not root): the new file stays the saver's
        good = ::fchmod(fd, old->st_mode & 07777) == 0;
    }
    good = good && ::fsync(fd) == 0;
    good = closeChecked(fd, good) && ::rename(madeName.c_str(), path.c_str()) == 0;
    if (!good) {
        KeptError kept;
        ::unlink(madeName.c_str());
        return Atomic::Failed;
    }
    // The rename itself reaches the disk with the folder; a file system that cannot sync a folder has
    // saved all the same.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return Atomic::Saved;
}

}  // namespace

bool platform::SaveWholeFile(const char* path, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    Target target;
    if (!findTarget(path, target)) return false;
    switch (target.kind) {
    case Target::Kind::Descriptor:
        return writeThroughDescriptor(target, bytes, size);
    case Target::Kind::SpecialFile:
        return writeSpecialFile(target.path, bytes, size);
    case Target::Kind::Missing:
        return saveAtomically(target.path, nullptr, bytes, size) == Atomic::Saved;
    case Target::Kind::RegularFile:
        break;
    }
    // A file the user may not write stays as it is, though the folder would take a new one in its place.
    if (::access(target.path.c_str(), W_OK) != 0) return false;
    switch (saveAtomically(target.path, &target.info, bytes, size)) {
    case Atomic::Saved:
        return true;
    case Atomic::Failed:
        return false;  // the old file is as it was
    case Atomic::NoNewFile:
        break;
    }
    // The folder refuses the new file beside the old one (no write permission on the folder, a file system
    // that takes no new names): the file is written where it is. Not where the disk is full, which would
    // cut the old file short for nothing.
    if (errno == ENOSPC || errno == EDQUOT || errno == ENOMEM || errno == EMFILE || errno == ENFILE) return false;
    return writeRegularFileInPlace(target.path, bytes, size);
}

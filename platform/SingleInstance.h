// The named guard that keeps a second instance out: an flock on a per-user file, which the OS drops
// when the holding process ends, however it ends, so a crashed instance never locks the next one out.
#pragma once

#include <QString>

namespace platform {

class InstanceGuard {
public:
    InstanceGuard() = default;
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process now holds the guard of that name; false when another live holder has it,
    // or when the lock file cannot be made (which, as with a named mutex that cannot be created, keeps
    // the program from starting). The guard is held until this object goes or the process ends.
    bool acquire(const QString& name);

    // $XDG_RUNTIME_DIR/<name>.lock, or /tmp/<name>-<uid>.lock where there is no runtime folder.
    static QString lockFilePath(const QString& name);

private:
    int m_fd = -1;
};

}  // namespace platform

// A limit on the size of the files this process writes, for tests of writes that fail part-way.
#pragma once

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace memotest {

// While alive, no file of this process may grow past the limit: writes beyond it fail (EFBIG), whoever runs
// the test, root included, as they would on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limitBytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the error, not the signal that would end the test
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0) return;
        const rlimit limit{std::min(limitBytes, m_saved.rlim_max), m_saved.rlim_max};
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (m_set) setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_set = false;
};

}  // namespace memotest

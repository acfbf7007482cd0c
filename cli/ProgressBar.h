// A progress bar with rate and time left, redrawn in place on a terminal (standard error), as long
// transfers show it; on anything that is not a terminal it writes nothing at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace cli {

// One line of the bar: "label [#####-----]  50%  3.2 KiB/s  0:05 left", fitted into `width` columns.
std::string progressLine(const std::string& label, std::uint64_t doneBytes, std::uint64_t totalBytes,
                         double elapsedSeconds, int width);

class ProgressBar {
public:
    using Clock = std::chrono::steady_clock::time_point (*)();
    // Draws on `out` only when it is a terminal and `enabled` (false for --quiet). `clock` gives the time
    // the rate is taken on (the simulated adapter has one of its own).
    ProgressBar(std::FILE* out, bool enabled, std::string label, std::uint64_t totalBytes,
                Clock clock = &std::chrono::steady_clock::now);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    bool drawing() const { return drawing_; }
    void update(std::uint64_t doneBytes);
    // Ends the line (the bar stays as it was last drawn); also done by the destructor.
    void finish();

private:
    void draw(std::uint64_t doneBytes);

    std::FILE* out_;
    bool drawing_;
    std::string label_;
    std::uint64_t total_;
    Clock clock_;
    std::chrono::steady_clock::time_point begin_;
    std::chrono::steady_clock::time_point lastDraw_{};
    std::uint64_t done_ = 0;
    bool drawn_ = false;
};

}  // namespace cli

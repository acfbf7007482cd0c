/*
 * Turns a count of transferred bytes into one terminal line that is redrawn over itself. update()
 * keeps the newest count and limits how often draw() runs; draw() measures the elapsed time and
 * the terminal's width and has progressLine() lay out the text. finish() draws the kept count once
 * more, ends the line and switches drawing off, so the destructor's call after it does nothing.
 */
#include "cli/ProgressBar.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string rateText(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond >= 1024.0 * 1024.0) std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / (1024.0 * 1024.0));
    else if (bytesPerSecond >= 1024.0) std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024.0);
    else std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    return text;
}

std::string durationText(double seconds) {
    // Rounds to the nearest second before splitting, so 59.6 s shows as 1:00 and not 0:60.
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

int terminalColumns(std::FILE* out) {
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

std::string progressLine(const std::string& label, std::uint64_t doneBytes, std::uint64_t totalBytes,
                         double elapsedSeconds, int width) {
    // A count above the total would make the unsigned subtraction for the time left wrap round.
    doneBytes = std::min(doneBytes, totalBytes);
    const double fraction = totalBytes == 0 ? 1.0 : double(doneBytes) / double(totalBytes);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100.0));
    std::string tail = std::string("  ") + percent;
    // Without elapsed time and at least one byte there is no rate to divide by, so only the
    // percentage is shown.
    if (elapsedSeconds > 0.0 && doneBytes > 0) {
        const double rate = doneBytes / elapsedSeconds;
        tail += "  " + rateText(rate);
        if (doneBytes < totalBytes) tail += "  " + durationText((totalBytes - doneBytes) / rate) + " left";
        else tail += "  " + durationText(elapsedSeconds);
    }
    // Whatever room is left goes to the bar; a narrow terminal gets a short one, never a wrapped line.
    const int room = width - 1 - static_cast<int>(label.size() + 3 + tail.size());
    // For width 60, a label of 4 and a tail of 28, the room is 59 - 35 = 24 columns; at 50% 12 of
    // them are filled.
    const int barWidth = std::clamp(room, 0, 40);
    std::string line = label + " [";
    const int filled = static_cast<int>(fraction * barWidth);
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(barWidth - filled), '-');
    line += "]" + tail;
    if (static_cast<int>(line.size()) > width - 1) line.resize(static_cast<std::size_t>(std::max(0, width - 1)));
    return line;
}

ProgressBar::ProgressBar(std::FILE* out, bool enabled, std::string label, std::uint64_t totalBytes, Clock clock)
    : out_(out),
      drawing_(enabled && out && isatty(fileno(out))),
      label_(std::move(label)),
      total_(totalBytes),
      clock_(clock),
      begin_(clock()) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::uint64_t doneBytes) {
    done_ = doneBytes;
    if (!drawing_) return;
    const auto now = clock_();
    // The first draw and the one that reaches the total ignore the interval.
    if (drawn_ && now - lastDraw_ < kRedrawInterval && doneBytes < total_) return;
    lastDraw_ = now;
    draw(doneBytes);
}

void ProgressBar::draw(std::uint64_t doneBytes) {
    const double elapsed = std::chrono::duration<double>(clock_() - begin_).count();
    // The carriage return goes back to the row's start, and the erase sequence removes what a
    // longer earlier line left behind.
    std::fprintf(out_, "\r%s\x1b[K", progressLine(label_, doneBytes, total_, elapsed, terminalColumns(out_)).c_str());
    std::fflush(out_);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (!drawing_) return;
    draw(done_);
    std::fputc('\n', out_);
    std::fflush(out_);
    drawing_ = false;
}

}  // namespace cli

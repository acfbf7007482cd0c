/*
 * Writes the line levels as a text dump: open writes the header and the starting levels, set
 * appends the changes, and close adds a final time stamp. scl_, sda_ and last_ mirror what the
 * dump already says, which lets set drop repeats and keep the times in order.
 */
#include "sim/VcdWriter.h"

#include <chrono>

namespace sim {
namespace {

constexpr char kSclId = '!';
constexpr char kSdaId = '"';

}  // namespace

bool VcdWriter::open(const std::string& path, SimClock::time_point origin) {
    // A dump still open ends here without the final stamp that close adds.
    if (out_.is_open()) out_.close();
    out_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) return false;
    origin_ = origin;
    last_ = origin;
    scl_ = sda_ = true;
    lastStampNs_ = 0;
    out_ << "$version MERIVAX simulated adapter bus trace $end\n"
         << "$timescale 1 ns $end\n"
         << "$scope module i2c $end\n"
         << "$var wire 1 " << kSclId << " SCL $end\n"
         << "$var wire 1 " << kSdaId << " SDA $end\n"
         << "$upscope $end\n"
         << "$enddefinitions $end\n"
         << "#0\n$dumpvars\n1" << kSclId << "\n1" << kSdaId << "\n$end\n";
    return static_cast<bool>(out_);
}

bool VcdWriter::close() {
    if (!out_.is_open()) return true;
    // A last time stamp, so that a viewer shows the final levels for a moment.
    const auto endNs = std::chrono::duration_cast<std::chrono::nanoseconds>(last_ - origin_).count() + 1000;
    out_ << '#' << endNs << '\n';
    out_.flush();
    // Taken after the flush, so that buffered text that could not be written, as on a full disk,
    // counts too.
    const bool good = static_cast<bool>(out_);
    out_.close();
    return good;
}

void VcdWriter::set(SimClock::time_point t, bool scl, bool sda) {
    if (!out_.is_open() || (scl == scl_ && sda == sda_)) return;
    if (t < last_) t = last_;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - origin_).count();
    // Starting at 0, this also avoids repeating the #0 that open wrote.
    if (ns != lastStampNs_) out_ << '#' << ns << '\n';
    lastStampNs_ = ns;
    if (scl != scl_) out_ << (scl ? '1' : '0') << kSclId << '\n';
    if (sda != sda_) out_ << (sda ? '1' : '0') << kSdaId << '\n';
    scl_ = scl;
    sda_ = sda;
    last_ = t;
}

}  // namespace sim

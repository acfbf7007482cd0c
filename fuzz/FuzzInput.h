// The fuzzer's bytes as a stream of choices: each call takes what it needs from the front. Once the
// bytes run out every call gives zeros, so that a harness reads on without checks of its own and ends
// when `exhausted()` says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return offset_ >= size_; }

    std::uint8_t byte() { return exhausted() ? 0 : data_[offset_++]; }
    bool flag() { return (byte() & 1) != 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>((byte() << 8) | byte()); }
    std::uint32_t u32() { return (static_cast<std::uint32_t>(u16()) << 16) | u16(); }
    // A value below `bound` (which is 1 to 256).
    std::size_t below(std::size_t bound) { return bound <= 1 ? 0 : byte() % bound; }

    // Up to `count` bytes: fewer when the input ends first.
    std::vector<std::uint8_t> bytes(std::size_t count) {
        const std::size_t available = exhausted() ? 0 : size_ - offset_;
        const std::size_t taken = count < available ? count : available;
        std::vector<std::uint8_t> run(data_ + offset_, data_ + offset_ + taken);
        offset_ += taken;
        return run;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Stops the run with a message when a property of the code under test does not hold; the fuzzer keeps the
// input that got here.
[[noreturn]] void Fail(const char* what);
inline void Require(bool holds, const char* what) {
    if (!holds) Fail(what);
}

}  // namespace fuzz

// The texts the bridge library hands out about a device, as narrow (UTF-8) strings of bounded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace adapter {

// UTF-8 of a UTF-16 text, at most maxBytes long: cut before the first character that would not fit whole.
// A lone surrogate becomes U+FFFD.
std::string NarrowUtf16(const std::u16string& text, std::size_t maxBytes);

// A USB ID as four upper-case hex digits, e.g. "10C4".
std::string HexId(std::uint16_t id);

}  // namespace adapter

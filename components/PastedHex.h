// What a text pasted, dropped or assigned into a hex field stands for.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace hexpaste {

// The hex digits of text, upper-cased, once white space, commas and a 0x or 0X before each token are
// removed: "0x12, 0x34" and "12 34" stand for 1234. Nothing (std::nullopt) when anything else is left,
// for example "0x12-0x34" or "zz", or a prefix without digits: such a text is refused whole rather than
// cut down to digits that would mean other bytes. A text of separators alone stands for no digits.
std::optional<QString> HexDigitsOf(const QString& text);

// The bytes that HexDigitsOf's digits stand for, two digits a byte; nothing when it gives nothing or an
// odd number of digits.
std::optional<std::vector<unsigned char>> BytesOf(const QString& text);

}  // namespace hexpaste

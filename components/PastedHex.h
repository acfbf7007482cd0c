// What a text pasted, dropped or assigned into a hex field stands for.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace hexpaste {

// The bytes a text stands for. Separators (white space, commas, semicolons) split it into groups; a group
// is hex digits with an optional 0x or 0X before them. A group of one digit is one byte ("0x1, 0x2" and
// "1 2" stand for 01 02); a longer group is read two digits a byte ("1234" and "0x1234" stand for 12 34).
// Nothing (std::nullopt) when a group has an odd number of digits above one ("123"), a prefix without
// digits, or anything else ("0x12-0x34", "zz"): such a text is refused whole rather than cut down to
// digits that would mean other bytes. A text of separators alone stands for no bytes.
std::optional<std::vector<unsigned char>> BytesOf(const QString& text);

// The bytes of BytesOf as hex digits, two a byte, upper case: "0x1, 0xab" gives "01AB".
std::optional<QString> HexDigitsOf(const QString& text);

}  // namespace hexpaste

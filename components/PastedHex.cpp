#include "components/PastedHex.h"

#include <array>

namespace hexpaste {

namespace {

// A character's kind: its value for a hex digit, else one of these.
enum : unsigned char { kSeparator = 16, kOther = 17 };

bool IsAsciiSeparator(char16_t u) { return u == u' ' || u == u',' || u == u';' || (u >= 0x09 && u <= 0x0D); }

int DigitValue(char16_t u) {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

inline unsigned char KindOf(char16_t u) {
    static const auto kKinds = [] {
        std::array<unsigned char, 128> kinds{};
        for (int c = 0; c < 128; ++c) {
            const int value = DigitValue(char16_t(c));
            kinds[c] = static_cast<unsigned char>(value >= 0 ? value : IsAsciiSeparator(char16_t(c)) ? int(kSeparator) : int(kOther));
        }
        return kinds;
    }();
    if (u < 0x80) return kKinds[u];
    return QChar::isSpace(char32_t(u)) ? kSeparator : kOther;
}

}  // namespace

std::optional<std::vector<unsigned char>> BytesOf(const QString& text) {
    // One pass over the characters, a group at a time: a pasted copy of a large buffer is hundreds of
    // millions of characters.
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(text.size() / 3 + 1));
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = c + text.size();
    while (c < end) {
        if (KindOf(*c) == kSeparator) {
            ++c;
            continue;
        }
        if (end - c >= 2 && c[0] == u'0' && (c[1] == u'x' || c[1] == u'X')) c += 2;
        const char16_t* const digits = c;
        int high = -1;  // the first digit of a byte whose second digit is still to come
        unsigned char kind = kSeparator;
        for (; c < end && (kind = KindOf(*c)) < kSeparator; ++c) {
            if (high < 0) {
                high = kind;
            } else {
                bytes.push_back(static_cast<unsigned char>(high * 16 + kind));
                high = -1;
            }
        }
        if (c < end && kind == kOther) return std::nullopt;
        const std::ptrdiff_t count = c - digits;
        if (count == 0) return std::nullopt;  // a prefix that introduces nothing
        if (count == 1) {
            bytes.push_back(static_cast<unsigned char>(high));  // one digit: a byte of its own
        } else if (high >= 0) {
            return std::nullopt;  // half a byte left over
        }
    }
    return bytes;
}

std::optional<QString> HexDigitsOf(const QString& text) {
    const std::optional<std::vector<unsigned char>> bytes = BytesOf(text);
    if (!bytes) return std::nullopt;
    static const char kDigits[] = "0123456789ABCDEF";
    QString digits(static_cast<qsizetype>(2 * bytes->size()), Qt::Uninitialized);
    QChar* out = digits.data();
    for (const unsigned char byte : *bytes) {
        *out++ = QLatin1Char(kDigits[byte >> 4]);
        *out++ = QLatin1Char(kDigits[byte & 0x0F]);
    }
    return digits;
}

}  // namespace hexpaste

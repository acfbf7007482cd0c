#include "components/PastedHex.h"

#include <array>

namespace hexpaste {

namespace {

bool IsSeparator(QChar c) { return c.isSpace() || c == QLatin1Char(','); }

bool IsHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// IsSeparator for a character of the text as it is stored, with the ASCII ones decided at once.
inline bool IsSeparatorAt(char16_t u) {
    if (u < 0x80) return u == u' ' || u == u',' || (u >= 0x09 && u <= 0x0D);
    return QChar::isSpace(char32_t(u));
}

// The value of a hex digit, or -1.
inline int DigitValue(char16_t u) {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

}  // namespace

std::optional<QString> HexDigitsOf(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (IsSeparator(text.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && !IsSeparator(text.at(end))) ++end;
        qsizetype from = i;
        if (end - i >= 2 && text.at(i) == QLatin1Char('0') && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
            from = i + 2;
            if (from == end) return std::nullopt;  // a prefix that introduces nothing
        }
        for (qsizetype k = from; k < end; ++k) {
            const QChar c = text.at(k);
            if (!IsHexDigit(c)) return std::nullopt;
            digits += c.toUpper();
        }
        i = end;
    }
    return digits;
}

std::optional<std::vector<unsigned char>> BytesOf(const QString& text) {
    // The same reading as HexDigitsOf, in one pass and without the digits as a string between: a pasted
    // copy of a large buffer is hundreds of millions of characters.
    enum : unsigned char { kSeparator = 16, kOther = 17 };
    static const auto kKinds = [] {
        std::array<unsigned char, 128> kinds{};
        for (int u = 0; u < 128; ++u) {
            const int value = DigitValue(char16_t(u));
            kinds[u] = static_cast<unsigned char>(value >= 0 ? value : IsSeparatorAt(char16_t(u)) ? int(kSeparator) : int(kOther));
        }
        return kinds;
    }();
    const auto kindOf = [](char16_t u) -> unsigned char {
        if (u < 0x80) return kKinds[u];
        return QChar::isSpace(char32_t(u)) ? kSeparator : kOther;
    };

    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(text.size() / 3 + 1));
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = c + text.size();
    int high = -1;  // the first digit of a byte whose second digit is still to come
    bool tokenStart = true;
    while (c < end) {
        const unsigned char kind = kindOf(*c);
        if (kind == kSeparator) {
            tokenStart = true;
            ++c;
            continue;
        }
        if (tokenStart && end - c >= 2 && c[0] == u'0' && (c[1] == u'x' || c[1] == u'X')) {
            c += 2;
            if (c == end || kindOf(*c) == kSeparator) return std::nullopt;  // a prefix that introduces nothing
            tokenStart = false;
            continue;
        }
        tokenStart = false;
        if (kind == kOther) return std::nullopt;
        if (high < 0) {
            high = kind;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + kind));
            high = -1;
        }
        ++c;
    }
    if (high >= 0) return std::nullopt;  // half a byte left over
    return bytes;
}

}  // namespace hexpaste

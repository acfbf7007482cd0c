/*
 * Converts text to a signed 32-bit integer in one left-to-right pass: blanks, sign, hex prefix,
 * digits. Parse reports bad text as nullopt, and StrToInt turns that into an EConvertError
 * carrying the text.
 */
#include "platform/StrToInt.h"

#include <cstdint>
#include <optional>

EConvertError::EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString EConvertError::message() const
{
    return QString::fromStdString(what());
}

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The class library's rules: hex takes up to 32 bits and is read as a bit pattern (so $FFFFFFFF is -1),
// decimal must fit a signed 32-bit number. No trailing characters, at least one digit.
std::optional<std::int32_t> Parse(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }

    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }

    // Catches empty text as well as a lone sign or prefix, such as "-" or "$".
    if (i == n)
        return std::nullopt;
    std::uint64_t magnitude = 0;
    // Decimal allows one more below zero than above, so "-2147483648" passes and "2147483648" does
    // not.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < n; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0 || (!hex && digit > 9))
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after every digit, so the 64-bit magnitude cannot wrap however long the text is.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Negating as unsigned is defined for every magnitude: 0x80000000 stays itself and becomes the
    // lowest int, and "-$FFFFFFFF" gives 1.
    const auto bits = static_cast<std::uint32_t>(negative ? 0u - static_cast<std::uint32_t>(magnitude)
                                                          : static_cast<std::uint32_t>(magnitude));
    return static_cast<std::int32_t>(bits);
}

}  // namespace

int StrToInt(const QString& text)
{
    if (const auto value = Parse(text))
        return *value;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

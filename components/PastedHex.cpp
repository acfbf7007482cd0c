#include "components/PastedHex.h"

namespace hexpaste {

namespace {

bool IsSeparator(QChar c) { return c.isSpace() || c == QLatin1Char(','); }

bool IsHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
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

}  // namespace hexpaste

#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace platform {
namespace {

const QByteArray kUtf8 = QByteArrayLiteral("UTF-8");

// The charset of the environment's locale, read without touching the process's own locale.
QByteArray LocaleCharset()
{
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale)
        return kUtf8;
    QByteArray charset(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    if (charset.isEmpty() || charset == "ANSI_X3.4-1968" || charset == "ASCII")
        return kUtf8;
    return charset;
}

QByteArray& ChosenCharset()
{
    static QByteArray chosen;  // empty: follow the locale
    return chosen;
}

bool IsUtf8(const QByteArray& charset)
{
    return charset.compare("UTF-8", Qt::CaseInsensitive) == 0 || charset.compare("UTF8", Qt::CaseInsensitive) == 0;
}

class Converter {
public:
    Converter(const QByteArray& to, const QByteArray& from) : m_cd(iconv_open(to.constData(), from.constData())) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of input. At a sequence the target cannot take or the source does not hold, writes
    // replacement and skips skipBytes(position) input bytes, then goes on.
    template <typename Skip>
    QByteArray run(const QByteArray& input, const QByteArray& replacement, Skip skipBytes)
    {
        QByteArray output;
        output.reserve(input.size() * 2 + 8);
        char buffer[1024];
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = static_cast<size_t>(input.size());
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<qsizetype>(out - buffer));
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a sequence cut off at the end): replace it and step over.
            output.append(replacement);
            const size_t skip = std::min(inLeft, std::max<size_t>(1, skipBytes(in, inLeft)));
            in += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &out, &outLeft);  // the shift-state reset some charsets need
        output.append(buffer, static_cast<qsizetype>(out - buffer));
        return output;
    }

private:
    iconv_t m_cd;
};

// Length of the UTF-8 sequence that starts at p (toUtf8 output is always well formed).
size_t Utf8SequenceLength(const char* p, size_t)
{
    const auto lead = static_cast<unsigned char>(*p);
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

size_t OneByte(const char*, size_t)
{
    return 1;
}

}  // namespace

QByteArray AnsiCodePage()
{
    const QByteArray& chosen = ChosenCharset();
    return chosen.isEmpty() ? LocaleCharset() : chosen;
}

bool SetAnsiCodePage(const QByteArray& charset)
{
    if (!charset.isEmpty() && !Converter(charset, kUtf8).valid())
        return false;
    ChosenCharset() = charset;
    return true;
}

QByteArray toCharset(const QString& text, const QByteArray& charset)
{
    const QByteArray utf8 = text.toUtf8();  // lone surrogates come out as replacement characters
    if (IsUtf8(charset))
        return utf8;
    Converter converter(charset, kUtf8);
    if (!converter.valid())
        return utf8;
    return converter.run(utf8, QByteArrayLiteral("?"), Utf8SequenceLength);
}

QString fromCharset(const QByteArray& bytes, const QByteArray& charset)
{
    if (IsUtf8(charset))
        return QString::fromUtf8(bytes);
    Converter converter(kUtf8, charset);
    if (!converter.valid())
        return QString::fromUtf8(bytes);
    return QString::fromUtf8(converter.run(bytes, QByteArrayLiteral("\xEF\xBF\xBD"), OneByte));
}

QByteArray toAnsi(const QString& text)
{
    return toCharset(text, AnsiCodePage());
}

QString fromAnsi(const QByteArray& bytes)
{
    return fromCharset(bytes, AnsiCodePage());
}

}  // namespace platform

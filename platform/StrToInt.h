// The class library's string-to-integer conversion: leading spaces, an optional sign, then decimal digits
// or hex digits after '$' or "0x"; a signed 32-bit result. Anything else throws EConvertError, whose
// message names the text.
#pragma once

#include <QString>
#include <stdexcept>

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message);
    QString message() const;
};

int StrToInt(const QString& text);

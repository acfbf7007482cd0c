/*
 * Turns a buffer into hex rows in one pass, after working out the exact length so that the string
 * is allocated once.
 */
#include "components/MemoRowText.h"

namespace memo {

QString RenderRows(const unsigned char* data, unsigned long size, const RowGeometry& g, unsigned long firstRow) {
    const auto bytesPerRow = static_cast<unsigned long>(g.bytesPerRow);
    // Checked before the multiplication, so firstRow * bytesPerRow cannot exceed size or overflow.
    if (size == 0 || firstRow > size / bytesPerRow) return QString();
    const unsigned long first = firstRow * bytesPerRow;
    const unsigned long count = size - first;
    const unsigned long fullRows = count / bytesPerRow;
    const unsigned long rest = count % bytesPerRow;
    const unsigned long halfRow = bytesPerRow / 2;

    // The loop writes unchecked, so this must match it exactly: rowLengthColumns has to be 3 per
    // byte plus 3 for a gap. With 16 bytes a row and a gap, 20 bytes need 51 + 1 + 12 = 64.
    unsigned long length = fullRows * (static_cast<unsigned long>(g.rowLengthColumns) + 1) + 3 * rest;
    if (g.hasGap() && rest >= halfRow) length += 3;

    // Written straight into the string's storage: a 512 KiB load is 1.5 million characters.
    static const char kDigits[] = "0123456789ABCDEF";
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    QChar* out = text.data();
    const unsigned char* byte = data + first;
    for (unsigned long i = 0; i < count; ++i, ++byte) {
        *out++ = QLatin1Char(kDigits[*byte >> 4]);
        *out++ = QLatin1Char(kDigits[*byte & 0x0F]);
        *out++ = QLatin1Char(' ');
        const unsigned long inRow = i % bytesPerRow;
        if (g.hasGap() && inRow == halfRow - 1) {
            *out++ = QLatin1Char(' ');
            *out++ = QLatin1Char(' ');
            *out++ = QLatin1Char(' ');
        }
        if (inRow == bytesPerRow - 1) *out++ = QLatin1Char('\n');
    }
    return text;
}

}  // namespace memo

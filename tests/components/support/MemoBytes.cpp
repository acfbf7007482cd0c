/*
 * Works out, apart from the memo's own rendering code, the rows a memo must show for given bytes,
 * and copies bytes into and out of a memo for comparison.
 */
#include "support/MemoBytes.h"

#include "components/MyMemo.h"

namespace memotest {

int BytesPerRow(TBytesOfEachLine width) { return width == LEN_EIGHT ? 8 : width == LEN_SIXTEEN ? 16 : 32; }

QString Rendering(const QByteArray& bytes, TBytesOfEachLine width) {
    const int perRow = BytesPerRow(width);
    QString text;
    for (int i = 0; i < bytes.size(); ++i) {
        text += QString::asprintf("%02X ", static_cast<unsigned char>(bytes[i]));
        // Rows of 16 get the gap after byte 7 and rows of 32 after byte 15; rows of 8 have none.
        if (perRow > 8 && i % perRow == perRow / 2 - 1) text += QLatin1String("   ");
        if (i % perRow == perRow - 1) text += QLatin1Char('\n');
    }
    return text;
}

QByteArray Counting(int count, int from) {
    QByteArray bytes;
    // Values wrap after FF: 300 bytes from 0 end in 2B.
    for (int i = 0; i < count; ++i) bytes.append(char(from + i));
    return bytes;
}

QByteArray BufferOf(const TMyMemo& memo) {
    return QByteArray(reinterpret_cast<const char*>(memo.GetBuf()), static_cast<qsizetype>(memo.GetBufSize()));
}

void Add(TMyMemo& memo, const QByteArray& bytes) {
    memo.AddBuf(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
}

}  // namespace memotest

// Bytes in and out of a hex memo, and the rows it must show for them, for the tests of tests/components.
#pragma once

#include <QByteArray>
#include <QString>

#include "components/MemoGeometry.h"

class TMyMemo;

namespace memotest {

int BytesPerRow(TBytesOfEachLine width);
// The rows as the memo's format strings describe them, line breaks as the text control reports them ('\n').
QString Rendering(const QByteArray& bytes, TBytesOfEachLine width);
// count bytes from `from` upwards: 00 01 02 ...
QByteArray Counting(int count, int from = 0);
QByteArray BufferOf(const TMyMemo& memo);
void Add(TMyMemo& memo, const QByteArray& bytes);

}  // namespace memotest

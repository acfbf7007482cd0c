#include "components/MemoTextSnapshot.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace memo {

std::unique_ptr<TextSnapshot> TextSnapshot::Take(const TextModel& text, qint64 from, qint64 to) {
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[std::max<unsigned long>(text.SizeBytes(), 1)]);
    if (!bytes) return nullptr;
    return std::unique_ptr<TextSnapshot>(new TextSnapshot(std::move(bytes), text, from, to));
}

TextSnapshot::TextSnapshot(std::unique_ptr<unsigned char[]> bytes, const TextModel& text, qint64 from, qint64 to)
    : m_model(ByteBuffer(std::move(bytes), text.SizeBytes())), m_from(from), m_to(to) {
    m_model.TakeStateOf(text);
    // The rows the stretch runs through are all its characters read. The array keeps every byte's place
    // (the rows are laid out by it), but only those rows are copied; the rest is never written or read,
    // so it takes no memory.
    const RowGeometry& g = text.Geometry();
    const qint64 rowChars = g.rowLengthColumns + 1;
    const qint64 size = static_cast<qint64>(text.SizeBytes());
    const qint64 first = std::min(size, from / rowChars * g.bytesPerRow);
    const qint64 end = std::min(size, (to / rowChars + 1) * g.bytesPerRow);
    if (end > first) std::memcpy(m_model.Buffer().Data() + first, text.Bytes() + first, static_cast<std::size_t>(end - first));
}

}  // namespace memo

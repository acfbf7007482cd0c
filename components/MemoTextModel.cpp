/*
 * Computes characters, lines and ranges of a hex text on demand from a byte buffer, the row
 * geometry and three pieces of state: a shown prefix length, a tail and a one-character overlay.
 * Position lookups split at m_visible: below it the answer is arithmetic on the geometry, from it
 * on the tail is scanned. Replace changes the text while the bytes stay put; after the bytes
 * change, BufferChanged or one of the Render methods must run, because reads below m_visible index
 * the buffer directly and rely on that prefix fitting the rendering.
 */
#include "components/MemoTextModel.h"

#include <algorithm>

namespace memo {

namespace {
const char kDigits[] = "0123456789ABCDEF";
}

void TextModel::Render(const RowGeometry& g) {
    // The geometry has to be stored first, since RenderedLength() works from it.
    m_g = g;
    m_visible = RenderedLength();
    m_tail.clear();
    m_overlayAt = -1;
}

void TextModel::RenderFromLine(int line) {
    // The start is taken while m_visible and the tail still describe the old text; both are
    // overwritten below.
    const qint64 start = LineStart(std::clamp(line, 0, LineCount() - 1));
    if (m_overlayAt >= start) m_overlayAt = -1;
    m_visible = RenderedLength();
    m_tail.clear();
    if (m_overlayAt >= m_visible) m_overlayAt = -1;
}

qint64 TextModel::RenderedLength() const {
    const qint64 size = static_cast<qint64>(m_buffer.Size());
    const qint64 rest = size % m_g.bytesPerRow;
    qint64 length = FullRows() * RowChars() + 3 * rest;
    // A partial row has no line break but keeps the separator after its last byte. With 16 bytes
    // per row and a gap, 7 left-over bytes give 21 characters and 8 give 24 + 3 = 27, so the gap
    // appears once the first half is full.
    if (m_g.hasGap() && rest >= m_g.bytesPerRow / 2) length += 3;
    return length;
}

QChar TextModel::RenderedAt(qint64 position) const {
    const qint64 row = position / RowChars();
    int column = static_cast<int>(position % RowChars());
    if (column == m_g.rowLengthColumns) return QLatin1Char('\n');
    if (m_g.hasGap() && column >= m_g.gapFirstColumn) {
        if (column < m_g.afterGapColumn) return QLatin1Char(' ');
        // Taking the gap's width off lets both halves share the same three-column cell arithmetic.
        column -= 3;
    }
    // Within a cell, column 0 is the high digit, 1 the low digit and 2 the separator: byte 0x4F at
    // index 2 gives '4' at column 6 and 'F' at column 7.
    if (column % 3 == 2) return QLatin1Char(' ');
    const unsigned char byte = m_buffer.Data()[static_cast<std::size_t>(row * m_g.bytesPerRow + column / 3)];
    return QLatin1Char(kDigits[column % 3 == 0 ? byte >> 4 : byte & 0x0F]);
}

QChar TextModel::At(qint64 position) const {
    if (position >= m_visible) return m_tail.at(position - m_visible);
    if (position == m_overlayAt) return m_overlay;
    return RenderedAt(position);
}

QString TextModel::Text(qint64 from, qint64 to) const {
    from = std::clamp<qint64>(from, 0, Length());
    // Using from as the lower bound turns a reversed range into an empty string instead of a
    // negative size.
    to = std::clamp<qint64>(to, from, Length());
    QString text(static_cast<qsizetype>(to - from), Qt::Uninitialized);
    QChar* out = text.data();
    // The shown part of the rendering a row at a time (a copy of a 100 MiB buffer is 340 million
    // characters), then the overlay over it and the tail after it.
    const qint64 renderedTo = std::min(to, m_visible);
    const qint64 rowChars = RowChars();
    QChar row[kMaxRowChars];
    for (qint64 p = from; p < renderedTo;) {
        const qint64 rowIndex = p / rowChars;
        const qint64 rowStart = rowIndex * rowChars;
        const qint64 rowEnd = std::min(rowStart + rowChars, renderedTo);
        WriteRenderedRow(rowIndex, row);
        // Only the part of the row inside the range is copied. With 24 characters per row, 30 to
        // 50 takes columns 6 to 23 of row 1, then columns 0 and 1 of row 2.
        std::copy(row + (p - rowStart), row + (rowEnd - rowStart), out);
        out += rowEnd - p;
        p = rowEnd;
    }
    if (m_overlayAt >= from && m_overlayAt < renderedTo) text[static_cast<qsizetype>(m_overlayAt - from)] = m_overlay;
    for (qint64 p = std::max(from, m_visible); p < to; ++p) *out++ = m_tail.at(p - m_visible);
    return text;
}

// Fills the row with spaces first, so the loop writes digits only. A partial row gets padding and
// a line break too; Text() cuts them off by stopping at m_visible.
void TextModel::WriteRenderedRow(qint64 rowIndex, QChar* row) const {
    const qint64 first = rowIndex * m_g.bytesPerRow;
    const int count = static_cast<int>(std::min<qint64>(m_g.bytesPerRow, static_cast<qint64>(m_buffer.Size()) - first));
    std::fill(row, row + m_g.rowLengthColumns, QLatin1Char(' '));
    row[m_g.rowLengthColumns] = QLatin1Char('\n');
    const unsigned char* byte = m_buffer.Data() + first;
    for (int k = 0; k < count; ++k, ++byte) {
        const int column = 3 * k + (m_g.hasGap() && k >= m_g.bytesPerRow / 2 ? 3 : 0);
        row[column] = QLatin1Char(kDigits[*byte >> 4]);
        row[column + 1] = QLatin1Char(kDigits[*byte & 0x0F]);
    }
}

int TextModel::BreaksInPrefix() const {
    // The line break of row r is character r * RowChars() + rowLength; only full rows have one.
    if (m_visible <= m_g.rowLengthColumns) return 0;
    // A break counts once it is itself shown: with a row length of 23, a prefix of 23 characters
    // has none, 24 to 47 have one and 48 has two.
    const qint64 breaks = (m_visible - m_g.rowLengthColumns - 1) / RowChars() + 1;
    return static_cast<int>(std::min(breaks, FullRows()));
}

int TextModel::LineCount() const { return BreaksInPrefix() + static_cast<int>(m_tail.count(QLatin1Char('\n'))) + 1; }

qint64 TextModel::LineStart(int line) const {
    const int prefixBreaks = BreaksInPrefix();
    if (line <= prefixBreaks) return static_cast<qint64>(line) * RowChars();
    int breaks = prefixBreaks;
    for (qsizetype i = 0; i < m_tail.size(); ++i) {
        // A line starts just after the break that ends the one before; a line number past the last
        // falls through to the end of the text.
        if (m_tail.at(i) == QLatin1Char('\n') && ++breaks == line) return m_visible + i + 1;
    }
    return Length();
}

int TextModel::LineLength(int line) const {
    const qint64 start = LineStart(line);
    const qint64 next = line + 1 < LineCount() ? LineStart(line + 1) - 1 : Length();
    return static_cast<int>(next - start);
}

// A position on a line break belongs to the line it ends, in the prefix by the division and in the
// tail because the scan stops before position.
int TextModel::LineOf(qint64 position) const {
    position = std::clamp<qint64>(position, 0, Length());
    const int prefixBreaks = BreaksInPrefix();
    if (position < static_cast<qint64>(prefixBreaks) * RowChars() || position < m_visible) {
        return static_cast<int>(std::min<qint64>(position / RowChars(), prefixBreaks));
    }
    int line = prefixBreaks;
    for (qint64 p = m_visible; p < position; ++p) {
        if (m_tail.at(p - m_visible) == QLatin1Char('\n')) ++line;
    }
    return line;
}

void TextModel::Replace(qint64 position, qint64 count, const QString& text) {
    position = std::clamp<qint64>(position, 0, Length());
    count = std::clamp<qint64>(count, 0, Length() - position);
    if (position >= m_visible) {
        m_tail.replace(position - m_visible, count, text);
    } else if (count == 1 && text.size() == 1 && (m_overlayAt < 0 || m_overlayAt == position) &&
               text.at(0) != QLatin1Char('\n') && RenderedAt(position) != QLatin1Char('\n')) {
        // A character typed over a cell of the rendering (the rows keep their line breaks).
        m_overlayAt = text.at(0) == RenderedAt(position) ? -1 : position;
        m_overlay = text.at(0);
        return;
    } else {
        // Anything else inside the rendering: the text from there on is held as typed. The memo's own
        // edits never come here, since they change cells one at a time or add at the end.
        QString rest = text + Text(position + count, Length());
        m_tail.swap(rest);
        m_visible = position;
        if (m_overlayAt >= m_visible) m_overlayAt = -1;
    }
    TakeBackTail();
}

// Reads no bytes, so it may run before the buffer's contents are filled in, as TextSnapshot does.
// The buffer must be large enough for the prefix taken over.
void TextModel::TakeStateOf(const TextModel& other) {
    m_g = other.m_g;
    m_visible = other.m_visible;
    m_tail = other.m_tail;
    m_overlayAt = other.m_overlayAt;
    m_overlay = other.m_overlay;
}

void TextModel::BufferChanged() {
    // Cutting the prefix first keeps the RenderedAt() call below inside a buffer that has shrunk.
    m_visible = std::min(m_visible, RenderedLength());
    if (m_overlayAt >= m_visible || (m_overlayAt >= 0 && RenderedAt(m_overlayAt) == m_overlay)) m_overlayAt = -1;
    TakeBackTail();
}

// Moves matching characters from the front of the tail into the prefix, leaving Length()
// unchanged. If the tail is "4F" and byte 0x4F has just been appended at that place, both digits
// move and the tail is empty. It stops at the first mismatch because the prefix must stay
// unbroken.
void TextModel::TakeBackTail() {
    const qint64 rendered = RenderedLength();
    qsizetype taken = 0;
    while (taken < m_tail.size() && m_visible < rendered && RenderedAt(m_visible) == m_tail.at(taken)) {
        ++m_visible;
        ++taken;
    }
    if (taken) m_tail.remove(0, taken);
}

}  // namespace memo

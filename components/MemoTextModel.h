// The text of the hex view without a stored copy of it. By the memo's invariant the text is the rendering
// of the buffer; while a typed digit waits for its cell to be updated it differs in a few characters only.
// So the text is kept as: the first VisiblePrefix characters of the rendering, then a short tail typed at
// its end (digits, separator and gap spaces, a line break that are no bytes yet), with at most one character
// typed over a cell shown in place of the rendering's (the overlay). Every character is worked out from the
// buffer when asked for; nothing grows with the bytes held.
//
// Positions count characters as the text control does: a line break is one character.
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

#include "components/MemoByteBuffer.h"
#include "components/MemoGeometry.h"

namespace memo {

class TextModel {
public:
    // The bytes the rows show, held here and read whenever a character is asked for.
    TextModel() = default;
    explicit TextModel(ByteBuffer bytes) : m_buffer(std::move(bytes)) {}

    // The text becomes the whole rendering of the buffer with the row width given.
    void Render(const RowGeometry& g);
    // The text from the first character of the line to the end becomes the rendering; earlier lines stay.
    void RenderFromLine(int line);
    const RowGeometry& Geometry() const { return m_g; }

    qint64 Length() const { return m_visible + m_tail.size(); }
    QChar At(qint64 position) const;
    QString Text(qint64 from, qint64 to) const;
    QString Text() const { return Text(0, Length()); }

    // Lines as the text control counts them: one more than the line breaks (an empty last line included).
    int LineCount() const;
    qint64 LineStart(int line) const;
    int LineLength(int line) const;  // without its line break
    int LineOf(qint64 position) const;
    QString LineText(int line) const { return Text(LineStart(line), LineStart(line) + LineLength(line)); }

    // Replaces count characters from position on (cut at the end of the text) with text.
    void Replace(qint64 position, qint64 count, const QString& text);
    // The buffer changed without the text changing (a typed byte stored or appended): characters of the
    // tail and the overlay that the rendering now shows as well are taken back into it.
    void BufferChanged();

    // Takes the state of another model's text (row width, shown prefix, tail, overlay); the bytes read stay
    // this model's own.
    void TakeStateOf(const TextModel& other);
    const unsigned char* Bytes() const { return m_buffer.Data(); }
    unsigned long SizeBytes() const { return m_buffer.Size(); }
    // The bytes, to be changed: BufferChanged, Render or RenderFromLine afterwards bring the text in step.
    const ByteBuffer& Buffer() const { return m_buffer; }
    ByteBuffer& Buffer() { return m_buffer; }

    // Length of the whole rendering of the buffer, and the character it has at a position below that.
    qint64 RenderedLength() const;
    QChar RenderedAt(qint64 position) const;

private:
    qint64 RowChars() const { return m_g.rowLengthColumns + 1; }
    // The characters of row rowIndex of the rendering, its line break included; a partial last row has
    // spaces where its missing cells would be.
    static constexpr int kMaxRowChars = 100;
    void WriteRenderedRow(qint64 rowIndex, QChar* row) const;
    qint64 FullRows() const { return static_cast<qint64>(m_buffer.Size()) / m_g.bytesPerRow; }
    int BreaksInPrefix() const;
    void TakeBackTail();

    ByteBuffer m_buffer;
    RowGeometry m_g = GeometryOf(LEN_EIGHT);
    qint64 m_visible = 0;      // characters of the rendering shown, from its start
    QString m_tail;            // shown after them
    qint64 m_overlayAt = -1;   // a position below m_visible whose character is m_overlay, or -1
    QChar m_overlay;
};

}  // namespace memo

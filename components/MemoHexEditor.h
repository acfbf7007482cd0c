// The hex editing rules of the memo, without a widget: the buffer and the text it shows (a digit typed
// and not yet a byte included), the caret and the selection, and the operations of the hex style (type a
// character, the navigation keys and Delete, Backspace, the snapping of a click and of a mouse selection,
// paste), each worked out on (column, line) by the row geometry.
//
// A typed digit leaves corrections behind that must see the text as the key left it: the update of its
// cell, the move to the next cell, the separator, gap and line break that complete a cell. They wait in
// the editor's own queue, in the order made, and RunCorrections handles them (those they make in turn
// included); the widget runs them after the current event and before any further input. A headless user
// runs them after each operation.
//
// What the changes ask of a view that shows the editor goes to an EditorView, which does nothing by default.
#pragma once

#include <QChar>
#include <QString>
#include <algorithm>
#include <deque>

#include "components/MemoGeometry.h"
#include "components/MemoTextModel.h"

namespace memo {

// Caret and selection as character positions of the text (a line break counts one); no selection when
// anchor and position are the same.
struct Selection {
    qint64 anchor = 0;
    qint64 position = 0;
};

class EditorView {
public:
    virtual ~EditorView() = default;
    // The text changed in length or lines (layout and scroll range follow), or only in what it shows.
    virtual void TextChanged() {}
    virtual void BytesStored() {}
    // The caret or the selection moved.
    virtual void CaretMoved(bool /*hadSelection*/) {}
    // The content changed: the memo's change notice.
    virtual void ContentChanged() {}
    // Home and End scroll the view to the top or the bottom.
    virtual void ScrollToEdge(bool /*bottom*/) {}
    // Corrections wait in the queue: RunCorrections must run before any further input.
    virtual void CorrectionsWaiting() {}
};

class HexEditor {
public:
    HexEditor();

    void SetView(EditorView* view) { m_view = view ? view : &NoView(); }

    // --- settings: the row width of the rules (the text shows it from the next rendering on), read-only
    //     (typing and deleting change nothing), and whether the hex style is shown at all ---
    TBytesOfEachLine Width() const { return m_width; }
    void SetWidth(TBytesOfEachLine width) { m_width = width; }
    RowGeometry Geometry() const { return GeometryOf(m_width); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void SetHexStyle(bool shown) { m_hexStyle = shown; }

    // --- the state ---
    const TextModel& Text() const { return m_text; }
    const ByteBuffer& Bytes() const { return m_text.Buffer(); }
    unsigned long SizeBytes() const { return m_text.SizeBytes(); }
    // The caret and selection, which a view's own navigation moves too.
    Selection& CaretAndSelection() { return m_selection; }
    qint64 Position() const { return m_selection.position; }
    qint64 Anchor() const { return m_selection.anchor; }
    bool HasSelection() const { return m_selection.anchor != m_selection.position; }
    qint64 SelectionStart() const { return std::min(m_selection.anchor, m_selection.position); }
    qint64 SelectionEnd() const { return std::max(m_selection.anchor, m_selection.position); }
    // The caret to a position (kept inside the text); with keepAnchor the selection runs from the anchor.
    void SetCaretPosition(qint64 position, bool keepAnchor = false);
    void SetSelection(qint64 anchor, qint64 position);
    // The caret as (column, line), the end of a selection; setting it removes any selection.
    Caret CaretPos() const;
    void SetCaretPos(Caret at);
    // Lines that hold text: an empty last line after a final line break does not count.
    int LinesHoldingText() const;

    // --- the hex rules ---
    enum class Key { Home, End, Left, Right, Delete };
    // A navigation key or Delete with no modifier held; false when the key is left to the view's own
    // handling (End in an empty text).
    bool KeyDown(Key key);
    // A typed character: a hex digit (a to f taken as A to F), a space, '\r' for Enter or '\b' for
    // Backspace; any other is not part of a hex row.
    void KeyPress(QChar c);
    // After a click placed the caret (no selection): the caret to the digit the click meant.
    void AfterClick();
    // After a mouse selection: its start to a first digit, its end past the last cell touched.
    void AfterMouseSelection();
    // Hex text pasted: its bytes overwrite from the caret's byte (the selection's first) on and append
    // past the end. False, changing nothing, when the text stands for no bytes.
    bool Paste(const QString& text);
    static bool IsHexKey(QChar& c);

    // --- the buffer as the program changes it ---
    // Appends count bytes to the buffer; UpdateLines shows them. Throws std::bad_alloc when memory runs out.
    void AppendBytes(const unsigned char* bytes, unsigned long count);
    // Shows the rows from the buffer again, from firstRow on, the caret at the end; raises the change notice.
    void UpdateLines(unsigned long firstRow);
    // Shows the rows from a line on (all of them from line 0, or when the width changed).
    void ShowRowsFrom(int line);
    // No bytes, no text, the caret at 0; raises no change notice.
    void Clear();
    // The buffer becomes these bytes; the text is shown again by ShowRowsFrom(0).
    void ReplaceBytes(ByteBuffer bytes);

    // --- corrections waiting after a typed digit ---
    bool CorrectionsPending() const { return !m_corrections.empty(); }
    void RunCorrections();
    void DropCorrections() { m_corrections.clear(); }

private:
    struct Correction {
        enum Kind { CaretNext, CharChange, Space, Enter } kind;
        int WParam;
        int LParam;
    };
    static EditorView& NoView();
    void Post(Correction correction);
    void CaretNext(int deltaColumns);
    void CharChange(int column, int line);
    void PeplaceChar(int line, int byteInRow, unsigned char value);
    void AddChar(unsigned char value);
    void DeleteChar(unsigned long column, unsigned long line, bool forward);
    // The bytes the selection touches, where a byte's cell starts, and Delete or Backspace over a selection.
    ByteRange SelectedBytes() const;
    Caret CellOfByte(unsigned long index) const;
    void DeleteSelectedBytes();
    // The text control's edit of a typed character: text at the caret, replacing `replace` characters after
    // it; the caret ends after it. Raises the change notice, as any user edit does.
    void TypeAtCaret(const QString& text, int replace);
    int CaretLineLength() const { return m_text.LineLength(m_text.LineOf(m_selection.position)); }
    void ClearAndNotify();

    TextModel m_text;
    Selection m_selection;
    TBytesOfEachLine m_width = LEN_EIGHT;
    bool m_readOnly = false;
    bool m_hexStyle = true;
    std::deque<Correction> m_corrections;
    EditorView* m_view;
};

}  // namespace memo

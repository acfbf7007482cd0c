#include "components/MemoHexEditor.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "components/PastedHex.h"

using namespace Qt::StringLiterals;

namespace memo {

namespace {

int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return u;  // any other character counts by its code
}

}  // namespace

HexEditor::HexEditor() : m_view(&NoView()) { m_text.Render(Geometry()); }

EditorView& HexEditor::NoView() {
    static EditorView none;
    return none;
}

// ---------------------------------------------------------------------------------------------- caret

void HexEditor::SetCaretPosition(qint64 position, bool keepAnchor) {
    const bool hadSelection = HasSelection();
    m_selection.position = std::clamp<qint64>(position, 0, m_text.Length());
    if (!keepAnchor) m_selection.anchor = m_selection.position;
    m_view->CaretMoved(hadSelection);
}

void HexEditor::SetSelection(qint64 anchor, qint64 position) {
    m_selection.anchor = std::clamp<qint64>(anchor, 0, m_text.Length());
    SetCaretPosition(position, true);
}

Caret HexEditor::CaretPos() const {
    const int line = m_text.LineOf(m_selection.position);
    return Caret{static_cast<int>(m_selection.position - m_text.LineStart(line)), line};
}

void HexEditor::SetCaretPos(Caret at) {
    if (at.line >= 0 && at.line < m_text.LineCount())
        SetCaretPosition(m_text.LineStart(at.line) + std::clamp(at.column, 0, m_text.LineLength(at.line)));
    else
        SetCaretPosition(m_text.Length());
}

int HexEditor::LinesHoldingText() const {
    int lines = m_text.LineCount();
    if (m_text.LineLength(lines - 1) == 0) --lines;  // an empty last line after a final line break
    return lines;
}

void HexEditor::TypeAtCaret(const QString& text, int replace) {
    const qint64 at = m_selection.position;
    m_text.Replace(at, replace, text);
    m_view->TextChanged();
    SetCaretPosition(at + text.size());
    m_view->ContentChanged();
}

// ---------------------------------------------------------------------------------------------- corrections

void HexEditor::Post(Correction correction) {
    m_corrections.push_back(correction);
    m_view->CorrectionsWaiting();
}

void HexEditor::RunCorrections() {
    while (!m_corrections.empty()) {
        const Correction correction = m_corrections.front();
        m_corrections.pop_front();
        switch (correction.kind) {
            case Correction::CaretNext:
                CaretNext(correction.WParam);
                break;
            case Correction::CharChange:
                CharChange(correction.WParam, correction.LParam);
                break;
            // The space and the Enter that complete a cell take the way of typed ones.
            case Correction::Space:
                if (m_hexStyle) KeyPress(QChar(u' '));
                break;
            case Correction::Enter:
                if (m_hexStyle) KeyPress(QChar(u'\r'));
                break;
        }
    }
}

void HexEditor::CaretNext(int deltaColumns) { SetCaretPos(CaretAfterDelta(Geometry(), CaretPos(), deltaColumns)); }

void HexEditor::CharChange(int column, int line) {
    if (line < 0 || line >= m_text.LineCount()) return;
    const QString row = m_text.LineText(line);
    // A lone first digit at the end of the data waits for its second digit; it is no byte yet.
    if (column < 0 || column + 1 >= row.size()) return;
    const int value = (HexDigitValue(row.at(column)) * 16 + HexDigitValue(row.at(column + 1))) % 256;
    PeplaceChar(line, column / 3, static_cast<unsigned char>(value));
}

// ---------------------------------------------------------------------------------------------- buffer edits

void HexEditor::PeplaceChar(int line, int byteInRow, unsigned char value) {
    const RowGeometry g = Geometry();
    if (g.hasGap() && byteInRow > g.bytesPerRow / 2) --byteInRow;  // cells after the gap sit one cell further on
    const unsigned long p = static_cast<unsigned long>(line) * static_cast<unsigned long>(g.bytesPerRow) +
                            static_cast<unsigned long>(byteInRow);
    if (p < SizeBytes()) {
        m_text.Buffer().Data()[p] = value;
        m_text.BufferChanged();  // the digits shown are now the byte's
        m_view->BytesStored();
    } else if (p == SizeBytes()) {
        AddChar(value);
    } else {
        // Digits past the end of the data are no bytes: show the buffer as it is.
        UpdateLines(static_cast<unsigned long>(line));
    }
}

void HexEditor::AddChar(unsigned char value) {
    ByteBuffer& bytes = m_text.Buffer();
    if (!bytes.Reserve(bytes.Size() + 1)) throw std::bad_alloc();
    bytes.Data()[bytes.Size()] = value;
    bytes.SetSize(bytes.Size() + 1);
    // Nothing to render: the digits are in the text already, which the rows now cover.
    m_text.BufferChanged();
    m_view->TextChanged();
    m_view->ContentChanged();
}

void HexEditor::ClearAndNotify() {
    Clear();
    m_view->ContentChanged();
}

void HexEditor::DeleteChar(unsigned long column, unsigned long line, bool forward) {
    const RowGeometry g = Geometry();
    const unsigned long cell = ByteIndexAt(g, Caret{int(column), int(line)});
    if ((!forward && cell == 0) || (forward ? cell : cell - 1) >= SizeBytes()) {
        // No byte there, only a lone digit typed past the end: drop it from the view.
        UpdateLines(line);
        return;
    }
    const unsigned long removed = forward ? cell : cell - 1;
    if (SizeBytes() == 1) {
        ClearAndNotify();
        return;
    }
    m_text.Buffer().Erase(removed, removed + 1);
    UpdateLines((!forward && column == 0) ? line - 1 : line);
}

ByteRange HexEditor::SelectedBytes() const {
    const auto caretAt = [this](qint64 position) {
        const int line = m_text.LineOf(position);
        return Caret{static_cast<int>(position - m_text.LineStart(line)), line};
    };
    return memo::SelectedBytes(Geometry(), caretAt(SelectionStart()), caretAt(SelectionEnd()));
}

Caret HexEditor::CellOfByte(unsigned long index) const {
    const auto bytesPerRow = static_cast<unsigned long>(Geometry().bytesPerRow);
    return Caret{FirstDigitColumn(Geometry(), int(index % bytesPerRow)), int(index / bytesPerRow)};
}

void HexEditor::DeleteSelectedBytes() {
    const ByteRange selected = SelectedBytes();
    const unsigned long size = SizeBytes();
    const unsigned long first = std::min(selected.first, size);
    const unsigned long end = std::min(selected.end, size);
    const auto bytesPerRow = static_cast<unsigned long>(Geometry().bytesPerRow);
    if (first == 0 && end == size && end > 0) {
        ClearAndNotify();
        return;
    }
    if (end > first) {
        m_text.Buffer().Erase(first, end);
        UpdateLines(first / bytesPerRow);
    } else if (selected.end > size) {
        UpdateLines(size / bytesPerRow);  // only a lone digit typed past the end: drop it from the view
    }
    // The caret on the cell that now shows the byte after the removed ones.
    SetCaretPos(CellOfByte(first));
}

void HexEditor::AppendBytes(const unsigned char* bytes, unsigned long count) {
    ByteBuffer& buffer = m_text.Buffer();
    if (!buffer.Reserve(buffer.Size() + count)) throw std::bad_alloc();
    if (count) std::memcpy(buffer.Data() + buffer.Size(), bytes, count);
    buffer.SetSize(buffer.Size() + count);
}

void HexEditor::ShowRowsFrom(int line) {
    // Rows of another width than those shown cannot continue them: all rows are shown in the new width.
    if (line <= 0 || m_text.Geometry().bytesPerRow != Geometry().bytesPerRow)
        m_text.Render(Geometry());
    else
        m_text.RenderFromLine(line);
    m_view->TextChanged();
}

void HexEditor::UpdateLines(unsigned long firstRow) {
    ShowRowsFrom(static_cast<int>(std::min<unsigned long>(firstRow, static_cast<unsigned long>(m_text.LineCount() - 1))));
    // The replaced tail of the text leaves the caret at its end.
    SetCaretPosition(m_text.Length());
    m_view->ContentChanged();
}

void HexEditor::Clear() {
    m_corrections.clear();  // corrections of text that is gone
    m_text.Buffer().Release();
    m_text.Render(Geometry());
    SetCaretPosition(0);
    m_view->TextChanged();
}

void HexEditor::ReplaceBytes(ByteBuffer bytes) { m_text.Buffer() = std::move(bytes); }

// ---------------------------------------------------------------------------------------------- keys

bool HexEditor::IsHexKey(QChar& c) {
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'f') {
        c = QChar(char16_t(u - 'a' + 'A'));
        return true;
    }
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
}

bool HexEditor::KeyDown(Key key) {
    const RowGeometry g = Geometry();
    const Caret at = CaretPos();
    switch (key) {
        case Key::Home:
            m_view->ScrollToEdge(false);
            SetCaretPos(Caret{0, 0});
            return true;
        case Key::End: {
            const int lines = LinesHoldingText();
            if (lines == 0) return false;
            m_view->ScrollToEdge(true);
            SetCaretPos(Caret{m_text.LineLength(lines - 1), lines - 1});
            return true;
        }
        case Key::Left:
            Post({Correction::CaretNext, LeftDelta(g, at.column), 0});
            return true;
        case Key::Right:
            Post({Correction::CaretNext, RightDelta(g, at.column), 0});
            return true;
        case Key::Delete:
            if (HasSelection()) {
                if (!m_readOnly) DeleteSelectedBytes();
            } else if (at.column % 3 == 0 && at.column != CaretLineLength()) {
                // A read-only memo shows bytes; it does not let them be removed.
                if (m_readOnly) return true;
                DeleteChar(static_cast<unsigned long>(at.column), static_cast<unsigned long>(at.line), true);
                SetCaretPos(at);
            } else if (at.column % 3 == 1) {
                Post({Correction::CaretNext, RightDelta(g, at.column), 0});
            }
            return true;
    }
    return false;
}

void HexEditor::KeyPress(QChar c) {
    // The base control takes no typed characters in a read-only memo, and nor do the memo's own rules.
    if (m_readOnly) return;
    const RowGeometry g = Geometry();
    Caret at = CaretPos();
    int lineLength = CaretLineLength();

    if (IsHexKey(c)) {
        if (HasSelection()) {
            // Typing over a selection overwrites from its first byte on.
            SetCaretPos(CellOfByte(SelectedBytes().first));
            at = CaretPos();
            lineLength = CaretLineLength();
        }
        DigitAction action = DigitActionAt(g, at.column, lineLength);
        if (action == DigitAction::MoveToNextCell) {
            // On a separator, in the gap or at the end of a full row: the digit goes to the next cell.
            const Caret next = NextCellForDigit(g, at);
            if (next.line >= m_text.LineCount() || next.column > m_text.LineLength(next.line)) return;
            SetCaretPos(next);
            at = next;
            lineLength = CaretLineLength();
            action = DigitActionAt(g, at.column, lineLength);
        }
        switch (action) {
            case DigitAction::CompleteNewByte:
                Post({Correction::Space, 0, 0});
                Post({Correction::CharChange, at.column - 1, at.line});
                TypeAtCaret(QString(c), 0);
                return;
            case DigitAction::OverwriteSecond:
                Post({Correction::CaretNext, DeltaAfterSecondDigit(g, at.column), 0});
                Post({Correction::CharChange, at.column - 1, at.line});
                TypeAtCaret(QString(c), 1);
                return;
            case DigitAction::OverwriteFirst:
                Post({Correction::CharChange, at.column, at.line});
                TypeAtCaret(QString(c), 1);
                return;
            case DigitAction::AppendFirst:
                TypeAtCaret(QString(c), 0);
                return;
            case DigitAction::MoveToNextCell:
                return;
        }
        return;
    }

    switch (c.unicode()) {
        case u' ':
            switch (SpaceActionAt(g, at.column, lineLength)) {
                case SpaceAction::Discard:
                    return;
                case SpaceAction::InsertThenEnter:
                    Post({Correction::Enter, 0, 0});
                    break;
                case SpaceAction::InsertThenSpace:
                    Post({Correction::Space, 0, 0});
                    break;
                case SpaceAction::Insert:
                    break;
            }
            TypeAtCaret(u" "_s, 0);
            return;
        case u'\r':
            // A full row inside the text (or the last one, once ended) has its line break already.
            if (EnterAllowedAt(g, at.column, lineLength, at.line + 1 < m_text.LineCount()))
                TypeAtCaret(u"\n"_s, 0);
            return;
        case u'\b':
            if (HasSelection()) {
                DeleteSelectedBytes();
                return;
            }
            if (!BackspaceDeletes(at)) {
                Post({Correction::CaretNext, -1, 0});
                return;
            }
            DeleteChar(static_cast<unsigned long>(at.column), static_cast<unsigned long>(at.line), false);
            SetCaretPos(CaretAfterBackspace(g, at));
            return;
        default:
            return;  // any other character is not part of a hex row
    }
}

// ---------------------------------------------------------------------------------------------- mouse

void HexEditor::AfterClick() {
    const int delta = MouseDownDelta(Geometry(), CaretPos().column);
    if (delta != 0) Post({Correction::CaretNext, delta, 0});
}

void HexEditor::AfterMouseSelection() {
    qint64 start = SelectionStart();
    const qint64 startLineAt = m_text.LineStart(m_text.LineOf(start));
    start = startLineAt + SelectionStartSnap(static_cast<int>(start - startLineAt));

    // The end of the selection is snapped, wherever the caret stands: a selection dragged from right to left
    // ends at the same cell boundary as the same cells dragged from left to right.
    const qint64 end = SelectionEnd();
    const int endLine = m_text.LineOf(end);
    const qint64 endLineAt = m_text.LineStart(endLine);
    const SnapTarget snap = SelectionEndSnap(Geometry(), static_cast<int>(end - endLineAt));
    qint64 snappedEnd;
    if (snap.nextLine)
        snappedEnd = endLine + 1 < m_text.LineCount() ? m_text.LineStart(endLine + 1) : endLineAt + m_text.LineLength(endLine);
    else
        snappedEnd = endLineAt + std::min(snap.column, m_text.LineLength(endLine));
    SetSelection(start, std::max(snappedEnd, start));
}

// ---------------------------------------------------------------------------------------------- paste

bool HexEditor::Paste(const QString& text) {
    const std::vector<unsigned char> bytes = hexpaste::BytesOf(text).value_or(std::vector<unsigned char>());
    if (bytes.empty()) return false;
    const RowGeometry g = Geometry();
    Caret at = CaretPos();
    if (HasSelection()) {
        // Pasting over a selection starts at its first cell.
        const int line = m_text.LineOf(SelectionStart());
        at = Caret{static_cast<int>(SelectionStart() - m_text.LineStart(line)), line};
    }
    const ColumnKind kind = KindOfColumn(g, at.column);
    if (kind != ColumnKind::FirstDigit && kind != ColumnKind::SecondDigit) at = NextCellForDigit(g, at);
    ByteBuffer& buffer = m_text.Buffer();
    const unsigned long start = std::min(ByteIndexAt(g, at), buffer.Size());
    const unsigned long end = start + static_cast<unsigned long>(bytes.size());
    const unsigned long newSize = std::max(buffer.Size(), end);

    if (!buffer.Reserve(newSize)) throw std::bad_alloc();
    std::memcpy(buffer.Data() + start, bytes.data(), bytes.size());
    buffer.SetSize(newSize);

    const auto bytesPerRow = static_cast<unsigned long>(g.bytesPerRow);
    UpdateLines(start / bytesPerRow);
    SetCaretPos(Caret{FirstDigitColumn(g, int(end % bytesPerRow)), int(end / bytesPerRow)});
    return true;
}

}  // namespace memo

// Editing in the hex style: the caret moves digit by digit, typed digits overwrite cells or append bytes,
// Delete and Backspace remove whole bytes, clicks and drags snap to cells. The base control handles an
// event first where it places the caret; the corrections that must see its result are posted to the memo
// itself and run after the current event, before any further key or mouse input (CaretNext, CharChange, and
// the space or Enter that completes a cell).
//
// Edits the base control would make on its own in the hex style are kept in step with the buffer: hex text
// pasted (read as the hex fields read it) overwrites bytes from the caret's byte on; cut, word deletion,
// drag and drop and input-method text are refused; undo is off; Tab moves the focus on. In the text style
// everything goes unchanged to the ordinary text editor that the memo shows over its rows.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "components/MyMemo.h"
#include "components/MemoTextStyleEditor.h"
#include "components/PastedHex.h"

namespace {

// Wakes the memo to handle what it posted to itself when no input comes first.
QEvent::Type PostedMessagesEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Key and mouse input, to any widget of the application: the memo's corrections come before it.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: case QEvent::Wheel: case QEvent::InputMethod: case QEvent::ContextMenu:
        case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop:
        case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TabletPress:
            return true;
        default:
            return false;
    }
}

int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return u;  // any other character counts by its code
}

constexpr Qt::KeyboardModifiers kHeldModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool IsNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
        case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

// The bytes a pasted text stands for, read as the hex fields read it, two digits a byte. Empty when the
// text is not hex or leaves half a byte.
std::vector<unsigned char> ParsePastedHex(const QString& text) { return hexpaste::BytesOf(text).value_or(std::vector<unsigned char>()); }

}  // namespace

// ---------------------------------------------------------------------------------------------- caret

void TMyMemo::SetCaretPos(memo::Caret at) {
    if (at.line >= 0 && at.line < FText.LineCount())
        SetCaretPosition(PositionOf(at.line, at.column));
    else
        SetCaretPosition(FText.Length());
}

void TMyMemo::TypeAtCaret(const QString& text, int replace) {
    const qint64 at = CaretPosition();
    FText.Replace(at, replace, text);
    TextChanged();
    SetCaretPosition(at + text.size());
    Change();
}

// ---------------------------------------------------------------------------------------------- posted events

void TMyMemo::Post(TMemoMessage message) {
    FPosted.push_back(message);
    if (!FWatchingInput) {
        // Input already waiting in the queue would be handed to the widgets before a posted event: watch
        // for it and handle the corrections first. The posted event covers the case of no input at all.
        FWatchingInput = true;
        QCoreApplication::instance()->installEventFilter(this);
        QCoreApplication::postEvent(this, new QEvent(PostedMessagesEvent()));
    }
}

void TMyMemo::PostCaretNext(int deltaColumns) { Post({TMemoMessage::CaretNextMessage, deltaColumns, 0}); }

void TMyMemo::PostCharChange(int column, int line) { Post({TMemoMessage::CharChangeMessage, column, line}); }

void TMyMemo::PostSpace() { Post({TMemoMessage::SpaceMessage, 0, 0}); }

void TMyMemo::PostEnter() { Post({TMemoMessage::EnterMessage, 0, 0}); }

void TMyMemo::HandlePosted() {
    while (!FPosted.empty()) {
        const TMemoMessage message = FPosted.front();
        FPosted.pop_front();
        switch (message.kind) {
            case TMemoMessage::CaretNextMessage:
                CaretNext(message.WParam);
                break;
            case TMemoMessage::CaretPreMessage:
                CaretPre();
                break;
            case TMemoMessage::CharChangeMessage:
                CharChange(message.WParam, message.LParam);
                break;
            // The space and the Enter that complete a cell take the way of typed ones.
            case TMemoMessage::SpaceMessage:
                if (FDisplayStyle == STYLE_HEX) KeyPress(QChar(u' '));
                break;
            case TMemoMessage::EnterMessage:
                if (FDisplayStyle == STYLE_HEX) KeyPress(QChar(u'\r'));
                break;
        }
    }
    if (FWatchingInput) {
        FWatchingInput = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool TMyMemo::eventFilter(QObject* watched, QEvent* e) {
    if (!FPosted.empty() && IsUserInput(e->type())) HandlePosted();
    // A click into the text style's editor gives the memo the focus, whose keys the editor then gets.
    if (FTextEditor && watched == FTextEditor->viewport() && e->type() == QEvent::MouseButtonPress)
        setFocus(Qt::MouseFocusReason);
    return TMemoTextControl::eventFilter(watched, e);
}

bool TMyMemo::event(QEvent* e) {
    if (e->type() == PostedMessagesEvent()) {
        HandlePosted();
        return true;
    }
    return TMemoTextControl::event(e);
}

void TMyMemo::CaretNext(int deltaColumns) { SetCaretPos(memo::CaretAfterDelta(Geometry(), CaretPos(), deltaColumns)); }

void TMyMemo::CaretPre() {}

void TMyMemo::CharChange(int column, int line) {
    if (line < 0 || line >= FText.LineCount()) return;
    const QString row = FText.LineText(line);
    // A lone first digit at the end of the data waits for its second digit; it is no byte yet.
    if (column < 0 || column + 1 >= row.size()) return;
    const int value = (HexDigitValue(row.at(column)) * 16 + HexDigitValue(row.at(column + 1))) % 256;
    PeplaceChar(line, column / 3, static_cast<unsigned char>(value));
}

// ---------------------------------------------------------------------------------------------- buffer edits

void TMyMemo::PeplaceChar(int line, int byteInRow, unsigned char value) {
    const memo::RowGeometry g = Geometry();
    if (g.hasGap() && byteInRow > g.bytesPerRow / 2) --byteInRow;  // cells after the gap sit one cell further on
    const unsigned long p = static_cast<unsigned long>(line) * static_cast<unsigned long>(g.bytesPerRow) +
                            static_cast<unsigned long>(byteInRow);
    if (p < FBufSize) {
        FBuf[p] = value;
        FText.BufferChanged();  // the digits shown are now the byte's
        viewport()->update();
    } else if (p == FBufSize) {
        AddChar(value);
    } else {
        // Digits past the end of the data are no bytes: show the buffer as it is.
        UpdateLines(static_cast<unsigned long>(line));
    }
}

void TMyMemo::AddChar(unsigned char value) {
    if (!Reserve(FBufSize + 1)) throw std::bad_alloc();
    FBuf[FBufSize++] = value;
    // Nothing to render: the digits are in the text already, which the rows now cover.
    FText.BufferChanged();
    TextChanged();
    Change();
}

void TMyMemo::DeleteChar(unsigned long column, unsigned long line, bool forward) {
    const memo::RowGeometry g = Geometry();
    const unsigned long cell = memo::ByteIndexAt(g, memo::Caret{int(column), int(line)});
    if ((!forward && cell == 0) || (forward ? cell : cell - 1) >= FBufSize) {
        // No byte there, only a lone digit typed past the end: drop it from the view.
        UpdateLines(line);
        return;
    }
    const unsigned long removed = forward ? cell : cell - 1;
    if (FBufSize == 1) {
        Clear();
        Change();
        return;
    }
    std::memmove(FBuf.get() + removed, FBuf.get() + removed + 1, FBufSize - removed - 1);
    --FBufSize;
    UpdateLines((!forward && column == 0) ? line - 1 : line);
}

memo::ByteRange TMyMemo::SelectedBytes() const {
    const auto caretAt = [this](qint64 position) {
        const int line = FText.LineOf(position);
        return memo::Caret{static_cast<int>(position - FText.LineStart(line)), line};
    };
    return memo::SelectedBytes(Geometry(), caretAt(SelectionStart()), caretAt(SelectionEnd()));
}

memo::Caret TMyMemo::CellOfByte(unsigned long index) const {
    const auto bytesPerRow = static_cast<unsigned long>(Geometry().bytesPerRow);
    return memo::Caret{memo::FirstDigitColumn(Geometry(), int(index % bytesPerRow)), int(index / bytesPerRow)};
}

void TMyMemo::DeleteSelectedBytes() {
    const memo::ByteRange selected = SelectedBytes();
    const unsigned long first = std::min(selected.first, FBufSize);
    const unsigned long end = std::min(selected.end, FBufSize);
    const auto bytesPerRow = static_cast<unsigned long>(Geometry().bytesPerRow);
    if (first == 0 && end == FBufSize && end > 0) {
        Clear();
        Change();
        return;
    }
    if (end > first) {
        std::memmove(FBuf.get() + first, FBuf.get() + end, FBufSize - end);
        FBufSize -= end - first;
        UpdateLines(first / bytesPerRow);
    } else if (selected.end > FBufSize) {
        UpdateLines(FBufSize / bytesPerRow);  // only a lone digit typed past the end: drop it from the view
    }
    // The caret on the cell that now shows the byte after the removed ones.
    SetCaretPos(CellOfByte(first));
}

// ---------------------------------------------------------------------------------------------- keys

bool TMyMemo::IsHexKey(QChar& c) {
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'f') {
        c = QChar(char16_t(u - 'a' + 'A'));
        return true;
    }
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
}

void TMyMemo::keyPressEvent(QKeyEvent* e) {
    if (FDisplayStyle != STYLE_HEX) {
        FTextEditor->HandleKey(e);
        return;
    }
    if (KeyDown(e)) {
        e->accept();
        return;
    }
    const bool commandHeld = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Copying, selecting and paste (which comes back through insertFromMimeData) are the base's.
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Paste) ||
        IsNavigationKey(e->key())) {
        BaseKeyPress(e);
        return;
    }
    switch (e->key()) {
        case Qt::Key_Backspace:
            if (!commandHeld) KeyPress(QChar(u'\b'));
            e->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!commandHeld) KeyPress(QChar(u'\r'));
            e->accept();
            return;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // A hex row has no place for a tab: Tab and Shift+Tab go on to the neighbouring controls, as in
            // any edit field that does not take tabs. (The base declines to move the focus from a text that
            // can be edited, so its QWidget step is asked directly.)
            if (!(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                QAbstractScrollArea::focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
                e->accept();
                return;
            }
            break;
        default:
            break;
    }
    const QString text = e->text();
    if (!commandHeld && text.size() == 1 && text.at(0).isPrint()) {
        KeyPress(text.at(0));
        e->accept();
        return;
    }
    // Everything else that would edit the text on its own (cut, undo, word and line deletion, printable
    // text with Ctrl or Alt) does nothing here; keys that type nothing go on to the parent, Escape among
    // them, although it comes with a control character as its text.
    const bool typesText = !text.isEmpty() && text.at(0).isPrint();
    const bool editsText = typesText || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
                           e->matches(QKeySequence::Redo) || e->matches(QKeySequence::DeleteStartOfWord) ||
                           e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteEndOfLine) ||
                           e->matches(QKeySequence::DeleteCompleteLine) || e->key() == Qt::Key_Delete ||
                           e->key() == Qt::Key_Insert;
    e->setAccepted(editsText);
}

bool TMyMemo::KeyDown(QKeyEvent* e) {
    if (e->modifiers() & kHeldModifiers) return false;
    const memo::RowGeometry g = Geometry();
    const memo::Caret at = CaretPos();
    switch (e->key()) {
        case Qt::Key_Home:
            verticalScrollBar()->setValue(verticalScrollBar()->minimum());
            SetCaretPos(memo::Caret{0, 0});
            return true;
        case Qt::Key_End: {
            const int lines = LinesHoldingText();
            if (lines == 0) return false;
            ScrollToBottom();
            SetCaretPos(memo::Caret{FText.LineLength(lines - 1), lines - 1});
            return true;
        }
        case Qt::Key_Left:
            PostCaretNext(memo::LeftDelta(g, at.column));
            return true;
        case Qt::Key_Right:
            PostCaretNext(memo::RightDelta(g, at.column));
            return true;
        case Qt::Key_Delete:
            if (HasSelection()) {
                if (!isReadOnly()) DeleteSelectedBytes();
            } else if (at.column % 3 == 0 && at.column != CaretLineLength()) {
                // A read-only memo shows bytes; it does not let them be removed.
                if (isReadOnly()) return true;
                DeleteChar(static_cast<unsigned long>(at.column), static_cast<unsigned long>(at.line), true);
                SetCaretPos(at);
            } else if (at.column % 3 == 1) {
                PostCaretNext(memo::RightDelta(g, at.column));
            }
            return true;
        default:
            return false;
    }
}


void TMyMemo::KeyPress(QChar c) {
    // The base control takes no typed characters in a read-only memo, and nor do the memo's own rules.
    if (isReadOnly()) return;
    const memo::RowGeometry g = Geometry();
    memo::Caret at = CaretPos();
    int lineLength = CaretLineLength();

    if (IsHexKey(c)) {
        if (HasSelection()) {
            // Typing over a selection overwrites from its first byte on.
            SetCaretPos(CellOfByte(SelectedBytes().first));
            at = CaretPos();
            lineLength = CaretLineLength();
        }
        memo::DigitAction action = memo::DigitActionAt(g, at.column, lineLength);
        if (action == memo::DigitAction::MoveToNextCell) {
            // On a separator, in the gap or at the end of a full row: the digit goes to the next cell.
            const memo::Caret next = memo::NextCellForDigit(g, at);
            if (next.line >= FText.LineCount() || next.column > FText.LineLength(next.line)) return;
            SetCaretPos(next);
            at = next;
            lineLength = CaretLineLength();
            action = memo::DigitActionAt(g, at.column, lineLength);
        }
        switch (action) {
            case memo::DigitAction::CompleteNewByte:
                PostSpace();
                PostCharChange(at.column - 1, at.line);
                TypeAtCaret(QString(c), 0);
                return;
            case memo::DigitAction::OverwriteSecond:
                PostCaretNext(memo::DeltaAfterSecondDigit(g, at.column));
                PostCharChange(at.column - 1, at.line);
                TypeAtCaret(QString(c), 1);
                return;
            case memo::DigitAction::OverwriteFirst:
                PostCharChange(at.column, at.line);
                TypeAtCaret(QString(c), 1);
                return;
            case memo::DigitAction::AppendFirst:
                TypeAtCaret(QString(c), 0);
                return;
            case memo::DigitAction::MoveToNextCell:
                return;
        }
        return;
    }

    switch (c.unicode()) {
        case u' ':
            switch (memo::SpaceActionAt(g, at.column, lineLength)) {
                case memo::SpaceAction::Discard:
                    return;
                case memo::SpaceAction::InsertThenEnter:
                    PostEnter();
                    break;
                case memo::SpaceAction::InsertThenSpace:
                    PostSpace();
                    break;
                case memo::SpaceAction::Insert:
                    break;
            }
            TypeAtCaret(QStringLiteral(" "), 0);
            return;
        case u'\r':
            // A full row inside the text (or the last one, once ended) has its line break already.
            if (memo::EnterAllowedAt(g, at.column, lineLength, at.line + 1 < FText.LineCount()))
                TypeAtCaret(QStringLiteral("\n"), 0);
            return;
        case u'\b':
            if (HasSelection()) {
                DeleteSelectedBytes();
                return;
            }
            if (!memo::BackspaceDeletes(at)) {
                PostCaretNext(-1);
                return;
            }
            DeleteChar(static_cast<unsigned long>(at.column), static_cast<unsigned long>(at.line), false);
            SetCaretPos(memo::CaretAfterBackspace(g, at));
            return;
        default:
            return;  // any other character is not part of a hex row
    }
}

// ---------------------------------------------------------------------------------------------- mouse

void TMyMemo::mousePressEvent(QMouseEvent* e) {
    BaseMousePress(e);
    // Only a press that placed the caret is snapped: a selection kept or extended by the press (a right
    // click for the context menu, Shift with a click) stays for the release to snap.
    if (FDisplayStyle != STYLE_HEX || HasSelection()) return;
    const int delta = memo::MouseDownDelta(Geometry(), CaretPos().column);
    if (delta != 0) PostCaretNext(delta);
}

void TMyMemo::mouseReleaseEvent(QMouseEvent* e) {
    BaseMouseRelease(e);
    if (FDisplayStyle != STYLE_HEX || !HasSelection()) return;
    qint64 start = SelectionStart();
    const qint64 startLineAt = FText.LineStart(FText.LineOf(start));
    start = startLineAt + memo::SelectionStartSnap(static_cast<int>(start - startLineAt));

    // The end of the selection is snapped, wherever the caret stands: a selection dragged from right to left
    // ends at the same cell boundary as the same cells dragged from left to right.
    const qint64 end = SelectionEnd();
    const int endLine = FText.LineOf(end);
    const qint64 endLineAt = FText.LineStart(endLine);
    const memo::SnapTarget snap = memo::SelectionEndSnap(Geometry(), static_cast<int>(end - endLineAt));
    qint64 snappedEnd;
    if (snap.nextLine)
        snappedEnd = endLine + 1 < FText.LineCount() ? FText.LineStart(endLine + 1) : endLineAt + FText.LineLength(endLine);
    else
        snappedEnd = endLineAt + std::min(snap.column, FText.LineLength(endLine));
    SetSelection(start, std::max(snappedEnd, start));
    // The base has already offered the unsnapped text as the X11 selection; offer whole cells instead, so
    // that a middle-click paste of it is hex that the memo accepts.
    OfferSelectionForMiddleClick();
}

// ---------------------------------------------------------------------------------------------- other input

void TMyMemo::inputMethodEvent(QInputMethodEvent* e) {
    if (FDisplayStyle == STYLE_HEX) {
        e->accept();  // composed text has no place in a hex row
        return;
    }
    FTextEditor->HandleInputMethod(e);
}

QVariant TMyMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (FDisplayStyle == STYLE_TXT) return FTextEditor->inputMethodQuery(query);
    return TMemoTextControl::inputMethodQuery(query);
}

void TMyMemo::focusInEvent(QFocusEvent* e) {
    TMemoTextControl::focusInEvent(e);
    if (FDisplayStyle == STYLE_TXT) FTextEditor->HandleFocus(e);
}

void TMyMemo::focusOutEvent(QFocusEvent* e) {
    TMemoTextControl::focusOutEvent(e);
    if (FDisplayStyle == STYLE_TXT) FTextEditor->HandleFocus(e);
}

bool TMyMemo::focusNextPrevChild(bool next) {
    // An editable text keeps Tab for itself, as text editors do; a hex row has no place for it.
    if (FDisplayStyle == STYLE_TXT && !FTextEditor->isReadOnly()) return false;
    return TMemoTextControl::focusNextPrevChild(next);
}

void TMyMemo::contextMenuEvent(QContextMenuEvent* e) {
    // The standard menu without the entries that would edit the text behind the buffer's back. (In the
    // text style the editor over the view has its own.)
    std::unique_ptr<QMenu> menu(CreateStandardContextMenu());
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-delete") ||
            name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo"))
            action->setEnabled(false);
    }
    menu->exec(e->globalPos());
}

void TMyMemo::AddCopyActions(QMenu* menu) {
    menu->addSeparator();
    QAction* copyAction = menu->addAction(QStringLiteral("复制"), this, &TMyMemo::copy);
    menu->addAction(QStringLiteral("全选"), this, &TMyMemo::selectAll);
    connect(menu, &QMenu::aboutToShow, copyAction, [this, copyAction] { copyAction->setEnabled(HasSelection()); });
}

void TMyMemo::dragEnterEvent(QDragEnterEvent* e) {
    if (FDisplayStyle == STYLE_HEX) {
        e->ignore();
        return;
    }
    TMemoTextControl::dragEnterEvent(e);
}

void TMyMemo::dragMoveEvent(QDragMoveEvent* e) {
    if (FDisplayStyle == STYLE_HEX) {
        e->ignore();
        return;
    }
    TMemoTextControl::dragMoveEvent(e);
}

void TMyMemo::dropEvent(QDropEvent* e) {
    if (FDisplayStyle == STYLE_HEX) {
        e->ignore();
        return;
    }
    TMemoTextControl::dropEvent(e);
}

bool TMyMemo::canInsertFromMimeData(const QMimeData* source) const {
    if (FDisplayStyle == STYLE_HEX) return source->hasText() && !ParsePastedHex(source->text()).empty();
    return TMemoTextControl::canInsertFromMimeData(source);
}

void TMyMemo::insertFromMimeData(const QMimeData* source) {
    if (FDisplayStyle != STYLE_HEX) return;  // the text style's editor pastes for itself
    if (!isReadOnly() && source->hasText()) PasteHex(source->text());
}

bool TMyMemo::PasteHex(const QString& text) {
    const std::vector<unsigned char> bytes = ParsePastedHex(text);
    if (bytes.empty()) return false;
    const memo::RowGeometry g = Geometry();
    memo::Caret at = CaretPos();
    if (HasSelection()) {
        // Pasting over a selection starts at its first cell.
        const int line = FText.LineOf(SelectionStart());
        at = memo::Caret{static_cast<int>(SelectionStart() - FText.LineStart(line)), line};
    }
    const memo::ColumnKind kind = memo::KindOfColumn(g, at.column);
    if (kind != memo::ColumnKind::FirstDigit && kind != memo::ColumnKind::SecondDigit) at = memo::NextCellForDigit(g, at);
    const unsigned long start = std::min(memo::ByteIndexAt(g, at), FBufSize);
    const unsigned long end = start + static_cast<unsigned long>(bytes.size());
    const unsigned long newSize = std::max(FBufSize, end);

    if (!Reserve(newSize)) throw std::bad_alloc();
    std::memcpy(FBuf.get() + start, bytes.data(), bytes.size());
    FBufSize = newSize;

    const auto bytesPerRow = static_cast<unsigned long>(g.bytesPerRow);
    UpdateLines(start / bytesPerRow);
    SetCaretPos(memo::Caret{memo::FirstDigitColumn(g, int(end % bytesPerRow)), int(end / bytesPerRow)});
    return true;
}

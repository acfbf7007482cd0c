// Editing in the hex style: the caret moves digit by digit, typed digits overwrite cells or append bytes,
// Delete and Backspace remove whole bytes, clicks and drags snap to cells. The base control handles an
// event first where it places the caret; the corrections that must see its result are posted to the memo
// itself and run after the current event, before any further key or mouse input (CaretNext, CharChange, and
// the space or Enter that completes a cell).
//
// Edits the base control would make on its own in the hex style are kept in step with the buffer: hex text
// pasted (read as the hex fields read it) overwrites bytes from the caret's byte on; cut, word deletion,
// drag and drop and input-method text are refused; undo is off; Tab moves the focus on. In the text style
// everything goes to the base control unchanged.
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
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "components/MyMemo.h"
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
std::vector<unsigned char> ParsePastedHex(const QString& text) {
    const std::optional<QString> digits = hexpaste::HexDigitsOf(text);
    if (!digits || digits->size() % 2 != 0) return {};
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(digits->size() / 2));
    for (qsizetype i = 0; i < digits->size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(HexDigitValue(digits->at(i)) * 16 + HexDigitValue(digits->at(i + 1))));
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- caret

memo::Caret TMyMemo::CaretPos() const {
    const QTextCursor c = textCursor();
    return memo::Caret{c.positionInBlock(), c.blockNumber()};
}

void TMyMemo::SetCaretPos(memo::Caret at) {
    const QTextDocument* doc = document();
    QTextCursor c(document());
    const QTextBlock block = doc->findBlockByNumber(at.line);
    if (block.isValid())
        c.setPosition(block.position() + std::clamp(at.column, 0, block.length() - 1));
    else
        c.movePosition(QTextCursor::End);
    setTextCursor(c);
}

int TMyMemo::CaretLineLength() const { return textCursor().block().length() - 1; }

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
    return QPlainTextEdit::eventFilter(watched, e);
}

bool TMyMemo::event(QEvent* e) {
    if (e->type() == PostedMessagesEvent()) {
        HandlePosted();
        return true;
    }
    return QPlainTextEdit::event(e);
}

void TMyMemo::CaretNext(int deltaColumns) { SetCaretPos(memo::CaretAfterDelta(Geometry(), CaretPos(), deltaColumns)); }

void TMyMemo::CaretPre() {}

void TMyMemo::CharChange(int column, int line) {
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid()) return;
    const QString row = block.text();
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
    } else if (p == FBufSize) {
        AddChar(value);
    } else {
        // Digits past the end of the data are no bytes: show the buffer as it is.
        UpdateLines(static_cast<unsigned long>(line));
    }
}

void TMyMemo::AddChar(unsigned char value) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[FBufSize + 1]);
    if (FBufSize) std::memcpy(block.get(), FBuf.get(), FBufSize);
    block[FBufSize] = value;
    ReplaceBuffer(std::move(block), FBufSize + 1);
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
    std::unique_ptr<unsigned char[]> block(new unsigned char[FBufSize - 1]);
    std::memcpy(block.get(), FBuf.get(), removed);
    std::memcpy(block.get() + removed, FBuf.get() + removed + 1, FBufSize - removed - 1);
    ReplaceBuffer(std::move(block), FBufSize - 1);
    UpdateLines((!forward && column == 0) ? line - 1 : line);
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
        QPlainTextEdit::keyPressEvent(e);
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
        QPlainTextEdit::keyPressEvent(e);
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
            SetCaretPos(memo::Caret{document()->findBlockByNumber(lines - 1).length() - 1, lines - 1});
            return true;
        }
        case Qt::Key_Left:
            PostCaretNext(memo::LeftDelta(g, at.column));
            return true;
        case Qt::Key_Right:
            PostCaretNext(memo::RightDelta(g, at.column));
            return true;
        case Qt::Key_Delete:
            if (at.column % 3 == 0 && at.column != CaretLineLength()) {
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

namespace {

// Puts text at the caret, replacing `replace` characters after it (and never a selection).
void TypeAtCaret(QPlainTextEdit& edit, const QString& text, int replace) {
    QTextCursor c = edit.textCursor();
    const int at = c.position();
    c.setPosition(at);
    if (replace > 0) c.setPosition(std::min(at + replace, edit.document()->characterCount() - 1), QTextCursor::KeepAnchor);
    c.insertText(text);
    edit.setTextCursor(c);
}

}  // namespace

void TMyMemo::KeyPress(QChar c) {
    // The base control takes no typed characters in a read-only memo, and nor do the memo's own rules.
    if (isReadOnly()) return;
    const memo::RowGeometry g = Geometry();
    memo::Caret at = CaretPos();
    int lineLength = CaretLineLength();

    if (IsHexKey(c)) {
        memo::DigitAction action = memo::DigitActionAt(g, at.column, lineLength);
        if (action == memo::DigitAction::MoveToNextCell) {
            // On a separator, in the gap or at the end of a full row: the digit goes to the next cell.
            const memo::Caret next = memo::NextCellForDigit(g, at);
            const QTextBlock block = document()->findBlockByNumber(next.line);
            if (!block.isValid() || next.column > block.length() - 1) return;
            SetCaretPos(next);
            at = next;
            lineLength = CaretLineLength();
            action = memo::DigitActionAt(g, at.column, lineLength);
        }
        switch (action) {
            case memo::DigitAction::CompleteNewByte:
                PostSpace();
                PostCharChange(at.column - 1, at.line);
                TypeAtCaret(*this, QString(c), 0);
                return;
            case memo::DigitAction::OverwriteSecond:
                PostCaretNext(memo::DeltaAfterSecondDigit(g, at.column));
                PostCharChange(at.column - 1, at.line);
                TypeAtCaret(*this, QString(c), 1);
                return;
            case memo::DigitAction::OverwriteFirst:
                PostCharChange(at.column, at.line);
                TypeAtCaret(*this, QString(c), 1);
                return;
            case memo::DigitAction::AppendFirst:
                TypeAtCaret(*this, QString(c), 0);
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
            TypeAtCaret(*this, QStringLiteral(" "), 0);
            return;
        case u'\r':
            // A full row inside the text (or the last one, once ended) has its line break already.
            if (memo::EnterAllowedAt(g, at.column, lineLength, textCursor().block().next().isValid()))
                TypeAtCaret(*this, QStringLiteral("\n"), 0);
            return;
        case u'\b':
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
    if (FDisplayStyle == STYLE_HEX && e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier) &&
        textCursor().hasSelection()) {
        // A press inside a selection would start dragging the text away; in the hex view it only places the
        // caret. The view must not scroll before the base maps the click to a character.
        const int h = horizontalScrollBar()->value();
        const int v = verticalScrollBar()->value();
        QTextCursor c = textCursor();
        c.clearSelection();
        setTextCursor(c);
        horizontalScrollBar()->setValue(h);
        verticalScrollBar()->setValue(v);
    }
    QPlainTextEdit::mousePressEvent(e);
    // Only a press that placed the caret is snapped: a selection kept or extended by the press (a right
    // click for the context menu, Shift with a click) stays for the release to snap.
    if (FDisplayStyle != STYLE_HEX || textCursor().hasSelection()) return;
    const int delta = memo::MouseDownDelta(Geometry(), CaretPos().column);
    if (delta != 0) PostCaretNext(delta);
}

void TMyMemo::mouseReleaseEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseReleaseEvent(e);
    if (FDisplayStyle != STYLE_HEX || !textCursor().hasSelection()) return;
    const QTextDocument* doc = document();
    const QTextCursor selection = textCursor();

    int start = selection.selectionStart();
    const QTextBlock startBlock = doc->findBlock(start);
    start = startBlock.position() + memo::SelectionStartSnap(start - startBlock.position());

    // The end of the selection is snapped, wherever the caret stands: a selection dragged from right to left
    // ends at the same cell boundary as the same cells dragged from left to right.
    const int end = selection.selectionEnd();
    const QTextBlock endBlock = doc->findBlock(end);
    const memo::SnapTarget snap = memo::SelectionEndSnap(Geometry(), end - endBlock.position());
    int snappedEnd;
    if (snap.nextLine)
        snappedEnd = endBlock.next().isValid() ? endBlock.next().position() : endBlock.position() + endBlock.length() - 1;
    else
        snappedEnd = endBlock.position() + std::min(snap.column, endBlock.length() - 1);

    QTextCursor snapped(document());
    snapped.setPosition(start);
    snapped.setPosition(std::max(snappedEnd, start), QTextCursor::KeepAnchor);
    setTextCursor(snapped);
    // The base has already offered the unsnapped text as the X11 selection; offer whole cells instead, so
    // that a middle-click paste of it is hex that the memo accepts.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (snapped.hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

// ---------------------------------------------------------------------------------------------- other input

void TMyMemo::inputMethodEvent(QInputMethodEvent* e) {
    if (FDisplayStyle == STYLE_HEX) {
        e->accept();  // composed text has no place in a hex row
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void TMyMemo::contextMenuEvent(QContextMenuEvent* e) {
    if (FDisplayStyle != STYLE_HEX) {
        QPlainTextEdit::contextMenuEvent(e);
        return;
    }
    // The standard menu without the entries that would edit the text behind the buffer's back.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(e->pos()));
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
    connect(menu, &QMenu::aboutToShow, copyAction, [this, copyAction] { copyAction->setEnabled(textCursor().hasSelection()); });
}

void TMyMemo::dragEnterEvent(QDragEnterEvent* e) {
    if (FDisplayStyle == STYLE_HEX) {
        e->ignore();
        return;
    }
    QPlainTextEdit::dragEnterEvent(e);
}

void TMyMemo::dragMoveEvent(QDragMoveEvent* e) {
    if (FDisplayStyle == STYLE_HEX) {
        e->ignore();
        return;
    }
    QPlainTextEdit::dragMoveEvent(e);
}

void TMyMemo::dropEvent(QDropEvent* e) {
    if (FDisplayStyle == STYLE_HEX) {
        e->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(e);
}

bool TMyMemo::canInsertFromMimeData(const QMimeData* source) const {
    if (FDisplayStyle == STYLE_HEX) return source->hasText() && !ParsePastedHex(source->text()).empty();
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void TMyMemo::insertFromMimeData(const QMimeData* source) {
    if (FDisplayStyle != STYLE_HEX) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    if (!isReadOnly() && source->hasText()) PasteHex(source->text());
}

bool TMyMemo::PasteHex(const QString& text) {
    const std::vector<unsigned char> bytes = ParsePastedHex(text);
    if (bytes.empty()) return false;
    const memo::RowGeometry g = Geometry();
    memo::Caret at = CaretPos();
    if (textCursor().hasSelection()) {
        // Pasting over a selection starts at its first cell.
        const QTextCursor c = textCursor();
        const QTextBlock block = document()->findBlock(c.selectionStart());
        at = memo::Caret{c.selectionStart() - block.position(), block.blockNumber()};
    }
    const memo::ColumnKind kind = memo::KindOfColumn(g, at.column);
    if (kind != memo::ColumnKind::FirstDigit && kind != memo::ColumnKind::SecondDigit) at = memo::NextCellForDigit(g, at);
    const unsigned long start = std::min(memo::ByteIndexAt(g, at), FBufSize);
    const unsigned long end = start + static_cast<unsigned long>(bytes.size());
    const unsigned long newSize = std::max(FBufSize, end);

    std::unique_ptr<unsigned char[]> block(new unsigned char[newSize]);
    if (FBufSize) std::memcpy(block.get(), FBuf.get(), FBufSize);
    std::memcpy(block.get() + start, bytes.data(), bytes.size());
    ReplaceBuffer(std::move(block), newSize);

    const auto bytesPerRow = static_cast<unsigned long>(g.bytesPerRow);
    UpdateLines(start / bytesPerRow);
    SetCaretPos(memo::Caret{memo::FirstDigitColumn(g, int(end % bytesPerRow)), int(end / bytesPerRow)});
    return true;
}

// The hex memo's events mapped onto its editor (MemoHexEditor.h): the base control handles an event first
// where it places the caret; the editor's rules then correct the caret, the selection or the buffer, and
// the corrections that must see the text as the event left it run after the current event, before any
// further key or mouse input.
//
// Edits the base control would make on its own in the hex style are kept in step with the buffer: hex text
// pasted overwrites bytes from the caret's byte on; cut, word deletion, drag and drop and input-method text
// are refused; undo is off; Tab moves the focus on. In the text style everything goes unchanged to the
// ordinary text editor that the memo shows over its rows.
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

bool IsPastedHex(const QString& text) {
    const std::optional<std::vector<unsigned char>> bytes = hexpaste::BytesOf(text);
    return bytes && !bytes->empty();
}

}  // namespace

// ---------------------------------------------------------------------------------------------- corrections

void TMyMemo::WatchInputForCorrections() {
    if (FWatchingInput) return;
    // Input already waiting in the queue would be handed to the widgets before a posted event: watch for
    // it and handle the corrections first. The posted event covers the case of no input at all.
    FWatchingInput = true;
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::postEvent(this, new QEvent(PostedMessagesEvent()));
}

void TMyMemo::HandlePosted() {
    FEditor.RunCorrections();
    if (FWatchingInput) {
        FWatchingInput = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool TMyMemo::eventFilter(QObject* watched, QEvent* e) {
    if (FEditor.CorrectionsPending() && IsUserInput(e->type())) HandlePosted();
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

// ---------------------------------------------------------------------------------------------- keys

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
    switch (e->key()) {
        case Qt::Key_Home: return FEditor.KeyDown(memo::HexEditor::Key::Home);
        case Qt::Key_End: return FEditor.KeyDown(memo::HexEditor::Key::End);
        case Qt::Key_Left: return FEditor.KeyDown(memo::HexEditor::Key::Left);
        case Qt::Key_Right: return FEditor.KeyDown(memo::HexEditor::Key::Right);
        case Qt::Key_Delete: return FEditor.KeyDown(memo::HexEditor::Key::Delete);
        default: return false;
    }
}

// ---------------------------------------------------------------------------------------------- mouse

void TMyMemo::mousePressEvent(QMouseEvent* e) {
    BaseMousePress(e);
    // Only a press that placed the caret is snapped: a selection kept or extended by the press (a right
    // click for the context menu, Shift with a click) stays for the release to snap.
    if (FDisplayStyle != STYLE_HEX || HasSelection()) return;
    FEditor.AfterClick();
}

void TMyMemo::mouseReleaseEvent(QMouseEvent* e) {
    BaseMouseRelease(e);
    if (FDisplayStyle != STYLE_HEX || !HasSelection()) return;
    FEditor.AfterMouseSelection();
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
    if (FDisplayStyle == STYLE_HEX) return source->hasText() && IsPastedHex(source->text());
    return TMemoTextControl::canInsertFromMimeData(source);
}

void TMyMemo::insertFromMimeData(const QMimeData* source) {
    if (FDisplayStyle != STYLE_HEX) return;  // the text style's editor pastes for itself
    if (!isReadOnly() && source->hasText()) FEditor.Paste(source->text());
}

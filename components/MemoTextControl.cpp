/*
 * Ties a read-mostly text view together: events become caret and selection moves, scrolling or
 * painting, all over a text model and a selection that the control only points to. Caret moves by
 * key and by program end in CaretMoved, which scrolls first, then restarts the blink, repaints and
 * tells accessibility. Pixels and positions are converted by CursorRect and PositionAt, which
 * share the margin, the cell size and the scroll bars' values. The vertical bar counts lines and
 * the horizontal one pixels. SetDocument has to come before painting, input or any other call that
 * reads the text.
 */
#include "components/MemoTextControl.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <climits>
#include <cmath>
#include <memory>

#include "components/MemoAccessible.h"
#include "components/MemoClipboard.h"
#include "components/MemoCursor.h"
#include "components/MemoPainter.h"

TMemoTextControl::TMemoTextControl(QWidget* parent) : QAbstractScrollArea(parent), m_mouse(*this) {
    memoaccess::InstallFactory();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setInputMethodHints(Qt::ImhMultiLine);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // Qt fills the viewport with the Base colour before each paint; PaintRows draws only text and
    // selection bands and relies on this to erase the old rows.
    viewport()->setAutoFillBackground(true);
    // The horizontal bar moves in pixels, so a step of 1 would hardly be seen; the vertical bar
    // moves in lines, where 1 is a whole row.
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(1);
}

TMemoTextControl::~TMemoTextControl() = default;

// ---------------------------------------------------------------------------------------------- geometry

qreal TMemoTextControl::CharWidthPx() const { return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')); }

// Never 0, because VisibleLines and PositionAt divide by it.
int TMemoTextControl::LineHeightPx() const { return std::max(1, fontMetrics().height()); }

// Counts whole rows only: a viewport 100 pixels high with rows of 16 gives (100 - 8) / 16 = 5,
// though part of a sixth is painted. At least 1, so that paging and scrolling still work in a tiny
// view.
int TMemoTextControl::VisibleLines() const {
    return std::max(1, (viewport()->height() - 2 * kMarginPx) / LineHeightPx());
}

int TMemoTextControl::FirstVisibleLine() const { return verticalScrollBar()->value(); }

// Out-of-range input lands on the nearest valid place. A column equal to the line's length is
// allowed and means just before the line break. The clamp needs a text of at least one line.
qint64 TMemoTextControl::PositionOf(int line, int column) const {
    line = std::clamp(line, 0, m_text->LineCount() - 1);
    return m_text->LineStart(line) + std::clamp(column, 0, m_text->LineLength(line));
}

// The column is multiplied by the fractional cell width and rounded once, so the error does not
// add up along the row: at 7.4 pixels a cell, column 10 lies 74 pixels in, not 70. A position
// scrolled out of view gives a rectangle outside the viewport, which EnsureCaretVisible depends
// on.
QRect TMemoTextControl::CursorRect(qint64 position) const {
    const int line = m_text->LineOf(position);
    const qint64 column = position - m_text->LineStart(line);
    const int x = kMarginPx - horizontalScrollBar()->value() + static_cast<int>(std::lround(column * CharWidthPx()));
    const int y = kMarginPx + (line - FirstVisibleLine()) * LineHeightPx();
    return QRect(x, y, 1, LineHeightPx());
}

qint64 TMemoTextControl::PositionAt(QPoint viewportPoint) const {
    const int dy = viewportPoint.y() - kMarginPx;
    // Below the last line (a short text in a tall view) is the end of the text, wherever the pointer is.
    if (dy >= 0 && FirstVisibleLine() + dy / LineHeightPx() >= m_text->LineCount()) return m_text->Length();
    // A point above the text, as in a drag out of the view, counts as the first visible line.
    const int line = std::clamp(FirstVisibleLine() + (dy < 0 ? 0 : dy / LineHeightPx()), 0, m_text->LineCount() - 1);
    const qreal x = viewportPoint.x() - kMarginPx + horizontalScrollBar()->value();
    // Rounds to the nearest gap between characters, not down to the cell: with cells of 8 pixels,
    // x = 19 gives column 2 and x = 21 gives column 3.
    const int column = static_cast<int>(std::lround(x / CharWidthPx()));
    return m_text->LineStart(line) + std::clamp(column, 0, m_text->LineLength(line));
}

void TMemoTextControl::UpdateScrollRanges() {
    // A resize or font change can arrive before SetDocument has supplied the text.
    if (!m_text) return;
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(VisibleLines());
    // The largest value puts the last line at the bottom of the view: 1000 lines with 40 visible
    // scroll to 960 at most.
    v->setRange(0, std::max(0, m_text->LineCount() - VisibleLines()));
    const int lines = m_text->LineCount();
    // With several lines the width is that of a full row, so no line has to be measured. The extra
    // column leaves room for the caret at the row's end and for a selected line break.
    const int widestColumns = lines > 1 ? m_text->Geometry().rowLengthColumns + 1 : m_text->LineLength(0) + 1;
    const int widthPx = static_cast<int>(std::ceil(widestColumns * CharWidthPx())) + 2 * kMarginPx;
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(viewport()->width());
    h->setRange(0, std::max(0, widthPx - viewport()->width()));
}

// Scrolls by the least that brings the caret into view and leaves the bars alone when it is there
// already, so moves within the view do not shift the text.
void TMemoTextControl::EnsureCaretVisible() {
    const int line = CaretLine();
    QScrollBar* v = verticalScrollBar();
    if (line < v->value())
        v->setValue(line);
    else if (line >= v->value() + VisibleLines())
        v->setValue(line - VisibleLines() + 1);
    const QRect caret = CursorRect(m_selection->position);
    QScrollBar* h = horizontalScrollBar();
    // A margin is kept beside the caret: at scroll value 200 with the caret at -50, the new value
    // is 146 and the caret shows at 4.
    if (caret.left() < 0)
        h->setValue(h->value() + caret.left() - kMarginPx);
    else if (caret.right() >= viewport()->width())
        h->setValue(h->value() + caret.right() - viewport()->width() + kMarginPx + 1);
}

void TMemoTextControl::TextChanged() {
    // Both ends are clamped before the scroll ranges change, because a smaller range can scroll
    // the view at once and notify accessibility, which must not meet a selection past the end of
    // the text.
    m_selection->anchor = std::clamp<qint64>(m_selection->anchor, 0, m_text->Length());
    m_selection->position = std::clamp<qint64>(m_selection->position, 0, m_text->Length());
    UpdateScrollRanges();
    viewport()->update();
    memoaccess::NotifyChanged(this, true);
}

void TMemoTextControl::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRanges();
}

// Replaces the base's handling and repaints the whole viewport, whatever the distance. The
// accessible text begins at the first row on screen, so a scroll changes it too and is reported as
// a change of text.
void TMemoTextControl::scrollContentsBy(int, int) {
    viewport()->update();
    memoaccess::NotifyChanged(this, true);
}

void TMemoTextControl::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    // Cell width and line height follow the font, so the ranges are worked out again; the
    // Ctrl+wheel zoom relies on this after its setFont.
    if (e->type() == QEvent::FontChange) {
        UpdateScrollRanges();
        viewport()->update();
    }
}

// ---------------------------------------------------------------------------------------------- caret

void TMemoTextControl::SetCaretPosition(qint64 position, bool keepAnchor) {
    // Read before the caret moves, so that CaretMoved also reports a selection that this move
    // removes.
    const bool hadSelection = HasSelection();
    m_selection->position = std::clamp<qint64>(position, 0, m_text->Length());
    if (!keepAnchor) m_selection->anchor = m_selection->position;
    CaretMoved(hadSelection);
}

void TMemoTextControl::CaretMoved(bool hadSelection) {
    // Has to come first: it may scroll, and the offset reported below counts from the first
    // visible line.
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    if (hadSelection || HasSelection()) memoaccess::NotifyChanged(this, false);
    // Offsets of the accessible text count from the first row on screen.
    const qint64 offset = m_selection->position - m_text->LineStart(FirstVisibleLine());
    memoaccess::NotifyCaretMoved(this, static_cast<int>(std::clamp<qint64>(offset, 0, INT_MAX)));
}

void TMemoTextControl::SetSelection(qint64 anchor, qint64 position) {
    m_selection->anchor = std::clamp<qint64>(anchor, 0, m_text->Length());
    SetCaretPosition(position, true);
}

void TMemoTextControl::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    // Input methods serve a text that can be edited only.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

// Starts each cycle with the caret shown, so it stays solid while keys keep moving it. The flash
// time covers on and off together, so 1000 ms toggles every 500 ms; a time of 0 or less leaves the
// caret steadily on.
void TMemoTextControl::RestartBlink() {
    m_caretShown = true;
    const int flashMs = QApplication::cursorFlashTime();
    if (hasFocus() && flashMs > 0)
        m_blink.start(flashMs / 2, this);
    else
        m_blink.stop();
}

void TMemoTextControl::timerEvent(QTimerEvent* e) {
    // The mouse selection's timers run on this control as well, so they are offered their event
    // before the blink timer is compared.
    if (m_mouse.HandleTimer(e->timerId())) return;
    if (e->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    m_caretShown = !m_caretShown;
    // Only the caret's strip is repainted, widened by a pixel on each side, so a blink does not
    // redraw the other rows.
    viewport()->update(CursorRect(m_selection->position).adjusted(-1, 0, 1, 0));
}

void TMemoTextControl::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    RestartBlink();
    viewport()->update();
}

void TMemoTextControl::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------- painting

void TMemoTextControl::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    painter.setFont(font());
    // The left edge takes the horizontal scroll off the margin and goes negative: scrolled by 100
    // pixels, column 0 lies at -96.
    const memo::RowArea area{FirstVisibleLine(), qreal(kMarginPx - horizontalScrollBar()->value()), kMarginPx, viewport()->height(),
                             CharWidthPx(), LineHeightPx(), fontMetrics().ascent()};
    memo::PaintRows(painter, *m_text, area, SelectionStart(), SelectionEnd(),
                    memo::RowColours{pal.color(QPalette::Text), pal.color(group, QPalette::Highlight),
                                     pal.color(group, QPalette::HighlightedText)});
    // Drawn after the rows, or a selection band would cover it.
    if (hasFocus() && m_caretShown && !m_readOnly) painter.fillRect(CursorRect(m_selection->position), pal.color(QPalette::Text));
}

// ---------------------------------------------------------------------------------------------- keys

namespace {

// The standard keys of a text control's caret moves, without and with Shift, and the cursor's action for them.
struct KeyMove {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    memo::CursorAction action;
};

// Rows are tried from the top and the first match wins. Each text line is one block here, so the
// block keys share the actions of the line keys.
const KeyMove kKeyMoves[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, memo::CursorAction::NextChar},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, memo::CursorAction::PreviousChar},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, memo::CursorAction::NextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, memo::CursorAction::PreviousWord},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, memo::CursorAction::NextLine},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, memo::CursorAction::PreviousLine},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, memo::CursorAction::NextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, memo::CursorAction::PreviousPage},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, memo::CursorAction::StartOfLine},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, memo::CursorAction::EndOfLine},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, memo::CursorAction::StartOfLine},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, memo::CursorAction::EndOfLine},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, memo::CursorAction::StartOfText},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, memo::CursorAction::EndOfText},
};

}  // namespace

void TMemoTextControl::BaseKeyPress(QKeyEvent* e) {
    // Copy and Select All come before the read-only branch because they work in both modes; Paste
    // comes after it and is reached only when the text can be edited.
    if (e->matches(QKeySequence::Copy)) {
        copy();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        e->accept();
        return;
    }
    if (m_readOnly) {
        // A read-only text has no keyboard caret and selects by the mouse only. Home and End (Ctrl with
        // them or not) scroll to the top and the bottom; the page keys and the arrows (with any modifier)
        // scroll as in any scroll area; other keys go on.
        const bool toTop = e->matches(QKeySequence::MoveToStartOfDocument) ||
                           (e->key() == Qt::Key_Home && e->modifiers() == Qt::NoModifier);
        const bool toBottom = e->matches(QKeySequence::MoveToEndOfDocument) ||
                              (e->key() == Qt::Key_End && e->modifiers() == Qt::NoModifier);
        if (toTop || toBottom) {
            verticalScrollBar()->triggerAction(toTop ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
            e->accept();
            return;
        }
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        paste();
        e->accept();
        return;
    }
    MoveCaretByKey(e);
}

void TMemoTextControl::MoveCaretByKey(QKeyEvent* e) {
    const KeyMove* found = nullptr;
    bool select = false;
    for (const KeyMove& k : kKeyMoves) {
        if (e->matches(k.move)) {
            found = &k;
        } else if (e->matches(k.select)) {
            found = &k;
            select = true;
        }
        if (found) break;
    }
    if (!found) {
        // An ignored key is passed on by Qt to the parent widget, so shortcuts and dialog keys
        // that mean nothing here still work.
        e->ignore();
        return;
    }
    e->accept();
    memo::TextCursor cursor(*m_text, m_selection->position, m_wantedColumn);
    // Move changes only the local cursor; the control's caret and kept column are updated from it
    // below.
    const int scrollLines = cursor.Move(found->action, select, VisibleLines());
    // A page up or down scrolls the view by the page; the caret then shows where it went.
    if (scrollLines != 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + scrollLines);
    // Follows the page scroll, so the view is scrolled again only if the caret still lies outside
    // it. The bar stops at its ends, where the view moves by less than a page.
    SetCaretPosition(cursor.Position(), select);
    m_wantedColumn = cursor.WantedColumn();
    if (select) OfferSelectionForMiddleClick();
}

// ---------------------------------------------------------------------------------------------- mouse

void TMemoTextControl::BaseMousePress(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;  // the right button's menu and the middle's paste come later
    // A click chooses a new column, so the one kept from earlier Up and Down moves is dropped.
    m_wantedColumn = -1;
    m_mouse.Press(e);
}

void TMemoTextControl::BaseMouseMove(QMouseEvent* e) { m_mouse.Move(e); }

void TMemoTextControl::BaseMouseRelease(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_mouse.Release();
        // Offered once the button is up, not on each move, so a long drag does not build the
        // clipboard data again and again.
        OfferSelectionForMiddleClick();
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (e->button() == Qt::MiddleButton && !m_readOnly && clipboard->supportsSelection()) {
        // The X11 way of pasting: the system's selection, at the point clicked.
        m_mouse.Forget();
        // The caret is placed before inserting, since the text goes in at the caret.
        SetCaretPosition(PositionAt(e->position().toPoint()));
        // insertFromMimeData refuses what it cannot take; asking canInsertFromMimeData first would read a
        // long text twice.
        const QMimeData* selection = clipboard->mimeData(QClipboard::Selection);
        if (selection && selection->hasText()) insertFromMimeData(selection);
    }
}

void TMemoTextControl::BaseMouseDoubleClick(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    m_mouse.DoubleClick(e);
    OfferSelectionForMiddleClick();
}

// ---------------------------------------------------------------------------------------------- clipboard

QMimeData* TMemoTextControl::createMimeDataFromSelection() const {
    return memo::MimeDataOf(*m_text, SelectionStart(), SelectionEnd());
}

bool TMemoTextControl::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

// Does nothing at this level. Both paste() and the middle click hand their data to this virtual,
// so a class that accepts text overrides it.
void TMemoTextControl::insertFromMimeData(const QMimeData*) {}

void TMemoTextControl::copy() {
    // Without a selection the clipboard keeps what it had. The clipboard takes ownership of the
    // new data.
    if (HasSelection()) QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void TMemoTextControl::selectAll() {
    // The caret goes to the end of the text, but the view stays where it is.
    m_selection->anchor = 0;
    // The ends are written directly because SetCaretPosition would scroll to the caret through
    // CaretMoved.
    m_selection->position = m_text->Length();
    m_wantedColumn = -1;
    RestartBlink();
    viewport()->update();
    memoaccess::NotifyChanged(this, false);
    OfferSelectionForMiddleClick();
}

void TMemoTextControl::paste() {
    const QMimeData* source = QGuiApplication::clipboard()->mimeData();
    if (!m_readOnly && source && source->hasText()) insertFromMimeData(source);
}

void TMemoTextControl::OfferSelectionForMiddleClick() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Where the platform has no such selection, as on Windows, this does nothing; an empty
    // selection leaves the last one offered in place.
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

// The caller deletes the menu; being a child of the control, it is otherwise kept until the
// control goes. Which entries are enabled is settled here from the present selection and
// clipboard, so a menu is built for each use.
QMenu* TMemoTextControl::CreateStandardContextMenu() {
    auto* menu = new QMenu(this);
    const auto add = [&](const char* caption, const char* name, QKeySequence::StandardKey key, bool enabled) {
        // The captions are looked up in the translation context of Qt's own text widgets, so their
        // spelling, ampersands included, has to match Qt's for a translation to be found.
        QString text = QCoreApplication::translate("QWidgetTextControl", caption);
        const QKeySequence shortcut(key);
        // Text after a tab is shown in the menu's shortcut column without registering a shortcut;
        // the keys themselves are handled in BaseKeyPress. UnknownKey yields an empty sequence, so
        // Delete shows none.
        if (!shortcut.isEmpty()) text += QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        return action;
    };
    // A read-only text offers only what reads it: Copy and Select All.
    if (!m_readOnly) {
        add("&Undo", "edit-undo", QKeySequence::Undo, false);
        add("&Redo", "edit-redo", QKeySequence::Redo, false);
        menu->addSeparator();
        add("Cu&t", "edit-cut", QKeySequence::Cut, false);
    }
    connect(add("&Copy", "edit-copy", QKeySequence::Copy, HasSelection()), &QAction::triggered, this, &TMemoTextControl::copy);
    if (!m_readOnly) {
        const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
        connect(add("&Paste", "edit-paste", QKeySequence::Paste, clipboard && canInsertFromMimeData(clipboard)),
                &QAction::triggered, this, &TMemoTextControl::paste);
        add("Delete", "edit-delete", QKeySequence::UnknownKey, false);
    }
    menu->addSeparator();
    connect(add("Select All", "select-all", QKeySequence::SelectAll, m_text->Length() > 0), &QAction::triggered, this,
            &TMemoTextControl::selectAll);
    return menu;
}

void TMemoTextControl::wheelEvent(QWheelEvent* e) {
    // Ctrl with the wheel zooms a read-only text, a point of the font size a notch; otherwise it scrolls.
    if (m_readOnly && (e->modifiers() & Qt::ControlModifier)) {
        // A wheel notch is 120 units: one notch up takes 10 points to 11, and a finer step of 30
        // adds a quarter point. A result of 0 or less is dropped, but the event is still accepted,
        // so the view does not scroll instead.
        const qreal pointSize = font().pointSizeF() + e->angleDelta().y() / 120.0;
        if (e->angleDelta().y() != 0 && pointSize > 0) {
            QFont zoomed = font();
            zoomed.setPointSizeF(pointSize);
            setFont(zoomed);
        }
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

void TMemoTextControl::contextMenuEvent(QContextMenuEvent* e) {
    // exec returns once the menu has closed, and the menu is then deleted; otherwise each right
    // click would leave one more child on the control.
    std::unique_ptr<QMenu> menu(CreateStandardContextMenu());
    menu->exec(e->globalPos());
}

// ---------------------------------------------------------------------------------------------- the rest

bool TMemoTextControl::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys the control handles itself are not taken away by the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(e);
        // Accepting the override makes Qt send the key as an ordinary key press instead of firing
        // a shortcut. Printable keys count only without Ctrl, Alt or Meta, so Shift+A stays here
        // while Alt+A can still open a menu.
        const bool own = key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
                         key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Cut) ||
                         key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                         (!key->text().isEmpty() && key->text().at(0).isPrint() &&
                          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)));
        if (own) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

QVariant TMemoTextControl::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            // Input methods follow the attribute, which is cleared while the text is read-only.
            return isEnabled() && testAttribute(Qt::WA_InputMethodEnabled);
        case Qt::ImCursorRectangle:
            // CursorRect is in viewport pixels, while input methods expect the widget's own
            // coordinates, hence the shift by the viewport's place.
            return QRect(CursorRect(m_selection->position).translated(viewport()->pos()));
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return CaretColumn();
        case Qt::ImAnchorPosition:
            // Caret, anchor and surrounding text must share one origin, the start of the caret's
            // line. An anchor on an earlier line would be negative and is reported as 0.
            return static_cast<int>(std::clamp<qint64>(m_selection->anchor - m_text->LineStart(CaretLine()), 0, INT_MAX));
        case Qt::ImSurroundingText:
            return m_text->LineText(CaretLine());
        case Qt::ImCurrentSelection:
            // The first 1024 characters, made alone: a selection can be a whole 1 GiB buffer.
            return m_text->Text(SelectionStart(), std::min(SelectionEnd(), SelectionStart() + 1024));
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

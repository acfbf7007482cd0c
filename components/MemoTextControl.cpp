#include "components/MemoTextControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

#include "components/MemoTextSnapshot.h"

namespace {

// A selection longer than this goes to the clipboard as the bytes it shows, its text made when pasted:
// the text of a whole 100 MiB buffer is 300 million characters.
constexpr qint64 kTextMadeWhenPastedAbove = 1 << 20;

// The clipboard's data of such a selection: plain text, made each time something asks for it.
class SnapshotMimeData : public QMimeData {
public:
    explicit SnapshotMimeData(std::unique_ptr<memo::TextSnapshot> snapshot) : m_snapshot(std::move(snapshot)) {}

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == QLatin1String("text/plain"); }

protected:
    // Asked for as "text/plain" or "text/plain;charset=utf-8", as a string or as bytes; QMimeData turns
    // the string into the UTF-8 bytes.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        if (!mimeType.startsWith(QLatin1String("text/plain"))) return {};
        return m_snapshot->Text();
    }

private:
    std::unique_ptr<memo::TextSnapshot> m_snapshot;
};

// What an assistive technology reads of the view: the rows on screen, as the text of a multi-line text
// control. Offsets count from the first character of the first visible row.
class TMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TMemoAccessible(TMemoTextControl* control) : QAccessibleWidget(control, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.readOnly = Control()->isReadOnly();
        s.editable = !Control()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Visible();
        return QAccessibleWidget::text(t);
    }

    // --- QAccessibleTextInterface ---
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !Control()->HasSelection()) return;
        *startOffset = Offset(Control()->SelectionStart());
        *endOffset = Offset(Control()->SelectionEnd());
    }
    int selectionCount() const override { return Control()->HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { Control()->SetCaretPosition(Control()->CaretPosition()); }
    void setSelection(int, int startOffset, int endOffset) override {
        Control()->SetSelection(First() + startOffset, First() + endOffset);
    }
    int cursorPosition() const override { return Offset(Control()->CaretPosition()); }
    void setCursorPosition(int position) override { Control()->SetCaretPosition(First() + position); }
    QString text(int startOffset, int endOffset) const override { return Visible().mid(startOffset, endOffset - startOffset); }
    int characterCount() const override { return static_cast<int>(Visible().size()); }
    QRect characterRect(int offset) const override {
        QRect r = Control()->CursorRect(First() + offset);
        r.setWidth(Control()->fontMetrics().horizontalAdvance(QLatin1Char('0')));
        return QRect(Control()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Offset(Control()->PositionAt(Control()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int) override { Control()->SetCaretPosition(First() + startIndex); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    TMemoTextControl* Control() const { return static_cast<TMemoTextControl*>(widget()); }
    qint64 First() const {
        const memo::TextModel& text = Control()->TextModel();
        return text.LineStart(text.LineOf(Control()->PositionAt(QPoint(0, 0))));
    }
    QString Visible() const {
        const TMemoTextControl* c = Control();
        const memo::TextModel& text = c->TextModel();
        const int firstLine = text.LineOf(First());
        const int lastLine = text.LineOf(c->PositionAt(QPoint(0, c->viewport()->height() - 1)));
        return text.Text(text.LineStart(firstLine), text.LineStart(lastLine) + text.LineLength(lastLine));
    }
    int Offset(qint64 position) const {
        return static_cast<int>(std::clamp<qint64>(position - First(), 0, characterCount()));
    }
};

QAccessibleInterface* MemoAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TMemoTextControl") && object && object->isWidgetType())
        return new TMemoAccessible(static_cast<TMemoTextControl*>(object));
    return nullptr;
}

}  // namespace

TMemoTextControl::TMemoTextControl(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(MemoAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setInputMethodHints(Qt::ImhMultiLine);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(1);
}

TMemoTextControl::~TMemoTextControl() = default;

// ---------------------------------------------------------------------------------------------- geometry

qreal TMemoTextControl::CharWidthPx() const { return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')); }

int TMemoTextControl::LineHeightPx() const { return std::max(1, fontMetrics().height()); }

int TMemoTextControl::VisibleLines() const {
    return std::max(1, (viewport()->height() - 2 * kMarginPx) / LineHeightPx());
}

int TMemoTextControl::FirstVisibleLine() const { return verticalScrollBar()->value(); }

qint64 TMemoTextControl::PositionOf(int line, int column) const {
    line = std::clamp(line, 0, m_text->LineCount() - 1);
    return m_text->LineStart(line) + std::clamp(column, 0, m_text->LineLength(line));
}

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
    const int line = std::clamp(FirstVisibleLine() + (dy < 0 ? 0 : dy / LineHeightPx()), 0, m_text->LineCount() - 1);
    const qreal x = viewportPoint.x() - kMarginPx + horizontalScrollBar()->value();
    const int column = static_cast<int>(std::lround(x / CharWidthPx()));
    return m_text->LineStart(line) + std::clamp(column, 0, m_text->LineLength(line));
}

void TMemoTextControl::UpdateScrollRanges() {
    if (!m_text) return;
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(VisibleLines());
    v->setRange(0, std::max(0, m_text->LineCount() - VisibleLines()));
    const int lines = m_text->LineCount();
    const int widestColumns = lines > 1 ? m_text->Geometry().rowLengthColumns + 1 : m_text->LineLength(0) + 1;
    const int widthPx = static_cast<int>(std::ceil(widestColumns * CharWidthPx())) + 2 * kMarginPx;
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(viewport()->width());
    h->setRange(0, std::max(0, widthPx - viewport()->width()));
}

void TMemoTextControl::EnsureCaretVisible() {
    const int line = CaretLine();
    QScrollBar* v = verticalScrollBar();
    if (line < v->value())
        v->setValue(line);
    else if (line >= v->value() + VisibleLines())
        v->setValue(line - VisibleLines() + 1);
    const QRect caret = CursorRect(m_selection->position);
    QScrollBar* h = horizontalScrollBar();
    if (caret.left() < 0)
        h->setValue(h->value() + caret.left() - kMarginPx);
    else if (caret.right() >= viewport()->width())
        h->setValue(h->value() + caret.right() - viewport()->width() + kMarginPx + 1);
}

void TMemoTextControl::TextChanged() {
    m_selection->anchor = std::clamp<qint64>(m_selection->anchor, 0, m_text->Length());
    m_selection->position = std::clamp<qint64>(m_selection->position, 0, m_text->Length());
    UpdateScrollRanges();
    viewport()->update();
    NotifyAccessibility(true);
}

void TMemoTextControl::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRanges();
}

void TMemoTextControl::scrollContentsBy(int, int) {
    viewport()->update();
    NotifyAccessibility(true);
}

void TMemoTextControl::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        UpdateScrollRanges();
        viewport()->update();
    }
}

// ---------------------------------------------------------------------------------------------- caret

void TMemoTextControl::SetCaretPosition(qint64 position, bool keepAnchor) {
    const bool hadSelection = HasSelection();
    m_selection->position = std::clamp<qint64>(position, 0, m_text->Length());
    if (!keepAnchor) m_selection->anchor = m_selection->position;
    CaretMoved(hadSelection);
}

void TMemoTextControl::CaretMoved(bool hadSelection) {
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    if (hadSelection || HasSelection()) NotifyAccessibility(false);
    if (QAccessible::isActive()) {
        // Offsets of the accessible text count from the first row on screen.
        const qint64 offset = m_selection->position - m_text->LineStart(FirstVisibleLine());
        QAccessibleTextCursorEvent moved(this, static_cast<int>(std::clamp<qint64>(offset, 0, INT_MAX)));
        QAccessible::updateAccessibility(&moved);
    }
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

void TMemoTextControl::RestartBlink() {
    m_caretShown = true;
    const int flashMs = QApplication::cursorFlashTime();
    if (hasFocus() && flashMs > 0)
        m_blink.start(flashMs / 2, this);
    else
        m_blink.stop();
}

void TMemoTextControl::timerEvent(QTimerEvent* e) {
    if (e->timerId() == m_dragScroll.timerId()) {
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            m_dragScroll.stop();
            return;
        }
        // One row further each time, the caret following to the row now at the edge.
        QScrollBar* v = verticalScrollBar();
        const bool up = m_dragPoint.y() < 0;
        v->setValue(v->value() + (up ? -1 : 1));
        SelectTo(QPoint(m_dragPoint.x(), up ? 0 : viewport()->height() - 1));
        return;
    }
    if (e->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
        return;
    }
    if (e->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    m_caretShown = !m_caretShown;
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
    const qreal charPx = CharWidthPx();
    const int lineHeightPx = LineHeightPx();
    const int ascentPx = fontMetrics().ascent();
    const qreal leftPx = kMarginPx - horizontalScrollBar()->value();
    const int lines = m_text->LineCount();
    const qint64 selectionStart = SelectionStart();
    const qint64 selectionEnd = SelectionEnd();
    const QColor selectionBackground = pal.color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    const QColor selectionText = pal.color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
    painter.setFont(font());
    int y = kMarginPx;
    for (int line = FirstVisibleLine(); line < lines && y < viewport()->height(); ++line, y += lineHeightPx) {
        const qint64 start = m_text->LineStart(line);
        const QString row = m_text->LineText(line);
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(QPointF(leftPx, y + ascentPx), row);
        // The selected part of the row, its line break counted as one cell.
        const qint64 rowEnd = start + row.size() + (line + 1 < lines ? 1 : 0);
        const qint64 from = std::max(selectionStart, start);
        const qint64 to = std::min(selectionEnd, rowEnd);
        if (from < to) {
            const QRectF band(leftPx + (from - start) * charPx, y, (to - from) * charPx, lineHeightPx);
            painter.fillRect(band, selectionBackground);
            painter.setPen(selectionText);
            painter.drawText(QPointF(band.left(), y + ascentPx), row.mid(from - start, to - from));
        }
    }
    if (hasFocus() && m_caretShown && !m_readOnly) painter.fillRect(CursorRect(m_selection->position), pal.color(QPalette::Text));
}

// ---------------------------------------------------------------------------------------------- keys

namespace {

struct KeyMove {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
};

const KeyMove kKeyMoves[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
};

bool IsWordCharacter(QChar c) { return !c.isSpace(); }

}  // namespace

void TMemoTextControl::BaseKeyPress(QKeyEvent* e) {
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
        e->ignore();
        return;
    }
    e->accept();
    const int line = CaretLine();
    const int column = CaretColumn();
    const qint64 length = m_text->Length();
    qint64 to = m_selection->position;
    bool keepsColumn = false;
    switch (found->move) {
        case QKeySequence::MoveToNextChar:
            to = std::min(length, m_selection->position + 1);
            break;
        case QKeySequence::MoveToPreviousChar:
            to = std::max<qint64>(0, m_selection->position - 1);
            break;
        case QKeySequence::MoveToNextWord: {
            // Past the rest of this word and the space after it, to the start of the next.
            while (to < length && IsWordCharacter(m_text->At(to))) ++to;
            while (to < length && !IsWordCharacter(m_text->At(to))) ++to;
            break;
        }
        case QKeySequence::MoveToPreviousWord:
            while (to > 0 && !IsWordCharacter(m_text->At(to - 1))) --to;
            while (to > 0 && IsWordCharacter(m_text->At(to - 1))) --to;
            break;
        case QKeySequence::MoveToNextLine:
        case QKeySequence::MoveToPreviousLine:
        case QKeySequence::MoveToNextPage:
        case QKeySequence::MoveToPreviousPage: {
            const int step = (found->move == QKeySequence::MoveToNextLine || found->move == QKeySequence::MoveToPreviousLine)
                                 ? 1
                                 : VisibleLines();
            const bool down = found->move == QKeySequence::MoveToNextLine || found->move == QKeySequence::MoveToNextPage;
            const int target = line + (down ? step : -step);
            if (m_wantedColumn < 0) m_wantedColumn = column;
            keepsColumn = true;
            // Up on the first line and Down on the last stay, unless they select: then they select to the
            // start or the end of the text, and the column they kept to is forgotten.
            const bool pastTheText = target < 0 || target >= m_text->LineCount();
            if (pastTheText && step == 1 && !select)
                to = m_selection->position;
            else if (pastTheText)
                to = target < 0 ? 0 : length;
            else
                to = PositionOf(target, m_wantedColumn);
            if (pastTheText && step == 1 && select) keepsColumn = false;
            if (step > 1) {
                QScrollBar* v = verticalScrollBar();
                v->setValue(v->value() + (down ? step : -step));
            }
            break;
        }
        case QKeySequence::MoveToStartOfLine:
        case QKeySequence::MoveToStartOfBlock:
            to = m_text->LineStart(line);
            break;
        case QKeySequence::MoveToEndOfLine:
        case QKeySequence::MoveToEndOfBlock:
            to = m_text->LineStart(line) + m_text->LineLength(line);
            break;
        case QKeySequence::MoveToStartOfDocument:
            to = 0;
            break;
        case QKeySequence::MoveToEndOfDocument:
            to = length;
            break;
        default:
            break;
    }
    const int wanted = m_wantedColumn;
    SetCaretPosition(to, select);
    m_wantedColumn = keepsColumn ? wanted : -1;
    if (select) OfferSelectionForMiddleClick();
}

// ---------------------------------------------------------------------------------------------- mouse

TMemoTextControl::Range TMemoTextControl::WordAt(qint64 position) const {
    const int line = m_text->LineOf(position);
    const qint64 lineStart = m_text->LineStart(line);
    const QString row = m_text->LineText(line);
    const int column = static_cast<int>(position - lineStart);
    const int length = static_cast<int>(row.size());
    if (length == 0 || (column == length && !IsWordCharacter(row.at(length - 1)))) return Range{position, position};
    // Back from the character under the position (or the one before the line end) over spaces, then over
    // the word they follow.
    int from = std::min(column + 1, length);
    while (from > 0 && !IsWordCharacter(row.at(from - 1))) --from;
    while (from > 0 && IsWordCharacter(row.at(from - 1))) --from;
    int to = from;
    while (to < length && IsWordCharacter(row.at(to))) ++to;
    return Range{lineStart + from, lineStart + to};
}

TMemoTextControl::Range TMemoTextControl::LineWithBreakAt(qint64 position) const {
    const int line = m_text->LineOf(position);
    const qint64 start = m_text->LineStart(line);
    const bool hasBreak = line + 1 < m_text->LineCount();
    return Range{start, start + m_text->LineLength(line) + (hasBreak ? 1 : 0)};
}

void TMemoTextControl::ExtendByWords(qint64 position, qreal xPx) {
    const Range& first = m_wordOnDoubleClick;
    if (position >= first.start && position <= first.end) {
        SetSelection(first.start, first.end);
        return;
    }
    // The word the pointer is over, or the one before the spaces it is over; past the end of that word, or
    // after the last space of a line, the selection stays as it is.
    const Range word = WordAt(position);
    if (word.IsEmpty()) return;
    const qreal startPx = CursorRect(word.start).left();
    const qreal endPx = CursorRect(word.end).left();
    if (xPx < startPx || xPx > endPx) return;
    // The first word stays selected; the other end goes to the edge of the word nearer the pointer.
    const qint64 anchor = position < first.start ? first.end : first.start;
    SetSelection(anchor, xPx - startPx < endPx - xPx ? word.start : word.end);
    OfferSelectionForMiddleClick();
}

void TMemoTextControl::ExtendByLines(qint64 position) {
    const Range& first = m_lineOnTripleClick;
    if (position >= first.start && position <= first.end) {
        SetSelection(first.start, first.end);
        return;
    }
    const Range line = LineWithBreakAt(position);
    if (position < first.start)
        SetSelection(first.end, line.start);
    else
        SetSelection(first.start, line.end);
    OfferSelectionForMiddleClick();
}

void TMemoTextControl::SelectTo(QPoint viewportPoint) {
    const qint64 at = PositionAt(viewportPoint);
    if (!m_lineOnTripleClick.IsEmpty())
        ExtendByLines(at);
    else if (!m_wordOnDoubleClick.IsEmpty())
        ExtendByWords(at, viewportPoint.x());
    else if (m_selectingByMouse)
        SetCaretPosition(at, true);
}

void TMemoTextControl::BaseMousePress(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;  // the right button's menu and the middle's paste come later
    m_wantedColumn = -1;
    m_selectingByMouse = true;
    const QPoint point = e->position().toPoint();
    if (m_tripleClick.isActive() && (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // The third click: the whole line, its line break included, so that lines selected one after the
        // other join up.
        m_tripleClick.stop();
        m_lineOnTripleClick = LineWithBreakAt(PositionAt(m_tripleClickPoint));
        SetSelection(m_lineOnTripleClick.start, m_lineOnTripleClick.end);
        return;
    }
    if (e->modifiers() == Qt::ShiftModifier) {
        SelectTo(point);
        return;
    }
    m_wordOnDoubleClick = Range{};
    m_lineOnTripleClick = Range{};
    SetCaretPosition(PositionAt(point));
}

void TMemoTextControl::BaseMouseMove(QMouseEvent* e) {
    // A word or a line selected by a double or triple click goes on growing with the button held, even
    // when its press came before (a double click reported alone).
    if (!(e->buttons() & Qt::LeftButton)) return;
    if (!m_selectingByMouse && m_wordOnDoubleClick.IsEmpty() && m_lineOnTripleClick.IsEmpty()) return;
    m_dragPoint = e->position().toPoint();
    SelectTo(m_dragPoint);
    const bool outside = m_dragPoint.y() < 0 || m_dragPoint.y() >= viewport()->height();
    if (outside && !m_dragScroll.isActive())
        m_dragScroll.start(50, this);
    else if (!outside)
        m_dragScroll.stop();
}

void TMemoTextControl::BaseMouseRelease(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_selectingByMouse = false;
        m_dragScroll.stop();
        OfferSelectionForMiddleClick();
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (e->button() == Qt::MiddleButton && !m_readOnly && clipboard->supportsSelection()) {
        // The X11 way of pasting: the system's selection, at the point clicked.
        m_wordOnDoubleClick = Range{};
        m_lineOnTripleClick = Range{};
        SetCaretPosition(PositionAt(e->position().toPoint()));
        // insertFromMimeData refuses what it cannot take; asking canInsertFromMimeData first would read a
        // long text twice.
        const QMimeData* selection = clipboard->mimeData(QClipboard::Selection);
        if (selection && selection->hasText()) insertFromMimeData(selection);
    }
}

void TMemoTextControl::BaseMouseDoubleClick(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint point = e->position().toPoint();
    const Range word = WordAt(PositionAt(point));
    m_lineOnTripleClick = Range{};
    m_wordOnDoubleClick = word;
    if (word.IsEmpty())
        SetCaretPosition(word.start);
    else
        SetSelection(word.start, word.end);
    m_tripleClickPoint = point;
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    OfferSelectionForMiddleClick();
}

// ---------------------------------------------------------------------------------------------- clipboard

QMimeData* TMemoTextControl::createMimeDataFromSelection() const {
    if (SelectionEnd() - SelectionStart() > kTextMadeWhenPastedAbove) {
        if (auto snapshot = memo::TextSnapshot::Take(*m_text, SelectionStart(), SelectionEnd()))
            return new SnapshotMimeData(std::move(snapshot));
        return new QMimeData;  // no memory even for the bytes: nothing is copied
    }
    auto* data = new QMimeData;
    data->setText(SelectedText());
    return data;
}

bool TMemoTextControl::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

void TMemoTextControl::insertFromMimeData(const QMimeData*) {}

void TMemoTextControl::copy() {
    if (HasSelection()) QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void TMemoTextControl::selectAll() {
    // The caret goes to the end of the text, but the view stays where it is.
    m_selection->anchor = 0;
    m_selection->position = m_text->Length();
    m_wantedColumn = -1;
    RestartBlink();
    viewport()->update();
    NotifyAccessibility(false);
    OfferSelectionForMiddleClick();
}

void TMemoTextControl::paste() {
    const QMimeData* source = QGuiApplication::clipboard()->mimeData();
    if (!m_readOnly && source && source->hasText()) insertFromMimeData(source);
}

void TMemoTextControl::OfferSelectionForMiddleClick() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

QMenu* TMemoTextControl::CreateStandardContextMenu() {
    auto* menu = new QMenu(this);
    const auto add = [&](const char* caption, const char* name, QKeySequence::StandardKey key, bool enabled) {
        QString text = QCoreApplication::translate("QWidgetTextControl", caption);
        const QKeySequence shortcut(key);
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
    std::unique_ptr<QMenu> menu(CreateStandardContextMenu());
    menu->exec(e->globalPos());
}

// ---------------------------------------------------------------------------------------------- the rest

bool TMemoTextControl::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys the control handles itself are not taken away by the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(e);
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
            return QRect(CursorRect(m_selection->position).translated(viewport()->pos()));
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return CaretColumn();
        case Qt::ImAnchorPosition:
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

void TMemoTextControl::NotifyAccessibility(bool textChanged) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent changed(this, textChanged ? QAccessible::VisibleDataChanged : QAccessible::TextSelectionChanged);
    QAccessible::updateAccessibility(&changed);
}

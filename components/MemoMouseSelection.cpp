#include "components/MemoMouseSelection.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include "components/MemoTextControl.h"

void TMemoMouseSelection::ExtendByWords(qint64 position, qreal xPx) {
    const memo::TextRange& first = m_wordOnDoubleClick;
    if (position >= first.start && position <= first.end) {
        m_control.SetSelection(first.start, first.end);
        return;
    }
    // The word the pointer is over, or the one before the spaces it is over; past the end of that word, or
    // after the last space of a line, the selection stays as it is.
    const memo::TextRange word = memo::WordAt(m_control.TextModel(), position);
    if (word.IsEmpty()) return;
    const qreal startPx = m_control.CursorRect(word.start).left();
    const qreal endPx = m_control.CursorRect(word.end).left();
    if (xPx < startPx || xPx > endPx) return;
    // The first word stays selected; the other end goes to the edge of the word nearer the pointer.
    const qint64 anchor = position < first.start ? first.end : first.start;
    m_control.SetSelection(anchor, xPx - startPx < endPx - xPx ? word.start : word.end);
    m_control.OfferSelectionForMiddleClick();
}

void TMemoMouseSelection::ExtendByLines(qint64 position) {
    const memo::TextRange& first = m_lineOnTripleClick;
    if (position >= first.start && position <= first.end) {
        m_control.SetSelection(first.start, first.end);
        return;
    }
    const memo::TextRange line = memo::LineWithBreakAt(m_control.TextModel(), position);
    if (position < first.start)
        m_control.SetSelection(first.end, line.start);
    else
        m_control.SetSelection(first.start, line.end);
    m_control.OfferSelectionForMiddleClick();
}

void TMemoMouseSelection::SelectTo(QPoint viewportPoint) {
    const qint64 at = m_control.PositionAt(viewportPoint);
    if (!m_lineOnTripleClick.IsEmpty())
        ExtendByLines(at);
    else if (!m_wordOnDoubleClick.IsEmpty())
        ExtendByWords(at, viewportPoint.x());
    else if (m_selectingByMouse)
        m_control.SetCaretPosition(at, true);
}

void TMemoMouseSelection::Press(QMouseEvent* e) {
    m_selectingByMouse = true;
    const QPoint point = e->position().toPoint();
    if (m_tripleClick.isActive() && (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // The third click: the whole line, its line break included, so that lines selected one after the
        // other join up.
        m_tripleClick.stop();
        m_lineOnTripleClick = memo::LineWithBreakAt(m_control.TextModel(), m_control.PositionAt(m_tripleClickPoint));
        m_control.SetSelection(m_lineOnTripleClick.start, m_lineOnTripleClick.end);
        return;
    }
    if (e->modifiers() == Qt::ShiftModifier) {
        SelectTo(point);
        return;
    }
    Forget();
    m_control.SetCaretPosition(m_control.PositionAt(point));
}

void TMemoMouseSelection::Move(QMouseEvent* e) {
    // A word or a line selected by a double or triple click goes on growing with the button held, even
    // when its press came before (a double click reported alone).
    if (!(e->buttons() & Qt::LeftButton)) return;
    if (!m_selectingByMouse && m_wordOnDoubleClick.IsEmpty() && m_lineOnTripleClick.IsEmpty()) return;
    m_dragPoint = e->position().toPoint();
    SelectTo(m_dragPoint);
    const bool outside = m_dragPoint.y() < 0 || m_dragPoint.y() >= m_control.viewport()->height();
    if (outside && !m_dragScroll.isActive())
        m_dragScroll.start(50, &m_control);
    else if (!outside)
        m_dragScroll.stop();
}

void TMemoMouseSelection::Release() {
    m_selectingByMouse = false;
    m_dragScroll.stop();
}

void TMemoMouseSelection::DoubleClick(QMouseEvent* e) {
    const QPoint point = e->position().toPoint();
    const memo::TextRange word = memo::WordAt(m_control.TextModel(), m_control.PositionAt(point));
    m_lineOnTripleClick = memo::TextRange{};
    m_wordOnDoubleClick = word;
    if (word.IsEmpty())
        m_control.SetCaretPosition(word.start);
    else
        m_control.SetSelection(word.start, word.end);
    m_tripleClickPoint = point;
    m_tripleClick.start(QApplication::doubleClickInterval(), &m_control);
}

void TMemoMouseSelection::Forget() {
    m_wordOnDoubleClick = memo::TextRange{};
    m_lineOnTripleClick = memo::TextRange{};
}

bool TMemoMouseSelection::HandleTimer(int timerId) {
    if (timerId == m_dragScroll.timerId()) {
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            m_dragScroll.stop();
            return true;
        }
        // One row further each time, the caret following to the row now at the edge.
        QScrollBar* v = m_control.verticalScrollBar();
        const bool up = m_dragPoint.y() < 0;
        v->setValue(v->value() + (up ? -1 : 1));
        SelectTo(QPoint(m_dragPoint.x(), up ? 0 : m_control.viewport()->height() - 1));
        return true;
    }
    if (timerId == m_tripleClick.timerId()) {
        m_tripleClick.stop();
        return true;
    }
    return false;
}

// Selecting in the hex view's text control with the left mouse button, as an ordinary text control does:
// a press places the caret, a drag selects, a double click selects a word and a third click its line, a
// drag or Shift+click after them extending by words or lines; while a drag holds the pointer above or
// below the rows, the view goes on scrolling towards it.
#pragma once

#include <QBasicTimer>
#include <QPoint>

#include "components/MemoCursor.h"

class QMouseEvent;
class TMemoTextControl;

class TMemoMouseSelection {
public:
    explicit TMemoMouseSelection(TMemoTextControl& control) : m_control(control) {}

    void Press(QMouseEvent* e);
    void Move(QMouseEvent* e);
    void Release();
    void DoubleClick(QMouseEvent* e);
    // A click that is no selecting (the middle button's paste): what a double or third click selected is
    // no longer extended.
    void Forget();
    // The timers of the drag scroll and of the third click, which run on the control; false for others.
    bool HandleTimer(int timerId);

private:
    // A drag or Shift+click after a double or triple click: the selection grows by whole words or lines
    // from the one first selected.
    void ExtendByWords(qint64 position, qreal xPx);
    void ExtendByLines(qint64 position);
    // The mouse at a viewport point while selecting: extends the selection as the press started it.
    void SelectTo(QPoint viewportPoint);

    TMemoTextControl& m_control;
    bool m_selectingByMouse = false;
    // What a double click and a third click selected, which later drags extend by words or by lines; empty
    // once a plain press places the caret.
    memo::TextRange m_wordOnDoubleClick;
    memo::TextRange m_lineOnTripleClick;
    // Runs for the double-click interval after a double click: a press within it, near the same point,
    // is the third click.
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickPoint;
    QBasicTimer m_dragScroll;
    QPoint m_dragPoint;
};

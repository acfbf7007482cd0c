// The text control under the hex memo: a scrolling view that draws only the rows on screen, each worked
// out from the memo's TextModel when painted, and answers what the memo asks of its base (the text as a
// whole, lines and their first characters, the caret as line and column, the selection, replacing text
// at the caret, read-only, font, scrolling) from the row geometry.
//
// It does what an ordinary read-mostly text control does on its own: caret and selection by keys
// (arrows, Home, End, pages, with Shift to select) and by the mouse (click, drag, double click for a word
// and a third click for its line, a drag or Shift+click after them extending by words or lines), copy,
// select all, the X11 selection, the context menu, the blinking caret, input-method queries and
// accessibility. It edits no text by itself: typing and paste are the memo's.
//
// Its parts: the caret's moves by keys (MemoCursor.h), selecting with the mouse (MemoMouseSelection.h),
// painting the rows (MemoPainter.h), the clipboard's data (MemoClipboard.h) and accessibility
// (MemoAccessible.h); this class holds the view's geometry, caret and scrolling, and hands events to them.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <algorithm>

#include "components/MemoHexEditor.h"
#include "components/MemoMouseSelection.h"
#include "components/MemoTextModel.h"

class QMenu;
class QMimeData;

class TMemoTextControl : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TMemoTextControl(QWidget* parent = nullptr);
    ~TMemoTextControl() override;

    // --- the text ---
    QString toPlainText() const { return m_text->Text(); }
    const memo::TextModel& TextModel() const { return *m_text; }

    // --- caret and selection, as character positions (a line break counts one) ---
    qint64 CaretPosition() const { return m_selection->position; }
    qint64 AnchorPosition() const { return m_selection->anchor; }
    bool HasSelection() const { return m_selection->anchor != m_selection->position; }
    qint64 SelectionStart() const { return std::min(m_selection->anchor, m_selection->position); }
    qint64 SelectionEnd() const { return std::max(m_selection->anchor, m_selection->position); }
    // Line breaks as '\n'.
    QString SelectedText() const { return m_text->Text(SelectionStart(), SelectionEnd()); }
    // Puts the caret at position; with keepAnchor the selection runs from the anchor to it, otherwise
    // there is none. The view scrolls to show the caret.
    void SetCaretPosition(qint64 position, bool keepAnchor = false);
    void SetSelection(qint64 anchor, qint64 position);
    int CaretLine() const { return m_text->LineOf(m_selection->position); }
    int CaretColumn() const { return static_cast<int>(m_selection->position - m_text->LineStart(CaretLine())); }
    qint64 PositionOf(int line, int column) const;

    // Where the caret stands at a position, in viewport pixels; the position a viewport point falls on.
    QRect CursorRect(qint64 position) const;
    qint64 PositionAt(QPoint viewportPoint) const;

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // Offers the selection as the X11 selection, where the window system has one.
    void OfferSelectionForMiddleClick();

public slots:
    void copy();
    void selectAll();
    void paste();

protected:
    // The text shown and the caret and selection over it: set once by their owner, before the control is
    // shown.
    void SetDocument(const memo::TextModel* text, memo::Selection* selection) {
        m_text = text;
        m_selection = selection;
    }
    // The caret or the selection moved (by the control or by the owner): the view shows the caret.
    void CaretMoved(bool hadSelection);
    // The text changed as a whole or from a line on (layout and scroll range follow; the caret is kept
    // inside the text).
    void TextChanged();

    // The caret and selection moves and clipboard keys of an ordinary text control; other keys are ignored.
    void BaseKeyPress(QKeyEvent* e);
    void BaseMousePress(QMouseEvent* e);
    void BaseMouseMove(QMouseEvent* e);
    void BaseMouseRelease(QMouseEvent* e);
    void BaseMouseDoubleClick(QMouseEvent* e);
    // Undo, Redo, Cut, Copy, Paste, Delete and Select All, with the base's captions and object names;
    // only copy, paste and select all do anything here.
    QMenu* CreateStandardContextMenu();

    virtual bool canInsertFromMimeData(const QMimeData* source) const;
    virtual void insertFromMimeData(const QMimeData* source);
    virtual QMimeData* createMimeDataFromSelection() const;

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override { BaseKeyPress(e); }
    void mousePressEvent(QMouseEvent* e) override { BaseMousePress(e); }
    void mouseMoveEvent(QMouseEvent* e) override { BaseMouseMove(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { BaseMouseRelease(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { BaseMouseDoubleClick(e); }
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // Pixel metrics of the fixed-pitch font: a character cell and the margin round the text.
    qreal CharWidthPx() const;
    int LineHeightPx() const;
    static constexpr int kMarginPx = 4;
    int VisibleLines() const;
    int FirstVisibleLine() const;
    void UpdateScrollRanges();
    void EnsureCaretVisible();
    void RestartBlink();
    // The caret's move for a key of the standard moves, the view scrolled first by the page a page key moves.
    void MoveCaretByKey(QKeyEvent* e);

    const memo::TextModel* m_text = nullptr;
    memo::Selection* m_selection = nullptr;
    int m_wantedColumn = -1;  // the column Up and Down keep to across shorter lines
    bool m_readOnly = false;
    TMemoMouseSelection m_mouse;
    bool m_caretShown = false;
    QBasicTimer m_blink;
};

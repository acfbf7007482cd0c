/*
 * Presents the rows on screen to Qt's accessibility layer as a text of their own and sends it
 * events when that text, the selection or the caret changes. Once InstallFactory has run, Qt gets
 * a TMemoAccessible for a control through the factory. Queries turn document positions into
 * offsets with Offset, and requests turn offsets back by adding First. Nothing is cached: the
 * first row and the visible text are worked out from the control at each call, so an offset holds
 * only until the view scrolls.
 */
#include "components/MemoAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>

#include "components/MemoTextControl.h"

using namespace Qt::StringLiterals;

namespace memoaccess {

namespace {

// What an assistive technology reads of the view: the rows on screen, as the text of a multi-line text
// control. Offsets count from the first character of the first visible row.
class TMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TMemoAccessible(TMemoTextControl* control) : QAccessibleWidget(control, QAccessible::EditableText) {}

    // The text interface is a second base class, so the cast must adjust the pointer before it
    // becomes a void*.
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

    // The value is the visible text itself; names, descriptions and the rest come from the widget.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Visible();
        return QAccessibleWidget::text(t);
    }

    // --- QAccessibleTextInterface ---
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // The offsets are already zero here, so the caller gets defined values without a selection
        // too. Ends outside the visible rows are clamped by Offset, so a selection wholly above
        // the view reads as 0, 0 although selectionCount is 1.
        if (selectionIndex != 0 || !Control()->HasSelection()) return;
        *startOffset = Offset(Control()->SelectionStart());
        *endOffset = Offset(Control()->SelectionEnd());
    }
    int selectionCount() const override { return Control()->HasSelection() ? 1 : 0; }
    // The control has one selection, so adding one replaces it.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // Sets the caret to where it already stands, relying on that to drop the selection.
    void removeSelection(int) override { Control()->SetCaretPosition(Control()->CaretPosition()); }
    void setSelection(int, int startOffset, int endOffset) override {
        Control()->SetSelection(First() + startOffset, First() + endOffset);
    }
    int cursorPosition() const override { return Offset(Control()->CaretPosition()); }
    void setCursorPosition(int position) override { Control()->SetCaretPosition(First() + position); }
    QString text(int startOffset, int endOffset) const override { return Visible().mid(startOffset, endOffset - startOffset); }
    int characterCount() const override { return static_cast<int>(Visible().size()); }
    // The caret's rectangle widened to one digit, a width used for every character, and moved to
    // the screen coordinates that accessibility clients expect.
    QRect characterRect(int offset) const override {
        QRect r = Control()->CursorRect(First() + offset);
        r.setWidth(Control()->fontMetrics().horizontalAdvance(QLatin1Char('0')));
        return QRect(Control()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // The reverse way, from the screen to the viewport to a position; a point beyond the visible
    // text gives the nearest end of it.
    int offsetAtPoint(const QPoint& point) const override {
        return Offset(Control()->PositionAt(Control()->viewport()->mapFromGlobal(point)));
    }
    // Moves the caret to the start of the substring to bring it into view; the end index is not
    // used.
    void scrollToSubstring(int startIndex, int) override { Control()->SetCaretPosition(First() + startIndex); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    // The cast holds because the factory creates this object only for a control of that class.
    TMemoTextControl* Control() const { return static_cast<TMemoTextControl*>(widget()); }
    // The document position that offset 0 stands for. Taking the start of the line makes it
    // independent of the column found at the viewport's corner.
    qint64 First() const {
        const memo::TextModel& text = Control()->TextModel();
        return text.LineStart(text.LineOf(Control()->PositionAt(QPoint(0, 0))));
    }
    // Whole rows from the one at the top pixel to the one at the bottom pixel, so a row cut off by
    // the edge counts in full. The last row's line break is left out.
    QString Visible() const {
        const TMemoTextControl* c = Control();
        const memo::TextModel& text = c->TextModel();
        const int firstLine = text.LineOf(First());
        const int lastLine = text.LineOf(c->PositionAt(QPoint(0, c->viewport()->height() - 1)));
        return text.Text(text.LineStart(firstLine), text.LineStart(lastLine) + text.LineLength(lastLine));
    }
    // With First at 520, position 530 gives 10 and position 500 gives 0. Clamping to the visible
    // count also makes the narrowing to int fit.
    int Offset(qint64 position) const {
        return static_cast<int>(std::clamp<qint64>(position - First(), 0, characterCount()));
    }
};


// Qt asks with a class name and takes over the object returned; null leaves the object to other
// factories.
QAccessibleInterface* MemoAccessibleFactory(const QString& className, QObject* object) {
    if (className == "TMemoTextControl"_L1 && object && object->isWidgetType())
        return new TMemoAccessible(static_cast<TMemoTextControl*>(object));
    return nullptr;
}

}  // namespace

void InstallFactory() {
    // The initialiser of a local static runs on the first call only, so later calls register
    // nothing.
    static const bool installed = [] {
        QAccessible::installFactory(MemoAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void NotifyChanged(TMemoTextControl* control, bool textChanged) {
    // Without an assistive technology listening, no event is built.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent changed(control, textChanged ? QAccessible::VisibleDataChanged : QAccessible::TextSelectionChanged);
    QAccessible::updateAccessibility(&changed);
}

// The offset is passed on as it is, so the caller must count it as cursorPosition does.
void NotifyCaretMoved(TMemoTextControl* control, int offset) {
    if (!QAccessible::isActive()) return;
    QAccessibleTextCursorEvent moved(control, offset);
    QAccessible::updateAccessibility(&moved);
}

}  // namespace memoaccess

// The ordinary text editor that the hex memo shows in its text style. The memo keeps the focus and hands
// this editor its keys, input-method text and focus changes directly, so that what the editor does not
// take goes on from the memo to the memo's parent and never back into the memo.
#pragma once

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>

class TMemoTextStyleEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TMemoTextStyleEditor(QWidget* parent) : QPlainTextEdit(parent) {}

    void HandleKey(QKeyEvent* e) { keyPressEvent(e); }
    void HandleInputMethod(QInputMethodEvent* e) { inputMethodEvent(e); }
    void HandleFocus(QFocusEvent* e) {
        if (e->type() == QEvent::FocusIn)
            focusInEvent(e);
        else
            focusOutEvent(e);
    }
};

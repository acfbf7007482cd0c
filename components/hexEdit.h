// The single-line edit for every hex field: typed characters are kept to hex digits shown in upper
// case, input-method text is dropped, and text that arrives any other way (paste, drop, setText) is
// cleaned to hex digits too, since every other character would turn into a meaningless byte on the bus.
#pragma once

#include <QLineEdit>

class THexEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit THexEdit(QWidget* parent = nullptr);
    ~THexEdit() override;

    // The filter for one typed character: control characters (below 0x20), 0-9 and A-F unchanged,
    // a-f upper-cased, anything else 0 (nothing is inserted).
    static char16_t KeyPress(char16_t key);
    // Only the hex digits of text, upper-cased.
    static QString HexDigitsOnly(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Inserts the hex digits of the clipboard text at the cursor, cut to the room maxLength leaves.
    void pasteHexDigits();
};

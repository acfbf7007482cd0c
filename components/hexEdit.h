// The single-line edit for every hex field: typed characters are kept to hex digits shown in upper
// case, input-method text is dropped, and text that arrives any other way (paste, drop, setText) is taken
// only when it is hex written the usual ways ("0x12 0x34", "12,34", "0x1;0x2" as 0102), upper-cased and cut to the field's
// length; anything else is refused whole and the field stays as it was, since cutting it down to its hex
// digits would turn it into other bytes on the bus.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Inserts the hex digits that the clipboard text stands for at the cursor, cut to the room maxLength
    // leaves; a text that is not hex is refused whole.
    void pasteHexDigits();
};

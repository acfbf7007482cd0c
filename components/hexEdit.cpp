#include "components/hexEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QValidator>

namespace {

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The safety net under every way text can reach the field (setText, middle-button paste, undo):
// whatever the line holds is cleaned to hex digits, the cursor kept after the same digits as before.
class HexDigitsValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& cursor) const override
    {
        const QString cleaned = THexEdit::HexDigitsOnly(input);
        if (cleaned != input) {
            cursor = static_cast<int>(THexEdit::HexDigitsOnly(input.left(cursor)).size());
            input = cleaned;
        }
        return Acceptable;
    }
};

}  // namespace

THexEdit::THexEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new HexDigitsValidator(this));
    // Text composed in an input method never reaches the field.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

THexEdit::~THexEdit() = default;

char16_t THexEdit::KeyPress(char16_t key)
{
    if (key < 0x20)
        return key;
    if (key >= u'0' && key <= u'9')
        return key;
    if (key >= u'a' && key <= u'f')
        return static_cast<char16_t>(key - 0x20);
    if (key >= u'A' && key <= u'F')
        return key;
    return 0;
}

QString THexEdit::HexDigitsOnly(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (IsHexDigit(c.unicode()))
            digits += c.toUpper();
    }
    return digits;
}

void THexEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            pasteHexDigits();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Keys without a character (arrows, Delete), control characters and shortcuts (a letter with Ctrl
    // held, as some platforms deliver them) go to the edit as they are.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (shortcut || typed.isEmpty() || typed.front().unicode() < 0x20 || typed.front().unicode() == 0x7F) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QString kept;
    for (const QChar c : typed) {
        if (const char16_t filtered = KeyPress(c.unicode()))
            kept += QChar(filtered);
    }
    if (kept.isEmpty()) {
        event->accept();  // swallowed: the text and its selection stay as they are
        return;
    }
    if (kept == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent upper(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                    event->nativeVirtualKey(), event->nativeModifiers(), kept, event->isAutoRepeat(),
                    static_cast<quint16>(event->count()), event->device());
    QLineEdit::keyPressEvent(&upper);
    event->setAccepted(upper.isAccepted());
}

void THexEdit::inputMethodEvent(QInputMethodEvent* event)
{
    event->ignore();
}

void THexEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste item (found by the base's own translated caption) is rewired from the base's
    // paste, its only connection to this field, to the cleaning one.
    const QString pasteCaption = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (!action->text().startsWith(pasteCaption))
            continue;
        disconnect(action, nullptr, this, nullptr);
        connect(action, &QAction::triggered, this, &THexEdit::pasteHexDigits);
    }
    menu->popup(event->globalPos());
}

void THexEdit::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    QMimeData digits;
    digits.setText(HexDigitsOnly(event->mimeData()->text()));
    QDropEvent cleaned(event->position(), event->possibleActions(), &digits, event->buttons(), event->modifiers(),
                       event->type());
    cleaned.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&cleaned);
    event->setDropAction(cleaned.dropAction());
    event->setAccepted(cleaned.isAccepted());
}

void THexEdit::pasteHexDigits()
{
    insert(HexDigitsOnly(QApplication::clipboard()->text()));
}

#include "components/hexEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QValidator>
#include <algorithm>
#include <optional>

#include "components/PastedHex.h"

namespace {

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// The net under every way text can reach the field (setText, middle-button paste, undo): a text that
// stands for hex digits becomes those digits; any other text is refused whole, the field keeping what it
// held before.
class HexDigitsValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& cursor) const override
    {
        // Digits alone are the field's own text, as typed, any number of them; anything else is read as
        // a paste is.
        if (std::all_of(input.cbegin(), input.cend(), IsHexDigit)) {
            input = input.toUpper();
            m_accepted = input;
            return Acceptable;
        }
        if (const std::optional<QString> digits = hexpaste::HexDigitsOf(input)) {
            if (*digits != input) {
                cursor = static_cast<int>(hexpaste::HexDigitsOf(input.left(cursor)).value_or(*digits).size());
                input = *digits;
            }
            m_accepted = input;
            return Acceptable;
        }
        input = m_accepted;
        cursor = std::min(cursor, static_cast<int>(input.size()));
        return Acceptable;
    }

private:
    mutable QString m_accepted;  // the last text taken: what a refused one leaves in place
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
    const std::optional<QString> digits = hexpaste::HexDigitsOf(event->mimeData()->text());
    if (!digits) {
        event->ignore();
        return;
    }
    QMimeData cleaned;
    cleaned.setText(*digits);
    QDropEvent cleanedDrop(event->position(), event->possibleActions(), &cleaned, event->buttons(),
                           event->modifiers(), event->type());
    cleanedDrop.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&cleanedDrop);
    event->setDropAction(cleanedDrop.dropAction());
    event->setAccepted(cleanedDrop.isAccepted());
}

void THexEdit::pasteHexDigits()
{
    if (const std::optional<QString> digits = hexpaste::HexDigitsOf(QApplication::clipboard()->text()))
        insert(*digits);
}

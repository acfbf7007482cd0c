#include "app/CommandShortcuts.h"

#include <QAction>
#include <QKeySequence>
#include <QPushButton>

#include "app/main.h"

using namespace Qt::StringLiterals;

void AddCommandShortcuts(TMainForm& form) {
    struct Shortcut {
        QPushButton* button;
        QKeySequence keys;
        QString command;  // the tool tip's words; Button7's caption changes between 连接 and 断开
    };
    const Shortcut shortcuts[] = {
        {form.Button7, QKeySequence(Qt::Key_F2), u"连接/断开"_s},
        {form.Button4, QKeySequence(Qt::Key_F5), u"执行读出"_s},
        {form.Button5, QKeySequence(Qt::Key_F6), u"执行写入"_s},
        {form.Button13, QKeySequence(Qt::Key_F8), u"清除接收缓存"_s},
        {form.Button17, QKeySequence(Qt::SHIFT | Qt::Key_F8), u"清除发送缓存"_s},
    };
    for (const Shortcut& shortcut : shortcuts) {
        // An action of the window, not the button's own shortcut, which every caption change resets.
        auto* action = new QAction(&form);
        action->setShortcut(shortcut.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        form.addAction(action);
        QPushButton* button = shortcut.button;
        QObject::connect(action, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        button->setToolTip(QStringLiteral("%1 (%2)").arg(shortcut.command,
                                                         shortcut.keys.toString(QKeySequence::NativeText)));
    }
}

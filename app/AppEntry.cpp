#include "app/AppEntry.h"

#include <QGuiApplication>
#include <QTextStream>
#include <exception>
#include <memory>

#include "app/main.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/SingleInstance.h"

namespace {

// Without a screen (the offscreen platform) no one could answer a modal box, so its text goes to the
// standard error stream instead.
void presentMessagesOnStderrWithoutScreen() {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    platform::SetMessagePresenter([](const QString& title, const QString& text) {
        QTextStream err(stderr);
        err << title << ": " << text << Qt::endl;
    });
}

}  // namespace

int RunMerivax(int& argc, char** argv, const std::function<void()>& prepareBridge) {
    std::unique_ptr<platform::TApplication> application;
    try {
        application = std::make_unique<platform::TApplication>(argc, argv);
        // The message boxes' title. Set as the name, not the display name: the window system would append
        // a display name to the main window's title ("MERIVAX适配器<serial> — MERIVAX适配器").
        QCoreApplication::setApplicationName(u"MERIVAX适配器"_qs);
        presentMessagesOnStderrWithoutScreen();

        // Held until the process ends, which is what keeps a second start out.
        static platform::InstanceGuard guard;
        if (!guard.acquire(QStringLiteral("RunOnlyOneInstance"))) {
            platform::ShowMessage(QByteArrayLiteral("\xB3\xCC\xD0\xF2\xD2\xD1\xBE\xAD\xD4\xCB\xD0\xD0!"));  // 程序已经运行!
            return 0;
        }

        prepareBridge();
        auto window = std::make_unique<TMainForm>();
        MainForm = window.get();
        window->FormCreate();
        window->show();
        QApplication::exec();
        window.reset();  // FormDestroy: the adapter is closed if it is still open
        MainForm = nullptr;
    } catch (...) {
        if (application)
            platform::TApplication::ShowException(std::current_exception());
    }
    return 0;
}

#include "app/AppEntry.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <exception>
#include <memory>

#include "app/main.h"
#include "platform/Application.h"
#include "platform/BringToFront.h"
#include "platform/Messages.h"
#include "platform/QtTranslations.h"
#include "platform/SingleInstance.h"

using namespace Qt::StringLiterals;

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

void sayOnStderr(const QString& text) {
    QTextStream err(stderr);
    err << QCoreApplication::applicationName() << ": " << text << Qt::endl;
}

}  // namespace

int RunMerivax(int& argc, char** argv, const std::function<void()>& prepareBridge,
               const std::function<void(QWidget& mainWindow)>& besideMainWindow) {
    std::unique_ptr<platform::TApplication> application;
    try {
        application = std::make_unique<platform::TApplication>(argc, argv);
        // The program's file name (merivax, merivax-demo) is the application's name, which the window
        // system takes as the window class that the desktop entry names. Not the display name: the window
        // system would append that to the main window's title.
        if (argc > 0 && argv[0])
            QCoreApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
        platform::SetMessageTitle(u"MERIVAX适配器"_s);
        presentMessagesOnStderrWithoutScreen();
        // File dialogs, message box buttons and the text fields' context menus in the window's language.
        if (!platform::InstallQtChineseTranslations())
            sayOnStderr(QStringLiteral("Qt's Chinese translations (qtbase_zh_CN.qm, Debian package "
                                       "qt6-translations-l10n) are missing; Qt's own dialogs stay in English"));

        // Held until the process ends, which is what keeps a second start out.
        platform::InstanceGuard guard;
        switch (guard.acquire(QStringLiteral("RunOnlyOneInstance"))) {
        case platform::InstanceGuard::Outcome::AlreadyRunning:
            // The running instance has been asked to bring its window forward.
            platform::ShowMessage(QByteArrayLiteral("\xB3\xCC\xD0\xF2\xD2\xD1\xBE\xAD\xD4\xCB\xD0\xD0!"));  // 程序已经运行!
            return 0;
        case platform::InstanceGuard::Outcome::Unavailable:
            sayOnStderr(guard.errorString() + QStringLiteral("; starting without the single-instance guard"));
            break;
        case platform::InstanceGuard::Outcome::Acquired:
            break;
        }

        prepareBridge();
        auto window = std::make_unique<TMainForm>();
        MainForm = window.get();
        QObject::connect(&guard, &platform::InstanceGuard::showRequested, window.get(),
                         [main = window.get()] { platform::BringToFront(*main); });
        window->FormCreate();
        window->show();
        if (besideMainWindow)
            besideMainWindow(*window);
        QApplication::exec();
        window.reset();  // FormDestroy: the adapter is closed if it is still open
        MainForm = nullptr;
    } catch (...) {
        if (application)
            platform::TApplication::ShowException(std::current_exception());
    }
    return 0;
}

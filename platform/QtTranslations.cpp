#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool InstallQtChineseTranslations()
{
    // qtbase_zh_CN holds the widgets' and dialogs' texts; the application object keeps the translator.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    if (!QCoreApplication::installTranslator(translator))
        return false;
    // What Qt names by the default locale (the file types in the file dialog) follows too. Dates and
    // sizes keep the system's formats, as the log's time stamps do: they come from the system locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return true;
}

}  // namespace platform

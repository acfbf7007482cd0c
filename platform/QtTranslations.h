// Qt's own texts (file dialogs, message box buttons, the text fields' context menus) in the window's
// language, from the translations Qt ships (Debian: qt6-translations-l10n).
#pragma once

namespace platform {

// Installs Qt's Simplified Chinese translations into the application and makes Chinese (China) the
// default locale of Qt's widgets; false, with nothing changed, when the translations are not installed.
// The program's own texts are not translated: they are already the window's.
bool InstallQtChineseTranslations();

}  // namespace platform

#pragma once
// The language the user reads: the first of QLocale::uiLanguages() (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG). The console's window speaks Chinese unless that language is English;
// tqx-say speaks English unless it is Chinese. Translations are Qt Linguist files (.qm) built
// at build time, found beside the program or in ../share/tqx-console/translations.

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace text {

enum class UiLanguage { Chinese, English, Other };

// From a list like QLocale::uiLanguages() gives: "en", "en-US", "zh-CN", "C", ...
UiLanguage uiLanguageOf(const QStringList& uiLanguages);
UiLanguage uiLanguage();

// Loads translations/<name>.qm for the whole program; false when it is not there. Call after
// the application object exists.
bool installTranslation(const QString& name);
// Whether installTranslation(name) has loaded it in this program.
bool translationInstalled(const QString& name);

// Qt's own texts (context menus, file dialogs, the buttons of message boxes) in a language:
// qtbase_<language>.qm ("zh_CN", "en") from Qt's translations folder (on Debian the package
// qt6-translations-l10n) or from the program's own translations folder (where the Windows
// package keeps them). The translator, the application's child, or nullptr when neither folder
// has it: Qt's texts then stay in English.
QTranslator* installQtTranslation(const QString& language);

} // namespace text

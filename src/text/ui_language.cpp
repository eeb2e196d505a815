/*
 * Reduces the system's list of languages to one of three values, and loads .qm files from the
 * first folder that has them. Both install functions go through installFrom, which records each
 * loaded name for translationInstalled. Both need the application object first: it gives the
 * program's folder and becomes the translator's parent.
 */
#include "text/ui_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace text {

UiLanguage uiLanguageOf(const QStringList& uiLanguages)
{
    if (uiLanguages.isEmpty())
        return UiLanguage::Other;
    const QString first = uiLanguages.first().toLower();
    // The code must stand alone or be followed by a separator: "en_US", lowered to "en_us",
    // matches "en", but "eng" does not.
    const auto is = [&first](const char* language) {
        const QString code = QString::fromLatin1(language);
        return first == code || first.startsWith(code + QLatin1Char('-')) ||
               first.startsWith(code + QLatin1Char('_'));
    };
    if (is("en"))
        return UiLanguage::English;
    if (is("zh"))
        return UiLanguage::Chinese;
    return UiLanguage::Other;
}

UiLanguage uiLanguage()
{
    return uiLanguageOf(QLocale::system().uiLanguages());
}

namespace {

QStringList& installed()
{
    static QStringList names;
    return names;
}

QTranslator* installFrom(const QStringList& dirs, const QString& name)
{
    const QString file = name + QStringLiteral(".qm");
    for (const QString& dir : dirs) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QDir(dir).filePath(file))) {
            QCoreApplication::installTranslator(translator);
            installed() << name;
            return translator;
        }
        // The application is already its parent, so without this each failed try would stay until
        // exit.
        delete translator;
    }
    return nullptr;
}

QString programDirPath(const char* relative)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(relative));
}

} // namespace

bool installTranslation(const QString& name)
{
    return installFrom({programDirPath("translations"), programDirPath("../share/tqx-console/translations")},
                       name) != nullptr;
}

bool translationInstalled(const QString& name)
{
    return installed().contains(name);
}

QTranslator* installQtTranslation(const QString& language)
{
    // Recorded with its prefix: after "zh_CN" loads, translationInstalled answers to
    // "qtbase_zh_CN".
    return installFrom({QLibraryInfo::path(QLibraryInfo::TranslationsPath), programDirPath("translations")},
                       QStringLiteral("qtbase_") + language);
}

} // namespace text

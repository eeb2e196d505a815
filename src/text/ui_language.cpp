#include "text/ui_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace text {

UiLanguage uiLanguageOf(const QStringList& uiLanguages)
{
    if (uiLanguages.isEmpty())
        return UiLanguage::Other;
    const QString first = uiLanguages.first().toLower();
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

bool installTranslation(const QString& name)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString file = name + QStringLiteral(".qm");
    for (const QString& dir :
         {QDir(programDir).filePath(QStringLiteral("translations")),
          QDir(programDir).filePath(QStringLiteral("../share/tqx-console/translations"))}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QDir(dir).filePath(file))) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

} // namespace text

/*
 * Routes Qt's text lookups through the language module's control texts, and loads Qt's own qtbase
 * translations for a language from a folder, the system's Qt translations folder by default.
 */
#include "gui/start/LangTranslator.h"

#include "core/language/dm_Language.h"
#include "gui/platform/StringConversion.h"

#include <QLibraryInfo>

using qtplatform::toQString;

bool TLangTranslator::isEmpty() const
{
    return !dmLanguage || !dmLanguage->translatesControls();
}

QString TLangTranslator::translate(const char*, const char* sourceText, const char*, int) const
{
    if (!dmLanguage || !sourceText)
        return {};
    const std::string s(sourceText);
    const std::string t = dmLanguage->controlText(s);
    if (t == s)
        return {}; // no translation: Qt keeps the source text
    return toQString(t);
}

bool loadQtTranslations(QTranslator& translator, const std::string& language)
{
    return loadQtTranslations(translator, language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool loadQtTranslations(QTranslator& translator, const std::string& language, const QString& folder)
{
    // An empty language fails without trying to load; otherwise the file looked up is "qtbase_"
    // plus the language, for example "qtbase_nl".
    return !language.empty() && translator.load(QStringLiteral("qtbase_") + toQString(language), folder);
}

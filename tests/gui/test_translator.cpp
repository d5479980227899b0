#include "core/language/dm_Language.h"
#include "gui/start/qt_Translator.h"
#include "support/FakeServices.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A language module for one system language with the program's translator installed on the
// application; both are removed again at the end of the scope.
class InstalledLanguage {
public:
    explicit InstalledLanguage(const std::string& code) : fModule(std::make_unique<TdmLanguage>(code))
    {
        resettranslationstrings();
        dmLanguage = fModule.get();
        settranslationstrings();
        QCoreApplication::installTranslator(&fTranslator);
    }
    ~InstalledLanguage()
    {
        QCoreApplication::removeTranslator(&fTranslator);
        resettranslationstrings();
        dmLanguage = nullptr;
    }
    InstalledLanguage(const InstalledLanguage&) = delete;
    InstalledLanguage& operator=(const InstalledLanguage&) = delete;

private:
    std::unique_ptr<TdmLanguage> fModule;
    TLangTranslator fTranslator;
};

} // namespace

TEST(LangTranslator, ShowsFixedTextsThroughTheSystemLanguageList)
{
    testing_support::FakeServices services;
    struct Case {
        const char* code;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"fr", "Upload", "Chargement"}, {"fr", "Groep aanmaken", "Créer un groupe"},
        {"en", "Zoek", "Search"},       {"de", "Upload", "Upload"},
        {"de", "Zoek", "Zoek"},
    };
    for (const Case& c : cases) {
        InstalledLanguage language(c.code);
        EXPECT_EQ(QCoreApplication::translate("AnyContext", c.text), QString::fromUtf8(c.expected))
            << "language \"" << c.code << "\", text \"" << c.text << "\"";
    }
    EXPECT_EQ(QCoreApplication::translate("AnyContext", "Upload"), "Upload");
}

/*
 * These tests check that the program's translator, installed while a language module for a system
 * language is active, maps fixed Dutch texts through that language's list and leaves them
 * unchanged where none applies. They also check that Qt's own translations, loaded for the
 * module's control language, set the texts of message-box buttons. InstalledLanguage sets the
 * global dmLanguage and the application's translator, then undoes both at the end of each case.
 * Because of this, each case starts clean and the last check after the loop sees no translator at
 * all.
 */
#include "core/language/dm_Language.h"
#include "gui/platform/QtServices.h"
#include "gui/start/LangTranslator.h"
#include "support/FakeServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A language module for one system language with the program's translator installed on the
// application; both are removed again at the end of the scope.
class InstalledLanguage {
public:
    // dmLanguage must point at the new module before settranslationstrings runs, and the strings
    // are reset first so nothing from an earlier language remains.
    explicit InstalledLanguage(const std::string& code) : fModule(std::make_unique<TdmLanguage>(code))
    {
        resettranslationstrings();
        dmLanguage = fModule.get();
        settranslationstrings();
        QCoreApplication::installTranslator(&fTranslator);
    }
    ~InstalledLanguage()
    {
        // Undone in the reverse order. The module itself is freed only when the members are
        // destroyed, after dmLanguage has already been cleared.
        QCoreApplication::removeTranslator(&fTranslator);
        resettranslationstrings();
        dmLanguage = nullptr;
    }
    InstalledLanguage(const InstalledLanguage&) = delete;
    InstalledLanguage& operator=(const InstalledLanguage&) = delete;

private:
    std::unique_ptr<TdmLanguage> fModule;
    // Declared after fModule, so it is destroyed before the module.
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
    // French and English have lists of their own. German cases come back unchanged, just as the
    // original text does.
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
    // Out of every case's scope the translator is removed, so the text comes back as given.
    EXPECT_EQ(QCoreApplication::translate("AnyContext", "Upload"), "Upload");
}

TEST(QtTranslations, MessageBoxButtonsSpeakTheLanguageOfTheControls)
{
    testing_support::FakeServices services;
    qtplatform::QtPrompts prompts;
    struct Case {
        const char* systemCode;
        const char* yes;
        const char* no;
    };
    // No language named, and a language without a list of its own, give the controls' Dutch.
    const Case cases[] = {{"", "Ja", "Nee"}, {"fr", "Oui", "Non"}, {"de", "Ja", "Nee"}, {"en", "Yes", "No"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("system language \"") + c.systemCode + "\"");
        InstalledLanguage language(c.systemCode);
        QTranslator qtTexts;
        ASSERT_TRUE(loadQtTranslations(qtTexts, dmLanguage->controlLanguage()))
            << "Qt's translations are missing: install the package qt6-translations-l10n";
        QCoreApplication::installTranslator(&qtTexts);

        // The question as the user sees it; the "No" button is pressed.
        QStringList shown;
        // A zero-delay timer fires once the message box's own event loop runs. It reads the button
        // texts with '&' mnemonics removed and presses No.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                shown << b->text().remove(QLatin1Char('&'));
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        int answer = 0;
        prompts.question("Doorgaan?", platform::Buttons::YesNo, [&](int a) { answer = a; });
        QCoreApplication::removeTranslator(&qtTexts);

        EXPECT_EQ(answer, platform::mrNo);
        // Button order depends on the platform style, so the texts are compared as sorted lists.
        shown.sort();
        QStringList expected{QString::fromUtf8(c.yes), QString::fromUtf8(c.no)};
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

TEST(QtTranslations, WithoutTheSystemsTranslationsQtKeepsItsOwnTexts)
{
    QTranslator qtTexts;
    // A missing directory makes loading fail for "nl" and for an empty code alike, and the
    // translator stays empty, so Qt keeps its built-in texts.
    EXPECT_FALSE(loadQtTranslations(qtTexts, "nl", QStringLiteral("/nonexistent/translations")));
    EXPECT_FALSE(loadQtTranslations(qtTexts, "", QStringLiteral("/nonexistent/translations")));
    EXPECT_TRUE(qtTexts.isEmpty());
}

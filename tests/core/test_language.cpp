/*
 * Checks the translation module. A TdmLanguage is built from a system language code and published
 * through the global dmLanguage, and settranslationstrings then fills the table that translatestr
 * and controlText read. Lookups ignore case and fall back from the system language's list to
 * English, and to the input itself when no row matches. The fixture clears that table and the
 * global before and after every test and before every start-up, because both outlive a single
 * test. Two tests inspect the raw TranslationTable, and the last covers secondStartMessage, which
 * chooses its wording from the code alone.
 */
#include "core/language/SecondStart.h"
#include "core/language/dm_Language.h"
#include "support/FakeServices.h"
#include "support/GlobalScope.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>
#include <strings.h>

using testing_support::FakeServices;
using testing_support::GlobalScope;

namespace {

// Every text that the screens and modules show through the table, as they write it.
const char* const kProgramKeys[] = {
    "Elementen",
    "Opmerkingen",
    "Opmerkingen:",
    "Ok",
    "Cancel",
    "Details",
    "Contactpersoon:",
    "Status",
    "Status:",
    "Concept",
    "Gereed",
    "Niet uitvoerbaar",
    "Gereed:",
    "Handtekening klant",
    "Handtekening controleur",
    "Handtekening wissen",
    "Profiel",
    "Info",
    "Connectie",
    "Instellingen",
    "Support",
    "Update app",
    "Laatste synchronisatie:",
    "Contactpersoon",
    "Account:",
    "Transport:",
    "http",
    "https",
    "Poort:",
    "Host:",
    "Device:",
    "Account",
    "Poort",
    "Host",
    "Device",
    "Nieuw Profiel",
    "Profiel jaar:",
    "Stijl:",
    "Rood",
    "Blauw",
    "Groen",
    "Profiel naam:",
    "Connectie instellingen:",
    "Test connectie",
    "Profiel naam",
    "App:",
    "Unique device id:",
    "Geschikt vanaf MV versie:",
    "Versie:",
    "Wachtwoord",
    "Profielnaam:",
    "Profieljaar:",
    "Verwijder profiel",
    "Databasenaam:",
    "Stijl kleur:",
    "Jaar conversie",
    "Selecteer een profiel",
    "Document instellingen:",
    "Foto grootte %:",
    "Homescreen instellingen:",
    "Handtekening controleur/uitvoerder",
    "Percentage",
    "Verwijderen",
    "Handtekening",
    "Sorteren op:",
    "Oplopend",
    "Aflopend",
    "Email:",
    "Backup lokaal",
    "Backup naar kantoor",
    "Telefoon:",
    "TeamViewer:",
    "Website:",
    "App afsluiten?",
    "Nog niet gesynchroniseerd!",
    "Geen Connectie met host!",
    "Niet alle velden zijn ingevuld!",
    "Error status kleur zetten",
    "Bezoekverslagen",
    "Zoek",
    "Relatie:",
    "Document:",
    "Gespreksverslag:",
    "Groepen",
    "Groepen:",
    "Naam",
    "Groep",
    "Afspraken",
    "Afspraken:",
    "Bezoekverslag :",
    "Selecteer een type document",
    "Relatie type:",
    "Selecteer een relatie",
    "Groep:",
    "Vragenlijst",
    "Groepnaam:",
    "Groepsoort:",
    "Groep aanmaken",
    "Groepsoorten:",
    "Beschrijving:",
    "Met wie:",
    "Datum:",
    "Tijd:",
    "Afspraak",
    "Fout bij synchronisatie",
    "Verwijderen verzonden data",
    "Fout bij verwijderen records",
    "Fout bij terugsturen data",
    "Selecteer een groepsoort",
    "Upload",
    "Bon: N.V.T.",
    "Bezoekverslag",
    "Weet u zeker dat u het antwoord wilt verwijderen?",
    "Nummer:",
    "Week:",
    "Begin:",
    "Einde:",
    "Kies een datum!",
    "Als u het documenttype wijzigt dan worden alle aangemaakte groepen "
    "verwijderd en opnieuw aangemaakt voor het "
    "nieuwe documenttype!",
    "Afspraak aanmaken",
    "Selecteer een afspraak om te wijzigen!",
    "Afspraak wijzigen",
    "Relatie niet gevonden",
    "Documenttype niet gevonden",
    "(niet gevonden)",
    "Antwoordgroep niet gevonden, deze vraag wordt niet getoond:",
    "Vul bij Account een getal van 1 tot en met 2147483647 in!",
    "Vul bij Device een getal van 1 tot en met 2147483647 in!",
    "Vul bij Host een adres in!",
    "Vul bij Poort een getal van 1 tot en met 65535 in!",
    "Kies bij Transport http of https!",
    "Pas de connectie instellingen aan:",
    "De connectie instellingen kunnen niet gebruikt worden:",
    "Synchroniseren is niet mogelijk.",
    "Het verslag kan niet worden geopend.",
    "Er kan geen verslag worden gemaakt.",
    "Jaar conversie is niet mogelijk.",
    "Jaar conversie is niet mogelijk: het account van het nieuwe profiel zou "
    "groter worden dan 2147483647!",
    "Weet u zeker dat u profiel %s wilt verwijderen",
    "Dit profiel bevat 1 bezoekverslag waarvan het kantoor de ontvangst nog niet "
    "heeft bevestigd; het wordt met het profiel verwijderd.",
    "Dit profiel bevat %s bezoekverslagen waarvan het kantoor de ontvangst nog niet "
    "heeft bevestigd; ze worden met het profiel verwijderd.",
    "Bezoekverslag %s is waarschijnlijk al door het kantoor ontvangen; de volgende "
    "synchronisatie handelt het af. Tot dan kan het niet worden gewijzigd of "
    "verwijderd.",
    "Profiel aanmaken",
    "Niet bekend of de server Bezoekverslag %s heeft opgeslagen; het blijft op dit apparaat, gesloten "
    "voor wijzigingen, en de volgende synchronisatie handelt het af",
    "Bezoekverslag %s staat op de server maar kon niet van dit apparaat worden verwijderd; de volgende "
    "synchronisatie doet dat",
    "Bezoekverslagen %s staan op de server maar konden niet van dit apparaat worden verwijderd; de "
    "volgende synchronisatie doet dat",
    "De supportserver is niet ingesteld; de backup kan er niet naartoe worden verstuurd.",
    "De schijf is vol; maak ruimte vrij en probeer het opnieuw",
    "De schijf kon niet worden gelezen of beschreven",
    "De database is in gebruik door een ander programma of een andere verbinding; probeer het opnieuw",
    "Het bestand is geen database",
    "Het databasebestand is beschadigd",
    "De database kan niet worden beschreven",
    "Het databasebestand kan niet worden geopend",
    "Geen toegang tot de database",
    "Er is niet genoeg geheugen",
    "Documenttypes",
    "Relatiesoorten per documenttype",
    "Relatiesoorten",
    "Groepsoorten",
    "Vragenlijsten",
    "Vragen",
    "Antwoordgroepen",
    "Antwoorden",
    "Relaties (projecten)",
    "Relaties (debiteuren)",
    "Relaties (medewerkers)",
    "Relaties (prospects)",
    "De map Data bestaat niet:",
    "De schijf van de map Data is vol:",
    "Maak ruimte vrij op de schijf en start het programma opnieuw.",
    "In de map Data kan het slotbestand niet worden gemaakt:",
    "In de map Data kan het slotbestand niet worden gemaakt: op zijn plaats staat een map:",
    "In de map Data kan het slotbestand niet worden gemaakt: op zijn plaats staat iets dat geen gewoon "
    "bestand is:",
    "Geef die map een andere naam of verplaats hem, en start het programma opnieuw.",
    "Geef het een andere naam of verplaats het, en start het programma opnieuw.",
    "Het databasebestand van dit profiel kan niet worden gebruikt:",
    "Het is een map, geen bestand.",
    "Het is geen gewoon bestand.",
    "Het bestand is leeg.",
    "Het bestand is geen database.",
    "Het bestand is beschadigd.",
    "Het is geen database van een profiel: de tabel %s ontbreekt.",
    "Het databasebestand van dit profiel kan niet worden gelezen:",
    "Daarom is niet bekend hoeveel bezoekverslagen het bevat waarvan het kantoor de ontvangst nog niet "
    "heeft bevestigd. Het wordt niet verwijderd, maar bewaard als:",
    "Het databasebestand is bewaard als:",
    "Het bestand %s in de map Data hoorde bij geen profiel; het is niet verwijderd, maar bewaard als:",
    "Dit bestand in de map Data kan niet opzij worden gezet:",
    "De status is niet opgeslagen:",
    "De profielendatabase is niet gevonden:",
    "De profielendatabase kan niet worden gebruikt:",
    "Het is geen profielendatabase: de tabel %s ontbreekt.",
    "Zet een goede kopie van het bestand terug of vraag de support om hulp; de databases van de profielen "
    "zijn niet aangeraakt.",
    "Het bezoekverslag kan pas worden afgerond als alles is opgeslagen. Niet opgeslagen:",
    "%s is geen getal.",
    "%s is geen geheel getal.",
    "%s ligt buiten het bereik van deze vraag:"};

// Texts that the code passes to translatestr and that a system without its own list keeps in Dutch.
const char* const kDutchUnderEnglish[] = {
    "Geen Connectie met host!",
    "Relatie:",
    "Bezoekverslagen",
    "Upload",
    "Fout bij synchronisatie",
    "Fout bij verwijderen records",
    "Fout bij terugsturen data",
    "Afspraken",
    "Groepen",
    "Groep:",
    "Verwijderen verzonden data",
    "Selecteer een groepsoort",
    "Bon: N.V.T.",
    "Bezoekverslag",
    "Weet u zeker dat u het antwoord wilt verwijderen?",
    "Nummer:",
    "Week:",
    "Begin:",
    "Einde:",
    "Kies een datum!",
    "Afspraak aanmaken",
    "Selecteer een afspraak om te wijzigen!",
    "Afspraak wijzigen",
    "Documenttype",
    "Relatie niet gevonden",
    "Documenttype niet gevonden",
    "(niet gevonden)",
    "Vul bij Account een getal van 1 tot en met 2147483647 in!",
    "Vul bij Device een getal van 1 tot en met 2147483647 in!",
    "Vul bij Host een adres in!",
    "Vul bij Poort een getal van 1 tot en met 65535 in!",
    "Kies bij Transport http of https!",
    "Pas de connectie instellingen aan:",
    "De connectie instellingen kunnen niet gebruikt worden:",
    "Synchroniseren is niet mogelijk.",
    "Het verslag kan niet worden geopend.",
    "Er kan geen verslag worden gemaakt.",
    "Jaar conversie is niet mogelijk.",
    "Weet u zeker dat u profiel %s wilt verwijderen",
    "Dit profiel bevat %s bezoekverslagen waarvan het kantoor de ontvangst "
    "nog niet heeft bevestigd; ze worden met het profiel verwijderd.",
    "Profiel aanmaken",
    "Relaties (debiteuren)",
    "Het databasebestand van dit profiel kan niet worden gelezen:",
    "Daarom is niet bekend hoeveel bezoekverslagen het bevat waarvan het kantoor de ontvangst nog niet "
    "heeft bevestigd. Het wordt niet verwijderd, maar bewaard als:",
    "Het databasebestand is bewaard als:",
    "Het bestand %s in de map Data hoorde bij geen profiel; het is niet verwijderd, maar bewaard als:",
    "Dit bestand in de map Data kan niet opzij worden gezet:",
    "Het bezoekverslag kan pas worden afgerond als alles is opgeslagen. Niet opgeslagen:",
    "%s is geen getal.",
    "%s is geen geheel getal.",
    "%s ligt buiten het bereik van deze vraag:"};

// Fixture holding the fake platform services, the current module and the scope through which the
// global dmLanguage is set. The module object is the one the global points at while a test runs,
// so it must stay alive for as long as the global is set to it.
struct LanguageModule : ::testing::Test {
    // Its log is where the tests look for the lines that a start-up writes.
    FakeServices services;
    // Replaced on each startWith, but only after reset has pointed the global away from the old
    // object, so the global never refers to a destroyed module.
    std::unique_ptr<TdmLanguage> module;
    // Gives the test control of the global dmLanguage that translatestr, controlText and
    // settranslationstrings read.
    GlobalScope<TdmLanguage> languageScope{dmLanguage};

    // Cleared on both sides so that a table filled by one test never answers lookups in the next.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    void reset()
    {
        // Empties the filled table first, so that translatestr returns its input until
        // settranslationstrings runs again.
        resettranslationstrings();
        // Then unpublishes the module; with no module published, settranslationstrings does
        // nothing, as ReturnsTheInputUntilTheListIsFilled shows.
        languageScope.set(nullptr);
    }
    // A start-up on a system with the given language code.
    void startWith(const std::string& code)
    {
        // Clearing first drops the previous module from the global before make_unique replaces and
        // destroys it.
        reset();
        module = std::make_unique<TdmLanguage>(code);
        // The module must be published before the table is filled, since settranslationstrings
        // needs it to choose a list.
        languageScope.set(module.get());
        settranslationstrings();
    }
};

// One lookup: the system language code, the text passed in and the text expected back.
struct Case {
    const char* code;
    const char* input;
    const char* expected;
};

} // namespace

// French and Dutch have their own lists, while German and an empty code fall back to English. Case
// does not matter, so "upload" and "APP AFSLUITEN?" find the rows for "Upload" and "App
// afsluiten?". A text with no English row, such as "Bezoekverslagen", comes back unchanged under
// English and its fallbacks, while "Ok" becomes "OK" under Dutch.
TEST_F(LanguageModule, TranslatesThroughTheListOfTheSystemLanguageOrElseEnglish)
{
    const Case cases[] = {
        {"fr", "Upload", "Chargement"},
        {"fr", "Bezoekverslagen", "Visites"},
        {"fr", "Nummer:", "No:"},
        {"fr", "upload", "Chargement"},
        {"nl", "Ok", "OK"},
        {"nl", "Upload", "Upload"},
        {"nl", "Bezoekverslagen", "Bezoekverslagen"},
        {"en", "app afsluiten?", "Close application?"},
        {"en", "Elementen", "Elements"},
        {"en", "Status", "State"},
        {"en", "Handtekening klant", "Signature customer"},
        {"en", "Handtekening controleur", "Signature controller"},
        {"en", "App afsluiten?", "Close application?"},
        {"en", "Nog niet gesynchroniseerd!", "Synchronisation needed!"},
        {"en", "Niet alle velden zijn ingevuld!", "Not all fields are filled!"},
        {"en", "Error status kleur zetten", "Error state when setting color"},
        {"de", "Upload", "Upload"},
        {"de", "APP AFSLUITEN?", "Close application?"},
        {"", "Handtekening klant", "Signature customer"},
        {"", "Bezoekverslagen", "Bezoekverslagen"},
        {"fr", "Relatienaam", "Nom de la relation"},
        {"en", "Weeknummer", "Week number"},
        {"fr", "Fout bij terugsturen data", "Erreur lors du renvoi des données"},
        {"nl", "Fout bij terugsturen data", "Fout bij terugsturen data"},
    };
    for (const Case& c : cases) {
        // Names the language and the text in any failure message, since every case runs inside the
        // same test.
        SCOPED_TRACE(std::string("language \"") + c.code + "\", text \"" + c.input + "\"");
        // Each case gets a fresh start-up, so a table filled for one language never answers for
        // the next.
        startWith(c.code);
        EXPECT_EQ(translatestr(c.input), c.expected);
    }
}

// A text with no row comes back exactly as given in all five languages. This includes texts that
// carry their own "=" and one with a trailing space, so the input is neither trimmed nor split at
// "=" before the lookup.
TEST_F(LanguageModule, ReturnsTextsWithoutRowUnchangedInEveryLanguage)
{
    const char* const texts[] = {
        "",
        "Upload=Chargement",
        "Upload=",
        "=",
        "Test succesvol!",
        "Error laden document",
        "Upload : Groepen",
        "Upload ",
    };
    for (const char* code : {"nl", "fr", "en", "de", ""}) {
        startWith(code);
        for (const char* text : texts)
            EXPECT_EQ(translatestr(text), text) << "language \"" << code << "\", text \"" << text << "\"";
    }
}

// For each text in kDutchUnderEnglish, the English answer is the Dutch text itself. German, which
// falls back to English, gives the same result.
TEST_F(LanguageModule, EnglishKeepsMostProgramMessagesDutch)
{
    for (const char* code : {"en", "de"}) {
        startWith(code);
        for (const char* text : kDutchUnderEnglish)
            EXPECT_EQ(translatestr(text), text) << "language \"" << code << "\"";
    }
}

// translatestr with a second argument puts that value at the %s of the translated text. The French
// sentence therefore receives the profile name, just as the Dutch text does when Dutch or German
// leaves it untranslated.
TEST_F(LanguageModule, ATextWithAPlaceForAValueTakesItInEveryLanguage)
{
    const Case cases[] = {
        {"fr", "Weet u zeker dat u profiel %s wilt verwijderen",
         "Voulez-vous vraiment supprimer le profil Noord2021"},
        {"nl", "Weet u zeker dat u profiel %s wilt verwijderen",
         "Weet u zeker dat u profiel Noord2021 wilt verwijderen"},
        {"de", "Weet u zeker dat u profiel %s wilt verwijderen",
         "Weet u zeker dat u profiel Noord2021 wilt verwijderen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        startWith(c.code);
        EXPECT_EQ(translatestr(c.input, "Noord2021"), c.expected);
    }
}

// Each start-up writes exactly one log line, "Taalcode : " followed by the code, also when the
// code is empty. The log is cleared before each start-up so that lines from the previous one are
// not counted.
TEST_F(LanguageModule, LogsTheSystemLanguageCode)
{
    for (const char* code : {"de", "fr", ""}) {
        services.log.lines.clear();
        startWith(code);
        EXPECT_EQ(services.log.lines, std::vector<std::string>{std::string("Taalcode : ") + code});
    }
}

// Filling needs a module, and translation needs a filled table. Without a module,
// settranslationstrings writes nothing and lookups return their input. A published but unfilled
// English module still returns "App afsluiten?" unchanged until settranslationstrings runs.
TEST_F(LanguageModule, ReturnsTheInputUntilTheListIsFilled)
{
    settranslationstrings(); // no language module yet: nothing happens
    EXPECT_TRUE(services.log.lines.empty());
    EXPECT_EQ(translatestr("App afsluiten?"), "App afsluiten?");

    module = std::make_unique<TdmLanguage>("en");
    languageScope.set(module.get());
    EXPECT_EQ(translatestr("App afsluiten?"), "App afsluiten?");
    settranslationstrings();
    EXPECT_EQ(translatestr("App afsluiten?"), "Close application?");
}

// When choosing the list throws, here because the log refuses the language-code line, the module
// writes its own line instead. It then uses the English list even though French was asked for,
// which is why "Upload" keeps its Dutch text.
TEST_F(LanguageModule, FallsBackToEnglishWhenChoosingTheListFails)
{
    // Throws only on lines starting with "Taalcode" and records every other line, so the test sees
    // exactly what the module writes after the failure.
    struct FailingLog : platform::DebugLog {
        std::vector<std::string> lines;
        void write(const std::string& line) override
        {
            if (line.rfind("Taalcode", 0) == 0)
                throw std::runtime_error("log unavailable");
            lines.push_back(line);
        }
    } log;
    // Routes the platform's log to this object for the rest of the test, before startWith runs.
    platform::services().log = &log;

    startWith("fr");
    EXPECT_EQ(log.lines, std::vector<std::string>{"Exception uring language loading"});
    EXPECT_EQ(translatestr("App afsluiten?"), "Close application?");
    EXPECT_EQ(translatestr("Upload"), "Upload");
}

// Without a list of its own, a system keeps its controls in Dutch even though translatestr still
// uses English. "Status" shows the split: controlText returns it unchanged, while translatestr
// gives "State".
TEST_F(LanguageModule, ControlsKeepDutchWhenTheSystemLanguageHasNoList)
{
    for (const char* code : {"de", ""}) {
        SCOPED_TRACE(std::string("language \"") + code + "\"");
        startWith(code);
        EXPECT_FALSE(dmLanguage->translatesControls());
        EXPECT_EQ(dmLanguage->controlText("Groep aanmaken"), "Groep aanmaken");
        EXPECT_EQ(dmLanguage->controlText("Status"), "Status");
        EXPECT_EQ(translatestr("Status"), "State");
    }
}

// With French, English or Dutch, controls translate through that language's own list, and
// translatesControls reports true. "Upload" becomes "Chargement" in French but stays "Upload" in
// English, which has no row for it.
TEST_F(LanguageModule, ControlsShowTheListOfTheSystemLanguage)
{
    const Case cases[] = {
        {"fr", "Groep aanmaken", "Créer un groupe"},
        {"fr", "Upload", "Chargement"},
        {"en", "Zoek", "Search"},
        {"en", "Upload", "Upload"},
        {"nl", "Ok", "OK"},
        {"nl", "Groep aanmaken", "Groep aanmaken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("language \"") + c.code + "\", text \"" + c.input + "\"");
        startWith(c.code);
        EXPECT_TRUE(dmLanguage->translatesControls());
        EXPECT_EQ(dmLanguage->controlText(c.input), c.expected);
    }
}

// Every key in kProgramKeys must occur verbatim in the table's source list. The French list must
// hold a row that starts with the key and an "=" and has at least one character after it. This
// prefix match is case-sensitive, unlike the lookups.
TEST(TranslationTable, HoldsEveryProgramTextInTheSourceAndInFrench)
{
    const TranslationTable& table = translationTable();
    const TdmLanguage module("fr");
    const std::vector<std::string>* fr = module.list("fr");
    // Stops here when no French list exists, because the loop dereferences the pointer.
    ASSERT_NE(fr, nullptr);

    // Pins the number of keys, so an entry lost from the array fails here. One way to lose an
    // entry is for two adjacent string literals to join into one when a comma is missing.
    EXPECT_EQ(std::size(kProgramKeys), 197u);
    for (const char* key : kProgramKeys) {
        EXPECT_NE(std::find(table.source.begin(), table.source.end(), key), table.source.end())
            << "source has no \"" << key << "\"";
        const auto row = std::find_if(fr->begin(), fr->end(), [&](const std::string& line) {
            // A row such as "Ok=" would pass the prefix test, so the size check demands a
            // non-empty translation. For "Ok", the row must be longer than 3 characters.
            return line.rfind(std::string(key) + "=", 0) == 0 && line.size() > std::string(key).size() + 1;
        });
        EXPECT_NE(row, fr->end()) << "\"fr\" has no translation of \"" << key << "\"";
    }
}

// Because lookups ignore case, two rows whose keys differ only in case would shadow each other, so
// keys are compared with strcasecmp. The key is everything before the first "=", or the whole line
// when it has none.
TEST(TranslationTable, HasOneRowPerKeyInEveryList)
{
    const TranslationTable& table = translationTable();
    for (const auto& [code, lines] : table.languages) {
        auto lessNoCase = [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        };
        std::set<std::string, decltype(lessNoCase)> keys(lessNoCase);
        for (const std::string& line : lines) {
            const std::string key = line.substr(0, line.find('='));
            EXPECT_TRUE(keys.insert(key).second) << "\"" << code << "\" repeats \"" << key << "\"";
        }
    }
}

// The second-start message has its own three wordings, chosen by the system's language code: Dutch when
// the system names no language, English for a code without a list. The folder stands on a line of its own.
TEST(SecondStartMessage, SpeaksTheSystemsLanguageAndNamesTheFolder)
{
    struct Case {
        const char* code;
        const char* opening;
    };
    const Case cases[] = {
        {"", "Bezoekverslagen is al geopend met de gegevens in:"},
        {"nl", "Bezoekverslagen is al geopend met de gegevens in:"},
        {"fr", "Bezoekverslagen est déjà ouvert avec les données de :"},
        {"en", "Bezoekverslagen is already open with the data in:"},
        {"de", "Bezoekverslagen is already open with the data in:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("language \"") + c.code + "\"");
        // The folder path is passed as given, and the test checks that it appears verbatim in the
        // message.
        const std::string message = secondStartMessage(c.code, "/srv/app/Data");
        // rfind from position 0 returns 0 only when the message starts with the opening, a
        // newline, the folder and a blank line; text after that is not checked.
        EXPECT_EQ(message.rfind(std::string(c.opening) + "\n/srv/app/Data\n\n", 0), 0u) << message;
    }
}

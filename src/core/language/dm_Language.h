#pragma once
// The language module: the translation table (Dutch source texts with lists for "nl", "fr" and "en"),
// the active list chosen from the system's language code, and translatestr.
#include <string>
#include <utility>
#include <vector>

struct TranslationTable {
    // The Dutch source texts.
    std::vector<std::string> source;
    // Per language code, lines "source text=translation".
    std::vector<std::pair<std::string, std::vector<std::string>>> languages;
};

// The program's own translation table.
const TranslationTable& translationTable();

class TdmLanguage {
public:
    // languageCode: the system's two-letter language code ("" when the system has none, as under "C").
    explicit TdmLanguage(std::string languageCode, const TranslationTable& table = translationTable());

    const std::string& languageCode() const { return fLanguageCode; }
    const TranslationTable& table() const { return fTable; }
    // The list for a code, or null when the table has none.
    const std::vector<std::string>* list(const std::string& code) const;
    // Whether the system's language has a list: only then are control texts translated.
    bool translatesControls() const { return list(fLanguageCode) != nullptr; }
    // The language in which controls show their texts: the system's when the table has a list for it,
    // else Dutch, the controls' own language.
    std::string controlLanguage() const { return translatesControls() ? fLanguageCode : "nl"; }
    // A control's fixed text through the system language's list (unchanged when there is none).
    std::string controlText(const std::string& s) const;

private:
    std::string fLanguageCode;
    const TranslationTable& fTable;
    std::vector<std::pair<std::string, std::string>> fControlList; // sorted, case-insensitive keys
};

extern TdmLanguage* dmLanguage;

// Fills the active list once at start-up; does nothing while dmLanguage is null.
void settranslationstrings();
// The translation of s in the active list, or s itself.
std::string translatestr(const std::string& s);
// The translation of a text that holds "%s", with value in its place (the table's key keeps the "%s").
std::string translatestr(const std::string& s, const std::string& value);
// Drops the active list (start of a new run in tests).
void resettranslationstrings();

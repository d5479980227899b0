/*
 * Translates texts through per-language lists of "key=translation" lines, each split and sorted
 * once, then searched by binary search with a byte-wise case-insensitive compare. TdmLanguage
 * keeps its own list for control texts in the system's language. settranslationstrings fills a
 * separate active list for translatestr from the global dmLanguage, falling back to "en". It must
 * run after dmLanguage is set, or translatestr returns every text unchanged.
 */
#include "core/language/dm_Language.h"

#include "core/platform/Services.h"

#include <algorithm>
#include <memory>
#include <strings.h>

TdmLanguage* dmLanguage = nullptr;

namespace {

using Row = std::pair<std::string, std::string>;

// Unicode-unaware but byte-wise case-insensitive order, as the list's lookups use.
bool lessNoCase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::vector<Row> toSortedRows(const std::vector<std::string>& lines)
{
    std::vector<Row> rows;
    rows.reserve(lines.size());
    for (const std::string& line : lines) {
        // Only the first '=' splits, so a translation may itself hold '='. A line without one
        // becomes a key with an empty translation, which lookup treats as untranslated.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            rows.emplace_back(line, std::string());
        else
            rows.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    // Stable, so among keys equal but for case the table's first line stays first, and lower_bound
    // in lookup finds that one.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return lessNoCase(a.first, b.first); });
    return rows;
}

std::string lookup(const std::vector<Row>& rows, const std::string& s)
{
    // No key can hold '=', so such text is returned without searching.
    if (s.find('=') != std::string::npos)
        return s;
    auto it = std::lower_bound(rows.begin(), rows.end(), s,
                               [](const Row& r, const std::string& key) { return lessNoCase(r.first, key); });
    if (it == rows.end() || strcasecmp(it->first.c_str(), s.c_str()) != 0 || it->second.empty())
        return s;
    return it->second;
}

std::unique_ptr<std::vector<Row>>& LangStrings()
{
    static std::unique_ptr<std::vector<Row>> list;
    return list;
}

} // namespace

TdmLanguage::TdmLanguage(std::string languageCode, const TranslationTable& table)
    : fLanguageCode(std::move(languageCode)), fTable(table)
{
    if (const auto* l = list(fLanguageCode))
        fControlList = toSortedRows(*l);
}

const std::vector<std::string>* TdmLanguage::list(const std::string& code) const
{
    for (const auto& [c, lines] : fTable.languages)
        if (!code.empty() && c == code)
            return &lines;
    return nullptr;
}

std::string TdmLanguage::controlText(const std::string& s) const
{
    if (fControlList.empty())
        return s;
    return lookup(fControlList, s);
}

void settranslationstrings()
{
    if (!dmLanguage)
        return;
    // Replaced before loading, so even when no list is found translatestr searches an empty list
    // and returns its input.
    LangStrings() = std::make_unique<std::vector<Row>>();
    try {
        platform::debugLog().write("Taalcode : " + dmLanguage->languageCode());
        const auto* chosen = dmLanguage->list(dmLanguage->languageCode());
        if (!chosen)
            chosen = dmLanguage->list("en");
        if (chosen)
            *LangStrings() = toSortedRows(*chosen);
    } catch (...) {
        platform::debugLog().write("Exception uring language loading");
        if (const auto* en = dmLanguage->list("en"))
            *LangStrings() = toSortedRows(*en);
    }
}

std::string translatestr(const std::string& s)
{
    if (!LangStrings())
        return s;
    return lookup(*LangStrings(), s);
}

std::string translatestr(const std::string& s, const std::string& value)
{
    std::string text = translatestr(s);
    // Only the first "%s" is replaced, after translation: a translation "Copy of %s" with value
    // "a.txt" gives "Copy of a.txt".
    if (const std::size_t pos = text.find("%s"); pos != std::string::npos)
        text.replace(pos, 2, value);
    return text;
}

void resettranslationstrings()
{
    LangStrings().reset();
}

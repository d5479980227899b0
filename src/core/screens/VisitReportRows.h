#pragma once
// The rows of the main screen's report list, built from the current profile database without any
// user-interface code: each row holds the texts of its style elements, which of them are hidden, its
// status colour, its search text and its height. The main screen shows them through a model.
#include "core/platform/Database.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TdmData;

// The named elements of a row's style.
enum class TVisitReportElement {
    number,
    documentnumber,
    startdate,
    document,
    finishdate,
    relationnumber,
    week,
    relation,
    laydocfinishdate, // tablet: the line of document and ready date
    layrelnumbweek,   // tablet: the line of relation number and week
    Count
};
constexpr std::size_t kVisitReportElementCount = static_cast<std::size_t>(TVisitReportElement::Count);

// The element's style name ("number", "finishdate", ...).
const char* ElementName(TVisitReportElement element);

// Row background by report status (ARGB): 1 orange, 2 yellow-green, 3 red, any other white.
std::uint32_t StatusColor(int status);

// One row of the report list.
class TVisitReportView {
public:
    int Status() const { return fStatus; }
    // Stores the status and colours the row's background.
    void setStatus(int value);
    std::uint32_t BackgroundColor() const { return fBackground; }

    const std::string& Text(TVisitReportElement element) const { return m_texts[index(element)]; }
    void SetText(TVisitReportElement element, std::string text) { m_texts[index(element)] = std::move(text); }
    // An element is visible until it is hidden.
    bool Visible(TVisitReportElement element) const { return !m_hidden[index(element)]; }
    void Hide(TVisitReportElement element) { m_hidden.set(index(element)); }

    std::int64_t Tag = 0;    // the report id (vrs_id); also the tag of the row's open button
    std::string DetailText;  // the search text
    std::string StyleLookup; // "customitemvr" or "customitemvrphone"
    int Height = 0;

private:
    static std::size_t index(TVisitReportElement e) { return static_cast<std::size_t>(e); }
    int fStatus = 0;
    std::uint32_t fBackground = 0xFFFFFFFF;
    std::array<std::string, kVisitReportElementCount> m_texts;
    std::bitset<kVisitReportElementCount> m_hidden;
};

// The home-screen switches the list uses: 1 relation name, 4 week, 5 ready date, 7 document type,
// 8 relation kind and number.
struct THomeScreenSwitches {
    bool relation = true;
    bool week = true;
    bool finishdate = true;
    bool document = true;
    bool relationnumber = true;
    // Reads the five switches of the current profile.
    static THomeScreenSwitches Load();
};

// Builds rows of the report list from the current profile database. One builder serves one build:
// it reads the home-screen switches and the relation-kind descriptions once, and keeps its
// statements compiled between rows. Free it before the profile database closes.
class TVisitReportRows {
public:
    TVisitReportRows(TdmData& data, bool phone);
    TVisitReportRows(TdmData& data, bool phone, const THomeScreenSwitches& switches);
    ~TVisitReportRows();

    bool Phone() const { return fPhone; }
    const THomeScreenSwitches& Switches() const { return m_switches; }
    // "customitemvrphone" on a phone, else "customitemvr".
    const char* StyleName() const;

    // Progress of a build, once per report: the message ("Verslag: 12"), rows done and the report count.
    using Progress = std::function<void(const std::string& message, int done, int total)>;

    // Builds one row per report in the given order and appends it to rows. A report whose relation or
    // document kind is no longer on the device is listed all the same, marked "Relatie niet gevonden" or
    // "Documenttype niet gevonden" (see NotFoundMessage). A report whose row cannot be built (a date
    // cannot be read) is left out and the rows after it are still built; the first such error is raised
    // at the end as "Error creating documentview <cause>".
    void BuildAll(const std::string& order, const std::string& ascDesc, std::vector<TVisitReportView>& rows,
                  const Progress& progress = {});
    // After BuildAll: one line per listed report whose relation or document kind was not found, naming the
    // report as ReportName does ("Bezoekverslag (2): Relatie niet gevonden (2001)"); empty when every one
    // was found.
    std::string NotFoundMessage() const;

    // Fills one row from a report query on its current row, its relation and its document kind (an empty
    // query when it is not found); returns the number of visible text lines less one. A relation that is
    // not found (null) shows "Relatie niet gevonden" in the relation element, also where the home-screen
    // switch hides the relation name, and "Relatie: <stored id>" as the relation number.
    int CreateVisitReportItem(TVisitReportView& listItem, const platform::Query& VisitReports,
                              const platform::Query* Relation, const platform::Query& DocumentKind);

    // Rewrites relation, relation number, status, document, ready date and the search text (as the full
    // build makes it: with the work order and a local id in parentheses) of a row from the database; the
    // row keeps its height, number, work order, start date and week. Raises
    // "Error in updatelist boxitem <cause>".
    void UpdateItem(TVisitReportView& openedItem);

    // The search text of a report row as the full build makes it; for a relation that is not found (null)
    // the stored relation id and "Relatie niet gevonden" stand for the relation's number and name.
    std::string SearchText(const platform::Query& VisitReports, const platform::Query* Relation,
                           const platform::Query& DocumentKind);

    // The relation with this id from projects, debtors, employees, prospects (first that has it); null
    // when none has it. The returned query stays owned by the builder until the next lookup.
    const platform::Query* FindRelation(std::int64_t id);
    // The document kind with this id, read once per builder; an empty query when there is none.
    const platform::Query& FindDocumentKind(std::int64_t id);
    const std::string& RelationKindDescription(std::int64_t kind);

private:
    std::string RelationName(const platform::Query* Relation) const;
    std::string RelationNumber(const platform::Query& VisitReports, const platform::Query* Relation);
    void NoteNotFound(std::int64_t id, std::optional<std::int64_t> relation,
                      std::optional<std::int64_t> documentKind);
    std::string FinishDate(const platform::Query& VisitReports) const;

    TdmData& m_data;
    bool fPhone;
    THomeScreenSwitches m_switches;
    std::vector<std::unique_ptr<platform::Query>> m_relationQueries;
    std::map<std::int64_t, std::unique_ptr<platform::Query>> m_documentKinds;
    std::map<std::int64_t, std::string> m_kindDescriptions;
    std::vector<std::string> m_notFound;
};

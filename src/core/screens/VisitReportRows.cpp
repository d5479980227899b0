/*
 * Builds the visit report list rows: for each report it looks up the relation and document kind,
 * then fills a TVisitReportView with texts, status colour, search text and height. BuildAll reads
 * the reports' relations in bulk through TReportRelations and falls back to FindRelation's
 * prepared per-id statements; document kinds and relation kind descriptions are cached for the
 * builder's lifetime. THomeScreenSwitches, read from the home screen settings unless passed in,
 * choose which optional texts show. A failing row is skipped and the first error is raised after
 * the loop, while missing relations and document kinds are collected for NotFoundMessage.
 */
#include "core/screens/VisitReportRows.h"

#include "core/data/CommonFunctions.h"
#include "core/data/ReportName.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/reports/dm_Data.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <unordered_map>

using E = TVisitReportElement;

namespace {

// ElementName returns entry i for the element whose value is i, so this order must follow the
// element values.
constexpr const char* kElementNames[kVisitReportElementCount] = {
    "number",         "documentnumber", "startdate", "document",         "finishdate",
    "relationnumber", "week",           "relation",  "laydocfinishdate", "layrelnumbweek"};

constexpr std::int64_t kEmployeeKind = 13;

std::string text(const platform::Query& q, const char* name)
{
    return q.field(name).asString();
}

// The parts joined with single blanks (empty parts keep their blank).
std::string joined(std::initializer_list<std::string> parts)
{
    // Parts "12", "" and "Smit" give "12  Smit": the empty part still adds its separating blank.
    std::string out;
    bool first = true;
    for (const auto& p : parts) {
        if (!first)
            out += ' ';
        out += p;
        first = false;
    }
    return out;
}

std::string absText(std::int64_t id)
{
    // Used for the progress text, so a report made on the device shows its number without the
    // minus sign.
    return std::to_string(id < 0 ? -id : id);
}

std::string dateText(const platform::Query& q, const char* name)
{
    return UTCStringToDateTimeString(text(q, name));
}

// A document kind that is no longer in the master data is shown as not found.
std::string documentDescription(const platform::Query& DocumentKind)
{
    // A query at eof means the kind's lookup returned no row.
    return DocumentKind.eof() ? translatestr("Documenttype niet gevonden")
                              : text(DocumentKind, "adk_description");
}

// The rows of one lookup table that the reports refer to, read with one select for a whole build.
class TReferencedRows {
public:
    // rows is an open select; idColumn is its integer primary key.
    TReferencedRows(std::unique_ptr<platform::Query> rows, const char* idColumn) : m_query(std::move(rows))
    {
        // Each id is mapped to its record number, so find can reposition the query without reading
        // again; for a duplicate id emplace keeps the first row.
        for (; !m_query->eof(); m_query->next())
            m_rows.emplace(m_query->field(idColumn).asInteger(), m_query->recNo());
    }
    // The query positioned on the row with this id; null when the select did not return it.
    const platform::Query* find(std::int64_t id)
    {
        const auto it = m_rows.find(id);
        if (it == m_rows.end())
            return nullptr;
        // Every found id returns the same query, so a later find moves the row that any earlier
        // returned pointer shows.
        m_query->moveTo(it->second);
        return m_query.get();
    }

private:
    std::unique_ptr<platform::Query> m_query;
    std::unordered_map<std::int64_t, std::size_t> m_rows;
};

// The relations of a whole build, so that it does not look them up per report: the relations that the
// reports refer to are read with one select per relation table. A relation id that is not among them (a
// missing relation) is left to the caller's own lookup, as is every relation when these selects fail:
// the rows then fail one by one as before.
class TReportRelations {
public:
    // reports: the open report select, whose position is kept.
    TReportRelations(TdmData& data, platform::Query& reports)
    {
        // Any failure, in collecting ids or in any table's select, drops all tables. relation then
        // returns null for every id, and each row falls back to FindRelation.
        try {
            const std::vector<std::int64_t> ids = relationIds(reports);
            for (const std::int64_t kind : TdmData::RelationKinds())
                m_relations.emplace_back(data.LoadRelations(kind, ids), "rel_id");
        } catch (const std::exception&) {
            m_relations.clear();
        }
    }
    // The relation from the first table that has the id. Every table was read for the same ids, so the
    // first table that returned the id is the first table that holds it.
    const platform::Query* relation(std::int64_t id)
    {
        for (auto& table : m_relations)
            if (const platform::Query* found = table.find(id))
                return found;
        return nullptr;
    }

private:
    // The relation ids of the reports, each once. A report whose relation reads as no id fails on its own.
    static std::vector<std::int64_t> relationIds(platform::Query& reports)
    {
        // The walk below moves the caller's report select; its position is saved here and restored
        // after, so the caller's cursor is unchanged.
        const size_t at = reports.recNo();
        std::vector<std::int64_t> ids;
        ids.reserve(reports.recordCount());
        for (reports.first(); !reports.eof(); reports.next()) {
            try {
                // A relation that does not read as an integer is skipped here; that report raises
                // the same conversion error again when its row is built.
                ids.push_back(reports.field("vrs_relation").asInteger());
            } catch (const platform::ConversionError&) {
            }
        }
        reports.moveTo(at);
        // Sorting and then erasing adjacent duplicates leaves each id once: 5, 3, 5 becomes 3, 5.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }

    std::vector<TReferencedRows> m_relations;
};

} // namespace

const char* ElementName(TVisitReportElement element)
{
    const auto i = static_cast<std::size_t>(element);
    // An element outside the table yields an empty name instead of reading past the table.
    return i < kVisitReportElementCount ? kElementNames[i] : "";
}

std::uint32_t StatusColor(int status)
{
    // Statuses 1 to 3 match the report status codes; none (0) and any unknown code fall through to
    // the default colour.
    switch (status) {
    case 1:
        return 0xFFFFA500; // concept: orange
    case 2:
        return 0xFF9ACD32; // ready: yellow-green
    case 3:
        return 0xFFFF0000; // not feasible: red
    default:
        return 0xFFFFFFFF;
    }
}

void TVisitReportView::setStatus(int value)
{
    // Setting both here keeps the background colour in step with the status.
    fStatus = value;
    fBackground = StatusColor(value);
}

THomeScreenSwitches THomeScreenSwitches::Load()
{
    THomeScreenSwitches s;
    s.relation = CheckHomeScreenSettingEnabled(1);
    s.week = CheckHomeScreenSettingEnabled(4);
    s.finishdate = CheckHomeScreenSettingEnabled(5);
    s.document = CheckHomeScreenSettingEnabled(7);
    s.relationnumber = CheckHomeScreenSettingEnabled(8);
    return s;
}

// This constructor reads the switches once, so later changes to the home screen settings do not
// reach a builder already made.
TVisitReportRows::TVisitReportRows(TdmData& data, bool phone)
    : TVisitReportRows(data, phone, THomeScreenSwitches::Load())
{
}

TVisitReportRows::TVisitReportRows(TdmData& data, bool phone, const THomeScreenSwitches& switches)
    : m_data(data), fPhone(phone), m_switches(switches)
{
}

TVisitReportRows::~TVisitReportRows() = default;

const char* TVisitReportRows::StyleName() const
{
    // Phone rows use their own style, matching their separate line layout in
    // CreateVisitReportItem.
    return fPhone ? "customitemvrphone" : "customitemvr";
}

const platform::Query* TVisitReportRows::FindRelation(std::int64_t id)
{
    // The statements are prepared on the first lookup only. If any prepare throws,
    // m_relationQueries stays empty and the next call tries all of them again.
    if (m_relationQueries.empty()) {
        // All four or none: a lookup must never skip a table whose statement failed to compile.
        std::vector<std::unique_ptr<platform::Query>> queries;
        for (const std::int64_t kind : TdmData::RelationKinds()) {
            auto q = m_data.RelationByIdStatement(kind);
            q->prepare();
            queries.push_back(std::move(q));
        }
        m_relationQueries = std::move(queries);
    }
    // Tables are tried in RelationKinds order and the first one with a row wins. The returned
    // query stays open and is reopened by the next FindRelation, so a result holds only until
    // then.
    for (auto& q : m_relationQueries) {
        q->param("id", static_cast<long long>(id));
        q->open();
        if (!q->isEmpty())
            return q.get();
    }
    return nullptr;
}

const platform::Query& TVisitReportRows::FindDocumentKind(std::int64_t id)
{
    // There are few document kinds: each is read once per builder.
    auto it = m_documentKinds.find(id);
    if (it == m_documentKinds.end()) {
        // Whatever LoadDocumentKind returns is cached, a query with no row included, so a missing
        // kind is not read again either.
        it = m_documentKinds.emplace(id, m_data.LoadDocumentKind(id)).first;
    }
    return *it->second;
}

const std::string& TVisitReportRows::RelationKindDescription(std::int64_t kind)
{
    auto it = m_kindDescriptions.find(kind);
    // Descriptions are cached per kind, so each kind's description is read once per builder.
    if (it == m_kindDescriptions.end())
        it = m_kindDescriptions.emplace(kind, m_data.GetRelationKindDescription(kind)).first;
    return it->second;
}

std::string TVisitReportRows::RelationName(const platform::Query* Relation) const
{
    if (!Relation)
        return translatestr("Relatie niet gevonden");
    // Employees show first name, prefix and last name joined with blanks; every other kind shows
    // only the last name.
    if (Relation->field("rel_kind_id").asInteger() == kEmployeeKind)
        return text(*Relation, "cn_firstname") + " " + text(*Relation, "pe_voorvoegsels") + " " +
               text(*Relation, "cn_lastname");
    return text(*Relation, "cn_lastname");
}

std::string TVisitReportRows::RelationNumber(const platform::Query& VisitReports,
                                             const platform::Query* Relation)
{
    // A relation that is not found has no kind and no number of its own: the stored id stands in.
    if (!Relation)
        return translatestr("Relatie:") + " " + text(VisitReports, "vrs_relation");
    // The kind's cached description, ": " and the relation's own number from cn_more_id.
    return RelationKindDescription(Relation->field("rel_kind_id").asInteger()) + ": " +
           text(*Relation, "cn_more_id");
}

std::string TVisitReportRows::FinishDate(const platform::Query& VisitReports) const
{
    const std::string date = dateText(VisitReports, "vrs_datetime_ready");
    // Only phone rows label the finish date, as they label the start date too.
    return fPhone ? translatestr("Einde:") + " " + date : date;
}

std::string TVisitReportRows::SearchText(const platform::Query& VisitReports, const platform::Query* Relation,
                                         const platform::Query& DocumentKind)
{
    const std::string idText = ReportIdText(VisitReports.field("vrs_id").asInteger());
    // Without a relation, the stored relation id and the not-found name take the relation's parts,
    // and the kind description is left out because there is no kind.
    if (!Relation)
        return joined({text(VisitReports, "vrs_relation"), RelationName(nullptr),
                       documentDescription(DocumentKind), idText, text(VisitReports, "vrs_week"),
                       text(VisitReports, "vrs_workorder_id")});
    const std::int64_t kind = Relation->field("rel_kind_id").asInteger();
    // Employees add first name, search name and prefix, so a search can match any of them.
    if (kind == kEmployeeKind)
        return joined({text(*Relation, "cn_more_id"), text(*Relation, "cn_firstname"),
                       text(*Relation, "cn_searchname"), text(*Relation, "cn_lastname"),
                       text(*Relation, "pe_voorvoegsels"), documentDescription(DocumentKind), idText,
                       text(VisitReports, "vrs_week"), RelationKindDescription(kind),
                       text(VisitReports, "vrs_workorder_id")});
    return joined({text(*Relation, "cn_more_id"), text(*Relation, "cn_lastname"),
                   documentDescription(DocumentKind), idText, text(VisitReports, "vrs_week"),
                   RelationKindDescription(kind), text(VisitReports, "vrs_workorder_id")});
}

int TVisitReportRows::CreateVisitReportItem(TVisitReportView& listItem, const platform::Query& VisitReports,
                                            const platform::Query* Relation,
                                            const platform::Query& DocumentKind)
{
    const std::int64_t id = VisitReports.field("vrs_id").asInteger();
    // A report whose relation is not found shows so, whatever the switch of the relation name says.
    const bool showRelation = m_switches.relation || !Relation;
    // lines counts text lines for the row height set in BuildAll. On a phone there are up to 1 + 1
    // + 1 + 2 + 1 + 1 = 7 lines (height 192); on a tablet up to 3 (height 96), since there pairs
    // share a line.
    int lines = 0;
    listItem.SetText(E::number, translatestr("Nummer:") + " " + ReportIdText(id));
    // A report without a work order shows the fixed not-applicable text.
    if (VisitReports.field("vrs_workorder_id").isNull())
        listItem.SetText(E::documentnumber, translatestr("Bon: N.V.T."));
    else
        listItem.SetText(E::documentnumber,
                         translatestr("Bon:") + " " + text(VisitReports, "vrs_workorder_id"));

    const std::string planDate = dateText(VisitReports, "vrs_plan_date");
    const THomeScreenSwitches& sw = m_switches;
    if (fPhone) {
        lines = 1;
        listItem.SetText(E::startdate, translatestr("Begin:") + " " + planDate);
        listItem.setStatus(static_cast<int>(VisitReports.field("vrs_state").asInteger()));
        if (sw.finishdate) {
            listItem.SetText(E::finishdate, FinishDate(VisitReports));
            ++lines;
        } else {
            listItem.Hide(E::finishdate);
        }
        if (sw.document) {
            listItem.SetText(E::document, documentDescription(DocumentKind));
            ++lines;
        } else {
            listItem.Hide(E::document);
        }
        if (showRelation) {
            // On a phone the relation name counts as two lines.
            lines += 2;
            listItem.SetText(E::relation, RelationName(Relation));
        } else {
            listItem.Hide(E::relation);
        }
        if (sw.relationnumber) {
            listItem.SetText(E::relationnumber, RelationNumber(VisitReports, Relation));
            ++lines;
        } else {
            listItem.Hide(E::relationnumber);
        }
        if (sw.week) {
            listItem.SetText(E::week, translatestr("Week:") + " " + text(VisitReports, "vrs_week"));
            ++lines;
        } else {
            listItem.Hide(E::week);
        }
        return lines;
    }

    listItem.SetText(E::startdate, planDate);
    listItem.setStatus(static_cast<int>(VisitReports.field("vrs_state").asInteger()));
    // On a tablet finish date and document share one line; when both are off, their shared layout
    // laydocfinishdate is hidden instead of its parts.
    if (sw.finishdate || sw.document) {
        ++lines;
        if (sw.finishdate)
            listItem.SetText(E::finishdate, FinishDate(VisitReports));
        else
            listItem.Hide(E::finishdate);
        if (sw.document)
            listItem.SetText(E::document, documentDescription(DocumentKind));
        else
            listItem.Hide(E::document);
    } else {
        listItem.Hide(E::laydocfinishdate);
    }
    if (showRelation) {
        ++lines;
        listItem.SetText(E::relation, RelationName(Relation));
    } else {
        listItem.Hide(E::relation);
    }
    // Relation number and week share a line in the same way, with layrelnumbweek hidden when both
    // are off.
    if (sw.relationnumber || sw.week) {
        ++lines;
        if (sw.relationnumber)
            listItem.SetText(E::relationnumber, RelationNumber(VisitReports, Relation));
        else
            listItem.Hide(E::relationnumber);
        if (sw.week)
            listItem.SetText(E::week, "Week: " + text(VisitReports, "vrs_week"));
        else
            listItem.Hide(E::week);
    } else {
        listItem.Hide(E::layrelnumbweek);
    }
    return lines;
}

void TVisitReportRows::BuildAll(const std::string& order, const std::string& ascDesc,
                                std::vector<TVisitReportView>& rows, const Progress& progress)
{
    auto VisitReports = m_data.LoadVisitReports(order, ascDesc);
    // The progress total counts the rows of tbl_visitreport_sendque, not the records of the report
    // select.
    const auto total = static_cast<int>(CountRecords("tbl_visitreport_sendque"));
    rows.reserve(rows.size() + VisitReports->recordCount());
    // Built after the report select is open: it walks that select and restores its position, and
    // the loop below starts from first() anyway.
    TReportRelations relations(m_data, *VisitReports);
    std::string firstError;
    int done = 0;
    for (VisitReports->first(); !VisitReports->eof(); VisitReports->next()) {
        TVisitReportView row;
        // id starts at 0, so the progress text of a row whose vrs_id cannot be read shows 0.
        std::int64_t id = 0;
        try {
            id = VisitReports->field("vrs_id").asInteger();
            row.Tag = id;
            const std::int64_t relationId = VisitReports->field("vrs_relation").asInteger();
            // The bulk lookup is tried first. Only ids it does not hold, or all ids when its
            // selects failed, cost a FindRelation query each.
            const platform::Query* Relation = relations.relation(relationId);
            if (!Relation)
                Relation = FindRelation(relationId);
            const platform::Query& DocumentKind =
                FindDocumentKind(VisitReports->field("vrs_document_kind").asInteger());
            row.DetailText = SearchText(*VisitReports, Relation, DocumentKind);
            row.StyleLookup = StyleName();
            const int lines = CreateVisitReportItem(row, *VisitReports, Relation, DocumentKind);
            // Each line is 24 high, plus 24, with at least 48: 3 lines give 96 and 0 lines give
            // 48.
            row.Height = std::max(lines * 24 + 24, 48);
            rows.push_back(std::move(row));
            // Only rows that reached this point are noted; a row that threw earlier is reported
            // through the error instead.
            NoteNotFound(id, Relation ? std::nullopt : std::optional<std::int64_t>(relationId),
                         DocumentKind.eof() ? std::optional<std::int64_t>(
                                                  VisitReports->field("vrs_document_kind").asInteger())
                                            : std::nullopt);
        } catch (const std::exception& e) {
            // A row that throws before it is added is left out and the loop goes on, so one bad
            // report does not stop the list; only the first message is kept.
            if (firstError.empty())
                firstError = translatestr("Error creating documentview") + " " + e.what();
        }
        ++done;
        // Progress advances for every report, built or not.
        if (progress)
            progress(translatestr("Verslag:") + " " + absText(id), done, total);
    }
    // The rows built so far stay in rows when this throws.
    if (!firstError.empty())
        throw platform::Error(firstError);
}

void TVisitReportRows::NoteNotFound(std::int64_t id, std::optional<std::int64_t> relation,
                                    std::optional<std::int64_t> documentKind)
{
    // Each note starts with the report's name, followed by what was missing and its id in
    // parentheses.
    const std::string report = ReportName(id) + ": ";
    if (relation)
        m_notFound.push_back(report + translatestr("Relatie niet gevonden") + " (" +
                             std::to_string(*relation) + ")");
    if (documentKind)
        m_notFound.push_back(report + translatestr("Documenttype niet gevonden") + " (" +
                             std::to_string(*documentKind) + ")");
}

std::string TVisitReportRows::NotFoundMessage() const
{
    std::string message;
    // Notes are joined with line feeds, none before the first; no notes give an empty message.
    for (const std::string& line : m_notFound)
        message += (message.empty() ? "" : "\n") + line;
    return message;
}

void TVisitReportRows::UpdateItem(TVisitReportView& openedItem)
{
    try {
        const std::int64_t id = openedItem.Tag;
        // The report is read again by the id kept in Tag, so the row takes the report's current
        // stored values.
        auto VisitReports = m_data.LoadVisitReport(id);
        if (VisitReports->eof())
            throw platform::Error("Verslag " + ReportIdText(id) + " niet gevonden");
        // Only the per-id lookup is used here; the bulk relations exist only during BuildAll.
        const platform::Query* Relation = FindRelation(VisitReports->field("vrs_relation").asInteger());
        const platform::Query& DocumentKind =
            FindDocumentKind(VisitReports->field("vrs_document_kind").asInteger());
        // The search text is made as the full build makes it, so that a search finds the row as before.
        openedItem.DetailText = SearchText(*VisitReports, Relation, DocumentKind);
        // The row's line count and height are not recomputed and the switches are not consulted:
        // these texts are set whatever the row hides.
        openedItem.SetText(E::relation, RelationName(Relation));
        openedItem.SetText(E::relationnumber, RelationNumber(*VisitReports, Relation));
        openedItem.setStatus(static_cast<int>(VisitReports->field("vrs_state").asInteger()));
        openedItem.SetText(E::document, documentDescription(DocumentKind));
        openedItem.SetText(E::finishdate, FinishDate(*VisitReports));
    } catch (const std::exception& e) {
        // Any error, the not-found one above included, is raised again with this prefix.
        throw platform::Error(translatestr("Error in updatelist boxitem") + " " + e.what());
    }
}

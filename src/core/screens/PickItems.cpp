/*
 * Builds pick-list items from the data module's queries. Each walk restarts its query with first()
 * and reads rows until eof, turning each row into an item of its id column and a text column.
 * Relations also get their list text and their struck-out flag from RelationExpired. The Create
 * functions hand items one at a time to the callback and rewrap any std::exception as
 * platform::Error; DocumentTypeItems and GroupKindItems return whole lists and do not catch.
 */
#include "core/screens/PickItems.h"

#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/reports/dm_Data.h"

namespace {

// The relation kind that RelationItemText and RelationExpired treat as employees.
constexpr std::int64_t kEmployees = 13;

std::string text(const platform::Query& row, const char* column)
{
    return row.field(column).asString();
}

// Every row of an open query as an item of the id and text columns.
std::vector<TPickItem> itemsOf(TdmData::QueryPtr query, const char* tagColumn, const char* textColumn)
{
    std::vector<TPickItem> items;
    // A null query gives an empty list.
    if (!query)
        return items;
    for (query->first(); !query->eof(); query->next())
        items.push_back({query->field(tagColumn).asInteger(), text(*query, textColumn)});
    return items;
}

} // namespace

std::string RelationItemText(const platform::Query& row, std::int64_t relationKind)
{
    if (relationKind == kEmployees)
        return text(row, "cn_more_id") + ": " + text(row, "cn_firstname") + " " +
               text(row, "pe_voorvoegsels") + " " + text(row, "cn_lastname");
    return text(row, "cn_more_id") + ": " + text(row, "cn_lastname");
}

bool RelationExpired(const platform::Query& row, std::int64_t relationKind, const platform::DateTime& now)
{
    const platform::Field date =
        row.field(relationKind == kEmployees ? "we_datum_uit_dienst" : "rel_vervaldatum");
    // A null date never expires, and a date equal to now already counts as expired.
    return !date.isNull() && date.asDateTime() <= now;
}

TPickItem RelationItem(const platform::Query& row, std::int64_t relationKind, const platform::DateTime& now)
{
    return {row.field("rel_id").asInteger(), RelationItemText(row, relationKind),
            RelationExpired(row, relationKind, now)};
}

void CreateRelationKindItems(TdmData& data, std::int64_t documentKind, const TAddPickItem& add)
{
    try {
        auto kinds = data.LoadDocumentRelationKinds(documentKind);
        // Items are handed over as they are read, so a failure partway leaves the earlier ones
        // with the caller.
        for (kinds->first(); !kinds->eof(); kinds->next())
            add({kinds->field("rtk_id").asInteger(), text(*kinds, "rtk_description")});
    } catch (const std::exception& e) {
        throw platform::Error(translatestr("Error aanmaken relatiesoorten") + " " + e.what());
    }
}

void CreateRelationItems(TdmData& data, std::int64_t relationKind, const platform::DateTime& now,
                         const TAddPickItem& add)
{
    try {
        auto relations = data.LoadRelationsPerType(relationKind);
        // A null query returns quietly, without raising.
        if (!relations)
            return; // a kind without a relation table offers nothing
        for (relations->first(); !relations->eof(); relations->next())
            add(RelationItem(*relations, relationKind, now));
    } catch (const std::exception& e) {
        throw platform::Error(std::string("Error aanmaken relaties") + e.what());
    }
}

std::vector<TPickItem> DocumentTypeItems(TdmData& data)
{
    return itemsOf(data.LoadDocumentKinds(), "adk_id", "adk_description");
}

std::vector<TPickItem> GroupKindItems(TdmData& data, std::int64_t documentKind)
{
    return itemsOf(data.LoadGroupKinds(documentKind), "dgk_id", "dgk_name");
}

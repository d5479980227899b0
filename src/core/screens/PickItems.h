#pragma once
// The items of the report's pick dialogs, built from the report data module without widgets: relation
// kinds, relations (with their list texts and strike-out), document types and group kinds. Each item
// carries the id that the dialog hands back as its tag.
#include "core/platform/Database.h"
#include "core/platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TdmData;

struct TPickItem {
    std::int64_t Tag = 0;
    std::string Text;
    bool StruckOut = false; // an expired relation or an employee who has left

    bool operator==(const TPickItem&) const = default;
};

using TAddPickItem = std::function<void(const TPickItem&)>;

// The list text of a relation row of the given kind: for employees (13) "number: first prefix last", for
// any other kind "number: last"; a null column stands as empty text.
std::string RelationItemText(const platform::Query& row, std::int64_t relationKind);
// True when the row's date (date out of service for employees, expiry date otherwise) is set and not
// later than now. A date text that cannot be read raises ConversionError.
bool RelationExpired(const platform::Query& row, std::int64_t relationKind, const platform::DateTime& now);
TPickItem RelationItem(const platform::Query& row, std::int64_t relationKind, const platform::DateTime& now);

// Hands one item per relation kind that the document kind currently allows to add, in query order.
// A failure is raised again as Error with the translated "Error aanmaken relatiesoorten", a blank and
// the caught message; the items handed over before it stay with the caller.
void CreateRelationKindItems(TdmData& data, std::int64_t documentKind, const TAddPickItem& add);
// Hands one item per offered relation of the kind to add, ordered by number; a kind without a relation
// table gives none. A failure is raised again as Error with "Error aanmaken relaties" directly followed by
// the caught message.
void CreateRelationItems(TdmData& data, std::int64_t relationKind, const platform::DateTime& now,
                         const TAddPickItem& add);

// The currently valid document kinds (adk_id, adk_description), in query order.
std::vector<TPickItem> DocumentTypeItems(TdmData& data);
// The currently valid group kinds of a document kind (dgk_id, dgk_name), in query order.
std::vector<TPickItem> GroupKindItems(TdmData& data, std::int64_t documentKind);

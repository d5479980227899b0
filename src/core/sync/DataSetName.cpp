/*
 * Names a data set for the user by finding its local table in a fixed list of known master-data
 * tables and translating that entry's screen name through translatestr; a table not in the list
 * falls back to the set's own name.
 */
#include "core/sync/DataSetName.h"

#include "core/language/dm_Language.h"

#include <strings.h>

namespace {

struct KnownSet {
    const char* localSetName;
    const char* name;
};

// Each entry pairs a local table name with the untranslated screen name that translatestr looks
// up; the first match wins.
constexpr KnownSet kKnownSets[] = {
    {"tbl_app_document_kinds", "Documenttypes"},
    {"tbl_document_kind_relations", "Relatiesoorten per documenttype"},
    {"tbl_relation_kinds", "Relatiesoorten"},
    {"tbl_document_group_kinds", "Groepsoorten"},
    {"tbl_visitreport_question_group", "Vragenlijsten"},
    {"tbl_visitreport_questions", "Vragen"},
    {"tbl_answer_groups", "Antwoordgroepen"},
    {"tbl_answers", "Antwoorden"},
    {"tbl_projects", "Relaties (projecten)"},
    {"tbl_debtors", "Relaties (debiteuren)"},
    {"tbl_employees", "Relaties (medewerkers)"},
    {"tbl_prospects", "Relaties (prospects)"},
};

} // namespace

std::string DataSetName(const std::string& localSetName, const std::string& setName)
{
    // SQLite's table names ignore the case of ASCII letters.
    for (const KnownSet& set : kKnownSets) {
        if (strcasecmp(set.localSetName, localSetName.c_str()) == 0)
            return translatestr(set.name);
    }
    return setName;
}

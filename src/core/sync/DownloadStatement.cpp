/*
 * Builds the SQL that applies one downloaded data set to a local table: an upsert for crud 1, an
 * update by key for crud 2 and a delete by key for crud 3. Set columns are matched to the table's
 * columns ignoring ASCII case and written in their local spelling, quoted. Each set column c is
 * parameter ?(c+1) in every statement kind. boundColumns lists the set columns that the statement
 * uses, in the order their parameters appear.
 */
#include "core/sync/DownloadStatement.h"

#include "core/platform/Database.h"
#include "core/platform/Errors.h"

#include <strings.h>

// The set column that a delete (crud 3) skips; it matches no table column.
const char* const kDelCondition = "del_condition";

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    // Names compare equal ignoring the case of ASCII letters, as SQLite's identifiers do.
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The index of the first name that matches, or -1 when none does.
int find(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (sameName(names[i], name))
            return static_cast<int>(i);
    return -1;
}

std::string param(size_t column)
{
    // Numbered SQLite parameters are one-based, so column 0 becomes "?1".
    return "?" + std::to_string(column + 1);
}

} // namespace

DownloadStatement downloadStatement(int crud, const std::string& localTable,
                                    const std::vector<std::string>& localColumns,
                                    const std::vector<std::string>& setColumns, const std::string& updateid,
                                    const std::optional<std::string>& delCondition)
{
    using platform::quoteIdentifier;
    // 1 insert or upsert, 2 update, 3 delete.
    if (crud < 1 || crud > 3)
        throw platform::Error("Unknown operation " + std::to_string(crud));
    // A table without columns is taken to be missing.
    if (localColumns.empty())
        throw platform::Error("Table \"" + localTable + "\" does not exist");
    // The set's columns under their local spelling, quoted; empty for a column the statement skips.
    std::vector<std::string> quoted(setColumns.size());
    for (size_t c = 0; c < setColumns.size(); ++c) {
        // On a delete, del_condition keeps an empty entry in quoted, so it is never bound and
        // cannot serve as the key.
        if (crud == 3 && sameName(setColumns[c], kDelCondition))
            continue;
        const int local = find(localColumns, setColumns[c]);
        if (local < 0)
            throw platform::Error("Column \"" + setColumns[c] + "\" is not a column of table \"" +
                                  localTable + "\"");
        quoted[c] = quoteIdentifier(localColumns[static_cast<size_t>(local)]);
    }
    const std::string table = quoteIdentifier(localTable);
    // The key is searched among the set's columns, so it must come with the set; an insert needs
    // no key.
    const int key = crud == 1 ? -1 : find(setColumns, updateid);
    if (crud != 1 && (key < 0 || quoted[static_cast<size_t>(key)].empty()))
        throw platform::Error("Key column \"" + updateid + "\" is not a column of the data set");

    DownloadStatement out;
    if (crud == 1) {
        std::string names, values, updates;
        for (size_t c = 0; c < setColumns.size(); ++c) {
            const std::string sep = c ? "," : "";
            names += sep + quoted[c];
            values += sep + param(c);
            updates += sep + quoted[c] + "=excluded." + quoted[c];
            out.boundColumns.push_back(c);
        }
        out.sql = "insert into " + table + " (" + names + ") values (" + values + ")";
        // An insert that conflicts with an existing row overwrites every listed column with the
        // new values through excluded.
        if (!setColumns.empty())
            out.sql += " on conflict do update set " + updates;
        return out;
    }
    const auto k = static_cast<size_t>(key);
    const std::string where = " where " + quoted[k] + "=" + param(k);
    if (crud == 2) {
        std::string sets;
        for (size_t c = 0; c < setColumns.size(); ++c) {
            // Example: set columns (id, name) with key id give "update t set name=?2 where id=?1"
            // and boundColumns {1, 0}.
            if (c == k)
                continue;
            sets += (sets.empty() ? "" : ",") + quoted[c] + "=" + param(c);
            out.boundColumns.push_back(c);
        }
        // An update that would change only its key is refused.
        if (sets.empty())
            throw platform::Error("The update set has no column besides its key \"" + updateid + "\"");
        out.boundColumns.push_back(k);
        out.sql = "update " + table + " set " + sets + where;
        return out;
    }
    out.boundColumns.push_back(k);
    out.sql = "delete from " + table + where;
    // The condition is appended verbatim after a space and a CR LF.
    if (delCondition)
        out.sql += " \r\n" + *delCondition;
    return out;
}

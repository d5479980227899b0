/*
 * Keeps rows in memory as vectors holding one value per field, added one at a time by appendRow or
 * replaced all together from a query by loadFrom. clear empties the rows and rewinds the current
 * row.
 */
#include "core/sync/MemoryTable.h"

#include "core/platform/Errors.h"

#include <strings.h>

int MemoryTable::fieldIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void MemoryTable::appendRow(std::vector<platform::Value> values)
{
    if (values.size() != m_fields.size())
        throw platform::Error("A row of " + std::to_string(values.size()) + " values for " +
                              std::to_string(m_fields.size()) + " fields");
    m_rows.push_back(std::move(values));
}

void MemoryTable::loadFrom(const platform::Query& query)
{
    // Every field is matched to a query column before clear(), so a missing field raises while the
    // old rows are still in place.
    std::vector<size_t> source;
    for (const MemoryField& f : m_fields) {
        size_t c = 0;
        // A field maps to the first column whose name matches it with letter case ignored.
        while (c < query.columns().size() && strcasecmp(query.columns()[c].c_str(), f.name.c_str()) != 0)
            ++c;
        if (c == query.columns().size())
            throw platform::DatabaseError("Field '" + f.name + "' not found");
        source.push_back(c);
    }
    clear();
    for (size_t r = 0; r < query.recordCount(); ++r) {
        std::vector<platform::Value> row;
        row.reserve(source.size());
        for (const size_t c : source)
            row.push_back(query.value(r, c));
        m_rows.push_back(std::move(row));
    }
}

void MemoryTable::clear()
{
    m_rows.clear();
    m_row = 0;
}

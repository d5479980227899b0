#pragma once
// A table of rows held in memory with typed fields and a current row: what the upload sends. The
// field kinds decide how the upload array writes the values (see unRemDatasetUpload.h).
#include "core/platform/Database.h"

#include <string>
#include <vector>

enum class FieldKind {
    FixedText, // a text of fixed length: size gives it
    Integer,   // 32-bit
    LargeInteger,
    Boolean,
    Float,
    Date,
    Time,
    DateTime,
    TimeStamp,
    Blob,
    Memo,
    WideMemo,
    Other,
};

struct MemoryField {
    MemoryField(std::string name_, FieldKind kind_, int size_ = 0, std::string displayLabel_ = {})
        : name(std::move(name_)), kind(kind_), size(size_), displayLabel(std::move(displayLabel_))
    {
    }
    std::string name;
    FieldKind kind = FieldKind::WideMemo;
    int size = 0;
    // Shown in the upload's column headers; the name when empty.
    std::string displayLabel;
    const std::string& label() const { return displayLabel.empty() ? name : displayLabel; }
};

class MemoryTable {
public:
    MemoryTable() = default;
    explicit MemoryTable(std::vector<MemoryField> fields) : m_fields(std::move(fields)) {}

    const std::vector<MemoryField>& fields() const { return m_fields; }
    // The field's position (exact name), or -1.
    int fieldIndex(const std::string& name) const;

    // Adds a row with one value per field; raises platform::Error for another count.
    void appendRow(std::vector<platform::Value> values);
    // Replaces the rows by those of an open query: each field takes the query's column of its name
    // (letter case ignored); a field without column raises platform::DatabaseError.
    void loadFrom(const platform::Query& query);
    void clear();

    size_t recordCount() const { return m_rows.size(); }
    const platform::Value& value(size_t row, size_t field) const { return m_rows.at(row).at(field); }

    // The current row.
    size_t recNo() const { return m_row; }
    void first() { m_row = 0; }
    void next()
    {
        if (m_row < m_rows.size())
            ++m_row;
    }
    bool eof() const { return m_row >= m_rows.size(); }
    void moveTo(size_t row) { m_row = row < m_rows.size() ? row : m_rows.size(); }

private:
    std::vector<MemoryField> m_fields;
    std::vector<std::vector<platform::Value>> m_rows;
    size_t m_row = 0;
};

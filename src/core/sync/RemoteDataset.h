#pragma once
// The rows of one downloaded data set. The body of a GetDataset reply ({"result":[table]}, the table
// column-wise as core/platform/TableReader.h describes it) is read without building a JSON tree (by a
// SIMD parser, or by a one-pass reader where that one declines: DatasetReply.h) into compact
// column-wise storage: per value a kind and eight bytes, texts end to end. A value is bound to a
// statement straight from there by its column's position.
#include "core/sync/PreparedStatement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DatasetReply;

class RemoteDataset {
public:
    // How a column's values are bound, by its type in the column list.
    enum class Kind { Integer, Float, Boolean, Text, Blob };

    struct Column {
        std::string name;
        int dbxType = 0;
        Kind kind = Kind::Text;
    };

    // Reads a reply body. Nothing when the result is null. An error reply ({"error":...}) or a body
    // that is no reply with a result raises platform::RestError. A result that is no table raises
    // platform::ConversionError: not an object, no column list, a column without values, a column
    // name that occurs twice (letter case ignored), columns of different lengths, a column type the
    // program does not know.
    static std::optional<RemoteDataset> fromReply(const std::string& body);

    const std::vector<Column>& columns() const { return m_columns; }
    size_t rowCount() const { return m_rowCount; }
    // The column's position, letter case ignored, or -1.
    int columnIndex(const std::string& name) const;

    // Binds one value at the statement's position; the statement must run before the dataset goes.
    // Raises platform::ConversionError when the value does not fit its column (a text in a number
    // column, an integer beyond 64 bits, a blob byte outside 0..255, an object): such a value is
    // never stored as NULL.
    void bindCell(PreparedStatement& statement, int position, size_t row, size_t column) const;
    // The value as a 64-bit integer, null as 0; raises platform::ConversionError for anything else.
    std::int64_t integerCell(size_t row, size_t column) const;
    // A text as it is, null as empty text, a number or Boolean as its JSON text; raises
    // platform::ConversionError for an array or object.
    std::string textCell(size_t row, size_t column) const;

    // How a value was written in the reply.
    enum class Cell : std::uint8_t {
        Null,
        Integer,
        Unsigned,
        Float,
        True,
        False,
        Text,
        Bytes,
        Array,
        Object
    };
    // The values of one column: a kind and eight bytes per row (the number, or where a text or a
    // byte string lies in the column's text), and the column's texts end to end.
    struct Values {
        std::vector<Cell> cells;
        std::vector<std::uint64_t> data;
        std::string text;
        void add(Cell cell, std::uint64_t value = 0);
        void addText(Cell cell, const char* chars, size_t size);
        std::string_view textOf(size_t row) const;
        bool operator==(const Values&) const = default;
    };

private:
    // The data set of what a reader found, or the error that it holds.
    static std::optional<RemoteDataset> fromParts(DatasetReply& parts);
    [[noreturn]] void unfit(size_t row, size_t column) const;

    std::vector<Column> m_columns;
    std::vector<Values> m_values;
    size_t m_rowCount = 0;
};

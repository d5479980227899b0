/*
 * Turns a dataset reply into column-wise storage and binds its values to statements. fromReply
 * tries readDatasetReplyFast first and falls back to the one-pass ReplyReader; both fill a
 * DatasetReply. fromParts then checks the envelope, the result, the column list and equal column
 * lengths, and moves each column's Values into the dataset. Each value is a Cell tag plus 64 bits:
 * an integer's bits, a double's IEEE bits, or a text's offset and length within the column's
 * shared text. bindCell, integerCell and textCell convert from there by the column's Kind, and
 * every misfit goes through unfit.
 */
#include "core/sync/RemoteDataset.h"

#include "core/platform/Errors.h"
#include "core/platform/RestCommand.h"
#include "core/sync/DatasetReply.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <strings.h>

using nlohmann::json;
namespace dbx = platform::dbx;
using Cell = RemoteDataset::Cell;

namespace {

// An unsigned JSON number above this is kept as Cell::Unsigned because no int64 can hold it.
constexpr std::uint64_t kInt64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
const std::string kTrue = "true";
const std::string kFalse = "false";

[[noreturn]] void invalid(const std::string& why)
{
    throw platform::ConversionError("Invalid data set: " + why);
}

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

RemoteDataset::Kind kindOf(const std::string& name, int dbxType)
{
    // Date and time types arrive as text; any type code not listed raises ConversionError naming
    // the column.
    switch (dbxType) {
    case dbx::Int16:
    case dbx::Int32:
    case dbx::Int64:
        return RemoteDataset::Kind::Integer;
    case dbx::Double:
    case dbx::Bcd:
        return RemoteDataset::Kind::Float;
    case dbx::Boolean:
        return RemoteDataset::Kind::Boolean;
    case dbx::AnsiString:
    case dbx::Text:
    case dbx::Date:
    case dbx::Time:
    case dbx::DateTime:
    case dbx::TimeStamp:
        return RemoteDataset::Kind::Text;
    case dbx::Blob:
    case dbx::VarBytes:
        return RemoteDataset::Kind::Blob;
    default:
        invalid("column \"" + name + "\" has the unknown type " + std::to_string(dbxType));
    }
}

std::uint64_t bitsOf(double d)
{
    std::uint64_t bits = 0;
    // memcpy moves the bits without undefined behaviour, so a double survives the trip through a
    // uint64 slot exactly.
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double doubleOf(std::uint64_t bits)
{
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A whole number within the 64-bit range (2^63 itself is out of range).
bool wholeNumber(double d, std::int64_t& out)
{
    // The bounds are -2^63 and 2^63. 2^63 is excluded because int64's maximum is not a double, so
    // 9.3e18 fails, 3.0 gives 3 and 3.5 fails.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

// Reads the reply in one pass. The envelope's "result" array holds the table object; in it "table"
// is the column list (kept as small JSON arrays) and every other member the values of one column.
// Containers deeper than a blob's byte array are skipped and kept as one value of their kind.
class ReplyReader {
public:
    // Depth 1 is the envelope object, 2 the result array, 3 the table object, 4 a column array or
    // "table", and 5 one item inside it: a column description or a blob's byte list.
    explicit ReplyReader(DatasetReply& out) : m_out(out) {}

    bool null() { return scalar(Cell::Null, 0, json()); }
    bool boolean(bool b) { return scalar(b ? Cell::True : Cell::False, 0, b); }
    // A negative integer is kept as its two's-complement bits and cast back when read.
    bool number_integer(std::int64_t i) { return scalar(Cell::Integer, static_cast<std::uint64_t>(i), i); }
    bool number_unsigned(std::uint64_t u)
    {
        // 2^63 and above stay Unsigned, so binding them raises instead of wrapping to a negative
        // number.
        return scalar(u <= kInt64Max ? Cell::Integer : Cell::Unsigned, u, u);
    }
    bool number_float(double d, const std::string&) { return scalar(Cell::Float, bitsOf(d), d); }
    bool string(std::string& s)
    {
        // The column values themselves go straight into their column's text.
        if (m_skip == 0 && m_depth == 4 && m_values) {
            m_values->addText(Cell::Text, s.data(), s.size());
            return true;
        }
        return scalar(Cell::Text, 0, s);
    }
    // A binary value is kept as an Object cell, which every reading method refuses.
    bool binary(json::binary_t&) { return scalar(Cell::Object, 0, json()); }

    bool start_object(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(true); }
    bool end_array() { return close(); }
    bool key(std::string& k)
    {
        // Keys inside a skipped container are ignored, so m_key still names the member being read.
        if (m_skip)
            return true;
        m_key = k;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const json::exception&)
    {
        m_syntaxError = "Unreadable reply from the server at byte " + std::to_string(position);
        // Returning false stops sax_parse, which then reports failure to readDatasetReply.
        return false;
    }

    std::string m_syntaxError;

private:
    // Where a value at the current depth goes.
    bool scalar(Cell cell, std::uint64_t data, const json& value)
    {
        if (m_skip)
            return true;
        switch (m_depth) {
        case 0:
            return true; // a body that is no object: no envelope
        case 1:
            // Only a top-level "error" member counts: a string as it is, anything else as its JSON
            // text.
            if (m_key == "error")
                m_out.error = value.is_string() ? value.get<std::string>() : value.dump();
            return true;
        case 2:
            // Every result item is counted, but only the first decides whether the result is null
            // or not a table.
            if (m_inResult && m_out.resultItems++ == 0) {
                m_out.resultIsNull = cell == Cell::Null;
                m_out.resultIsTable = false;
            }
            return true;
        case 3:
            return true; // a member of the table that is no array: no column
        case 4:
            // A scalar directly in "table" spoils the column list; in a column array it is one
            // row's value.
            if (m_inMeta)
                m_out.metaFits = false;
            else if (m_values)
                m_values->add(cell, data);
            return true;
        case 5:
            // At depth 5 a scalar belongs to one column description, or is one blob byte. Any byte
            // that is not an integer 0..255 spoils the blob, and the bytes stop being collected.
            if (m_inMeta && m_metaItem)
                m_metaItem->push_back(value);
            else if (m_values)
                m_blobFits = m_blobFits && cell == Cell::Integer && data <= 255;
            if (m_values && m_blobFits)
                m_blob.push_back(static_cast<char>(data));
            return true;
        default:
            return true;
        }
    }

    bool open(bool array)
    {
        if (m_skip) {
            ++m_skip;
            return true;
        }
        ++m_depth;
        switch (m_depth) {
        case 1:
            // A top-level array is no envelope, so envelope stays false and fromParts raises.
            if (array)
                return skip();
            m_out.envelope = true;
            return true;
        case 2:
            // Only the "result" array is read; any other container in the envelope is skipped
            // whole.
            if (!array || m_key != "result")
                return skip();
            m_out.hasResult = true;
            m_inResult = true;
            m_out.resultItems = 0;
            return true;
        case 3:
            // Only the first result item is read. An array there counts as a result that is not a
            // table.
            if (!m_inResult || m_out.resultItems++ != 0)
                return skip();
            m_out.resultIsNull = false;
            m_out.resultIsTable = !array;
            if (array)
                return skip();
            m_inTable = true;
            return true;
        case 4:
            if (!m_inTable)
                return skip();
            // A table member that is an object is skipped, so that column later has no values.
            if (!array)
                return skip();
            // meta is cleared so a repeated "table" member replaces the earlier list.
            if (m_key == "table") {
                m_inMeta = true;
                m_out.hasMeta = true;
                m_out.meta.clear();
                return true;
            }
            m_values = &m_out.valuesOf(m_key);
            return true;
        case 5:
            if (m_inMeta) {
                if (!array) {
                    m_out.metaFits = false;
                    return skip();
                }
                m_out.meta.push_back(json::array());
                // The pointer into meta's last element is dropped when this item closes, before
                // the next push_back can move it.
                m_metaItem = &m_out.meta.back().get_ref<json::array_t&>();
                return true;
            }
            if (!m_values)
                return skip();
            if (!array) {
                // An object in a column becomes one Object value, and its content is skipped.
                m_values->add(Cell::Object);
                return skip();
            }
            m_blob.clear();
            m_blobFits = true;
            return true;
        default:
            // Deeper containers spoil the column list or the blob they sit in; such a blob closes
            // as one Array value.
            if (m_inMeta)
                m_out.metaFits = false;
            m_blobFits = false;
            return skip();
        }
    }

    bool close()
    {
        // m_skip counts the containers nested in the skipped one. Reaching zero closes the skipped
        // container itself, whose depth open() had already counted.
        if (m_skip) {
            if (--m_skip == 0)
                --m_depth;
            return true;
        }
        switch (m_depth) {
        case 2:
            m_inResult = false;
            break;
        case 3:
            m_inTable = false;
            break;
        case 4:
            m_inMeta = false;
            m_values = nullptr;
            break;
        case 5:
            if (m_inMeta)
                m_metaItem = nullptr;
            else if (m_values && m_blobFits)
                m_values->addText(Cell::Bytes, m_blob.data(), m_blob.size());
            else if (m_values)
                m_values->add(Cell::Array);
            break;
        default:
            break;
        }
        --m_depth;
        return true;
    }

    // Skips the container just opened (the depth it was opened at is kept).
    bool skip()
    {
        m_skip = 1;
        return true;
    }

    DatasetReply& m_out;
    int m_depth = 0;
    int m_skip = 0;
    std::string m_key;
    bool m_inResult = false, m_inTable = false, m_inMeta = false;
    json::array_t* m_metaItem = nullptr;
    RemoteDataset::Values* m_values = nullptr;
    std::string m_blob;
    bool m_blobFits = true;
};

std::string shown(const std::string& text)
{
    // Caps a quoted value in an error message at 60 characters plus "...".
    return text.size() > 60 ? text.substr(0, 60) + "..." : text;
}

} // namespace

void RemoteDataset::Values::add(Cell cell, std::uint64_t value)
{
    cells.push_back(cell);
    data.push_back(value);
}

void RemoteDataset::Values::addText(Cell cell, const char* chars, size_t size)
{
    // Offset and length each get 32 bits of the slot. Text at offset 10 of length 3 is stored as
    // (10<<32)|3.
    if (text.size() > std::numeric_limits<std::uint32_t>::max() - size)
        throw platform::ConversionError("Invalid data set: a column holds more than 4 GB of text");
    add(cell, (static_cast<std::uint64_t>(text.size()) << 32) | size);
    text.append(chars, size);
}

std::string_view RemoteDataset::Values::textOf(size_t row) const
{
    return std::string_view(text).substr(data[row] >> 32, data[row] & 0xffffffffu);
}

// Matched by exact name. A name seen before has its storage emptied, so only its last array is
// kept.
RemoteDataset::Values& DatasetReply::valuesOf(const std::string& name)
{
    for (auto& [n, v] : columnValues)
        if (n == name) {
            v = RemoteDataset::Values();
            return v;
        }
    columnValues.emplace_back(name, RemoteDataset::Values());
    return columnValues.back().second;
}

void readDatasetReply(const std::string& body, DatasetReply& out)
{
    ReplyReader reader(out);
    if (!json::sax_parse(body, &reader))
        throw platform::RestError(reader.m_syntaxError.empty() ? "Unreadable reply from the server"
                                                               : reader.m_syntaxError);
}

std::optional<RemoteDataset> RemoteDataset::fromReply(const std::string& body)
{
    DatasetReply parts;
    if (!readDatasetReplyFast(body, parts)) {
        // The fast reader may have half-filled parts before declining, so parts starts empty again
        // for the fallback.
        parts = DatasetReply();
        readDatasetReply(body, parts);
    }
    return fromParts(parts);
}

std::optional<RemoteDataset> RemoteDataset::fromParts(DatasetReply& parts)
{
    // An error member wins over any result in the same reply.
    if (parts.error)
        throw platform::RestServerError(*parts.error);
    if (!parts.envelope)
        throw platform::RestError("Unreadable reply from the server: no object");
    // resultItems of 0 means the result array was empty.
    if (!parts.hasResult || parts.resultItems == 0)
        throw platform::RestError("Reply without a result");
    if (parts.resultIsNull)
        return std::nullopt;
    if (!parts.resultIsTable)
        invalid("not an object");
    if (!parts.hasMeta)
        invalid("no column list");
    if (!parts.metaFits)
        invalid("a column description is not [name, type, ...]");

    RemoteDataset out;
    for (json& meta : parts.meta) {
        // is_number_integer also accepts unsigned numbers; descriptions may carry more items after
        // name and type.
        if (meta.size() < 2 || !meta[0].is_string() || !meta[1].is_number_integer())
            invalid("a column description is not [name, type, ...]");
        Column column;
        column.name = meta[0].get<std::string>();
        // Only a non-negative code up to 1000 is read, so get<int> cannot narrow; any other code
        // becomes -1 before kindOf.
        const bool small = meta[1].is_number_unsigned() && meta[1].get<std::uint64_t>() <= 1000;
        column.dbxType = small ? meta[1].get<int>() : -1;
        column.kind = kindOf(column.name, column.dbxType);
        // Duplicates are found with case ignored, while values below are matched to the exact
        // name.
        if (out.columnIndex(column.name) >= 0)
            invalid("column \"" + column.name + "\" occurs twice");
        Values* values = nullptr;
        for (auto& [n, v] : parts.columnValues)
            if (n == column.name)
                values = &v;
        if (!values)
            invalid("no values for column \"" + column.name + "\"");
        // The first column fixes the row count; a set with no columns has zero rows.
        if (out.m_columns.empty())
            out.m_rowCount = values->cells.size();
        else if (values->cells.size() != out.m_rowCount)
            invalid("column \"" + column.name + "\" has " + std::to_string(values->cells.size()) +
                    " values, not " + std::to_string(out.m_rowCount));
        out.m_columns.push_back(std::move(column));
        // Values are moved out of parts, so fromParts takes it by non-const reference.
        out.m_values.push_back(std::move(*values));
    }
    return out;
}

int RemoteDataset::columnIndex(const std::string& name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (sameName(m_columns[c].name, name))
            return static_cast<int>(c);
    return -1;
}

void RemoteDataset::unfit(size_t row, size_t column) const
{
    const Values& v = m_values[column];
    std::string text;
    switch (v.cells[row]) {
    case Cell::Unsigned:
        text = std::to_string(v.data[row]);
        break;
    case Cell::Text:
        // The replace handler keeps invalid UTF-8 from throwing while the error message is built.
        text = json(std::string(v.textOf(row))).dump(-1, ' ', false, json::error_handler_t::replace);
        break;
    case Cell::True:
    case Cell::False:
        text = v.cells[row] == Cell::True ? kTrue : kFalse;
        break;
    case Cell::Float:
        text = json(doubleOf(v.data[row])).dump();
        break;
    case Cell::Bytes:
    case Cell::Array:
        text = "[...]";
        break;
    case Cell::Object:
        text = "{...}";
        break;
    case Cell::Null:
    case Cell::Integer:
        // An Integer is read back as signed; a Null's data is 0.
        text = json(static_cast<std::int64_t>(v.data[row])).dump();
        break;
    }
    throw platform::ConversionError("Value " + shown(text) + " of column \"" + m_columns[column].name +
                                    "\" in row " + std::to_string(row + 1) + " does not fit the column");
}

void RemoteDataset::bindCell(PreparedStatement& statement, int position, size_t row, size_t column) const
{
    const Values& v = m_values[column];
    const Cell cell = v.cells[row];
    const std::uint64_t data = v.data[row];
    std::int64_t whole = 0;
    // NULL binds as NULL whatever the column's kind.
    if (cell == Cell::Null) {
        statement.bindNull(position);
        return;
    }
    switch (m_columns[column].kind) {
    case Kind::Integer:
    case Kind::Boolean:
        // Boolean columns take integers as they are and true/false as 1/0. Only Integer columns
        // take a whole double: 2.0 binds 2, while 2.5 raises.
        if (cell == Cell::Integer)
            statement.bindInteger(position, static_cast<std::int64_t>(data));
        else if (cell == Cell::True || cell == Cell::False)
            statement.bindInteger(position, cell == Cell::True ? 1 : 0);
        else if (cell == Cell::Float && m_columns[column].kind == Kind::Integer &&
                 wholeNumber(doubleOf(data), whole))
            statement.bindInteger(position, whole);
        else
            unfit(row, column);
        return;
    case Kind::Float:
        if (cell == Cell::Float)
            statement.bindFloat(position, doubleOf(data));
        else if (cell == Cell::Integer)
            statement.bindInteger(position, static_cast<std::int64_t>(data));
        else
            unfit(row, column);
        return;
    case Kind::Blob:
        if (cell == Cell::Bytes) {
            const std::string_view bytes = v.textOf(row);
            statement.bindBlob(position, bytes);
            return;
        }
        // Anything but a byte list in a Blob column falls through, so a text there binds as text.
        break;
    case Kind::Text:
        break;
    }
    // Texts, and plain values in a text column, go as SQLite stores them under the column's affinity.
    switch (cell) {
    case Cell::Text: {
        const std::string_view text = v.textOf(row);
        statement.bindText(position, text);
        return;
    }
    case Cell::Float:
        statement.bindFloat(position, doubleOf(data));
        return;
    case Cell::Integer:
        statement.bindInteger(position, static_cast<std::int64_t>(data));
        return;
    case Cell::True:
    case Cell::False:
        // Booleans in text columns bind as "true" or "false". Unsigned, Bytes, Array and Object
        // cells reach the default case and raise.
        statement.bindText(position, cell == Cell::True ? kTrue : kFalse);
        return;
    default:
        unfit(row, column);
    }
}

std::int64_t RemoteDataset::integerCell(size_t row, size_t column) const
{
    const Values& v = m_values[column];
    std::int64_t whole = 0;
    // Null gives 0. Unsigned, text, Boolean and container cells raise.
    if (v.cells[row] == Cell::Null)
        return 0;
    if (v.cells[row] == Cell::Integer)
        return static_cast<std::int64_t>(v.data[row]);
    if (v.cells[row] == Cell::Float && wholeNumber(doubleOf(v.data[row]), whole))
        return whole;
    unfit(row, column);
}

std::string RemoteDataset::textCell(size_t row, size_t column) const
{
    const Values& v = m_values[column];
    switch (v.cells[row]) {
    case Cell::Null:
        return {};
    case Cell::Text:
        return std::string(v.textOf(row));
    case Cell::Integer:
        return std::to_string(static_cast<std::int64_t>(v.data[row]));
    case Cell::Unsigned:
        return std::to_string(v.data[row]);
    case Cell::Float:
        // The JSON form of the double, so 1.5 gives "1.5".
        return json(doubleOf(v.data[row])).dump();
    case Cell::True:
    case Cell::False:
        return v.cells[row] == Cell::True ? kTrue : kFalse;
    default:
        // Byte lists, arrays and objects raise.
        unfit(row, column);
    }
}

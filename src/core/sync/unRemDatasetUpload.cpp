/*
 * Turns the rows of a MemoryTable into the nested JSON array the header describes. createQueryJson
 * first walks the fields to build the headers with typeOf. It then walks every record from first
 * to eof, converting each cell with valueOf (dates through dateText) and turning the editstate
 * cell into a recstate code with rowCode. An exception thrown while converting drops the whole
 * result.
 */
#include "core/sync/unRemDatasetUpload.h"

#include "core/platform/DateTime.h"

using nlohmann::json;

namespace {

// Compared with == against field names, so the match is case-sensitive and must be exact.
const char* const kEditState = "editstate";

struct TypeCode {
    int code;
    std::string name;
};

// Maps a field kind to its header code and type name; kinds that break out of the switch fall
// through to {3, "TEXT"}. Example: a FixedText field of size 20 gives {3, "VARCHAR(20)"}.
TypeCode typeOf(const MemoryField& f)
{
    switch (f.kind) {
    case FieldKind::FixedText:
        return {3, "VARCHAR(" + std::to_string(f.size) + ")"};
    case FieldKind::Integer:
    case FieldKind::LargeInteger:
        return {1, "INTEGER"};
    case FieldKind::Boolean:
        return {2, "BOOLEAN"};
    case FieldKind::Float:
        return {4, "DOUBLE"};
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
    case FieldKind::TimeStamp:
        return {5, "DATE"};
    case FieldKind::WideMemo:
        return {6, "MEMO"};
    case FieldKind::Blob:
    case FieldKind::Memo:
    case FieldKind::Other:
        break;
    }
    return {3, "TEXT"};
}

// A null value, or a value that is not a double and whose text is empty, gives empty text.
// Otherwise the value is read as a date-time and formatted: Date uses the short date format, Time
// the long time format, and DateTime and TimeStamp both, joined by a space.
std::string dateText(const MemoryField& f, const platform::Field& value)
{
    if (value.isNull() || (!std::holds_alternative<double>(value.value()) && value.asString().empty()))
        return {};
    const platform::FormatSettings& fs = platform::formatSettings();
    const std::string format = f.kind == FieldKind::Date   ? fs.shortDateFormat
                               : f.kind == FieldKind::Time ? fs.longTimeFormat
                                                           : fs.shortDateFormat + " " + fs.longTimeFormat;
    return value.asDateTime().format(format);
}

json valueOf(const MemoryField& f, const platform::Value& v)
{
    platform::Field value(v);
    switch (f.kind) {
    case FieldKind::Integer:
    case FieldKind::LargeInteger:
        return value.asInteger();
    case FieldKind::Boolean:
        // Any nonzero integer reading counts as true.
        return value.asInteger() != 0;
    case FieldKind::Float:
        return value.asFloat();
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
    case FieldKind::TimeStamp:
        return dateText(f, value);
    default:
        return std::move(value).asString();
    }
}

// The row code of an editstate value, or nothing.
std::optional<int> rowCode(std::int64_t editstate)
{
    switch (editstate) {
    case 1:
    case 3:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    default:
        return std::nullopt;
    }
}

} // namespace

json createParameter(const std::string& ParamName, const std::string& Parameter)
{
    return json::array({ParamName, Parameter});
}

json createParameterArray(const std::string& ParamName, json Arr)
{
    return json::array({ParamName, std::move(Arr)});
}

std::optional<json> createQueryJson(const std::string& DatasetName, const std::string& UpdateField,
                                    MemoryTable& ds, bool /*skipprimary*/,
                                    const std::function<void(const std::string&)>& /*fonerror*/)
{
    if (ds.recordCount() == 0)
        return std::nullopt;
    const std::vector<MemoryField>& fields = ds.fields();
    try {
        json headers = json::array();
        for (const MemoryField& f : fields) {
            if (f.name == kEditState)
                continue;
            const TypeCode type = typeOf(f);
            headers.push_back(json::array({f.label(), type.code, type.name}));
        }
        json rows = json::array();
        json codes = json::array();
        // The column index c runs over all fields, editstate included, so it follows ds.value's
        // column numbering even though headers and rows skip that column.
        for (ds.first(); !ds.eof(); ds.next()) {
            json row = json::array();
            for (size_t c = 0; c < fields.size(); ++c) {
                const platform::Value& v = ds.value(ds.recNo(), c);
                if (fields[c].name != kEditState)
                    row.push_back(valueOf(fields[c], v));
                else if (const auto code = rowCode(platform::Field(v).asInteger()))
                    codes.push_back(*code);
            }
            rows.push_back(std::move(row));
        }
        return json::array({DatasetName, UpdateField, std::move(headers), std::move(rows),
                            createParameterArray("recstate", std::move(codes))});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

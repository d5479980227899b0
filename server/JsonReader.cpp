#include "JsonReader.h"

#include <cstdint>
#include <simdjson.h>

namespace office {

using nlohmann::json;

namespace {

constexpr size_t kKeptCapacity = 4u << 20;

// The text goes to the careful reader instead.
struct ReadAgain {};

// The model of a value at the given level (the outermost value at level 0). The careful reader
// refuses a value at the depth limit; anything that comes close to it is left to that reader.
json toModel(simdjson::dom::element element, int level, int maxDepth)
{
    if (level + 1 >= maxDepth)
        throw ReadAgain{};
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        const simdjson::dom::array items = element.get_array().value_unsafe();
        json out = json::array();
        auto& array = out.get_ref<json::array_t&>();
        array.reserve(items.size());
        for (const simdjson::dom::element item : items)
            array.push_back(toModel(item, level + 1, maxDepth));
        return out;
    }
    case Type::OBJECT: {
        json out = json::object();
        auto& object = out.get_ref<json::object_t&>();
        // A name given twice keeps its last value, as with the careful reader.
        const simdjson::dom::object members = element.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair member : members)
            object[std::string(member.key)] = toModel(member.value, level + 1, maxDepth);
        return out;
    }
    case Type::INT64: {
        // The careful reader makes a whole number without a sign unsigned (and "-0" signed, which
        // reads as the same 0 everywhere).
        const std::int64_t value = element.get_int64().value_unsafe();
        return value >= 0 ? json(static_cast<std::uint64_t>(value)) : json(value);
    }
    case Type::UINT64:
        return json(element.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return json(element.get_double().value_unsafe());
    case Type::STRING:
        return json(std::string(element.get_string().value_unsafe()));
    case Type::BOOL:
        return json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
        return json(nullptr);
    }
    throw ReadAgain{};
}

} // namespace

JsonReader::JsonReader() : m_parser(std::make_unique<simdjson::dom::parser>()) {}

JsonReader::~JsonReader() = default;

json JsonReader::read(const std::string& text, int maxDepth)
{
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = m_parser.get();
    if (text.size() > kKeptCapacity) {
        own = std::make_unique<simdjson::dom::parser>();
        parser = own.get();
    }
    simdjson::dom::element root;
    if (parser->parse(text).get(root) == simdjson::SUCCESS) {
        try {
            return toModel(root, 0, maxDepth);
        } catch (const ReadAgain&) {
        }
    }
    return platform::parseJson(text, maxDepth);
}

} // namespace office

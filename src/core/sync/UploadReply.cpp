/*
 * Turns the office server's reply to an upload into the keys it gave new rows, the local keys
 * those replace and its acknowledgements, and maps an acknowledgement back to local row keys.
 * readUploadReply checks the shape of the reply and converts each tagged part with keyList,
 * prefixing a conversion error with the part's tag. acknowledgedRows then joins one
 * acknowledgement with the keys that were sent and the reply's key update.
 */
#include "core/sync/UploadReply.h"

#include "core/platform/Errors.h"

#include <limits>
#include <unordered_map>

using nlohmann::json;

KeyList keyList(const json& values, size_t from)
{
    if (!values.is_array())
        throw platform::ConversionError("The keys are no array");
    KeyList out;
    for (size_t i = from; i < values.size(); ++i) {
        const json& v = values[i];
        // An unsigned value above the int64 maximum would wrap in get<std::int64_t>, so it is
        // refused: 9223372036854775807 passes, 9223372036854775808 fails. A float such as 3.0 is
        // no integer to nlohmann and fails too.
        const bool fits =
            v.is_number_integer() &&
            (!v.is_number_unsigned() ||
             v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        if (!fits)
            throw platform::ConversionError(v.dump(-1, ' ', false, json::error_handler_t::replace) +
                                            " is no integer key");
        out.push_back(v.get<std::int64_t>());
    }
    return out;
}

std::string keyListText(const KeyList& keys)
{
    std::string out = "(";
    for (size_t i = 0; i < keys.size(); ++i)
        out += (i ? "," : "") + std::to_string(keys[i]);
    return out + ")";
}

UploadReply readUploadReply(const json& reply)
{
    if (!reply.is_array())
        throw platform::Error("The reply is no array");
    UploadReply out;
    for (const json& part : reply) {
        if (!part.is_array() || part.empty() || !part[0].is_string())
            throw platform::Error("A part of the reply is no array led by a tag");
        const std::string& tag = part[0].get_ref<const std::string&>();
        // Keys under any other tag are never converted, so they cannot fail the reply.
        if (tag != "ins" && tag != "insorig" && tag != "ack")
            continue;
        KeyList keys;
        try {
            keys = keyList(part, 1);
        } catch (const platform::ConversionError& e) {
            throw platform::Error("\"" + tag + "\": " + e.message());
        }
        // A later "ins" or "insorig" replaces an earlier one, while every "ack" is kept.
        if (tag == "ins")
            out.newKeys = std::move(keys);
        else if (tag == "insorig")
            out.oldKeys = std::move(keys);
        else
            out.acks.push_back(std::move(keys));
    }
    // The lengths are compared only when both lists are present; one without the other passes and
    // leaves hasKeyUpdate false.
    if (out.hasKeyUpdate() && out.newKeys->size() != out.oldKeys->size())
        throw platform::Error("\"ins\" holds " + std::to_string(out.newKeys->size()) +
                              " keys and \"insorig\" " + std::to_string(out.oldKeys->size()));
    return out;
}

KeyList acknowledgedRows(const KeyList& acknowledged, const KeyList& sent, const UploadReply& reply,
                         bool keysUpdated)
{
    std::unordered_map<std::int64_t, std::int64_t> renamed; // sent key -> new key
    if (reply.hasKeyUpdate())
        for (size_t i = 0; i < reply.oldKeys->size(); ++i)
            renamed.emplace((*reply.oldKeys)[i], (*reply.newKeys)[i]);
    // Key the server may acknowledge -> key of the row now. A key sent as such wins over a new key.
    std::unordered_map<std::int64_t, std::int64_t> rowOf;
    for (const std::int64_t key : sent) {
        const auto it = renamed.find(key);
        // Example: sent (5,6), "insorig" (5), "ins" (9). With keysUpdated, 5 maps to 9 and 6 to 6;
        // without it, 5 maps to 5.
        rowOf.emplace(key, keysUpdated && it != renamed.end() ? it->second : key);
    }
    // Runs after the first loop, and emplace never overwrites, so a new key equal to another sent
    // key keeps that key's own row. In the example this adds 9 mapping to 9, or to 5 when the keys
    // were not updated.
    for (const std::int64_t key : sent)
        if (const auto it = renamed.find(key); it != renamed.end())
            rowOf.emplace(it->second, rowOf.at(key));
    KeyList rows;
    // An acknowledged key seen twice yields its row twice; in the example, acknowledging (9,7)
    // gives (9), and 7 is dropped.
    for (const std::int64_t key : acknowledged)
        if (const auto it = rowOf.find(key); it != rowOf.end())
            rows.push_back(it->second);
    return rows;
}

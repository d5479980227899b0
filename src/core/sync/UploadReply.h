#pragma once
// The office server's reply to one upload array: an array of arrays, each led by a tag. After "ins"
// come the keys the server gave the new rows, after "insorig" the local keys they replace (same
// order), after "ack" the keys it accepted. Other tags ("foreign" among them) are ignored.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

using KeyList = std::vector<std::int64_t>;

struct UploadReply {
    // The last "ins" and "insorig" of the reply, when it holds them.
    std::optional<KeyList> newKeys;
    std::optional<KeyList> oldKeys;
    // Every "ack", in order.
    std::vector<KeyList> acks;

    bool hasKeyUpdate() const { return newKeys && oldKeys; }
};

// Reads the whole reply before anything is applied. Raises platform::Error for a malformed reply:
// not an array, an element that is no array led by a text, a value after "ins", "insorig" or "ack"
// that is no 64-bit integer, or "ins" and "insorig" of different lengths.
UploadReply readUploadReply(const nlohmann::json& reply);

// The values of a JSON array as 64-bit integers, in order; raises platform::ConversionError for
// anything else.
KeyList keyList(const nlohmann::json& values, size_t from = 0);

// "(" + the keys in decimal joined by "," + ")"; no keys give "()".
std::string keyListText(const KeyList& keys);

// The local keys that one acknowledgement deletes. An acknowledged key names a sent row by the key
// it was sent with or by the new key the reply gave it; keys that name no sent row are dropped. When
// the local keys were updated, a row is deleted under its new key, else under the key it was sent with.
KeyList acknowledgedRows(const KeyList& acknowledged, const KeyList& sent, const UploadReply& reply,
                         bool keysUpdated);

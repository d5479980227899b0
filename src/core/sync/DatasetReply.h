#pragma once
// What a reader finds in the body of a GetDataset reply ({"result":[table]}, the table column-wise as
// core/platform/TableReader.h describes it), before RemoteDataset checks it: the envelope, the column
// list as small JSON arrays and the values of every member array of the table.
//
// Two readers fill it. The general one takes any body and raises the reply errors of
// RemoteDataset::fromReply. The fast one reads with a SIMD JSON parser and declines (returns false)
// every body that it cannot read exactly as the general one does: malformed JSON, numbers beyond 64
// bits, error replies, repeated envelope members and anything else out of the ordinary. A body it
// takes gives the same parts as the general reader.
#include "core/sync/RemoteDataset.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct DatasetReply {
    bool envelope = false;  // the body is an object
    bool hasResult = false; // ... with a "result" array
    size_t resultItems = 0;
    bool resultIsNull = false;  // its first item is null
    bool resultIsTable = false; // its first item is an object
    std::optional<std::string> error;
    bool hasMeta = false;             // the table has a "table" array (the column list)
    bool metaFits = true;             // ... of arrays of plain values
    std::vector<nlohmann::json> meta; // the column descriptions
    std::vector<std::pair<std::string, RemoteDataset::Values>> columnValues;

    // The values of the member of this name, emptied: a member that comes twice counts with its last
    // values, as in a JSON object.
    RemoteDataset::Values& valuesOf(const std::string& name);

    bool operator==(const DatasetReply&) const = default;
};

// The general reader: one pass without a JSON tree. Raises platform::RestError for a body that is no
// JSON ("Unreadable reply from the server at byte <n>").
void readDatasetReply(const std::string& body, DatasetReply& out);

// The fast reader: true when it read the body into out, false when it declined it (out is then
// unspecified).
bool readDatasetReplyFast(const std::string& body, DatasetReply& out);

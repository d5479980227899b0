#pragma once
// Reading one upload array (a table's rows as the device sends them) into the rows to stage, with
// every check of its form that needs no stored data: the table and its key column, the columns, the
// row states, the name/value pairs, each value against the kind of its column and each key given
// once. What needs the stored data (a changed row must exist, references, the device's limits, the
// transaction itself) is left to the upload transactions.
#include "OfficeSchema.h"
#include "core/platform/Database.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace office {

struct UploadRow {
    int state = 1;                       // 1 insert, 2 update, 3 delete
    std::int64_t localKey = 0;           // the key on the device
    std::int64_t key = 0;                // the server key; the local key until staging gives one
    std::vector<platform::Value> values; // per sent column
};

struct ParsedUpload {
    const UploadTableDef* def = nullptr;
    std::vector<size_t> columns; // positions in def->table.columns, in the order sent
    size_t keyPosition = 0;      // of the key column among the sent columns
    std::string transactionId;
    bool deleteDetails = false; // an updated master row replaces its detail rows
    std::vector<UploadRow> rows;
    size_t inserts = 0;     // rows of state 1
    size_t bytes = 0;       // what the rows count against the device's staging limit
    size_t fingerprint = 0; // of the local keys and row states, to recognise a repeat
};

// Raises RequestError (400) with the first fault found.
ParsedUpload parseUpload(const nlohmann::json& upload);

// How messages name a row (counted from 1) and a table.
std::string rowText(size_t row);
std::string tableText(const UploadTableDef& def);

} // namespace office

#pragma once
// The upload array: the rows of one table as the office server's DatasetArray takes them, with
// exactly these elements in this order:
//   1. the table name;  2. the key column name;
//   3. the column headers: [label, type code, type name] per column, leaving out "editstate";
//   4. the rows: one array per row with a value per column, leaving out "editstate";
//   5. ["recstate", codes]: per row, from its "editstate" value, 1 or 3 give 1, 2 gives 2, 4 gives 3,
//      any other value gives no entry;
//   6. and further the [name, value] pairs the caller appends (createParameter).
// Column kinds: fixed text 3 "VARCHAR(<size>)", text; integers 1 "INTEGER", a 64-bit number;
// Boolean 2 "BOOLEAN", true or false; float 4 "DOUBLE", a number; dates and times 5 "DATE", the text
// in the program's date and time format; blob and memo 3 "TEXT"; wide memo 6 "MEMO"; others
// 3 "TEXT"; all texts as text. A null goes as empty text, 0 or false.
#include "core/sync/MemoryTable.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// [ParamName, Parameter], two texts.
nlohmann::json createParameter(const std::string& ParamName, const std::string& Parameter);
// [ParamName, Arr].
nlohmann::json createParameterArray(const std::string& ParamName, nlohmann::json Arr);

// The upload array of every row of ds, or nothing when ds has no rows or a value cannot be written
// (for example a text that is no number in an integer field). ds is left after its last row.
// skipprimary and fonerror are taken for the callers' sake and not used.
std::optional<nlohmann::json> createQueryJson(const std::string& DatasetName, const std::string& UpdateField,
                                              MemoryTable& ds, bool skipprimary,
                                              const std::function<void(const std::string&)>& fonerror);

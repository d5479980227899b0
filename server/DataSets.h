#pragma once
// The data sets that devices download: a set name selects a fixed query over a master table of
// the account; with a last download time the set holds only the rows changed (or, for a deletion
// set, the keys deleted) since then.
#include "OfficeStore.h"
#include "core/platform/TableReader.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace office {

// parameters: an empty array, or one object with the set's parameter name and a time
// "mm/dd/yyyy hh:nn:ss". Rows changed up to marginSeconds before that time are sent again, so that a
// device whose clock reads later than the server's (another time zone, a clock that runs ahead) loses
// no change.
TableReader readDataSet(OfficeStore& store, int accountId, const std::string& setName,
                        const nlohmann::json& parameters, std::int64_t marginSeconds);

// The same set as the JSON text of its table (core/platform/TableReader.h), written straight from the rows:
// what GetDataset answers. Equal, once parsed, to readDataSet(...).toJson().
std::string readDataSetText(OfficeStore& store, int accountId, const std::string& setName,
                            const nlohmann::json& parameters, std::int64_t marginSeconds);

// Reads "mm/dd/yyyy hh:nn[:ss]" (any separators) or "yyyy-mm-dd hh:nn[:ss]"; raises RequestError.
std::string clientTimeToDbText(const std::string& text, std::int64_t minusSeconds = 0);

} // namespace office

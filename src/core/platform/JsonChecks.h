#pragma once
// Careful reading of JSON that comes from the other side of a connection: a depth limit while
// parsing (a deeply nested value would exhaust the stack when it is later copied or printed) and
// integers that must fit 64 bits exactly instead of being narrowed.
#include "core/platform/Errors.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace platform {

constexpr int kMaxJsonDepth = 64;

// JSON that nests deeper than the limit.
class JsonDepthError : public ConversionError {
public:
    using ConversionError::ConversionError;
};

// Parses text; raises JsonDepthError for arrays and objects nested deeper than maxDepth and
// ConversionError for text that is no JSON.
nlohmann::json parseJson(const std::string& text, int maxDepth = kMaxJsonDepth);

// The value of a JSON number that is a whole number within 64 bits: a signed integer, an unsigned one
// up to INT64_MAX, or a floating-point number without fraction inside the range. Empty for anything
// else (other kinds, fractions, numbers out of range).
std::optional<std::int64_t> exactInteger(const nlohmann::json& value);

} // namespace platform

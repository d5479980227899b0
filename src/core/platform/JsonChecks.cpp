/*
 * Parses JSON under a nesting limit that the parser's callback enforces, and reads a number as a
 * 64-bit integer only when no part of its value would be lost.
 */
#include "core/platform/JsonChecks.h"

#include <cmath>
#include <limits>

namespace platform {

using nlohmann::json;

json parseJson(const std::string& text, int maxDepth)
{
    const json::parser_callback_t limitDepth = [maxDepth](int depth, json::parse_event_t, json&) {
        // With maxDepth 64, a value at depth 64 throws. JsonDepthError is not a json::exception,
        // so it passes the catch below unchanged rather than being rewrapped as "no valid JSON".
        if (depth >= maxDepth) // the outermost value has depth 0
            throw JsonDepthError("nested deeper than " + std::to_string(maxDepth) + " levels");
        return true;
    };
    try {
        return json::parse(text, limitDepth);
    } catch (const json::exception& e) {
        throw ConversionError(std::string("no valid JSON: ") + e.what());
    }
}

std::optional<std::int64_t> exactInteger(const json& value)
{
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(kMax))
            return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // 2^63 is exact as a double; every double below it and at or above -2^63 converts safely.
        constexpr double kLimit = 9223372036854775808.0;
        const double d = value.get<double>();
        // The negated form also rejects NaN, for which both comparisons are false. 3.0 gives 3,
        // while 2.5 and 1e19 give nothing.
        if (!(d >= -kLimit && d < kLimit) || std::trunc(d) != d)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

} // namespace platform

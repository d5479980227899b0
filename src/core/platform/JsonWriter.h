#pragma once
// Writes JSON text exactly as the JSON library's dump() does: compact, an object's members in the
// order the library keeps them, text that is not ASCII as it is, invalid UTF-8 refused with the
// library's own error. Texts of plain printable ASCII (the bulk of a request body: names, dates,
// base64 data) are copied as they are instead of being escaped byte by byte; everything else goes
// through the library.
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

std::string writeJson(const nlohmann::json& value);
// True when the text can be written: valid UTF-8 as the library reads it (no overlong forms, no encoded
// surrogates, nothing above U+10FFFF).
bool writableText(const std::string& text);
void appendJson(std::string& out, const nlohmann::json& value);

} // namespace platform

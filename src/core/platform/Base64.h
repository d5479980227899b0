#pragma once
#include <string>

namespace platform {

// Standard base64 (RFC 4648 alphabet, "=" padding). With lineLength > 0 the output is broken into
// lines of that many characters separated by CR LF.
std::string base64Encode(const std::string& bytes, size_t lineLength = 0);
// Decodes base64, skipping white space and line breaks; raises ConversionError on other characters.
std::string base64Decode(const std::string& text);

} // namespace platform

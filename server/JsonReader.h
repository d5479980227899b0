#pragma once
// Reads the JSON text of a request body into the code's one JSON model (nlohmann::json), fast:
// simdjson reads the text and its document is copied into the model. A text that simdjson refuses,
// and one that nests close to the depth limit, is read again by platform::parseJson, so that every
// text is accepted or refused, and its fault told, exactly as that reader does.
#include "core/platform/JsonChecks.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace simdjson::dom {
class parser;
}

namespace office {

class JsonReader {
public:
    JsonReader();
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // As platform::parseJson: raises JsonDepthError or ConversionError. One call at a time.
    nlohmann::json read(const std::string& text, int maxDepth = platform::kMaxJsonDepth);

private:
    // Kept between calls for texts up to a few megabytes; a larger text gets a parser of its own,
    // whose buffers (several times the text) go with it.
    std::unique_ptr<simdjson::dom::parser> m_parser;
};

} // namespace office

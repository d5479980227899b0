#pragma once
// What a second start of the program on a Data folder that a running program holds says. The text is
// not part of the translation table: it has its own Dutch, French and English wording.
#include <string>

// The message in the language of the system's language code: French for "fr", Dutch for "nl" and when
// the system names no language, English for every other code (as translatestr falls back to "en").
std::string secondStartMessage(const std::string& languageCode, const std::string& dataDir);

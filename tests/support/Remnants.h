#pragma once
// What removed data leaves behind in the files of a database: text that stands for a drawn signature,
// and a search for any sizeable run of the bytes of removed data.
#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// Base64 characters made from the seed, as a signature image is stored: no other data of a test and no
// other seed holds a run of 64 of them.
std::string signaturePayload(unsigned seed, size_t bytes);

// Whether the bytes hold any run of that many bytes (64 unless said) of the payload.
bool holdsPartOf(const std::string& bytes, const std::string& payload, size_t run = 64);

// The files of a database (the file and those that SQLite keeps beside it: log, index, journal) that
// hold any run of that many bytes (64 unless said) of the payload, by name in ascending order.
std::vector<std::string> filesHoldingPartOf(const std::string& databasePath, const std::string& payload,
                                            size_t run = 64);

} // namespace testing_support

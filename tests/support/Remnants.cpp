/*
 * Searches database files for leftover bytes of removed data. signaturePayload makes seeded text
 * in a 64-character alphabet. holdsPartOf hashes every window of the payload into a set, slides a
 * rolling hash across the searched bytes, and confirms each hash hit with a real substring search.
 * filesHoldingPartOf runs that on every file in the database's folder whose name begins with the
 * database's name.
 */
#include "support/Remnants.h"

#include "support/Files.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string_view>
#include <unordered_set>

namespace testing_support {

namespace {

constexpr std::uint64_t kBase = 1099511628211ULL;

// The rolling hash of a run of bytes (arithmetic modulo 2^64).
std::uint64_t hashOf(std::string_view run)
{
    // The hash is polynomial: "ab" hashes to 'a'*kBase + 'b', with unsigned overflow doing the
    // modulo.
    std::uint64_t h = 0;
    for (const char c : run)
        h = h * kBase + static_cast<unsigned char>(c);
    return h;
}

} // namespace

std::string signaturePayload(unsigned seed, size_t bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 63);
    std::string out(bytes, ' ');
    for (char& c : out)
        c = kAlphabet[pick(random)];
    return out;
}

bool holdsPartOf(const std::string& bytes, const std::string& payload, size_t run)
{
    if (run == 0 || payload.size() < run || bytes.size() < run)
        return false;
    std::unordered_set<std::uint64_t> runs;
    for (size_t i = 0; i + run <= payload.size(); ++i)
        runs.insert(hashOf(std::string_view(payload).substr(i, run)));
    // top is the weight of the byte that leaves the window as it slides.
    std::uint64_t top = 1; // kBase to the power run - 1
    for (size_t i = 1; i < run; ++i)
        top *= kBase;
    const std::string_view all(bytes);
    std::uint64_t h = hashOf(all.substr(0, run));
    for (size_t i = 0;; ++i) {
        // A hash hit is checked with find, so a collision cannot report a false match.
        if (runs.count(h) && payload.find(all.substr(i, run)) != std::string::npos)
            return true;
        // The last window starts at size - run; for 100 bytes and run 64, windows 0 to 36 are
        // tested.
        if (i + run >= bytes.size())
            return false;
        // The leaving byte's weight is removed, the rest shifted by kBase, and the next byte
        // added.
        h = (h - static_cast<unsigned char>(bytes[i]) * top) * kBase +
            static_cast<unsigned char>(bytes[i + run]);
    }
}

std::vector<std::string> filesHoldingPartOf(const std::string& databasePath, const std::string& payload,
                                            size_t run)
{
    const std::filesystem::path database(databasePath);
    const std::string name = database.filename().string();
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(database.parent_path())) {
        const std::string file = entry.path().filename().string();
        // rfind at 0 is a prefix test, so "x.sqlite3" also matches "x.sqlite3-wal".
        if (file.rfind(name, 0) == 0 && holdsPartOf(readFile(entry.path().string()), payload, run))
            found.push_back(file);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace testing_support

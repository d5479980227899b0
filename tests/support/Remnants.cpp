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

constexpr size_t kRun = 64;
constexpr std::uint64_t kBase = 1099511628211ULL;

// The rolling hash of kRun bytes (arithmetic modulo 2^64).
std::uint64_t hashOf(std::string_view run)
{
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

bool holdsPartOf(const std::string& bytes, const std::string& payload)
{
    if (payload.size() < kRun || bytes.size() < kRun)
        return false;
    std::unordered_set<std::uint64_t> runs;
    for (size_t i = 0; i + kRun <= payload.size(); ++i)
        runs.insert(hashOf(std::string_view(payload).substr(i, kRun)));
    std::uint64_t top = 1; // kBase to the power kRun - 1
    for (size_t i = 1; i < kRun; ++i)
        top *= kBase;
    const std::string_view all(bytes);
    std::uint64_t h = hashOf(all.substr(0, kRun));
    for (size_t i = 0;; ++i) {
        if (runs.count(h) && payload.find(all.substr(i, kRun)) != std::string::npos)
            return true;
        if (i + kRun >= bytes.size())
            return false;
        h = (h - static_cast<unsigned char>(bytes[i]) * top) * kBase +
            static_cast<unsigned char>(bytes[i + kRun]);
    }
}

std::vector<std::string> filesHoldingPartOf(const std::string& databasePath, const std::string& payload)
{
    const std::filesystem::path database(databasePath);
    const std::string name = database.filename().string();
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(database.parent_path())) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(name, 0) == 0 && holdsPartOf(readFile(entry.path().string()), payload))
            found.push_back(file);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace testing_support

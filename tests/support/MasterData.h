#pragma once
// Master data rows (as the download would store them) for tests on a profile database.
#include "support/Fixtures.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A date text as stored, or nothing for NULL.
using DateText = std::optional<std::string>;

class MasterData {
public:
    explicit MasterData(ProfileFixture& fixture) : m_fixture(fixture) {}

    void documentKind(int adkId, const std::string& description, DateText start, DateText end = std::nullopt);
    void documentKindRelation(int dkrId, int documentKind, int relationKind, DateText start,
                              DateText end = std::nullopt);
    void relationKind(int rtkId, const std::string& description);
    void groupKind(int dgkId, int documentKind, const std::string& name, int index, int questionList,
                   DateText start, DateText end = std::nullopt);
    void questionListEntry(int vqgId, int questionList, int question, int index, DateText start,
                           DateText end = std::nullopt);
    // answerGroup 0 stores NULL.
    void question(int vqsId, const std::string& text, int answerGroup, int showAmount = 0);
    void answerGroup(int agsId, const std::string& componentKind);
    void answer(int ansId, int answerGroup, int index, double value, const std::string& caption,
                const std::string& visible);
    // A relation in the table of its kind (1, 11, 13, 23); date is rel_vervaldatum, or we_datum_uit_dienst
    // for kind 13; regioncode only for kind 1.
    void relation(int kind, int relId, const std::string& number, const std::string& lastname,
                  DateText date = std::nullopt, std::optional<int> regioncode = std::nullopt);

private:
    void insert(const std::string& sql, const std::vector<std::pair<std::string, platform::Value>>& values);
    ProfileFixture& m_fixture;
};

} // namespace testing_support

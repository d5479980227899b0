// What a removed report or an emptied synchronised table leaves in the files of the profile (database,
// log, index, journal): nothing of it, under SQLite's own default for secure delete, while the program's
// connection stays open, and when the program is killed right after the removal and started again.
#include "core/admin/QueryGenerator.h"
#include "core/admin/SyncTableMaintenance.h"
#include "core/platform/Errors.h"
#include "core/reports/dm_Data.h"
#include "support/Fixtures.h"
#include "support/KilledChild.h"
#include "support/Remnants.h"

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

const std::vector<std::string> kNone;

struct RemovedData : ::testing::Test {
    ProfileFixture f;
    // A drawn signature of each kind and a conversation report.
    const std::string customer = signaturePayload(1, 39000);
    const std::string controller = signaturePayload(2, 2500);
    const std::string conversation = signaturePayload(3, 3000);

    void SetUp() override
    {
        platform::Connection plain(database());
        ASSERT_EQ(scalar(plain, "pragma secure_delete"), 0) << "SQLite's own default in this test program";
    }
    // The program's connection to the profile database.
    platform::Connection& screens() { return f.connection->DbCon; }
    std::string database() const { return f.dataPath("Test2021.sqlite3"); }

    // A report made on the device with a group and an answer, as the editor stores it: through the
    // program's connection, so that it lies in the log.
    void writeReport(std::int64_t id)
    {
        screens().open();
        platform::Query report(
            screens(), "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, "
                       "vrs_local_made, vrs_state, vrs_conversation_report, vrs_signcustomer, "
                       "vrs_signcontroller) values (:id, 1, 2001, 1, 1, :text, :customer, :controller)");
        report.param("id", id).param("text", conversation).param("customer", customer);
        report.param("controller", controller).execute();
        platform::Query answer(
            screens(), "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) "
                       "values (:id, :id, 1, 'Dak'); insert into tbl_visitreport_elements (ves_id, "
                       "ves_document_id, ves_group_id, ves_question_id, ves_answer_text) values (:id, :id, "
                       ":id, 1, 'ja')");
        answer.param("id", id).execute();
    }
    // A debtor, as a download stores it, whose name is the payload.
    void writeDebtor(const std::string& name)
    {
        platform::Query debtor(screens(), "insert into tbl_debtors (rel_id, rel_kind_id, cn_lastname) values "
                                          "(200, 11, :name)");
        debtor.param("name", name).execute();
    }
    // Each file of the profile that holds a run of the report's bytes, as "<file> <part>".
    std::vector<std::string> remnants() const
    {
        std::vector<std::string> found;
        for (const auto& [part, payload] : {std::pair<const char*, const std::string&>{"customer", customer},
                                            {"controller", controller},
                                            {"conversation", conversation}})
            for (const std::string& file : filesHoldingPartOf(database(), payload))
                found.push_back(file + " " + part);
        return found;
    }
    std::int64_t count(const std::string& sql) { return scalar(screens(), sql); }
};

} // namespace

TEST_F(RemovedData, ARemovalLeavesNothingOfItInAnyFileWhileTheProgramsConnectionStaysOpen)
{
    const auto debtorsId = [](RemovedData& t) {
        return static_cast<int>(t.count("select id from syncevents where dataset = 'tbl_debtors'"));
    };
    struct Case {
        const char* name;
        std::function<void(RemovedData&)> write;
        std::function<void(RemovedData&)> remove;
    };
    const auto report = [](RemovedData& t) { t.writeReport(-1); };
    const auto debtor = [](RemovedData& t) { t.writeDebtor(t.customer); };
    const Case cases[] = {
        {"the user deletes the report", report, [](RemovedData&) { TdmData().DeleteVisitReport(-1); }},
        {"the maintenance screen deletes the report's row", report,
         [](RemovedData& t) {
             TQueryGenerator generator(t.screens());
             generator.tables();
             generator.columns("tbl_visitreport_sendque");
             EXPECT_EQ(generator.deleteRows("tbl_visitreport_sendque", "vrs_id",
                                            TStoredValue{platform::Value(std::int64_t(-1))}),
                       1);
         }},
        {"the maintenance screen empties a synchronised table", debtor,
         [&](RemovedData& t) {
             emptySyncTables({{debtorsId(t), "tbl_debtors"}});
         }},
        {"emptying stops at a table that is no synchronised one", debtor,
         [&](RemovedData& t) {
             EXPECT_THROW(emptySyncTables({{debtorsId(t), "tbl_debtors"}, {999, "tbl_visitreport_sendque"}}),
                          platform::Error);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(*this);
        ASSERT_THAT(remnants(), ::testing::Contains("Test2021.sqlite3-wal customer"));
        c.remove(*this);
        EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque") +
                      count("select count(*) from tbl_debtors"),
                  0);
        EXPECT_EQ(remnants(), kNone);
        EXPECT_TRUE(screens().connected());
        EXPECT_EQ(f.services.log.lines, kNone);
    }
}

TEST_F(RemovedData, AReportDeletedRightBeforeTheProgramIsKilledIsGoneFromEveryFileOnceTheProfileOpensAgain)
{
    struct Case {
        const char* name;
        // Another connection still reads the report at the delete, so that the kill comes before the
        // delete has emptied the log.
        bool readerAtTheDelete;
    };
    const Case cases[] = {{"the log was emptied after the delete", false},
                          {"the program was killed before the log was emptied", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program that is killed makes its own connections.
        screens().close();
        f.connection->ProfileCon.close();
        const std::string outcome = killedAfter([&] {
            f.connection->DbCon.setBusyTimeout(100); // the reader stays
            f.connection->SetProfile(f.connection->Profile());
            writeReport(-1);
            std::optional<platform::Connection> reader;
            if (c.readerAtTheDelete) {
                reader.emplace(database());
                reader->execute("BEGIN; SELECT count(*) FROM tbl_visitreport_sendque;");
            }
            TdmData().DeleteVisitReport(-1);
        });
        ASSERT_EQ(outcome, "");
        if (c.readerAtTheDelete) {
            EXPECT_THAT(remnants(), ::testing::Contains("Test2021.sqlite3-wal customer"))
                << "the killed program left the report in the log";
        } else {
            EXPECT_EQ(remnants(), kNone);
        }

        // The program starts again on the profile.
        f.connection->SetProfile(f.connection->Profile());
        EXPECT_EQ(remnants(), kNone);
        EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 0);
        EXPECT_EQ(std::filesystem::file_size(database() + "-wal"), 0u);
        EXPECT_EQ(f.services.log.lines, kNone);
    }
}

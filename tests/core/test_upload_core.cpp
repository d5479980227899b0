// The upload core: what StoreRemoteDataset sends, how it applies the server's reply (new keys,
// acknowledged keys, delete statements) inside the caller's transaction, and DeleteRecords.
#include "core/platform/Errors.h"
#include "core/sync/dm_SynchroniserD10.h"
#include "core/sync/unRemDatasetUpload.h"
#include "support/ScriptedTransport.h"
#include "support/SyncDatabase.h"

#include <gtest/gtest.h>

using nlohmann::json;
using platform::Value;
using testing_support::ScriptedTransport;

namespace {

// Serves both as the local table and as the remote table name in every upload of these tests.
const std::string kTable = "tbl_visitreport_appointments";

// The database holds three appointments, but the memory table holds only -1 and -2 (editstate 1).
// So -3 is a local row that is never sent, which the reply cases use as a key that was not
// uploaded.
struct UploadCore : ::testing::Test {
    testing_support::SyncDatabase data;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    // Declared after transport because members initialise in order, and the synchroniser takes the
    // transport pointer at construction.
    TdmSynchroniserD10 sync{transport};
    MemoryTable appointments{{{"vas_id", FieldKind::Integer},
                              {"vas_description", FieldKind::WideMemo},
                              {"editstate", FieldKind::Integer}}};

    void SetUp() override
    {
        data.attach(sync);
        sync.SetConnectionParametersD101();
        data.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description) values"
                  " (-1, -1, 'Terugbellen'), (-2, -1, 'Offerte'), (-3, -2, 'Ander verslag')");
        appointments.appendRow(
            {Value(std::int64_t(-1)), Value(std::string("Terugbellen")), Value(std::int64_t(1))});
        appointments.appendRow(
            {Value(std::int64_t(-2)), Value(std::string("Offerte")), Value(std::int64_t(1))});
    }

    // Every request gets this one reply, wrapped by resultReply. The lambda copies the JSON, so
    // the reply outlives the call to replyWith.
    void replyWith(const json& reply)
    {
        transport->handler = [reply](const platform::HttpRequest&) {
            return testing_support::resultReply(reply);
        };
    }

    // Uploads the appointments with the delete rule of their table, in a transaction of the test.
    std::optional<json> store(const std::string& localKey = "vas_id")
    {
        // The last callback gives the delete rule "table=column". From it each "ack" part builds
        // the statement "delete from <table> where vas_id in (...)" seen in the cases below.
        return sync.StoreRemoteDataset(sync.dsServerHadromClient(), kTable, kTable, "vas_id", localKey,
                                       appointments, true, {},
                                       [] { return std::vector<std::string>{kTable + "=vas_id"}; });
    }

    std::vector<std::string> keys()
    {
        // Keys come back as text in numeric order, so the untouched table reads -3, -2, -1.
        return data.column("select vas_id from " + kTable + " order by vas_id");
    }
};

} // namespace

// Each case runs in its own transaction and rolls it back, so renames from one case never reach
// the next. ErrorList and Dellists are cleared first because they accumulate across calls.
TEST_F(UploadCore, ReplyHandling)
{
    const std::string del = "delete from " + kTable + " where vas_id in ";
    const std::vector<std::string> untouched = {"-3", "-2", "-1"};
    const std::vector<std::string> renamed = {"-3", "101", "102"};
    struct Case {
        std::string name;
        json reply;
        std::vector<std::string> keys, deletes;
        bool applied;
    };
    // "ins" holds new server keys and "insorig" the sent keys they replace, paired by position. An
    // "ack" turns into a delete statement, using the new key when the row was renamed (ack -1,-2
    // gives (101,102)). A later "ins" wins, unknown tags are ignored, and keys that were not sent
    // are dropped. A malformed part, a mismatched length or a failed rename rejects the whole
    // reply, leaving keys and statements untouched.
    const std::vector<Case> cases = {
        {"new keys, old keys acknowledged",
         json::parse(R"([["ins",101,102],["insorig",-1,-2],["ack",-1,-2]])"),
         renamed,
         {del + "(101,102)"},
         true},
        {"tags in another order",
         json::parse(R"([["ack",-1,-2],["insorig",-1,-2],["ins",101,102]])"),
         renamed,
         {del + "(101,102)"},
         true},
        {"new keys acknowledged",
         json::parse(R"([["ins",101,102],["insorig",-1,-2],["ack",102]])"),
         renamed,
         {del + "(102)"},
         true},
        {"later ins counts",
         json::parse(R"([["ins",7,8],["insorig",-1,-2],["ins",101,102]])"),
         renamed,
         {},
         true},
        {"every ack adds its statement",
         json::parse(R"([["ack",-1],["foreign",5],["other","x"],["ack",-2]])"),
         untouched,
         {del + "(-1)", del + "(-2)"},
         true},
        {"a key that was not sent deletes nothing",
         json::parse(R"([["ack",-1,-3,77]])"),
         untouched,
         {del + "(-1)"},
         true},
        {"empty ack", json::parse(R"([["ack"]])"), untouched, {del + "()"}, true},
        {"empty reply", json::array(), untouched, {}, true},
        {"ins without insorig",
         json::parse(R"([["ins",101,102],["ack",-1]])"),
         untouched,
         {del + "(-1)"},
         true},
        {"64-bit keys",
         json::parse(R"([["ins",5000000000],["insorig",-2],["ack",-2]])"),
         {"-3", "-1", "5000000000"},
         {del + "(5000000000)"},
         true},
        {"not an array", json::parse(R"({"ins":[101]})"), untouched, {}, false},
        {"text key", json::parse(R"([["ins","101",102],["insorig",-1,-2]])"), untouched, {}, false},
        {"fraction key", json::parse(R"([["ack",-1.5]])"), untouched, {}, false},
        {"key beyond 64 bits", json::parse(R"([["ack",18446744073709551615]])"), untouched, {}, false},
        {"ins and insorig of different lengths",
         json::parse(R"([["ins",101],["insorig",-1,-2],["ack",-1]])"),
         untouched,
         {},
         false},
        {"a part without tag", json::parse(R"([["ack",-1],[5]])"), untouched, {}, false},
        {"a part that is no array", json::parse(R"([["ack",-1],"ins"])"), untouched, {}, false},
        {"new key for a row that was not sent",
         json::parse(R"([["ins",101],["insorig",-3],["ack",-1]])"),
         untouched,
         {},
         false},
        {"failing key update undoes the earlier ones",
         json::parse(R"([["ins",101,101],["insorig",-1,-2]])"),
         untouched,
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Transaction transaction(data.db);
        sync.ErrorList().clear();
        sync.Dellists().clear();
        replyWith(c.reply);
        const std::optional<json> result = store();
        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(sync.Dellists(), c.deletes);
        // An applied reply yields an empty JSON array and no error. A rejected one yields no value
        // and exactly one error that starts with "Error on updating local data <table> ".
        EXPECT_EQ(result.has_value(), c.applied);
        if (c.applied) {
            EXPECT_EQ(*result, json::array());
            EXPECT_TRUE(sync.ErrorList().empty());
        } else {
            ASSERT_EQ(sync.ErrorList().size(), 1u);
            EXPECT_EQ(sync.ErrorList()[0].rfind("Error on updating local data " + kTable + " ", 0), 0u)
                << sync.ErrorList()[0];
        }
        // The rollback restores -3, -2 and -1 for the next case.
        transaction.rollback();
    }
}

// With an empty local key the ins/insorig pairs do not rename local rows. An ack of a new key maps
// back to the sent key, so ack 101 and -2 delete (-1,-2).
TEST_F(UploadCore, WithoutLocalKeyTheRowsKeepTheirKeysAndAreDeletedUnderThem)
{
    platform::Transaction transaction(data.db);
    replyWith(json::parse(R"([["ins",101,102],["insorig",-1,-2],["ack",101,-2]])"));
    ASSERT_TRUE(store(""));
    EXPECT_EQ(keys(), (std::vector<std::string>{"-3", "-2", "-1"}));
    EXPECT_EQ(sync.Dellists(),
              std::vector<std::string>{"delete from " + kTable + " where vas_id in (-1,-2)"});
}

TEST_F(UploadCore, SendsTheArrayWithCallerPairsAndTellsEachKeyChange)
{
    platform::Transaction transaction(data.db);
    // Puts the cursor on the second row, which must still be current after the upload walks all
    // rows.
    appointments.moveTo(1);
    replyWith(json::parse(R"([["ins",101,102],["insorig",-1,-2],["ack",-1,-2]])"));
    std::vector<std::string> events;
    // Builds a callback that records its label with the new and old key. Both callbacks run around
    // each rename, in pair order, so the first pair's "before" and "after" come before the second
    // pair's.
    const auto event = [&](const std::string& when) {
        return [&events, when](std::int64_t newid, std::int64_t oldid) {
            events.push_back(when + " " + std::to_string(newid) + " " + std::to_string(oldid));
        };
    };
    // The caller callback appends its own parameter pair at the end of the upload. A four-name
    // delete rule produces one "not in (select ...)" statement instead of statements from the
    // acks.
    const auto result = sync.StoreRemoteDataset(
        sync.dsServerHadromClient(), kTable, kTable, "vas_id", "vas_id", appointments, true,
        [](json& upload) { upload.push_back(createParameter("transaction", "t1")); }, {},
        [] {
            return std::vector<std::string>{"tbl_document_groups", "dgs_document_id", "vrs_id",
                                            "tbl_visitreport_sendque"};
        },
        event("before"), event("after"));
    ASSERT_TRUE(result);
    EXPECT_EQ(events,
              (std::vector<std::string>{"before 101 -1", "after 101 -1", "before 102 -2", "after 102 -2"}));
    EXPECT_EQ(sync.Dellists(),
              std::vector<std::string>{"delete from tbl_document_groups where dgs_document_id not in "
                                       "(select vrs_id from tbl_visitreport_sendque);"});
    ASSERT_EQ(transport->requests.size(), 1u);
    // The request goes to the DatasetArray method of TdsServerHadrom with the connection's two
    // numbers in the path.
    EXPECT_EQ(transport->requests[0].url,
              "http://127.0.0.1:8096/datasnap/rest/TdsServerHadrom/%22DatasetArray%22/1234/17/");
    const json sent = json::parse(transport->requests[0].body);
    // Element 3 holds the rows without the editstate column, which travels separately as row
    // codes.
    EXPECT_EQ(sent[3], json::parse(R"([[-1,"Terugbellen"],[-2,"Offerte"]])"));
    EXPECT_EQ(sent.back(), json::parse(R"(["transaction","t1"])"));
    EXPECT_EQ(appointments.recNo(), 1u) << "the current row is kept";
    EXPECT_EQ(data.services.activity.messages.back(), "Upload : " + kTable);
}

// Three ways nothing is applied. An error already in the list blocks sending. An empty table
// returns no value without a request and without marking the run as failed. A server error records
// "Error on sending <table> <message>" and makes syncOK false.
TEST_F(UploadCore, NothingIsSentOrAppliedOnEarlierErrorsEmptyRowsOrFailures)
{
    platform::Transaction transaction(data.db);
    replyWith(json::parse(R"([["ins",101],["insorig",-1]])"));

    // Any error already in the list stops the upload before a request is made.
    sync.ErrorCallback("Error on sending tbl_visitreport_sendque x");
    EXPECT_FALSE(store());
    EXPECT_TRUE(transport->requests.empty());
    sync.ErrorList().clear();

    MemoryTable empty(appointments.fields());
    EXPECT_FALSE(sync.StoreRemoteDataset(sync.dsServerHadromClient(), kTable, kTable, "vas_id", "vas_id",
                                         empty, true));
    EXPECT_TRUE(transport->requests.empty());
    EXPECT_TRUE(sync.syncOK());

    transport->handler = [](const platform::HttpRequest&) {
        return testing_support::errorReply(500, "boom");
    };
    EXPECT_FALSE(store());
    EXPECT_EQ(sync.ErrorList(), std::vector<std::string>{"Error on sending " + kTable + " boom"});
    EXPECT_FALSE(sync.syncOK());
    EXPECT_EQ(keys(), (std::vector<std::string>{"-3", "-2", "-1"}));
}

// With no transaction open, the renames cannot run. The reply is rejected with one error, and no
// row changes and no delete statement is kept.
TEST_F(UploadCore, KeyUpdatesNeedTheCallersTransaction)
{
    replyWith(json::parse(R"([["ins",101],["insorig",-1],["ack",-1]])"));
    EXPECT_FALSE(store());
    ASSERT_EQ(sync.ErrorList().size(), 1u);
    EXPECT_EQ(keys(), (std::vector<std::string>{"-3", "-2", "-1"}));
    EXPECT_TRUE(sync.Dellists().empty());
}

// DeleteRecords needs an open transaction: without one it throws Error and deletes nothing. An
// empty "in ()" statement runs without error, so only -1 goes.
TEST_F(UploadCore, DeleteRecordsRunsInTheCallersTransaction)
{
    sync.Dellists() = {"delete from " + kTable + " where vas_id in (-1)",
                       "delete from " + kTable + " where vas_id in ()"};
    EXPECT_THROW(sync.DeleteRecords(), platform::Error) << "no transaction open";
    EXPECT_EQ(keys().size(), 3u);
    {
        platform::Transaction transaction(data.db);
        sync.DeleteRecords();
        EXPECT_EQ(keys().size(), 2u);
    } // rolled back by the caller
    EXPECT_EQ(keys().size(), 3u);

    sync.Dellists() = {"delete from " + kTable + " where vas_id in (-1)",
                       "delete from nosuchtable where x in (1)",
                       "delete from " + kTable + " where vas_id in (-2)"};
    platform::Transaction transaction(data.db);
    // The statement on a missing table throws DatabaseError, which undoes the delete of -1 from
    // the same call. The outer transaction stays usable for the next call and the commit.
    EXPECT_THROW(sync.DeleteRecords(), platform::DatabaseError);
    EXPECT_EQ(keys().size(), 3u) << "the failing call undoes its own deletes";
    sync.Dellists() = {"delete from " + kTable + " where vas_id in (-1,-2)"};
    sync.DeleteRecords();
    transaction.commit();
    EXPECT_EQ(keys(), std::vector<std::string>{"-3"});
}

// acknowledgetostring joins keys with commas and no spaces inside parentheses, so an empty array
// gives "()". ToKeyList gives one entry per key. Text, fractions or a non-array throw
// ConversionError.
TEST(UploadKeys, AcknowledgementTextAndKeyList)
{
    struct Case {
        json acks;
        std::string text;
    };
    const std::vector<Case> cases = {
        {json::array(), "()"}, {{-1, -2}, "(-1,-2)"}, {{5000000000LL}, "(5000000000)"}, {{0}, "(0)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acks.dump());
        EXPECT_EQ(TdmSynchroniserD10::acknowledgetostring(c.acks), c.text);
        EXPECT_EQ(TdmSynchroniserD10::ToKeyList(c.acks).size(), c.acks.size());
    }
    for (const json& bad : {json::parse(R"(["1"])"), json::parse("[1.5]"), json::parse("{}")}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(TdmSynchroniserD10::acknowledgetostring(bad), platform::ConversionError);
    }
}

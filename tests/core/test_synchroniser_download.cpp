// The synchroniser's connection values and its download of the data sets that remotesets lists,
// against a scripted office server: order and selection of the sets, sync times, storing rows of
// each operation, failing rows, hostile names, acknowledgements and the end of a download.
#include "core/platform/Errors.h"
#include "core/platform/TableReader.h"
#include "core/sync/dm_SynchroniserD10.h"
#include "support/Files.h"
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/LoopbackPort.h"
#include "support/ScriptedTransport.h"
#include "support/SyncDatabase.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using nlohmann::json;
using platform::HttpReply;
using platform::HttpRequest;
using testing_support::RemoteSetRow;
using testing_support::ScriptedTransport;
namespace dbx = platform::dbx;

namespace {

// A set as the office server writes it.
json table(const std::vector<TableColumn>& columns, const std::vector<std::vector<json>>& rows)
{
    // Wraps columns and rows in a TableReader and serialises it, so the fake office serves sets in
    // the same shape the proxy reads back.
    TableReader reader;
    reader.columns = columns;
    reader.rows = rows;
    return reader.toJson();
}

const std::vector<TableColumn> kRelationKind = {{"rtk_id", dbx::Int32}, {"rtk_description", dbx::Text}};
const std::vector<TableColumn> kDebtor = {
    {"rel_id", dbx::Int32}, {"cn_more_id", dbx::Text}, {"cn_lastname", dbx::Text}};

// Serves data sets by name and answers the acknowledgements.
struct FakeOffice {
    // Reply result by set name; a name without an entry gets a null result.
    std::map<std::string, json> sets;
    // Error status for the next fetch of a set.
    std::map<std::string, int> failures;
    // Runs at each fetch before the reply is chosen, so a test can act while a request is in
    // flight, such as moving the clock.
    std::function<void()> onFetch;
    // Status of an error reply for a method other than GetDataset; a method without an entry gets
    // the result 0.
    std::map<std::string, int> acceptedReplies;

    // Non-fetch methods get the result 0 or a "refused" error; a fetch takes the set name from the
    // third path segment, after account and device ids.
    HttpReply reply(const HttpRequest& request)
    {
        const std::string method = testing_support::methodOf(request);
        if (method != "GetDataset")
            return acceptedReplies.count(method)
                       ? testing_support::errorReply(acceptedReplies[method], "refused")
                       : testing_support::resultReply(0);
        const std::string name = testing_support::pathParams(request).at(2);
        if (onFetch)
            onFetch();
        // A failure is used once and then erased, so the next download gets the set itself.
        if (const auto f = failures.find(name); f != failures.end()) {
            const int status = f->second;
            failures.erase(f);
            return testing_support::errorReply(status, "fout in " + name);
        }
        const auto set = sets.find(name);
        return testing_support::resultReply(set == sets.end() ? json() : set->second);
    }
};

// Each test starts with the scripted transport routed to the fake office, the synchroniser
// attached to the test database and its connection values read from it.
struct Download : ::testing::Test {
    testing_support::SyncDatabase data;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    FakeOffice office;
    TdmSynchroniserD10 sync{transport};

    void SetUp() override
    {
        transport->handler = [this](const HttpRequest& r) { return office.reply(r); };
        data.attach(sync);
        sync.SetConnectionParametersD101();
    }

    // The names of the fetched sets, in order.
    std::vector<std::string> fetched() const
    {
        std::vector<std::string> out;
        for (const HttpRequest& r : transport->calls("GetDataset"))
            out.push_back(testing_support::pathParams(r).at(2));
        return out;
    }
    std::string lastBody(const std::string& method) const { return transport->calls(method).back().body; }
    // Reads the set's eventtime_<op> column from syncevents; "<no row>" tells a missing row apart
    // from an empty time. op is "ins", "upd" or "del".
    std::string time(const std::string& table, const std::string& op = "ins")
    {
        const auto v =
            data.column("select eventtime_" + op + " from syncevents where dataset = '" + table + "'");
        return v.empty() ? "<no row>" : v[0];
    }
    std::vector<std::string> storedRelationKinds()
    {
        // Each row as "id:description", such as "1:Project".
        return data.column("select rtk_id || ':' || rtk_description from tbl_relation_kinds order by rtk_id");
    }
    bool messaged(const std::string& text) const
    {
        return std::find(data.messages.begin(), data.messages.end(), text) != data.messages.end();
    }
};

// The default call orders 10 and 20 put relation kinds before debtors; a test passes other values
// to reorder them.
RemoteSetRow relationKindsSet(int callorder = 10)
{
    return {.setname = "RelationKinds",
            .localsetname = "tbl_relation_kinds",
            .callorder = callorder,
            .updateid = "rtk_id"};
}

RemoteSetRow debtorsSet(int callorder = 20)
{
    return {
        .setname = "Debtors", .localsetname = "tbl_debtors", .callorder = callorder, .updateid = "rel_id"};
}

} // namespace

// Unknown keys read as empty text; the port and transport form the REST URL, and the host is read
// again at each access.
TEST(SynchroniserConnection, ValuesFromTheProfileDatabase)
{
    testing_support::SyncDatabase data;
    TdmSynchroniserD10 sync;
    data.attach(sync);
    EXPECT_EQ(sync.GetParameter("nosuchkey"), "");
    data.setConfig("port", "8443");
    data.setConfig("transport", "https");
    sync.SetConnectionParametersD101();
    EXPECT_EQ(sync.HdxAppSrvRest().restUrl(), "https://127.0.0.1:8443/datasnap/rest/");
    EXPECT_EQ(sync.AccountId(), 1234);
    EXPECT_EQ(sync.DeviceId(), 17);
    EXPECT_EQ(sync.Transport(), "https");
    data.setConfig("host", "office.example");
    EXPECT_EQ(sync.Host(), "office.example") << "read at each access";

    struct Case {
        std::string key, value;
    };
    // Each bad value, including a port above the 65535 a TCP port can have, makes reading the
    // connection values throw ConversionError and leaves the host unreachable.
    const std::vector<Case> bad = {{"port", "poort"}, {"port", ""},        {"port", "70000"},
                                   {"accountid", ""}, {"accountid", "1x"}, {"mobiledeviceid", "99999999999"}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.key + "=" + c.value);
        testing_support::SyncDatabase other;
        TdmSynchroniserD10 s;
        other.attach(s);
        other.setConfig(c.key, c.value);
        EXPECT_THROW(s.SetConnectionParametersD101(), platform::ConversionError);
        EXPECT_FALSE(s.CheckHostConnected());
    }
}

// CheckHostConnected is true only when a TCP connection to the port succeeds; a refusing port and
// a port that is no number both give false rather than an exception.
TEST(SynchroniserConnection, HostConnectedOnlyWhenItAcceptsAConnection)
{
    testing_support::LoopbackPort listening(true), refusing(false);
    struct Case {
        std::string name;
        std::string port;
        bool connected;
    };
    const std::vector<Case> cases = {{"listening", listening.text(), true},
                                     {"refusing", refusing.text(), false},
                                     {"no number", "x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::SyncDatabase data;
        data.setConfig("port", c.port);
        TdmSynchroniserD10 sync;
        data.attach(sync);
        EXPECT_EQ(sync.CheckHostConnected(), c.connected);
    }
}

// Prospects (skip 0) and Employees (skip 2) are left out; the rest are fetched by ascending call
// order 5, 20, 30 whatever their order in the list, each with one progress message naming its
// local table.
TEST_F(Download, SetsWithSkipOneInCallorder)
{
    RemoteSetRow skipped = debtorsSet(15);
    skipped.setname = "Prospects";
    skipped.skip = 0;
    RemoteSetRow other = skipped;
    other.setname = "Employees";
    other.localsetname = "tbl_projects";
    other.skip = 2;
    data.remoteSets(
        {debtorsSet(30),
         relationKindsSet(20),
         skipped,
         other,
         {.setname = "Answers", .localsetname = "tbl_answers", .callorder = 5, .updateid = "ans_id"}});
    sync.DownloadFDD101();
    EXPECT_EQ(fetched(), (std::vector<std::string>{"Answers", "RelationKinds", "Debtors"}));
    // The set name is the last path segment after the account and device ids.
    EXPECT_EQ(transport->requests[0].url,
              "http://127.0.0.1:8096/datasnap/rest/TdsServerHadrom/%22GetDataset%22/1234/17/Answers/");
    EXPECT_EQ(data.messages,
              (std::vector<std::string>{"Download : tbl_answers", "Download : tbl_relation_kinds",
                                        "Download : tbl_debtors"}));
    EXPECT_EQ(data.services.activity.messages, std::vector<std::string>{"Download"});
    EXPECT_EQ(data.services.activity.hidden, 1);
}

// With no stored time a set asks for changes since the sentinel; a set whose lastsyncevent is
// "false" sends an empty array and keeps no time. Each fetch moves the clock on an hour, so a
// stored time equal to the starting clock proves the moment is taken before the request.
TEST_F(Download, FirstFetchAsksSinceTheSentinelAndStoresTheMomentBeforeTheRequest)
{
    RemoteSetRow withoutTime = debtorsSet();
    withoutTime.lastsyncevent = "false";
    data.remoteSets({relationKindsSet(), withoutTime});
    office.sets["RelationKinds"] = table(kRelationKind, {{1, "Project"}});
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "Jansen"}});
    // The server takes an hour: the stored time is the one before the request.
    office.onFetch = [this] { data.services.clock.current = data.services.clock.current.addDays(1.0 / 24); };

    sync.DownloadFDD101();
    EXPECT_EQ(transport->calls("GetDataset")[0].body, R"([{"changedsince":"12/30/1899 00:00:00"}])");
    EXPECT_EQ(transport->calls("GetDataset")[1].body, "[]");
    EXPECT_EQ(time("tbl_relation_kinds"), "06/15/2021 10:30:00");
    EXPECT_EQ(time("tbl_debtors"), "") << "a set without lastsyncevent keeps no time";
    EXPECT_EQ(data.count("select count(*) from tbl_debtors"), 1);

    // The stored time is rewritten in another format to show that it is sent back exactly as
    // stored.
    data.exec(
        "update syncevents set eventtime_ins = '06-15-2021 10.30.00' where dataset = 'tbl_relation_kinds'");
    sync.DownloadFDD101();
    EXPECT_EQ(transport->calls("GetDataset")[2].body, R"([{"changedsince":"06-15-2021 10.30.00"}])")
        << "the stored text goes unchanged";
    // The first download's two fetches each added an hour, so the second stored time is two hours
    // after the first.
    EXPECT_EQ(time("tbl_relation_kinds"), "06/15/2021 12:30:00");
}

// A reply without columns (RelationKinds) and a null result (Debtors) store no time; a set with
// columns but no rows (Answers) stores its time and is the only one acknowledged, with an empty
// list.
TEST_F(Download, ReplyWithoutColumnsStoresNothingAndEmptySetStoresItsTime)
{
    RemoteSetRow acknowledged = relationKindsSet();
    acknowledged.acknowledge = "true";
    acknowledged.ackcolumn = "rtk_id";
    RemoteSetRow answers = {.setname = "Answers",
                            .localsetname = "tbl_answers",
                            .callorder = 30,
                            .acknowledge = "true",
                            .ackcolumn = "ans_id",
                            .updateid = "ans_id"};
    data.remoteSets({acknowledged,
                     {.setname = "Debtors",
                      .localsetname = "tbl_debtors",
                      .callorder = 20,
                      .acknowledge = "true",
                      .ackcolumn = "rel_id"},
                     answers});
    office.sets["RelationKinds"] = table({}, {});
    office.sets["Answers"] = table({{"ans_id", dbx::Int32}}, {});
    // Debtors: no result at all.
    sync.DownloadFDD101();
    EXPECT_EQ(fetched().size(), 3u);
    EXPECT_EQ(time("tbl_relation_kinds"), "");
    EXPECT_EQ(time("tbl_debtors"), "");
    EXPECT_EQ(time("tbl_answers"), "06/15/2021 10:30:00");
    ASSERT_EQ(transport->calls("WorkorderAccepted").size(), 1u);
    EXPECT_EQ(lastBody("WorkorderAccepted"), "[]");
}

// The set's "ID" meets the table's id regardless of case; 2^53 + 1 survives exactly, a boolean is
// stored as 1 or 0 and a byte array as a blob (0, 65, 255 gives hex 0041FF).
TEST_F(Download, InsertSetStoresEveryKindOfValueAndUpdatesKeysAlreadyPresent)
{
    data.exec("create table tbl_kinds (id integer primary key on conflict replace, big integer, amount real,"
              " flag integer, picture blob, note text, local text default 'lokaal');"
              "insert into syncevents (id, dataset) values (99, 'tbl_kinds');"
              "insert into tbl_kinds (id, note, local) values (2, 'oud', 'bewaard')");
    data.remoteSets({{.setname = "Kinds", .localsetname = "tbl_kinds", .updateid = "id"}});
    office.sets["Kinds"] = table({{"ID", dbx::Int32},
                                  {"big", dbx::Int64},
                                  {"amount", dbx::Double},
                                  {"flag", dbx::Boolean},
                                  {"picture", dbx::Blob},
                                  {"note", dbx::Text}},
                                 {{1, 9007199254740993LL, 2.5, true, json::array({0, 65, 255}), "één"},
                                  {2, nullptr, 3, false, nullptr, "nieuw"}});
    sync.DownloadFDD101();
    // Row 1 is new, so its local column gets the default the set does not carry.
    EXPECT_EQ(
        data.column("select id || '|' || big || '|' || amount || '|' || flag || '|' || hex(picture) || '|' ||"
                    " note || '|' || local from tbl_kinds where id = 1"),
        std::vector<std::string>{"1|9007199254740993|2.5|1|0041FF|één|lokaal"});
    // Row 2 already existed: it is updated in place, keeping its local value, and the integer 3
    // sent for a real column reads back as 3.0.
    EXPECT_EQ(data.column(
                  "select ifnull(big, 'null') || '|' || amount || '|' || flag || '|' || note || '|' || local"
                  " from tbl_kinds where id = 2"),
              std::vector<std::string>{"null|3.0|0|nieuw|bewaard"})
        << "the present row is updated in place";
    EXPECT_EQ(time("tbl_kinds"), "06/15/2021 10:30:00");

    // A second download of the same rows keeps two rows and row 2's local value.
    sync.DownloadFDD101();
    EXPECT_EQ(data.count("select count(*) from tbl_kinds"), 2) << "a set fetched twice does not wedge";
    EXPECT_EQ(data.count("select count(*) from tbl_kinds where local = 'bewaard'"), 1);
}

TEST_F(Download, FailingMiddleRowIsWrittenOutAndTheOthersAreStored)
{
    // The office's version of row 2002 is refused, whether inserted or updated.
    data.exec("create trigger refuse before insert on tbl_debtors when new.cn_more_id = 'D-2'"
              " begin select raise(abort, 'geweigerd'); end;"
              "create trigger refuse_update before update on tbl_debtors when new.cn_more_id = 'D-2'"
              " begin select raise(abort, 'geweigerd'); end;");
    // The insert statement expected in the failure file: numbered parameters, and on a key
    // conflict an update of every column.
    const std::string insertSql =
        "insert into \"tbl_debtors\" (\"rel_id\",\"cn_more_id\",\"cn_lastname\") values "
        "(?1,?2,?3) on conflict do update set \"rel_id\"=excluded.\"rel_id\","
        "\"cn_more_id\"=excluded.\"cn_more_id\",\"cn_lastname\"=excluded.\"cn_lastname\"";
    struct Case {
        std::string name;
        json middle; // the cn_lastname of row 2002
        std::string error, message, sql;
        int crud;
        std::vector<std::string> rows;
    };
    const std::vector<std::string> inserted = {"2001 Jansen", "2003 Peters"};
    // Cases: the trigger refuses the inserted row; an object for cn_lastname does not fit and is
    // reported as {...} in row 2, counting from 1; the trigger refuses the update of a row already
    // present.
    const std::vector<Case> cases = {
        {"row refused", "Smit", "geweigerd", "Insert m : Debtors-tbl_debtors : geweigerd", insertSql, 1,
         inserted},
        {"value that does not fit", json::object({{"naam", "Smit"}}),
         "Value {...} of column \"cn_lastname\" in row 2 does not fit the column",
         "Insert m parameters : Debtors-tbl_debtors : Value {...} of column \"cn_lastname\" in "
         "row "
         "2 does not fit the column",
         insertSql, 1, inserted},
        {"update refused",
         "Smit",
         "geweigerd",
         "Update : Debtors-tbl_debtors : geweigerd",
         "update \"tbl_debtors\" set \"cn_more_id\"=?2,\"cn_lastname\"=?3 where \"rel_id\"=?1",
         2,
         {"2001 Jansen", "2002 b", "2003 Peters"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with rows 2001 and 2003 and no times; the update case also has 2002, so
        // that its update has a row to change.
        data.exec("delete from tbl_debtors; update syncevents set eventtime_ins = null, eventtime_upd = null;"
                  "insert into tbl_debtors (rel_id, cn_lastname) values (2001, 'a'), (2003, 'c')");
        if (c.crud == 2)
            data.exec("insert into tbl_debtors (rel_id, cn_lastname) values (2002, 'b')");
        data.messages.clear();
        transport->requests.clear();
        RemoteSetRow set = debtorsSet();
        set.crud = c.crud;
        set.acknowledge = "true";
        set.ackcolumn = "rel_id";
        data.remoteSets({set, relationKindsSet(30)});
        office.sets["Debtors"] =
            table(kDebtor, {{2001, "D-1", "Jansen"}, {2002, "D-2", c.middle}, {2003, "D-3", "Peters"}});
        office.sets["RelationKinds"] = table(kRelationKind, {{1, "Project"}});

        sync.DownloadFDD101();
        EXPECT_EQ(data.column("select rel_id || ' ' || cn_lastname from tbl_debtors order by rel_id"),
                  c.rows);
        // The failed statement goes to tbl_debtors.sql in the temp folder, its error to
        // tbl_debtors.err.
        const std::string temp = data.services.tempDir.path() + "/tbl_debtors";
        // An insert carries its error message as its last line; an update is written as it is.
        EXPECT_EQ(testing_support::readFile(temp + ".sql"),
                  c.crud == 1 ? c.sql + "\n" + c.error + "\n" : c.sql);
        EXPECT_EQ(testing_support::readFile(temp + ".err"), c.error + "\n");
        EXPECT_TRUE(messaged(c.message)) << ::testing::PrintToString(data.messages);
        // The set's time stays empty, so the next download asks for these rows again, and no
        // acknowledgement is sent.
        EXPECT_EQ(time("tbl_debtors", c.crud == 1 ? "ins" : "upd"), "");
        EXPECT_TRUE(transport->calls("WorkorderAccepted").empty()) << "not acknowledged";
        EXPECT_EQ(storedRelationKinds(), std::vector<std::string>{"1:Project"})
            << "the next set is still stored";
        // Both files are removed, so the next case's contents are read alone.
        std::filesystem::remove(temp + ".sql");
        std::filesystem::remove(temp + ".err");
    }
}

// The temp folder does not exist, so the failed row cannot be written out; 2003 after it is still
// stored, and the set still keeps no time.
TEST_F(Download, RowsAfterAFailureAreStoredWhenTheFailureFileCannotBeWritten)
{
    data.services.paths.temp = data.services.tempDir.file("missing/folder");
    data.exec("create trigger refuse before insert on tbl_debtors when new.rel_id = 2002"
              " begin select raise(abort, 'geweigerd'); end;");
    data.remoteSets({debtorsSet()});
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "a"}, {2002, "D-2", "b"}, {2003, "D-3", "c"}});
    sync.DownloadFDD101();
    EXPECT_EQ(data.column("select rel_id from tbl_debtors order by rel_id"),
              (std::vector<std::string>{"2001", "2003"}));
    EXPECT_EQ(time("tbl_debtors"), "");
}

// A NOT NULL column with ON CONFLICT ROLLBACK ends the set's whole transaction at row 2, so rows 1
// and 3 are gone too and the time stays empty; the next set is still stored.
TEST_F(Download, SetThatRollsBackItsTransactionStoresNothing)
{
    data.exec("create table tbl_strict (id integer primary key, name text not null on conflict rollback);"
              "insert into syncevents (id, dataset) values (99, 'tbl_strict')");
    data.remoteSets({{.setname = "Strict", .localsetname = "tbl_strict", .updateid = "id"}, debtorsSet()});
    office.sets["Strict"] =
        table({{"id", dbx::Int32}, {"name", dbx::Text}}, {{1, "a"}, {2, nullptr}, {3, "c"}});
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "a"}});
    sync.DownloadFDD101();
    EXPECT_EQ(data.count("select count(*) from tbl_strict"), 0);
    EXPECT_EQ(time("tbl_strict"), "");
    EXPECT_TRUE(messaged("Fout by opslaan Strict: NOT NULL constraint failed: tbl_strict.name"));
    EXPECT_EQ(data.count("select count(*) from tbl_debtors"), 1);
}

// A set that cannot be stored is named as the user knows its master data, once a download: the set of a
// table's rows and the set of its removals fail alike on a full disk and make one line. A set of a table
// that the program does not know keeps its own name.
TEST_F(Download, ASetThatCannotBeStoredIsNamedOnceAsTheUserKnowsIt)
{
    data.exec("create table tbl_contracts (id integer primary key, name text);"
              "insert into syncevents (id, dataset) values (99, 'tbl_contracts');"
              "insert into tbl_debtors (rel_id, cn_lastname) values (2002, 'weg')");
    // The removal set works on the same table as Debtors, with crud 3 and its own sync parameter.
    RemoteSetRow removals = debtorsSet(30);
    removals.setname = "DebtorsDeleted";
    removals.syncpname = "deletedsince";
    removals.crud = 3;
    data.remoteSets(
        {debtorsSet(20),
         removals,
         {.setname = "Contracts", .localsetname = "tbl_contracts", .callorder = 40, .updateid = "id"}});
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "Jansen"}});
    office.sets["DebtorsDeleted"] = table({{"rel_id", dbx::Int32}}, {{2002}});
    office.sets["Contracts"] = table({{"id", dbx::Int32}, {"name", dbx::Text}}, {{1, "Onderhoud"}});
    {
        // The profile database opened again on a disk that has no room.
        data.db.close();
        // The database is reopened while the disk has no free space, and closed again before the
        // disk is freed.
        const testing_support::FullDisk disk(data.services.dataDir.path(), 0);
        data.db.open();
        sync.DownloadFDD101();
        data.db.close();
    }
    data.db.open();
    const std::string full =
        ": De schijf is vol; maak ruimte vrij en probeer het opnieuw (database or disk is full)";
    // Leaves out the per-set progress messages, so only failure lines remain.
    std::vector<std::string> failures;
    for (const std::string& m : data.messages)
        if (m.rfind("Download : ", 0) != 0)
            failures.push_back(m);
    EXPECT_EQ(failures, (std::vector<std::string>{"Fout by opslaan Relaties (debiteuren)" + full,
                                                  "Fout by opslaan Contracts" + full}));
    // Neither the insert of 2001 nor the removal of 2002 was stored.
    EXPECT_EQ(data.column("select rel_id || ' ' || cn_lastname from tbl_debtors"),
              std::vector<std::string>{"2002 weg"});
    EXPECT_EQ(time("tbl_debtors"), "");
}

// Each case puts statement text or a mismatched name into the set; nothing may change: the rows
// stay, tbl_answers still exists and no time is stored.
TEST_F(Download, NamesThatDoNotFitTheLocalTableChangeNothing)
{
    data.exec("insert into tbl_debtors (rel_id, cn_lastname) values (2001, 'a'), (2002, 'b')");
    const std::string hostile = "cn_lastname\") values (1, 2); drop table tbl_answers; --";
    struct Case {
        std::string name;
        RemoteSetRow set;
        json reply;
        std::string message;
    };
    const RemoteSetRow update = {
        .setname = "Debtors", .localsetname = "tbl_debtors", .crud = 2, .updateid = "rel_id"};
    RemoteSetRow otherTable = update;
    otherTable.localsetname = "tbl_debtors; drop table tbl_answers";
    RemoteSetRow deleteSet = update;
    deleteSet.crud = 3;
    deleteSet.syncpname = "deletedsince";
    RemoteSetRow wrongKey = update;
    wrongKey.updateid = "cn_more_id";
    // A column that is not in the table, a local table name carrying a statement, a key absent
    // from the set, an update with only its key, a delete condition adding a second statement
    // (appended after \r\n to the delete) and an unknown column in a delete set.
    const std::vector<Case> cases = {
        {"hostile column name", update, table({{"rel_id", dbx::Int32}, {hostile, dbx::Text}}, {{2001, "x"}}),
         "Fout by opslaan Relaties (debiteuren): Column \"" + hostile +
             "\" is not a column of table \"tbl_debtors\""},
        {"unknown local table", otherTable, table({{"rel_id", dbx::Int32}}, {{2001}}),
         "Fout by opslaan Debtors: Table \"tbl_debtors; drop table tbl_answers\" does not exist"},
        {"key that the set lacks", wrongKey,
         table({{"rel_id", dbx::Int32}, {"cn_lastname", dbx::Text}}, {{2001, "x"}}),
         "Fout by opslaan Relaties (debiteuren): Key column \"cn_more_id\" is not a column of the data set"},
        {"update of the key alone", update, table({{"rel_id", dbx::Int32}}, {{2001}}),
         "Fout by opslaan Relaties (debiteuren): The update set has no column besides its key \"rel_id\""},
        {"delete condition with a second statement", deleteSet,
         table({{"rel_id", dbx::Int32}, {"del_condition", dbx::Text}},
               {{2001, "or 1=1; drop table tbl_answers"}, {2002, ""}}),
         "Fout by opslaan Relaties (debiteuren): More than one statement in: delete from \"tbl_debtors\" "
         "where \"rel_id\"=?1 \r\nor "
         "1=1; "
         "drop table tbl_answers"},
        {"delete set with an unknown column", deleteSet,
         table({{"rel_id", dbx::Int32}, {"nosuch", dbx::Int32}}, {{2001, 1}}),
         "Fout by opslaan Relaties (debiteuren): Column \"nosuch\" is not a column of table \"tbl_debtors\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.messages.clear();
        data.remoteSets({c.set});
        office.sets["Debtors"] = c.reply;
        sync.DownloadFDD101();
        EXPECT_TRUE(messaged(c.message)) << ::testing::PrintToString(data.messages);
        EXPECT_EQ(data.column("select rel_id || ' ' || cn_lastname from tbl_debtors order by rel_id"),
                  (std::vector<std::string>{"2001 a", "2002 b"}));
        EXPECT_TRUE(data.db.tableExists("tbl_answers"));
        EXPECT_EQ(time("tbl_debtors", "upd"), "");
        EXPECT_EQ(time("tbl_debtors", "del"), "");
    }
}

// The key "REL_ID" meets rel_id regardless of case. Row 2001 is updated, keeping cn_more_id that
// the set lacks, while 2009 is not inserted; the removal set deletes 2002 and 2004, and 2003 too,
// because the first row's condition is appended to every delete.
TEST_F(Download, UpdateAndDeleteSetsByTheirKey)
{
    data.exec("insert into tbl_debtors (rel_id, cn_more_id, cn_lastname) values"
              " (2001, 'D-1', 'a'), (2002, 'D-2', 'b'), (2003, 'D-3', 'c'), (2004, 'D-4', 'd')");
    RemoteSetRow update = debtorsSet();
    update.crud = 2;
    update.updateid = "REL_ID";
    RemoteSetRow remove = {.setname = "DebtorsDeleted",
                           .localsetname = "tbl_debtors",
                           .callorder = 30,
                           .syncpname = "deletedsince",
                           .crud = 3,
                           .updateid = "rel_id"};
    data.remoteSets({update, remove});
    office.sets["Debtors"] =
        table({{"rel_id", dbx::Int32}, {"cn_lastname", dbx::Text}}, {{2001, "A"}, {2009, "X"}});
    office.sets["DebtorsDeleted"] = table({{"rel_id", dbx::Int32}, {"del_condition", dbx::Text}},
                                          {{2002, "or cn_more_id = 'D-3'"}, {2004, "-- door het kantoor"}});
    sync.DownloadFDD101();
    EXPECT_EQ(data.column("select rel_id || ' ' || cn_more_id || ' ' || cn_lastname from tbl_debtors"),
              std::vector<std::string>{"2001 D-1 A"})
        << "each delete carries the first row's condition";
    EXPECT_EQ(time("tbl_debtors", "upd"), "06/15/2021 10:30:00");
    EXPECT_EQ(time("tbl_debtors", "del"), "06/15/2021 10:30:00");
    // A removal set sends its own parameter name with the sentinel.
    EXPECT_EQ(transport->calls("GetDataset")[1].body, R"([{"deletedsince":"12/30/1899 00:00:00"}])");
}

// An unknown crud, here 4, skips the set before fetching and names it in a message; later sets are
// still fetched.
TEST_F(Download, UnknownOperationIsSkippedAndTheNextSetsFetched)
{
    RemoteSetRow unknown = debtorsSet(15);
    unknown.crud = 4;
    data.remoteSets(
        {relationKindsSet(10),
         unknown,
         {.setname = "Answers", .localsetname = "tbl_answers", .callorder = 20, .updateid = "ans_id"}});
    sync.DownloadFDD101();
    EXPECT_EQ(fetched(), (std::vector<std::string>{"RelationKinds", "Answers"}));
    EXPECT_TRUE(messaged("Onbekende crud : Debtors-tbl_debtors : 4"));
}

// A failed fetch ends the download: Answers is not fetched, the set before it stays stored and the
// failed set keeps no time.
TEST_F(Download, FailedFetchEndsTheDownloadAndTheRestComesNextTime)
{
    data.remoteSets(
        {relationKindsSet(10),
         debtorsSet(20),
         {.setname = "Answers", .localsetname = "tbl_answers", .callorder = 30, .updateid = "ans_id"}});
    office.sets["RelationKinds"] = table(kRelationKind, {{1, "Project"}});
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "Jansen"}});
    office.failures["Debtors"] = 500;
    sync.DownloadFDD101();
    EXPECT_EQ(fetched(), (std::vector<std::string>{"RelationKinds", "Debtors"}));
    EXPECT_EQ(data.messages.back(), "Probleem bij ophalen data : Debtors fout in Debtors");
    EXPECT_EQ(storedRelationKinds(), std::vector<std::string>{"1:Project"});
    EXPECT_EQ(time("tbl_debtors"), "");

    transport->requests.clear();
    // The next download fetches from the start: RelationKinds since its stored time, Debtors from
    // the sentinel, and then Answers.
    sync.DownloadFDD101();
    EXPECT_EQ(fetched(), (std::vector<std::string>{"RelationKinds", "Debtors", "Answers"}));
    EXPECT_EQ(transport->calls("GetDataset")[0].body, R"([{"changedsince":"06/15/2021 10:30:00"}])");
    EXPECT_EQ(transport->calls("GetDataset")[1].body, R"([{"changedsince":"12/30/1899 00:00:00"}])");
    EXPECT_EQ(data.count("select count(*) from tbl_debtors"), 1);
}

TEST_F(Download, ASetWhoseCommitALockRefusesLeavesTheNextSetsStored)
{
    // A reader holds up a commit where the profile database keeps a rollback journal (a file system
    // without shared memory for the log's index).
    data.db.execute("PRAGMA journal_mode = DELETE");
    data.db.close();
    // A short busy wait, so the refused commit fails quickly.
    data.db.setBusyTimeout(50);
    data.db.open();
    RemoteSetRow debtors = debtorsSet(20);
    debtors.acknowledge = "true";
    debtors.ackcolumn = "rel_id";
    data.remoteSets({relationKindsSet(10), debtors});
    office.sets["RelationKinds"] = table(kRelationKind, {{1, "Project"}});
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "Jansen"}});
    // Another connection reads the profile database while the first set is stored, and is done
    // before the second set arrives.
    platform::Connection reader(data.db.database());
    reader.open();
    // The open read transaction blocks the commit of the first set.
    reader.execute("BEGIN; SELECT count(*) FROM tbl_relation_kinds;");
    // Ends the reader's transaction once Debtors is fetched, then answers as the office.
    transport->handler = [&](const HttpRequest& r) {
        if (testing_support::methodOf(r) == "GetDataset" && testing_support::pathParams(r).at(2) == "Debtors")
            reader.execute("COMMIT");
        return office.reply(r);
    };
    sync.DownloadFDD101();
    // The first set's rows and time are both left out, yet the second set is stored, timed and
    // acknowledged, and no transaction is left open.
    EXPECT_EQ(storedRelationKinds(), std::vector<std::string>{});
    EXPECT_EQ(time("tbl_relation_kinds"), "");
    EXPECT_TRUE(messaged(
        "Fout by opslaan Relatiesoorten: De database is in gebruik door een ander programma of een andere "
        "verbinding; probeer het opnieuw (database is locked)"))
        << ::testing::PrintToString(data.messages);
    EXPECT_EQ(data.count("select count(*) from tbl_debtors"), 1);
    EXPECT_NE(time("tbl_debtors"), "");
    EXPECT_EQ(lastBody("WorkorderAccepted"), "[2001]");
    EXPECT_FALSE(data.db.inTransaction());
}

// The error nested 100000 levels deep with status 500 is reported by status; with status 200 as a
// reply without a result; a web page by status. Each ends the download after the first set.
TEST_F(Download, HostileErrorRepliesEndTheDownloadWithAMessage)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"error nested deep, status 500", 500, R"({"error":)" + deep + "}",
         "HTTP error 500 Internal Server Error"},
        {"error nested deep, status 200", 200, R"({"error":)" + deep + "}", "Reply without a result"},
        {"a web page", 404, "<html><body>Not here</body></html>", "HTTP error 404 Not Found"},
    };
    data.remoteSets({relationKindsSet(10), debtorsSet(20)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport->requests.clear();
        data.messages.clear();
        transport->handler = [&c](const HttpRequest&) { return HttpReply{c.status, c.body}; };
        sync.DownloadFDD101();
        EXPECT_EQ(fetched(), std::vector<std::string>{"RelationKinds"});
        ASSERT_FALSE(data.messages.empty());
        EXPECT_EQ(data.messages.back().rfind("Probleem bij ophalen data : RelationKinds " + c.message, 0), 0u)
            << data.messages.back();
    }
}

namespace {

class VisitReportAcknowledger : public TdmSynchroniserD10 {
public:
    using TdmSynchroniserD10::TdmSynchroniserD10;

protected:
    // Makes the module one that acknowledges visit reports.
    bool AcknowledgesVisitReports() const override { return true; }
};

} // namespace

// Only the ack column spelled exactly "ts_id" goes to TimeregItemsAccepted in either module; other
// spellings go to WorkorderAccepted, or to BezoekverslagAccepted in a module that acknowledges
// visit reports.
TEST_F(Download, AcknowledgementReachesTheMethodOfItsColumnAndModule)
{
    data.exec("create table tbl_hours (ts_id integer primary key, hours real)");
    struct Case {
        std::string name;
        std::string ackcolumn;
        bool visitReports;
        std::string method;
    };
    const std::vector<Case> cases = {
        {"time items", "ts_id", false, "TimeregItemsAccepted"},
        {"time items in a run", "ts_id", true, "TimeregItemsAccepted"},
        {"work orders", "TS_ID", false, "WorkorderAccepted"},
        {"visit reports in a run", "Ts_Id", true, "BezoekverslagAccepted"},
    };
    office.sets["Hours"] =
        table({{"TS_ID", dbx::Int64}, {"hours", dbx::Double}}, {{5000000001LL, 1.5}, {-7, 2}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.remoteSets({{.setname = "Hours",
                          .localsetname = "tbl_hours",
                          .lastsyncevent = "false",
                          .syncpname = "",
                          .acknowledge = "true",
                          .ackcolumn = c.ackcolumn,
                          .updateid = "ts_id"}});
        transport->requests.clear();
        // A fresh module for each case, on the same transport and database.
        std::unique_ptr<TdmSynchroniserD10> module =
            c.visitReports ? std::make_unique<VisitReportAcknowledger>(transport)
                           : std::make_unique<TdmSynchroniserD10>(transport);
        data.attach(*module);
        module->SetConnectionParametersD101();
        module->DownloadFDD101();
        // One fetch and one acknowledgement; ids beyond 32 bits and negative ids are sent as they
        // came.
        ASSERT_EQ(transport->requests.size(), 2u);
        const HttpRequest& ack = transport->requests[1];
        EXPECT_EQ(testing_support::methodOf(ack), c.method);
        EXPECT_EQ(testing_support::pathParams(ack), (std::vector<std::string>{"1234", "17"}));
        EXPECT_EQ(ack.body, "[5000000001,-7]");
    }
}

// When the acknowledgement arrives, another connection already sees both rows, so rows are
// reported only after their commit.
TEST_F(Download, RowsAreAcknowledgedOnlyOnceStoredForGood)
{
    RemoteSetRow set = debtorsSet();
    set.acknowledge = "true";
    set.ackcolumn = "rel_id";
    data.remoteSets({set});
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "Jansen"}, {2002, "D-2", "Smit"}});
    // What another connection to the database sees at the moment the acknowledgement arrives.
    std::vector<std::string> seenAtAcknowledgement;
    transport->handler = [this, &seenAtAcknowledgement](const HttpRequest& r) {
        if (testing_support::methodOf(r) == "WorkorderAccepted") {
            platform::Connection other(data.db.database());
            seenAtAcknowledgement =
                testing_support::column(other, "select rel_id from tbl_debtors order by rel_id");
        }
        return office.reply(r);
    };
    sync.DownloadFDD101();
    EXPECT_EQ(seenAtAcknowledgement, (std::vector<std::string>{"2001", "2002"}));
    EXPECT_EQ(lastBody("WorkorderAccepted"), "[2001,2002]");
}

// The refused acknowledgement is reported, yet the stored rows and time stay; the second set's ack
// column holds text, which is reported while its rows are still stored.
TEST_F(Download, AFailedAcknowledgementKeepsWhatWasStored)
{
    RemoteSetRow set = debtorsSet();
    set.acknowledge = "true";
    set.ackcolumn = "rel_id";
    RemoteSetRow badColumn = relationKindsSet(30);
    badColumn.acknowledge = "true";
    badColumn.ackcolumn = "rtk_description";
    data.remoteSets({set, badColumn});
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "Jansen"}});
    office.sets["RelationKinds"] = table(kRelationKind, {{1, "Project"}});
    office.acceptedReplies["WorkorderAccepted"] = 500;
    sync.DownloadFDD101();
    // The rows were committed before they were reported: the server sends them again at worst.
    EXPECT_EQ(data.count("select count(*) from tbl_debtors"), 1);
    EXPECT_NE(time("tbl_debtors"), "");
    EXPECT_TRUE(messaged("Fout by opslaan Relaties (debiteuren): refused"));
    EXPECT_EQ(storedRelationKinds(), std::vector<std::string>{"1:Project"});
    EXPECT_TRUE(messaged("Fout by opslaan Relatiesoorten: Value \"Project\" of column \"rtk_description\" in "
                         "row 1 does not fit the column"))
        << ::testing::PrintToString(data.messages);
    EXPECT_TRUE(transport->calls("BezoekverslagAccepted").empty()) << "an id that is no integer";
}

// A null id in the ack column is sent as 0.
TEST_F(Download, AnIdThatIsNullIsAcknowledgedAsZero)
{
    RemoteSetRow set = debtorsSet();
    set.acknowledge = "true";
    set.ackcolumn = "rel_id";
    data.remoteSets({set});
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "Jansen"}, {nullptr, "D-2", "Smit"}});
    sync.DownloadFDD101();
    EXPECT_EQ(lastBody("WorkorderAccepted"), "[2001,0]");
}

// A repeated column descriptor makes the reply invalid: the set is skipped with a message, nothing
// is prompted, and the next set is stored.
TEST_F(Download, ReplyThatIsNoTableSkipsTheSetWithAMessage)
{
    data.remoteSets({relationKindsSet(10), debtorsSet(20)});
    json twice = table(kRelationKind, {{1, "Project"}});
    twice["table"].push_back(twice["table"][0]);
    office.sets["RelationKinds"] = twice;
    office.sets["Debtors"] = table(kDebtor, {{2001, "D-1", "Jansen"}});
    sync.DownloadFDD101();
    const std::string error = "Invalid data set: column \"rtk_id\" occurs twice";
    EXPECT_TRUE(messaged(error));
    EXPECT_TRUE(data.services.prompts.messages.empty()) << "the caller shows what it was told";
    EXPECT_EQ(storedRelationKinds(), std::vector<std::string>{});
    EXPECT_EQ(data.count("select count(*) from tbl_debtors"), 1);
}

// Without the remotesets table the download ends with one message and no request, and the activity
// is hidden once.
TEST_F(Download, MissingDownloadControlEndsWithAMessage)
{
    data.exec("drop table remotesets");
    sync.DownloadFDD101();
    ASSERT_EQ(data.messages.size(), 1u);
    EXPECT_EQ(data.messages[0].rfind("Probleem bij openen remotesets : ", 0), 0u);
    EXPECT_TRUE(transport->requests.empty());
    EXPECT_EQ(data.services.activity.hidden, 1);
}

namespace {

class ScriptedUpload : public TdmSynchroniserD10 {
public:
    using TdmSynchroniserD10::TdmSynchroniserD10;
    std::function<void(TdmSynchroniserD10&)> upload;
    // Replaces the upload with the test's function.
    void StoreRemoteDataSets() override { upload(*this); }
};

} // namespace

TEST_F(Download, SynchronisationUploadsThenDownloads)
{
    data.remoteSets({relationKindsSet()});
    // With the base module's upload, synchronisation throws before any request is sent.
    EXPECT_THROW(sync.SynchronizeD101(), platform::Error);
    EXPECT_TRUE(transport->requests.empty()) << "no download without the upload";

    ScriptedUpload module(transport);
    data.attach(module);
    std::vector<std::string> seen;
    module.upload = [&](TdmSynchroniserD10& m) {
        m.ErrorCallback("Error on sending tbl_visitreport_sendque x");
        seen = m.ErrorList();
    };
    // This leftover error is gone by the time the upload runs, since the upload sees only its own.
    module.ErrorCallback("left over");
    module.SynchronizeD101();
    EXPECT_EQ(seen, std::vector<std::string>{"Error on sending tbl_visitreport_sendque x"});
    EXPECT_EQ(fetched(), std::vector<std::string>{"RelationKinds"}) << "errors of the upload do not stop it";
    // The error list is empty again after the run, and upload errors did not stop the download.
    EXPECT_TRUE(module.ErrorList().empty());

    data.setConfig("accountid", "x");
    transport->requests.clear();
    // A bad account id throws ConversionError before any request.
    EXPECT_THROW(module.SynchronizeD101(), platform::ConversionError);
    EXPECT_TRUE(transport->requests.empty());
}

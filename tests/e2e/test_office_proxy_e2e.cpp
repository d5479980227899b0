// Every proxy method against a real office-server process on a loopback port, and the routes that
// only the upload benchmark's server serves.
#include "DemoData.h"
#include "OfficeServer.h"
#include "OfficeStore.h"
#include "core/platform/Base64.h"
#include "core/sync/ds_ServerHadromClient.h"
#include "support/Fixtures.h"
#include "support/OfficeServerProcess.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>

using nlohmann::json;
using platform::RestError;
using testing_support::OfficeServerProcess;
using testing_support::TempDir;

namespace {

// Each test gets a new data folder, a server process on it, and a connection pointed at that
// process. Members are destroyed in reverse order, so the proxy and the connection go before the
// server, and the server goes before its data folder.
struct OfficeProxyE2E : ::testing::Test {
    TempDir dataDir;
    std::unique_ptr<OfficeServerProcess> server;
    platform::RestConnection connection;
    // Declared after connection so that connection is already constructed when the proxy is built
    // from it.
    TdsServerHadromClient proxy{connection};

    // Prepares the data folder before the server starts: demonstration data whose rows all
    // changed long ago, but one project changed in June 2021 and one project deleted then.
    void SetUp() override
    {
        {
            // The inner block ends the store before the server process starts on the same folder.
            office::OfficeStore store(dataDir.path());
            office::seedDemo(store);
            auto& con = store.connection();
            // Every row gets a 2020 stamp first, so a changedsince of 01/01/2021 matches only what
            // the next statement touches.
            for (const char* table : {"tbl_projects", "tbl_debtors"})
                con.execute(std::string("update ") + table + " set changed_at = '2020-01-01 00:00:00'");
            // Project 1002 becomes the one changed row. Deleting 1004 and dating the deletions
            // rows in 2021 makes 1004 the single row that ProjectsDeleted returns for a
            // deletedsince of 01/01/2021.
            con.execute("update tbl_projects set changed_at = '2021-06-01 12:00:00' where rel_id = 1002;"
                        "delete from tbl_projects where rel_id = 1004;"
                        "update deletions set deleted_at = '2021-06-01 12:00:00'");
        }
        // The server starts only once the seeded store is closed; the connection then reads its
        // port back from the process.
        server = std::make_unique<OfficeServerProcess>(OFFICE_SERVER_EXE, dataDir.path(), true);
        connection.setProtocol("http");
        connection.setHost("127.0.0.1");
        connection.setPort(server->port());
    }

    // Opens its own connection on the server's database file, so it sees only what the server has
    // committed. The SQL must name its count column n.
    long long serverCount(const std::string& sql)
    {
        platform::Connection con(dataDir.file("office.sqlite3"));
        platform::Query q(con, sql);
        q.open();
        return q.field("n").asInteger();
    }

    // Builds the upload message: table, key column, header triples, rows, then tagged parts.
    // recstate holds a 1 for each row, so two rows give ["recstate",[1,1]].
    static json upload(const std::string& table, const std::string& key, const json& headers,
                       const json& rows, const std::string& tid)
    {
        return json::array({table, key, headers, rows,
                            json::array({"recstate", json(std::vector<int>(rows.size(), 1))}),
                            json::array({"primary", key}), json::array({"transaction", tid})});
    }
    // Uploads one visit report for relation 1001 with state 2 under the local id given. The reply
    // comes back unparsed, for tagged to read.
    json uploadReport(const std::string& tid, int localId)
    {
        const json headers = json::parse(R"([["vrs_id",1,"INTEGER"],["vrs_relation",1,"INTEGER"],
                                             ["vrs_state",1,"INTEGER"],["vrs_conversation_report",6,"MEMO"]])");
        return proxy.DatasetArray(1, 1,
                                  upload("tbl_visitreport_sendque", "vrs_id", headers,
                                         json::array({json::array({localId, 1001, 2, "Verslag"})}), tid));
    }
};

// Returns the elements after the tag of the first part whose first element equals tag. For a reply
// [["ack",-1],["ins",5]] and tag "ins" it returns {5}. If no part matches it returns an empty
// vector, so .at(0) or .front() on it fails.
std::vector<json> tagged(const json& reply, const std::string& tag)
{
    for (const json& part : reply)
        if (part.at(0) == tag)
            return std::vector<json>(part.begin() + 1, part.end());
    return {};
}

} // namespace

TEST_F(OfficeProxyE2E, UploadCommittedAndUploadRolledBack)
{
    // The reply to the report echoes its local id -1 under insorig and gives the server's key
    // under ins.
    const std::string tid = proxy.StartTransaction(1, 1, "");
    const json report = uploadReport(tid, -1);
    ASSERT_EQ(tagged(report, "insorig"), std::vector<json>{-1});
    const json serverKey = tagged(report, "ins").at(0);
    // The appointment points at the report through its local id -1. The count after the commit
    // checks that the server stored the server key there instead.
    const json appointment = proxy.DatasetArray(
        1, 1,
        upload(
            "tbl_visitreport_appointments", "vas_id",
            json::parse(
                R"([["vas_id",1,"INTEGER"],["vas_document_id",1,"INTEGER"],["vas_description",6,"MEMO"]])"),
            json::parse(R"([[-1,-1,"Terugkomen"]])"), tid));
    EXPECT_EQ(tagged(appointment, "ack").front(), -1);
    // Before the commit the uploaded report is not visible in the server's table.
    EXPECT_EQ(serverCount("select count(*) n from tbl_visitreport_sendque"), 0);
    proxy.CommitTransaction(1, 1, tid);
    EXPECT_EQ(
        serverCount("select count(*) n from tbl_visitreport_sendque where vrs_id = " + serverKey.dump()), 1);
    EXPECT_EQ(serverCount("select count(*) n from tbl_visitreport_appointments where vas_document_id = " +
                          serverKey.dump()),
              1);

    // A second transaction gets a new id. After its rollback the table still holds only the first
    // report, and committing the rolled-back id is refused.
    const std::string second = proxy.StartTransaction(1, 1, "");
    EXPECT_NE(second, tid);
    uploadReport(second, -2);
    proxy.RollBackTransaction(1, 1, second);
    EXPECT_EQ(serverCount("select count(*) n from tbl_visitreport_sendque"), 1);
    EXPECT_THROW(proxy.CommitTransaction(1, 1, second), RestError);
}

TEST_F(OfficeProxyE2E, DataSetFetchedWholeThenChangedSince)
{
    // The changedsince date lies before every changed_at, so all three seeded projects come back.
    const TableReader whole =
        proxy.GetDataset(1, 1, "Projects", json::array({{{"changedsince", "12/30/1899 00:00:00"}}}));
    EXPECT_EQ(whole.rowCount(), 3u);
    EXPECT_EQ(whole.columnIndex("regioncode"), 5);
    EXPECT_EQ(proxy.GetDataset(1, 1, "Debtors", json::array()).rowCount(), 3u);

    // Only project 1002 carries a changed_at after 01/01/2021, and no debtor does.
    const TableReader changed =
        proxy.GetDataset(1, 1, "Projects", json::array({{{"changedsince", "01/01/2021 00:00:00"}}}));
    ASSERT_EQ(changed.rowCount(), 1u);
    EXPECT_EQ(changed.value(0, 0), platform::Value(std::int64_t(1002)));
    EXPECT_EQ(proxy.GetDataset(1, 1, "Debtors", json::array({{{"changedsince", "01/01/2021 00:00:00"}}}))
                  .rowCount(),
              0u);

    // The deleted dataset has rel_id as its first column and holds only the project that SetUp
    // deleted.
    const TableReader deleted =
        proxy.GetDataset(1, 1, "ProjectsDeleted", json::array({{{"deletedsince", "01/01/2021 00:00:00"}}}));
    ASSERT_EQ(deleted.rowCount(), 1u);
    EXPECT_EQ(deleted.columns[0].name, "rel_id");
    EXPECT_EQ(deleted.value(0, 0), platform::Value(std::int64_t(1004)));
}

TEST_F(OfficeProxyE2E, AcknowledgementsAndBackupFile)
{
    // Each call returns how many ids it recorded, and nullptr records none, so three
    // acknowledgement rows result.
    EXPECT_EQ(proxy.BezoekverslagAccepted(1, 1, json::array({11, 12})), 2);
    EXPECT_EQ(proxy.WorkorderAccepted(1, 1, json::array({13})), 1);
    EXPECT_EQ(proxy.TimeregItemsAccepted(1, 1, nullptr), 0);
    EXPECT_EQ(serverCount("select count(*) n from acknowledgements"), 3);

    // The char cast runs the values 0 to 255 and then 0 to 43 again, so the file holds every byte
    // value. The round trip checks that base64 lines wrapped at 76 characters decode back exactly.
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>(i);
    const std::string name = "1_1_Backup_20210615103000_Test2021.sqlite3";
    proxy.PostFile(1, 1, 0, 0, json{{"filename", name}, {"data", platform::base64Encode(bytes, 76)}});
    // The file is stored under backups/1/ with the name it was sent with.
    EXPECT_EQ(testing_support::readFile(dataDir.path() + "/backups/1/" + name), bytes);
}

TEST_F(OfficeProxyE2E, UnregisteredDeviceIsRefusedAndStoppedServerUnreachable)
{
    // Device 9 is refused with the server's exact message. An unknown account and a file post from
    // device 9 are refused too.
    try {
        proxy.StartTransaction(1, 9, "");
        ADD_FAILURE() << "no exception";
    } catch (const RestError& e) {
        EXPECT_EQ(e.message(), "Device 9 of account 1 is not registered");
    }
    EXPECT_THROW(proxy.GetDataset(7, 1, "Projects", json::array()), RestError);
    EXPECT_THROW(proxy.PostFile(1, 9, 0, 0, json{{"filename", "x"}, {"data", ""}}), RestError);

    // A clean stop exits with status 0. After it, every call fails because nothing listens on the
    // port any more.
    EXPECT_EQ(server->stop(), 0);
    EXPECT_THROW(proxy.StartTransaction(1, 1, ""), RestError);
}

TEST_F(OfficeProxyE2E, SecondServerOnATakenPortEndsWithAMessage)
{
    TempDir otherData;
    try {
        // The second process must fail to start. Its exit status and its own message reach the
        // test through the thrown error.
        OfficeServerProcess second(OFFICE_SERVER_EXE, otherData.path(), true, server->port());
        ADD_FAILURE() << "a second server listens on port " << second.port();
    } catch (const platform::Error& e) {
        EXPECT_NE(e.message().find("exit status 1"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("office-server: Unable to listen on 127.0.0.1:" +
                                   std::to_string(server->port()) + ": the port is in use"),
                  std::string::npos)
            << e.message();
    }
    // The first server still answers every request.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(proxy.StartTransaction(1, 1, "").size(), 32u);
}

TEST_F(OfficeProxyE2E, TheBenchmarkRoutesAreServedOnlyWhenAskedFor)
{
    TempDir benchData;
    // Port 0 lets this second server take its own port, and --bench-routes turns on the extra
    // paths.
    OfficeServerProcess bench(OFFICE_SERVER_EXE, benchData.path(), true, 0, {"--bench-routes"});
    const std::vector<std::string> paths = {office::OfficeServer::kSinkPath, office::OfficeServer::kFloorPath,
                                            office::OfficeServer::kFloorCommitPath};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // The server started without the flag answers 404 with an Unknown path error for each
        // benchmark path. The bench server answers 200 with {"result":[0]}.
        httplib::Client plain("127.0.0.1", server->port());
        const auto refused = plain.Post(path, "[1]", "text/plain");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 404);
        EXPECT_EQ(refused->body, R"({"error":"Unknown path \")" + path + R"(\""})");

        httplib::Client asked("127.0.0.1", bench.port());
        const auto served = asked.Post(path, "[1]", "text/plain");
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200);
        EXPECT_EQ(served->body, R"({"result":[0]})");
    }
    // floor.sqlite3 appears only in the bench server's folder, so the plain server never created
    // it.
    EXPECT_FALSE(std::filesystem::exists(dataDir.file("floor.sqlite3")));
    EXPECT_TRUE(std::filesystem::exists(benchData.file("floor.sqlite3")));
}

TEST_F(OfficeProxyE2E, LargestDataSetArrivesWithinTheCallLimits)
{
    {
        // Writes 50000 employees, ids 100000 to 149999, straight into the database file in one
        // transaction before any request is made.
        platform::Connection con(dataDir.file("office.sqlite3"));
        platform::Transaction tx(con);
        platform::Query insert(con,
                               "insert into tbl_employees (account_id, rel_id, rel_kind_id, cn_more_id,"
                               " cn_lastname, cn_firstname, cn_searchname) values (1, :id, 13, :more, :last,"
                               " 'Voornaam', :last)");
        for (int id = 100000; id < 150000; ++id) {
            insert.param("id", id).param("more", "M" + std::to_string(id));
            insert.param("last", "Achternaam van medewerker " + std::to_string(id));
            insert.execute();
        }
        tx.commit();
    }
    const TableReader employees = proxy.GetDataset(1, 1, "Employees", json::array());
    EXPECT_GE(employees.rowCount(), 50000u);
    // The last row carries id 149999, so the rows arrive in ascending id order and the set is not
    // cut short.
    EXPECT_EQ(employees.value(employees.rowCount() - 1, 0), platform::Value(std::int64_t(149999)));
}

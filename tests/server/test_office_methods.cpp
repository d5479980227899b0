// The office server's methods other than the upload: who is served, request errors, data sets,
// acknowledgements, backup files and the demonstration data.
#include "OfficeSchema.h"
#include "ServerFixture.h"
#include "core/platform/Base64.h"
#include "support/Fixtures.h"

#include <filesystem>
#include <fstream>
#include <set>

using nlohmann::json;
using namespace testing_support;

namespace {

struct Methods : OfficeFixture {
    json dataSet(const std::string& set, const std::string& parameters = "[]", int account = 1)
    {
        return result("POST", "%22GetDataset%22/" + std::to_string(account) + "/1/" + set + "/", parameters);
    }
    static std::vector<std::string> columnNames(const json& reader)
    {
        std::vector<std::string> names;
        for (const json& c : reader["table"])
            names.push_back(c[0]);
        return names;
    }
    std::string backupDir() const { return dir.path() + "/backups/1"; }
};

const std::vector<std::pair<std::string, std::string>> kEveryMethod = {
    {"GET", "StartTransaction/%1//"},        {"GET", "CommitTransaction/%1/x/"},
    {"GET", "RollBackTransaction/%1/x/"},    {"POST", "%22GetDataset%22/%1/Projects/"},
    {"POST", "%22DatasetArray%22/%1/"},      {"POST", "%22BezoekverslagAccepted%22/%1/"},
    {"POST", "%22WorkorderAccepted%22/%1/"}, {"POST", "%22TimeregItemsAccepted%22/%1/"},
    {"POST", "%22PostFile%22/%1/0/0/"},
};

std::string withIds(std::string path, const std::string& ids)
{
    return path.replace(path.find("%1"), 2, ids);
}

} // namespace

TEST_F(Methods, UnregisteredAccountOrDeviceIsRefusedByEveryMethod)
{
    for (const auto& [verb, path] : kEveryMethod) {
        for (const std::string ids : {"1/2", "2/1"}) {
            SCOPED_TRACE(withIds(path, ids));
            const std::string message = failure(403, verb, withIds(path, ids), "[]");
            EXPECT_EQ(message,
                      "Device " + ids.substr(2) + " of account " + ids.substr(0, 1) + " is not registered");
        }
    }
    EXPECT_EQ(count("select count(*) from acknowledgements"), 0);
}

TEST_F(Methods, MalformedRequestsGetClearErrors)
{
    struct Case {
        int status;
        std::string verb, target, message;
    };
    const std::vector<Case> cases = {
        {404, "GET", "/datasnap/rest/Other/StartTransaction/1/1//", "Unknown path"},
        {404, "GET", "/datasnap/rest/TdsServerHadrom/DropEverything/1/1/",
         "Unknown method \"DropEverything\""},
        {405, "POST", "/datasnap/rest/TdsServerHadrom/%22StartTransaction%22/1/1//",
         "is not called with POST"},
        {405, "GET", "/datasnap/rest/TdsServerHadrom/GetDataset/1/1/Projects/", "is not called with GET"},
        {400, "GET", "/datasnap/rest/TdsServerHadrom/StartTransaction/one/1//",
         "Parameter 1 (\"one\") is no integer"},
        {400, "GET", "/datasnap/rest/TdsServerHadrom/StartTransaction/1/99999999999//", "is no integer"},
        {400, "GET", "/datasnap/rest/TdsServerHadrom/StartTransaction/1//",
         "Parameter 2 (\"\") is no integer"},
        {400, "GET", "/datasnap/rest/TdsServerHadrom/StartTransaction/1/1/x/y/", "takes 3 path parameters"},
        {400, "GET", "/datasnap/rest/TdsServerHadrom/CommitTransaction/1/1/%zz/", "invalid escape"},
        {400, "GET", "/datasnap/rest/TdsServerHadrom/CommitTransaction/1/1/a%2Fb/",
         "Unknown transaction \"a/b\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const office::ServiceReply reply = service.handle(c.verb, c.target, "");
        EXPECT_EQ(reply.status, c.status);
        EXPECT_NE(json::parse(reply.body)["error"].get<std::string>().find(c.message), std::string::npos)
            << reply.body;
    }
}

TEST_F(Methods, DataSetsMatchTheDownloadListOfTheTemplate)
{
    TempDir local;
    const std::string path = local.file("template.sqlite3");
    makeProfileDatabase(path);
    platform::Connection con(path);
    platform::Query sets(con, "select setname, localsetname, syncpname, crud, updateid from remotesets");
    sets.open();
    std::set<std::string> names;
    for (; !sets.eof(); sets.next()) {
        const std::string set = sets.field("setname").asString();
        const std::string localTable = sets.field("localsetname").asString();
        SCOPED_TRACE(set);
        names.insert(set);
        const office::DataSetDef* def = office::findDataSet(set);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->table->name, localTable);
        EXPECT_EQ(def->parameterName, sets.field("syncpname").asString());
        EXPECT_EQ(def->deletions, sets.field("crud").asInteger() == 3);
        const json reader = dataSet(set, R"([{")" + def->parameterName + R"(":"12/30/1899 00:00:00"}])");
        const std::vector<std::string> sent = columnNames(reader);
        const std::vector<std::string> localColumns = con.columnNames(localTable);
        for (const std::string& column : sent)
            EXPECT_NE(std::find(localColumns.begin(), localColumns.end(), column), localColumns.end())
                << column;
        EXPECT_NE(std::find(sent.begin(), sent.end(), sets.field("updateid").asString()), sent.end());
        if (def->deletions) {
            EXPECT_EQ(sent, std::vector<std::string>{sets.field("updateid").asString()});
        }
    }
    EXPECT_EQ(names.size(), office::dataSets().size());
}

TEST_F(Methods, DataSetWholeThenChangedSinceThenDeletedSince)
{
    const json whole = dataSet("Projects");
    EXPECT_EQ(columnNames(whole), (std::vector<std::string>{"rel_id", "rel_kind_id", "cn_more_id",
                                                            "cn_lastname", "rel_vervaldatum", "regioncode"}));
    EXPECT_EQ(whole["rel_id"], json::parse("[1001,1002,1003,1004]"));
    EXPECT_EQ(whole["table"][0][1], 6);
    EXPECT_EQ(whole["table"][3][1], 26);
    EXPECT_EQ(whole["rel_vervaldatum"][0], nullptr);

    exec("update tbl_projects set changed_at = '2021-01-01 00:00:00'");
    exec("update tbl_projects set cn_lastname = 'Nieuwe naam' where rel_id = 1002");
    const json changed = dataSet("Projects", R"([{"changedsince":"06/01/2021 00:00:00"}])");
    EXPECT_EQ(changed["rel_id"], json::parse("[1002]"));
    EXPECT_EQ(changed["cn_lastname"], json::parse(R"(["Nieuwe naam"])"));
    const json none = dataSet("Projects", R"([{"changedsince":"01/01/2999 00:00:00"}])");
    EXPECT_EQ(columnNames(none).size(), 6u) << "the column list comes also without rows";
    EXPECT_EQ(none["rel_id"], json::array());

    exec("delete from tbl_projects where rel_id in (1003, 1004)");
    EXPECT_EQ(dataSet("ProjectsDeleted", R"([{"deletedsince":"06/01/2021 00:00:00"}])")["rel_id"],
              json::parse("[1003,1004]"));
    exec("insert into tbl_projects (account_id, rel_id, cn_lastname) values (1, 1004, 'Terug')");
    EXPECT_EQ(dataSet("ProjectsDeleted")["rel_id"], json::parse("[1003]"));
    EXPECT_EQ(dataSet("Projects", "[]", 1)["rel_id"].size(), 3u);

    addOtherAccount();
    EXPECT_EQ(dataSet("Projects", "[]", 2)["rel_id"], json::array()) << "each account sees only its own rows";
}

TEST_F(Methods, ChangedSinceGoesBackByTheMarginForClocksThatRunAhead)
{
    office::ServiceOptions o = options();
    o.changedSinceMarginSeconds = 600;
    office::OfficeService withMargin(store, o);
    exec("update tbl_debtors set changed_at = '2021-06-01 10:00:00' where rel_id = 2001");
    exec("update tbl_debtors set changed_at = '2021-06-01 09:49:59' where rel_id <> 2001");
    const auto reply =
        withMargin.handle("POST", "/datasnap/rest/TdsServerHadrom/%22GetDataset%22/1/1/Debtors/",
                          R"([{"changedsince":"06/01/2021 10:00:00"}])");
    EXPECT_EQ(json::parse(reply.body)["result"][0]["rel_id"], json::parse("[2001]"));
}

TEST_F(Methods, BadDataSetRequestsAreRefused)
{
    const std::vector<std::tuple<int, std::string, std::string, std::string>> cases = {
        {404, "Secrets", "[]", "Unknown data set \"Secrets\""},
        {400, "Projects", R"([{"deletedsince":"01/01/2021 00:00:00"}])",
         "takes no parameter \"deletedsince\""},
        {400, "Projects", R"([{"changedsince":"13/45/2021 00:00:00"}])", "is no valid time"},
        {400, "Projects", R"([{"changedsince":"gisteren"}])", "is no valid time"},
        {400, "Projects", R"([{"changedsince":20210101}])", "is no text"},
        {400, "Projects", R"({"changedsince":"01/01/2021 00:00:00"})", "are not an array"},
        {400, "Projects", R"([{"a":"1"},{"b":"2"}])", "one object with one time"},
    };
    for (const auto& [status, set, body, message] : cases) {
        SCOPED_TRACE(body);
        EXPECT_NE(failure(status, "POST", "%22GetDataset%22/1/1/" + set + "/", body).find(message),
                  std::string::npos);
    }
}

TEST_F(Methods, AcknowledgementsAreRecordedPerKind)
{
    const std::vector<std::pair<std::string, std::string>> methods = {
        {"BezoekverslagAccepted", "visitreport"},
        {"WorkorderAccepted", "workorder"},
        {"TimeregItemsAccepted", "timeregitem"}};
    for (const auto& [method, kind] : methods) {
        SCOPED_TRACE(method);
        EXPECT_EQ(result("POST", "%22" + method + "%22/1/1/", "[7,8]"), 2);
        EXPECT_EQ(result("POST", "%22" + method + "%22/1/1/", "null"), 0);
        failure(400, "POST", "%22" + method + "%22/1/1/", R"([9,"x"])");
        for (const std::string ids : {"[9,18446744073709551615]", "[9,1e300]", "[9,9.0]"})
            EXPECT_NE(failure(400, "POST", "%22" + method + "%22/1/1/", ids).find("is no 64-bit integer"),
                      std::string::npos)
                << ids;
        EXPECT_EQ(
            count("select count(*) from acknowledgements where kind = '" + kind + "' and item_id in (7, 8)"),
            2);
        EXPECT_EQ(count("select count(*) from acknowledgements where kind = '" + kind + "' and item_id = 9"),
                  0);
    }
}

TEST_F(Methods, BackupFileIsStoredDecodedUnderItsOwnName)
{
    const std::string name = "1_1_Backup_20200305140709_Mijn profiel2017.sqlite3";
    const json file = {{"filename", name}, {"data", "U1FMaXRl\r\nIGZvcm1h\r\ndA=="}};
    const json answer = result("POST", "%22PostFile%22/1/1/0/0/", file.dump());
    EXPECT_EQ(answer["size"], 13);
    EXPECT_EQ(readFile(backupDir() + "/" + name), "SQLite format");
    EXPECT_EQ(count("select size from backups where file_name = '" + name + "'"), 13);
}

TEST_F(Methods, BadBackupFilesAreRefusedAndNothingIsWritten)
{
    const std::vector<std::tuple<int, json, std::string>> cases = {
        {400, {{"filename", ""}, {"data", "QQ=="}}, "Invalid file name"},
        {400, {{"filename", "x"}, {"data", "no base64!"}}, "is no Base64"},
        {400, {{"filename", "x"}, {"data", "Q"}}, "is no Base64"},
        {400, {{"filename", "x"}, {"data", "Q==="}}, "is no Base64"},
        {400, {{"filename", "x"}, {"data", "QUJD\r\nQQ="}}, "is no Base64"},
        {400, {{"filename", "x"}}, "is not an object with the texts"},
        {400, json::array({"x"}), "is not an object with the texts"},
        {413, {{"filename", "x"}, {"data", std::string(2000, 'A')}}, "larger than 1024 bytes"},
    };
    for (const auto& [status, file, message] : cases) {
        SCOPED_TRACE(file.dump());
        EXPECT_NE(failure(status, "POST", "%22PostFile%22/1/1/0/0/", file.dump()).find(message),
                  std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/x"));
    EXPECT_TRUE(!std::filesystem::exists(backupDir()) || std::filesystem::is_empty(backupDir()));
    EXPECT_EQ(count("select count(*) from backups"), 0);
}

TEST_F(Methods, BackupNamesAreSanitisedAndNeverReplaceAnotherFile)
{
    const std::string longStem(300, 'n');
    // 250 bytes of "n" and then a two-byte "é" that does not fit whole before the extension.
    const std::string cutInACharacter = std::string(246, 'n') + "\xc3\xa9" + std::string(20, 'x');
    struct Case {
        std::string sent, stored;
    };
    const Case cases[] = {
        {"1_1_Backup_20200303140509_Klant:Noord2024.sqlite3",
         "1_1_Backup_20200303140509_Klant_Noord2024.sqlite3"},
        // Another name that sanitises to the same takes the next number, and so does the same name again.
        {"1_1_Backup_20200303140509_Klant_Noord2024.sqlite3",
         "1_1_Backup_20200303140509_Klant_Noord2024 (2).sqlite3"},
        {"1_1_Backup_20200303140509_Klant:Noord2024.sqlite3",
         "1_1_Backup_20200303140509_Klant_Noord2024 (3).sqlite3"},
        {"../office.sqlite3", ".._office.sqlite3"},
        {"sub/x.sqlite3", "sub_x.sqlite3"},
        {"..\\x", ".._x"},
        {"C:x", "C_x"},
        {"a\nb\x7f", "a_b_"},
        {"..", "__"},
        {".", "_"},
        {".hidden", ".hidden"},
        {longStem + ".sqlite3", std::string(247, 'n') + ".sqlite3"},
        {longStem + ".sqlite3", std::string(243, 'n') + " (2).sqlite3"},
        {cutInACharacter + ".sqlite3", std::string(246, 'n') + ".sqlite3"},
        {std::string(300, 'b'), std::string(255, 'b')},
    };
    std::set<std::string> files;
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        const std::string data = std::to_string(++sent);
        const json file = {{"filename", c.sent}, {"data", platform::base64Encode(data)}};
        const json answer = result("POST", "%22PostFile%22/1/1/0/0/", file.dump());
        EXPECT_EQ(answer["filename"], c.stored);
        EXPECT_EQ(readFile(backupDir() + "/" + c.stored), data);
        EXPECT_EQ(count("select count(*) from backups where file_name = '" + c.stored + "'"), 1);
        files.insert(c.stored);
    }
    // Every file arrived whole beside the others, and nothing was written outside the account's folder.
    std::set<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(backupDir()))
        listed.insert(entry.path().filename().string());
    EXPECT_EQ(listed, files);
    EXPECT_TRUE(std::filesystem::is_empty(store.incomingDir())) << "no temporary file stays behind";
}

TEST_F(Methods, DemoDataHasEveryAnswerKindAndRelationsOfAllFourKinds)
{
    office::seedDemo(store); // a second seeding changes nothing
    const json groups = dataSet("AnswerGroups");
    std::string kinds;
    for (const json& k : groups["ags_answer_component_kind"])
        kinds += k.get<std::string>() + " ";
    for (const char* word : {"Tekst", "Cijfer", "Getal", "Open", "Tijd", "Datum"})
        EXPECT_NE(kinds.find(word), std::string::npos) << word;
    EXPECT_EQ(dataSet("RelationKinds")["rtk_id"], json::parse("[1,11,13,23]"));
    const std::vector<std::pair<std::string, int>> relations = {
        {"Projects", 1}, {"Debtors", 11}, {"Employees", 13}, {"Prospects", 23}};
    for (const auto& [set, kind] : relations) {
        const json rows = dataSet(set);
        ASSERT_FALSE(rows["rel_id"].empty()) << set;
        for (const json& k : rows["rel_kind_id"])
            EXPECT_EQ(k, kind) << set;
    }
    EXPECT_EQ(count("select count(*) from devices where account_id = 1 and device_id = 1"), 1);
}

TEST_F(Methods, LongBackupNamesAreStoredAndLeftoversOfAStoppedServerRemoved)
{
    for (const size_t length : {248u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 8, 'n') + ".sqlite3";
        const json file = {{"filename", name}, {"data", "QUJD"}};
        EXPECT_EQ(result("POST", "%22PostFile%22/1/1/0/0/", file.dump())["size"], 3);
        EXPECT_EQ(readFile(backupDir() + "/" + name), "ABC");
    }
    EXPECT_TRUE(std::filesystem::is_empty(store.incomingDir())) << "no temporary file stays behind";

    // A server stopped while it received a file left it in the incoming folder.
    {
        std::ofstream(store.incomingDir() + "/upload-half") << "half a file";
    }
    office::OfficeStore reopened(dir.path());
    EXPECT_TRUE(std::filesystem::is_empty(reopened.incomingDir()));
    EXPECT_EQ(readFile(backupDir() + "/" + std::string(240, 'n') + ".sqlite3"), "ABC");
}

// The synchroniser's download against a real office-server process on a loopback port: the first
// download of a new profile, a later download of the changes only, a failing row, acknowledgements
// and a server error in the middle of a download; changes made at the office after a download arrive
// with the next one, whatever the time zones of office and device and with the device's clock ahead.
#include "DemoData.h"
#include "OfficeStore.h"
#include "core/platform/Services.h"
#include "core/sync/dm_SynchroniserD10.h"
#include "support/Files.h"
#include "support/Fixtures.h"
#include "support/GlobalScope.h"
#include "support/OfficeServerProcess.h"
#include "support/SyncDatabase.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using nlohmann::json;
using testing_support::OfficeServerProcess;
using testing_support::RemoteSetRow;
using testing_support::TempDir;

namespace {

// Passes requests on to the server, but answers chosen fetches with a server error first.
class FaultyTransport : public platform::HttpTransport {
public:
    // Walks failOnce and answers the first request whose URL holds "/name/" for a listed name with
    // a 500 reply, removing that name so the next request for the same set reaches the server.
    // With failOnce = {"Debtors"}, the first Debtors fetch fails and a later one passes.
    platform::HttpReply send(const platform::HttpRequest& request) override
    {
        for (auto it = failOnce.begin(); it != failOnce.end(); ++it) {
            if (request.url.find("/" + *it + "/") != std::string::npos) {
                // The erase is followed at once by a return, so the invalidated iterator is never
                // advanced.
                failOnce.erase(it);
                // The test that sets failOnce expects this error text after the set's name in the
                // synchroniser's last message.
                return {500, R"({"error":"database locked"})"};
            }
        }
        // Requests that match no listed name go to the real curl transport unchanged.
        return m_real.send(request);
    }
    // Set names as they appear between slashes in a request URL; each entry fails one request
    // only.
    std::vector<std::string> failOnce;

private:
    platform::CurlTransport m_real;
};

// Seeds an office store with demonstration data, starts a server process on it, and points a
// device database at that server's port for account 1 and device 1.
struct DownloadE2E : ::testing::Test {
    TempDir serverDir;
    std::unique_ptr<OfficeServerProcess> server;
    std::unique_ptr<testing_support::SyncDatabase> data;
    std::shared_ptr<FaultyTransport> transport = std::make_shared<FaultyTransport>();

    // Demonstration data whose rows all changed long before the device's clock (15 June 2021).
    void SetUp() override
    {
        {
            // The store lives in its own block, so it is destroyed before the server process
            // starts on the same directory.
            office::OfficeStore store(serverDir.path());
            office::seedDemo(store);
            // Dating every row to 2020 puts all of them before the device's clock, so the first
            // download fetches each row.
            for (const std::string& table : tables())
                store.connection().execute("update " + table + " set changed_at = '2020-01-01 00:00:00'");
        }
        server = std::make_unique<OfficeServerProcess>(OFFICE_SERVER_EXE, serverDir.path(), true);
        data = std::make_unique<testing_support::SyncDatabase>(server->port(), 1, 1);
    }

    // Reads the local table names from the remote sets of a fresh sync database, giving each table
    // once and in name order.
    std::vector<std::string> tables()
    {
        testing_support::SyncDatabase templateDb;
        return templateDb.column("select distinct localsetname from remotesets order by localsetname");
    }
    // Runs on the server's database while it serves.
    void onServer(const std::string& sql)
    {
        // Opens a separate connection for each statement while the server process keeps serving
        // from the same file.
        platform::Connection con(serverDir.file("office.sqlite3"));
        con.open();
        con.execute(sql);
    }
    std::vector<std::string> serverColumn(const std::string& sql)
    {
        platform::Connection con(serverDir.file("office.sqlite3"));
        return testing_support::column(con, sql);
    }
    // The synchroniser must be attached to the device database and given its connection parameters
    // before the download runs.
    void download(TdmSynchroniserD10& sync)
    {
        data->attach(sync);
        sync.SetConnectionParametersD101();
        sync.DownloadFDD101();
    }
    void download()
    {
        // Each call builds a new synchroniser but shares the fixture's transport, so entries left
        // in failOnce carry over to the next download.
        TdmSynchroniserD10 sync(transport);
        download(sync);
    }
    std::vector<std::string> debtors()
    {
        return data->column("select rel_id || ' ' || cn_lastname from tbl_debtors order by rel_id");
    }
};

class VisitReportSynchroniser : public TdmSynchroniserD10 {
public:
    using TdmSynchroniserD10::TdmSynchroniserD10;

protected:
    // Forcing this to true lets the visit-report acknowledgement path run, which the prospects
    // test checks on the server.
    bool AcknowledgesVisitReports() const override { return true; }
};

} // namespace

TEST_F(DownloadE2E, FirstDownloadFillsEveryMasterTable)
{
    download();
    // Every one of the 24 messages is a progress line; a failing set would add a message of
    // another form.
    EXPECT_EQ(data->messages.size(), 24u);
    for (const std::string& m : data->messages)
        EXPECT_EQ(m.rfind("Download : ", 0), 0u) << m;
    for (const std::string& table : tables()) {
        SCOPED_TRACE(table);
        const auto local = data->count("select count(*) from " + table);
        EXPECT_GT(local, 0);
        EXPECT_EQ(std::to_string(local),
                  serverColumn("select count(*) from " + table + " where account_id = 1").at(0));
        // Both event times take the device clock, written month first: 06/15/2021 10:30:00.
        EXPECT_EQ(
            data->column("select eventtime_ins || ' ' || eventtime_del from syncevents where dataset = '" +
                         table + "'"),
            std::vector<std::string>{"06/15/2021 10:30:00 06/15/2021 10:30:00"});
    }
    EXPECT_EQ(
        data->column("select cn_firstname || ' ' || pe_voorvoegsels || ' ' || cn_lastname from tbl_employees "
                     "where rel_id = 3001"),
        std::vector<std::string>{"Anna van den Berg"});
    // The answer group's increment must keep its decimal value of 0.5 after the download.
    EXPECT_EQ(data->column("select ags_increment_value from tbl_answer_groups where ags_id = 4"),
              std::vector<std::string>{"0.5"});
}

TEST_F(DownloadE2E, SecondDownloadAppliesExactlyTheChanges)
{
    download();
    ASSERT_EQ(debtors(), (std::vector<std::string>{"2001 Bouwbedrijf Jansen",
                                                   "2002 Installatietechniek Peters", "2003 Opgeheven bv"}));
    // A local mark on a row the server does not change shows that it is not fetched again.
    data->exec("update tbl_debtors set cn_lastname = 'lokaal' where rel_id = 2003");
    onServer("update tbl_debtors set cn_lastname = 'Jansen & Zn' where rel_id = 2001;"
             "insert into tbl_debtors (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname)"
             " values (1, 2004, 11, 'D-103', 'Nieuwe klant');"
             "delete from tbl_debtors where rel_id = 2002");
    // Moving the clock one day forward lets the second download record 06/16/2021 as its event
    // time.
    data->services.clock.current = data->services.clock.current.addDays(1);
    download();
    // 2001 is updated, 2002 deleted and 2004 added, while 2003 keeps its local mark because the
    // server did not change it.
    EXPECT_EQ(debtors(), (std::vector<std::string>{"2001 Jansen & Zn", "2003 lokaal", "2004 Nieuwe klant"}));
    EXPECT_EQ(data->column("select eventtime_ins from syncevents where dataset = 'tbl_debtors'"),
              std::vector<std::string>{"06/16/2021 10:30:00"});
    EXPECT_EQ(data->count("select count(*) from tbl_projects"), 4) << "other tables unchanged";
}

TEST_F(DownloadE2E, FailingMiddleRowIsWrittenOutAndTheSetNotAcknowledged)
{
    // The trigger aborts only the insert of 2002, the middle one of the three debtors, with the
    // message 'geweigerd'.
    data->exec("create trigger refuse before insert on tbl_debtors when new.rel_id = 2002"
               " begin select raise(abort, 'geweigerd'); end;");
    // Both sets ask for acknowledgement; Projects has call order 20 so it runs after Debtors.
    data->remoteSets({{.setname = "Debtors",
                       .localsetname = "tbl_debtors",
                       .acknowledge = "true",
                       .ackcolumn = "rel_id",
                       .updateid = "rel_id"},
                      {.setname = "Projects",
                       .localsetname = "tbl_projects",
                       .callorder = 20,
                       .acknowledge = "true",
                       .ackcolumn = "rel_id",
                       .updateid = "rel_id"}});
    download();
    // The refused row is skipped and the rows on either side of it are still stored.
    EXPECT_EQ(debtors(), (std::vector<std::string>{"2001 Bouwbedrijf Jansen", "2003 Opgeheven bv"}));
    // The refused row's error text is written to a file in the temporary directory named after the
    // table.
    EXPECT_EQ(testing_support::readFile(data->services.tempDir.file("tbl_debtors.err")), "geweigerd\n");
    // A null insert time means the set is not recorded as synchronised, so a later download
    // fetches it again.
    EXPECT_EQ(
        data->column("select ifnull(eventtime_ins, 'none') from syncevents where dataset = 'tbl_debtors'"),
        std::vector<std::string>{"none"});
    // Only Projects is acknowledged, as kind workorder with its four ids; Debtors sends none
    // because of its failed row.
    EXPECT_EQ(
        serverColumn("select kind || ' ' || group_concat(item_id, ',') from acknowledgements group by kind"),
        std::vector<std::string>{"workorder 1001,1002,1003,1004"})
        << "only the set without failures";
}

TEST_F(DownloadE2E, AcknowledgementOfAVisitReportRun)
{
    // A prospects set that records no sync event and has an empty procedure name, but asks for
    // acknowledgement by rel_id.
    data->remoteSets({{.setname = "Prospects",
                       .localsetname = "tbl_prospects",
                       .lastsyncevent = "false",
                       .syncpname = "",
                       .acknowledge = "true",
                       .ackcolumn = "rel_id",
                       .updateid = "rel_id"}});
    VisitReportSynchroniser sync(transport);
    download(sync);
    EXPECT_EQ(
        serverColumn("select kind || ' ' || group_concat(item_id, ',') from acknowledgements group by kind"),
        std::vector<std::string>{"visitreport 4001,4002"});
}

TEST_F(DownloadE2E, ServerErrorOnTheSecondOfThreeSetsKeepsTheFirstAndRetriesTheRest)
{
    data->remoteSets(
        {{.setname = "Projects", .localsetname = "tbl_projects", .updateid = "rel_id"},
         {.setname = "Debtors", .localsetname = "tbl_debtors", .callorder = 20, .updateid = "rel_id"},
         {.setname = "Employees", .localsetname = "tbl_employees", .callorder = 30, .updateid = "rel_id"}});
    // Only the first Debtors fetch fails; the retry in the second download succeeds.
    transport->failOnce = {"Debtors"};
    download();
    EXPECT_EQ(data->messages.back(), "Probleem bij ophalen data : Debtors database locked");
    EXPECT_EQ(data->count("select count(*) from tbl_projects"), 4);
    // A sum of zero shows that neither the failing set nor the set after it stored any row.
    EXPECT_EQ(data->count("select count(*) from tbl_debtors") +
                  data->count("select count(*) from tbl_employees"),
              0);
    // Ordered by id, only the first set got an insert time, so the other two are fetched again
    // next time.
    EXPECT_EQ(data->column("select ifnull(eventtime_ins, '') from syncevents where dataset in "
                           "('tbl_projects', 'tbl_debtors', 'tbl_employees') order by id"),
              (std::vector<std::string>{"06/15/2021 10:30:00", "", ""}));

    // failOnce is empty now, so both remaining sets arrive with their three rows each.
    download();
    EXPECT_EQ(data->count("select count(*) from tbl_debtors"), 3);
    EXPECT_EQ(data->count("select count(*) from tbl_employees"), 3);
}

TEST(DownloadClocksE2E, EveryChangeAtTheOfficeArrivesWhateverTheTimeZonesAndADeviceClockAhead)
{
    struct Case {
        std::string office, device;
    };
    // Kiritimati is UTC+14 and Honolulu UTC-10, so the last case places office and device 24 hours
    // apart.
    const std::vector<Case> cases = {
        {"UTC", "Europe/Amsterdam"},
        {"Europe/Amsterdam", "UTC"},
        {"UTC", "Pacific/Kiritimati"},              // the device's day begins 14 hours earlier
        {"America/New_York", "Asia/Tokyo"},         // 13 or 14 hours, by the office's summer time
        {"Pacific/Honolulu", "Pacific/Kiritimati"}, // a day apart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("office in " + c.office + ", device in " + c.device);
        TempDir officeDir;
        // The office process gets its time zone through the TZ variable in its environment.
        OfficeServerProcess office(OFFICE_SERVER_EXE, officeDir.path(), true, 0, {}, {"TZ=" + c.office});
        testing_support::SyncDatabase device(office.port(), 1, 1);
        const auto synchronise = [&] {
            // The device's time zone holds only for this run, through the scope object.
            const testing_support::TimeZoneScope zone(c.device);
            // The device's clock runs five minutes ahead of the office's.
            device.services.clock.current = platform::SystemClock().now().addDays(5.0 / (24 * 60));
            // Clearing the messages makes the check below look at this run's messages only.
            device.messages.clear();
            TdmSynchroniserD10 sync;
            device.attach(sync);
            sync.SetConnectionParametersD101();
            sync.DownloadFDD101();
            for (const std::string& m : device.messages)
                EXPECT_EQ(m.rfind("Download : ", 0), 0u) << m;
        };
        const auto debtors = [&] {
            // A missing due date is shown as '-' so that setting one is visible in the comparison.
            return device.column("select rel_id || ' ' || cn_lastname || ' ' || ifnull(rel_vervaldatum, '-') "
                                 "from tbl_debtors order by rel_id");
        };

        synchronise();
        ASSERT_EQ(debtors(),
                  (std::vector<std::string>{"2001 Bouwbedrijf Jansen -", "2002 Installatietechniek Peters -",
                                            "2003 Opgeheven bv 2018-01-01"}));
        // Made at the office with its own tools, in its own time zone, after the device's download.
        const auto atTheOffice = [&](const std::string& sql) {
            // The office edits its database directly under its own time zone while the server
            // keeps running.
            const testing_support::TimeZoneScope zone(c.office);
            platform::Connection con(officeDir.file("office.sqlite3"));
            con.open();
            con.execute(sql);
        };
        // Covers an update, a new due date, an insert, a delete and a change in a second table,
        // all of which must arrive with the next download.
        atTheOffice("update tbl_debtors set cn_lastname = 'Jansen & Zn' where rel_id = 2001;"
                    "update tbl_debtors set rel_vervaldatum = '2021-12-31' where rel_id = 2002;"
                    "insert into tbl_debtors (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname)"
                    " values (1, 2004, 11, 'D-103', 'Nieuwe klant');"
                    "delete from tbl_debtors where rel_id = 2003;"
                    "update tbl_projects set cn_lastname = 'Hernoemd project' where rel_id = 1001");
        synchronise();
        EXPECT_EQ(debtors(), (std::vector<std::string>{"2001 Jansen & Zn -",
                                                       "2002 Installatietechniek Peters 2021-12-31",
                                                       "2004 Nieuwe klant -"}));
        EXPECT_EQ(device.column("select cn_lastname from tbl_projects where rel_id = 1001"),
                  std::vector<std::string>{"Hernoemd project"});

        // A key deleted within the margin and made again: its deletion does not come again after the row.
        atTheOffice("insert into tbl_debtors (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname)"
                    " values (1, 2003, 11, 'D-102', 'Heropend bv')");
        // The re-inserted 2003 must appear after this run without a second delete removing it.
        synchronise();
        EXPECT_EQ(debtors(), (std::vector<std::string>{"2001 Jansen & Zn -",
                                                       "2002 Installatietechniek Peters 2021-12-31",
                                                       "2003 Heropend bv -", "2004 Nieuwe klant -"}));
    }
}

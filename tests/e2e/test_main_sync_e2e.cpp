// The road of a report against a real office-server process: made through the main screen's add button,
// both pickers and the report editor, then sent with the sync button (behind the busy dialog, as the
// program runs it). A finished report leaves the device and is on the server with its groups under the
// server's keys; a concept report stays; a second run changes nothing. What the download could not do
// is shown once, after the run. A report whose commit answer was lost is closed until the next run. A
// run that ends in an error shows it after what it collected, and the list shows what the device holds.
#include "core/data/CommitRecords.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "core/reports/dm_Data.h"
#include "core/screens/VisitReportRows.h"
#include "core/sync/un_KzSyncThread.h"
#include "e2e/MainSyncE2E.h"
#include "gui/MainScreenFixture.h"
#include "gui/main/VisitReportListModel.h"
#include "gui/main/frame_Menu.h"
#include "gui/platform/BusyRunner.h"
#include "gui/platform/LongTapRecognizer.h"
#include "gui/platform/ScreenStack.h"
#include "gui/report/frm_Appointment.h"
#include "gui/report/frm_VisitReport.h"
#include "support/FullDisk.h"
#include "support/OfficeServerProcess.h"
#include "support/Remnants.h"
#include "support/ScriptedTransport.h"
#include "support/gui_Widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

using namespace testing_support;
using ::testing::IsEmpty;

namespace {

// Passes every request to the office server; while loseCommits is set, the server handles each
// CommitTransaction and its reply is lost on the way back. A test may put itself on the line: it then
// gets each request with the way to the office and gives the reply that the device receives.
class LosingTransport : public platform::HttpTransport {
public:
    using Line =
        std::function<platform::HttpReply(const platform::HttpRequest&, platform::HttpTransport& office)>;
    platform::HttpReply send(const platform::HttpRequest& request) override
    {
        if (line)
            return line(request, m_real);
        platform::HttpReply reply = m_real.send(request);
        if (loseCommits && methodOf(request) == "CommitTransaction")
            throw platform::RestError("Connection reset by peer");
        return reply;
    }
    std::atomic<bool> loseCommits = false;
    Line line; // set only between runs

private:
    platform::CurlTransport m_real;
};

} // namespace

TEST_F(MainSyncE2E, AFinishedReportMadeOnTheMainScreenReachesTheServerAndLeavesTheDevice)
{
    // The first run brings the master data.
    ASSERT_TRUE(local("select adk_id from tbl_app_document_kinds").empty());
    EXPECT_EQ(main->frameMenu1()->itemDetail("lbiLastSync"), "Nog niet gesynchroniseerd!");
    sync();
    ASSERT_FALSE(local("select adk_id from tbl_app_document_kinds").empty());
    // The side menu shows the new synchronisation at once.
    EXPECT_NE(main->frameMenu1()->itemDetail("lbiLastSync"), "Nog niet gesynchroniseerd!");
    EXPECT_FALSE(main->frameMenu1()->itemDetail("lbiLastSync").isEmpty());
    EXPECT_FALSE(busyMessages.empty());

    const std::int64_t ready = makeReport("Piet Klant", true);
    const std::int64_t draft = makeReport("Klaas Concept", false);
    EXPECT_EQ(ready, -1);
    EXPECT_EQ(draft, -2);
    ASSERT_EQ(listed(), Tags({-2, -1}));
    const std::vector<std::string> groups =
        local("select dgs_name from tbl_document_groups where dgs_document_id = -1 order by dgs_name");
    ASSERT_FALSE(groups.empty());
    const std::string relation =
        local("select vrs_relation from tbl_visitreport_sendque where vrs_id = -1").at(0);
    stack->grab().save(qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath()) + "/main_sync_before.png");

    sync();
    EXPECT_THAT(busyMessages, testing::Contains(testing::StartsWith("Upload")));
    // Gone from the device with its groups; the concept stays.
    EXPECT_EQ(listed(), Tags({-2}));
    EXPECT_EQ(local("select vrs_id from tbl_visitreport_sendque"), std::vector<std::string>{"-2"});
    EXPECT_TRUE(local("select dgs_id from tbl_document_groups where dgs_document_id = -1").empty());
    EXPECT_FALSE(local("select dgs_id from tbl_document_groups where dgs_document_id = -2").empty());
    stack->grab().save(qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath()) + "/main_sync_after.png");

    // On the server under its own keys, with its groups.
    const std::vector<std::string> reports =
        onServer("select vrs_id || '|' || vrs_relation || '|' || vrs_contact || '|' || vrs_state || '|' || "
                 "vrs_local_made "
                 "from tbl_visitreport_sendque where account_id = 1");
    ASSERT_EQ(reports.size(), 1u);
    const std::string serverId = reports[0].substr(0, reports[0].find('|'));
    EXPECT_GT(std::stoll(serverId), 0);
    EXPECT_EQ(reports[0], serverId + "|" + relation + "|Piet Klant|2|1");
    EXPECT_EQ(
        onServer("select dgs_name from tbl_document_groups where account_id = 1 and dgs_document_id = " +
                 serverId + " order by dgs_name"),
        groups);
    EXPECT_TRUE(
        onServer("select dgs_id from tbl_document_groups where account_id = 1 and dgs_id <= 0").empty());
    EXPECT_EQ(
        onServer("select vas_description || '|' || vas_person || '|' || vas_date from "
                 "tbl_visitreport_appointments where account_id = 1 and vas_id > 0 and vas_document_id = " +
                 serverId),
        std::vector<std::string>{"Terugbellen|Piet|2021-06-20 00:00:00"});
    EXPECT_TRUE(local("select vas_id from tbl_visitreport_appointments where vas_document_id = -1").empty());

    // A second run sends nothing more.
    sync();
    EXPECT_EQ(onServer("select count(*) from tbl_visitreport_sendque where account_id = 1"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(onServer("select count(*) from tbl_document_groups where account_id = 1"),
              std::vector<std::string>{std::to_string(groups.size())});
    EXPECT_EQ(listed(), Tags({-2}));
    EXPECT_EQ(local("select vrs_contact from tbl_visitreport_sendque"),
              std::vector<std::string>{"Klaas Concept"});
}

TEST_F(MainSyncE2E, AReportWhoseCommitReplyWasLostIsClosedUntilTheNextRunAndReachesTheOfficeOnce)
{
    auto transport = std::make_shared<LosingTransport>();
    TFrmVisitReportList::SyncThread()->setTransport(transport);
    sync(); // the master data
    const std::int64_t first = makeReport("Piet Klant", true);
    ASSERT_EQ(first, -1);

    // The office commits the report; its answer is lost on the way back.
    transport->loseCommits = true;
    child<QToolButton>(main, "btnSync")->click();
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    EXPECT_THAT(services.prompts.messages[0],
                testing::HasSubstr("Niet bekend of de server Bezoekverslag (1) heeft opgeslagen"));
    saveMessagePicture(services.prompts.messages[0], "main_sync_lost_reply.png");
    EXPECT_EQ(onServer("select vrs_contact from tbl_visitreport_sendque where account_id = 1"),
              std::vector<std::string>{"Piet Klant"});
    const auto stored = [&] {
        return local(
            "select 'r|' || vrs_id || '|' || vrs_contact || '|' || vrs_conversation_report || '|' || "
            "vrs_state from tbl_visitreport_sendque union all "
            "select 'a|' || vas_id || '|' || vas_description from tbl_visitreport_appointments union "
            "all select 'g|' || dgs_id || '|' || dgs_name || '|' || ifnull(dgs_state, '') from "
            "tbl_document_groups union all select 'e|' || ves_id || '|' || ves_answer_text from "
            "tbl_visitreport_elements order by 1");
    };
    const std::vector<std::string> before = stored();
    ASSERT_EQ(listed(), Tags({-1}));
    services.prompts.messages.clear();

    // The screens neither open nor delete it, and say why.
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    QListView* view = main->lstVisitReports();
    const QRect row = view->visualRect(main->Filter()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      TVisitReportDelegate::openButtonRect(row).center());
    EXPECT_EQ(stack->top(), main) << "no editor opened";
    view->findChild<qtplatform::LongTapRecognizer*>()->setDelayMs(50);
    services.prompts.answers = {platform::mrYes};
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, row.center().y()));
    QTest::qWait(150);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, row.center().y()));
    EXPECT_THAT(services.prompts.questions, IsEmpty()) << "no deletion question";
    EXPECT_EQ(services.prompts.messages, std::vector<std::string>(2, awaitingOfficeText(-1)));
    services.prompts.answers.clear();

    // Nor does the report data module, whatever writes.
    const std::int64_t group = std::stoll(local("select min(dgs_id) from tbl_document_groups").at(0));
    const std::int64_t appointment =
        std::stoll(local("select min(vas_id) from tbl_visitreport_appointments").at(0));
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"report text",
         [] {
             dmData->UpdateVisitReport(-1, 2001, 1, 2, "Ander", "Nieuwe tekst", "", "", "", "",
                                       platform::DateTime::fromParts({2021, 6, 15, 10, 0, 0, 0}), 1);
         }},
        {"delete", [] { dmData->DeleteVisitReport(-1); }},
        {"new appointment",
         [] {
             dmData->AddAppointment(-99, -1, "Nog een", "Kees",
                                    platform::DateTime::fromParts({2021, 6, 22, 0, 0, 0, 0}));
         }},
        {"appointment change",
         [&] {
             dmData->UpdateAppointment(appointment, "Anders", "Kees",
                                       platform::DateTime::fromParts({2021, 6, 22, 0, 0, 0, 0}));
         }},
        {"group state", [&] { dmData->UpdateGroup(group, 1, 1, "Dak", "opmerking"); }},
        {"group delete", [&] { dmData->DeleteGroup(group); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "the write was not refused";
        } catch (const platform::Error& e) {
            EXPECT_EQ(std::string(e.what()), awaitingOfficeText(-1));
        }
    }
    EXPECT_EQ(stored(), before) << "nothing about the report changed";

    // A new report afterwards takes an id of its own, and the next run settles the first one.
    EXPECT_EQ(makeReport("Klaas Nieuw", true), -2);
    services.prompts.messages.clear();
    transport->loseCommits = false;
    sync();
    EXPECT_EQ(listed(), Tags{});
    EXPECT_TRUE(local("select vrs_id from tbl_visitreport_sendque").empty());
    EXPECT_TRUE(local("select conf_key from Configurations where conf_key like 'pendingcommit%'").empty());
    EXPECT_EQ(
        onServer("select vrs_contact || '|' || count(*) from tbl_visitreport_sendque where account_id = 1 "
                 "group by vrs_contact order by vrs_contact"),
        (std::vector<std::string>{"Klaas Nieuw|1", "Piet Klant|1"}))
        << "each report at the office once";
    EXPECT_EQ(onServer("select count(*) from tbl_visitreport_appointments where account_id = 1"),
              std::vector<std::string>{"2"});
}

// A report whose commit answer was lost under an earlier version, which kept the record as the bare
// transaction id. The program starts on the profile, then the device number changes (a replacement
// device that the office knows). The next synchronisation asks about the transaction under the device it
// was sent under: the office holds the report once. When the office no longer knows that device, the
// report stays closed and unsent, and the run says so as for any record the office refuses.
TEST_F(MainSyncE2E, AReportThatAwaitedTheOfficeUnderAnEarlierVersionReachesItOnceAfterTheDeviceNumberChanged)
{
    struct Case {
        const char* name;
        std::string office; // done on the office's database before the program starts again
        std::string refused;
    };
    const Case cases[] = {
        {"the office knows both devices", "insert into devices values (1, 2, 'Vervanger')", ""},
        {"the office no longer knows the old device",
         "insert into devices values (1, 2, 'Vervanger'); delete from devices where device_id = 1",
         "Bezoekverslag (1) blijft gesloten voor wijzigingen: het kantoor zegt niet of het is aangekomen "
         "(Account 1, Device 1: Device 1 of account 1 is not registered)"},
    };
    auto transport = std::make_shared<LosingTransport>();
    TFrmVisitReportList::SyncThread()->setTransport(transport);
    sync(); // the master data
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.prompts.messages.clear();
        const std::int64_t report = makeReport("Piet Klant", true);
        ASSERT_EQ(report, -1);
        transport->loseCommits = true;
        child<QToolButton>(main, "btnSync")->click();
        transport->loseCommits = false;
        ASSERT_EQ(onServer("select count(*) from tbl_visitreport_sendque"), std::vector<std::string>{"1"});
        const char* records = "select conf_value from Configurations where conf_key like 'pendingcommit%'";
        ASSERT_EQ(local(records).size(), 1u);

        // As the earlier version left the record; its program ends, the office changes.
        closeScreens();
        ASSERT_EQ(dmDatabaseConnection, nullptr);
        exec(kTestDb, "update Configurations set conf_value = json_extract(conf_value, '$.transaction') "
                      "where conf_key like 'pendingcommit%'");
        const std::string transaction = local(records).at(0);
        ASSERT_EQ(transaction.find('{'), std::string::npos) << "bare";
        {
            platform::Connection office(serverDir.file("office.sqlite3"));
            office.execute(c.office);
        }

        // This version starts on the profile; then the device number changes.
        services.prompts.messages.clear();
        startScreens();
        ASSERT_NE(dmDatabaseConnection->Profile(), nullptr);
        EXPECT_EQ(listed(), Tags({-1}));
        StoreConfigOption("2", "mobiledeviceid");
        busyMessages.clear();
        child<QToolButton>(main, "btnSync")->click();

        EXPECT_EQ(onServer("select vrs_contact || '|' || count(*) from tbl_visitreport_sendque group by "
                           "vrs_contact"),
                  std::vector<std::string>{"Piet Klant|1"})
            << "at the office once";
        if (c.refused.empty()) {
            EXPECT_THAT(services.prompts.messages, IsEmpty());
            EXPECT_EQ(listed(), Tags{});
            EXPECT_THAT(local(records), IsEmpty());
        } else {
            EXPECT_EQ(services.prompts.messages, std::vector<std::string>{c.refused});
            EXPECT_EQ(listed(), Tags({-1})) << "closed and unsent";
            EXPECT_EQ(local(records), std::vector<std::string>{R"({"account":1,"device":1,"transaction":")" +
                                                               transaction + R"("})"});
        }

        // The next case starts from the first device and an office without reports.
        StoreConfigOption("1", "mobiledeviceid");
        platform::Connection office(serverDir.file("office.sqlite3"));
        office.execute("delete from devices; insert into devices values (1, 1, 'Demonstratie-apparaat');"
                       "delete from tbl_visitreport_elements; delete from tbl_document_groups; "
                       "delete from tbl_visitreport_appointments; delete from tbl_visitreport_sendque;");
    }
}

TEST_F(MainSyncE2E, WhatTheDownloadCouldNotDoIsShownOnceAfterTheRun)
{
    struct Case {
        std::string name;
        std::string fault, repair; // on the device's profile database
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"the office does not know the device for the profile's account",
         "update Configurations set conf_value = '2' where conf_key = 'accountid'",
         "update Configurations set conf_value = '1' where conf_key = 'accountid'",
         "Probleem bij ophalen data : DocumentKinds Device 1 of account 2 is not registered"},
        {"a row the device cannot store, then a set the office answers with an error",
         "create trigger refuse before insert on tbl_debtors when new.rel_id = 2002"
         " begin select raise(abort, 'geweigerd'); end;"
         "insert into remotesets (setname, localsetname, callorder, skip, lastsyncevent, syncpname,"
         " acknowledge, ackcolumn, crud, updateid) values ('Contracts', 'tbl_contracts', 105, 1, 'false', '',"
         " 'false', '', 1, 'id')",
         "drop trigger refuse; delete from remotesets where setname = 'Contracts'",
         "Insert m : Debtors-tbl_debtors : geweigerd\n"
         "Probleem bij ophalen data : Contracts Unknown data set \"Contracts\""},
    };
    // A profile that was synchronised before.
    sync();
    std::int64_t report = -10; // a concept made before each run, which the rebuilt list shows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(kTestDb, c.fault);
        exec(kTestDb, reportSql(--report, 2001, 1, 0));
        services.prompts.messages.clear();
        child<QToolButton>(main, "btnSync")->click();
        // One message box with every failure in the order it came; the download's progress is not in it.
        EXPECT_EQ(services.prompts.messages, std::vector<std::string>{c.shown});
        // The run itself ended normally: the list was rebuilt and the next press rebuilds it again.
        EXPECT_THAT(listed(), testing::Contains(report));
        EXPECT_TRUE(TFrmVisitReportList::SyncThread()->OnSignalMain());

        // Once the cause is gone, a run that goes well shows nothing.
        exec(kTestDb, c.repair);
        services.prompts.messages.clear();
        sync();
        EXPECT_EQ(local("select count(*) from tbl_debtors"), std::vector<std::string>{"3"});
    }
}

TEST_F(MainSyncE2E, WhatTheUploadCouldNotSendWithoutRaisingIsShownAfterTheRunBeforeWhatTheDownloadCouldNotDo)
{
    auto transport = std::make_shared<LosingTransport>();
    TFrmVisitReportList::SyncThread()->setTransport(transport);
    sync(); // the master data
    struct Case {
        std::string name;
        LosingTransport::Line line;
        std::string fault, repair; // on the device's profile database
        std::string shown;         // after the report's name and "is niet naar het kantoor verzonden ...: "
    };
    const std::vector<Case> cases = {
        {"the office does not commit",
         [](const platform::HttpRequest& r, platform::HttpTransport& office) {
             return methodOf(r) == "CommitTransaction" ? errorReply(500, "Opslag vol") : office.send(r);
         },
         "", "", "het kantoor heeft de verzending niet vastgelegd: Opslag vol"},
        {"the office acknowledges part of the groups",
         [](const platform::HttpRequest& r, platform::HttpTransport& office) {
             const bool groups = methodOf(r) == "DatasetArray" &&
                                 nlohmann::json::parse(r.body).at(0) == "tbl_document_groups";
             return groups ? withoutFirstAcknowledgement(office.send(r)) : office.send(r);
         },
         "", "", "regels die het kantoor niet bevestigde: 1"},
        {"rows without upload code", nullptr, "delete from editstate where editstate = 1",
         "insert into editstate (editstate) values (1)",
         "een regel heeft geen uploadcode in de tabel editstate: tbl_visitreport_sendque"},
        {"a text that is no valid UTF-8, then a set the office does not know", nullptr,
         "update tbl_visitreport_sendque set vrs_conversation_report = cast(x'4f6bff' as text);"
         "insert into remotesets (setname, localsetname, callorder, skip, lastsyncevent, syncpname,"
         " acknowledge, ackcolumn, crud, updateid) values ('Contracts', 'tbl_contracts', 105, 1, 'false', '',"
         " 'false', '', 1, 'id')",
         "update tbl_visitreport_sendque set vrs_conversation_report = 'Ok';"
         "delete from remotesets where setname = 'Contracts'",
         "een opgeslagen tekst is geen geldige UTF-8: tbl_visitreport_sendque.vrs_conversation_report\n"
         "Probleem bij ophalen data : Contracts Unknown data set \"Contracts\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(makeReport(QString::fromStdString(c.name), true), -1);
        ASSERT_EQ(main->Model()->row(0).Text(TVisitReportElement::number), "Nummer: (1)");
        if (!c.fault.empty())
            exec(kTestDb, c.fault);
        transport->line = c.line;
        services.prompts.messages.clear();
        child<QToolButton>(main, "btnSync")->click();
        // One message with the report as the list names it, in the order the failures came.
        EXPECT_EQ(services.prompts.messages,
                  std::vector<std::string>{
                      "Bezoekverslag (1) is niet naar het kantoor verzonden en blijft op dit apparaat: " +
                      c.shown});
        EXPECT_EQ(listed(), Tags({-1})) << "on the device";
        const std::string atOffice =
            "select count(*) from tbl_visitreport_sendque where vrs_contact = '" + c.name + "'";
        EXPECT_EQ(onServer(atOffice), std::vector<std::string>{"0"});

        // Once the cause is gone, a run in which every report reaches the office shows nothing.
        transport->line = nullptr;
        if (!c.repair.empty())
            exec(kTestDb, c.repair);
        services.prompts.messages.clear();
        sync();
        EXPECT_EQ(listed(), Tags{});
        EXPECT_EQ(onServer(atOffice), std::vector<std::string>{"1"});
    }
}

TEST_F(MainSyncE2E, ARunThatEndsInAnErrorShowsWhatItCollectedAndListsWhatTheDeviceHolds)
{
    auto transport = std::make_shared<LosingTransport>();
    TFrmVisitReportList::SyncThread()->setTransport(transport);
    sync(); // the master data
    // The connection drops while the office starts the second report's transaction.
    const auto dropSecondStart = [](bool refuseFirstCommit) -> LosingTransport::Line {
        return [refuseFirstCommit, starts = 0](const platform::HttpRequest& r,
                                               platform::HttpTransport& office) mutable {
            const std::string method = methodOf(r);
            if (method == "CommitTransaction" && refuseFirstCommit)
                return errorReply(500, "Opslag vol");
            platform::HttpReply reply = office.send(r);
            if (method == "StartTransaction" && ++starts == 2)
                throw platform::RestError("Connection reset by peer");
            return reply;
        };
    };
    const std::string ended = "Error laden lokale data Error synchroniseren: Connection reset by peer";
    struct Case {
        std::string name;
        bool refuseFirstCommit;
        std::string shown;
        Tags listed; // after the run
    };
    // The reports go in the order of their ids: -2 first.
    const std::vector<Case> cases = {
        {"the office refuses the first commit",
         true,
         "Bezoekverslag (2) is niet naar het kantoor verzonden en blijft op dit apparaat: het kantoor heeft "
         "de "
         "verzending niet vastgelegd: Opslag vol\n" +
             ended,
         {-2, -1}},
        {"the office commits the first report", false, ended, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = c.name + " (eerste)", second = c.name + " (tweede)";
        ASSERT_EQ(makeReport(QString::fromStdString(second), true), -1);
        ASSERT_EQ(makeReport(QString::fromStdString(first), true), -2);
        transport->line = dropSecondStart(c.refuseFirstCommit);
        services.prompts.messages.clear();
        child<QToolButton>(main, "btnSync")->click();
        transport->line = nullptr;
        // One message: what the run collected, then what ended it.
        EXPECT_EQ(services.prompts.messages, std::vector<std::string>{c.shown});
        EXPECT_EQ(listed(), c.listed) << "the list shows what the device holds";
        Tags onDevice;
        for (const std::string& id : local("select vrs_id from tbl_visitreport_sendque order by vrs_id"))
            onDevice.push_back(std::stoll(id));
        EXPECT_EQ(onDevice, c.listed);
        const auto atOffice = [&](const std::string& contact) {
            return onServer("select count(*) from tbl_visitreport_sendque where vrs_contact = '" + contact +
                            "'")
                .at(0);
        };
        EXPECT_EQ(atOffice(first), c.refuseFirstCommit ? "0" : "1");
        EXPECT_EQ(atOffice(second), "0");
        if (c.refuseFirstCommit)
            saveMessagePicture(c.shown, "main_sync_ended_run.png");

        // The next run sends what stayed; each report is at the office once.
        services.prompts.messages.clear();
        sync();
        EXPECT_EQ(listed(), Tags{});
        EXPECT_EQ(atOffice(first), "1");
        EXPECT_EQ(atOffice(second), "1");
    }
}

TEST_F(MainSyncE2E, ASyncSaysWhichConnectionSettingToMendAndSendsNothingUntilItIsMended)
{
    const auto rule = [](const char* field, const char* what) {
        return std::string("Synchroniseren is niet mogelijk. Pas de connectie instellingen aan:\nVul bij ") +
               field + " " + what + " in!";
    };
    const char* number = "een getal van 1 tot en met 2147483647";
    // A new profile whose device number cannot be used: the add button asks for a synchronisation, and
    // the synchronisation says what to mend.
    exec(kTestDb, "update Configurations set conf_value = '1a' where conf_key = 'mobiledeviceid'");
    QTest::mousePress(main->Selection1(), Qt::LeftButton);
    services.clock.advanceMs(100);
    QTest::mouseRelease(main->Selection1(), Qt::LeftButton);
    EXPECT_EQ(services.prompts.messages,
              std::vector<std::string>{"Er zijn geen documenten aanwezig. Synchroniseer eerst!"});
    services.prompts.messages.clear();
    child<QToolButton>(main, "btnSync")->click();
    EXPECT_EQ(services.prompts.messages, std::vector<std::string>{rule("Device", number)});
    EXPECT_TRUE(local("select adk_id from tbl_app_document_kinds").empty());
    services.prompts.messages.clear();
    exec(kTestDb, "update Configurations set conf_value = '1' where conf_key = 'mobiledeviceid'");
    sync();
    ASSERT_FALSE(local("select adk_id from tbl_app_document_kinds").empty());

    const std::int64_t ready = makeReport("Piet Klant", true);
    struct Case {
        const char *key, *value;
        std::string shown;
    };
    const Case cases[] = {
        {"accountid", "1a", rule("Account", number)},
        {"accountid", "", rule("Account", number)},
        {"accountid", "2147483648", rule("Account", number)},
        {"mobiledeviceid", "T3", rule("Device", number)},
        {"host", "", rule("Host", "een adres")},
        {"port", "", rule("Poort", "een getal van 1 tot en met 65535")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const std::string kept =
            local("select conf_value from Configurations where conf_key = '" + std::string(c.key) + "'")
                .at(0);
        exec(kTestDb, "update Configurations set conf_value = '" + std::string(c.value) +
                          "' where conf_key = '" + c.key + "'");
        services.prompts.messages.clear();
        child<QToolButton>(main, "btnSync")->click();
        EXPECT_EQ(services.prompts.messages, std::vector<std::string>{c.shown});
        // Nothing went: the finished report stays on the device and in the list, and the office has none.
        EXPECT_EQ(listed(), Tags({ready}));
        EXPECT_EQ(onServer("select count(*) from tbl_visitreport_sendque"), std::vector<std::string>{"0"});
        exec(kTestDb,
             "update Configurations set conf_value = '" + kept + "' where conf_key = '" + c.key + "'");
    }
    // Mended, the next run sends the report without a message.
    services.prompts.messages.clear();
    sync();
    EXPECT_EQ(listed(), Tags{});
    EXPECT_EQ(onServer("select vrs_contact from tbl_visitreport_sendque where account_id = 1"),
              std::vector<std::string>{"Piet Klant"});
}

// A relation that the office deletes (a person's name and address, deleted at the office on request) is
// gone from every file of the profile after the run that downloads the deletion: no run of 32 bytes of
// its name is left in the database, its log or its index, while the screens keep the profile open. When
// another program reads the profile during the run, the log that it keeps is emptied at the user's next
// store.
TEST_F(MainSyncE2E, ARelationThatTheOfficeDeletedLeavesNoPartOfItsNameInTheProfilesFiles)
{
    const std::string profile = services.dataDir.file(kTestDb);
    const auto atOffice = [&](const std::string& sql) {
        platform::Connection con(serverDir.file("office.sqlite3"));
        con.open();
        con.execute(sql);
    };
    struct Case {
        const char* name;
        std::string id;
        std::string relation;
        bool readerDuringTheRun;
    };
    const Case cases[] = {
        {"nothing else reads the profile", "2901",
         "Mevrouw H.J. Verhoeven-van Dijk, Kastanjelaan 117, 3581 BX Utrecht", false},
        {"another program reads the profile during the run", "2902",
         "De heer P.W. Schoonderwoerd, Meidoornstraat 48, 9711 KL Groningen", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        atOffice("insert into tbl_debtors (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname) values "
                 "(1, " +
                 c.id + ", 11, 'D-" + c.id + "', '" + c.relation + "')");
        sync();
        ASSERT_EQ(local("select cn_lastname from tbl_debtors where rel_id = " + c.id),
                  std::vector<std::string>{c.relation});
        ASSERT_THAT(filesHoldingPartOf(profile, c.relation, 32), ::testing::Not(IsEmpty()));

        atOffice("delete from tbl_debtors where rel_id = " + c.id);
        {
            // A read that began before the run keeps the log as it was.
            std::optional<platform::Connection> reader;
            if (c.readerDuringTheRun) {
                reader.emplace(profile);
                reader->open();
                reader->execute("begin");
                ASSERT_EQ(column(*reader, "select count(*) from tbl_debtors where rel_id = " + c.id),
                          std::vector<std::string>{"1"});
            }
            sync();
            EXPECT_EQ(local("select count(*) from tbl_debtors where rel_id = " + c.id),
                      std::vector<std::string>{"0"});
            EXPECT_EQ(local("select count(*) from tbl_debtors where rel_id = 2001"),
                      std::vector<std::string>{"1"});
            if (reader) {
                EXPECT_THAT(filesHoldingPartOf(profile, c.relation, 32),
                            ::testing::Contains(std::string(kTestDb) + "-wal"));
            }
        }
        if (c.readerDuringTheRun)
            makeReport("Jan de Klant", false);
        ASSERT_TRUE(CurrentDatabaseConnection().DbCon.connected());
        EXPECT_EQ(filesHoldingPartOf(profile, c.relation, 32), std::vector<std::string>{});
    }
}

// A download on a full disk names every data set that it could not store once, as the user knows the
// master data that is now out of date: a small set fails when it commits, a large one (more than SQLite
// keeps in memory) at a row, which rolls the whole set back. Once there is room, the next run stores all.
TEST_F(MainSyncE2E, ADownloadOnAFullDiskNamesEveryDataSetItCouldNotStoreOnce)
{
    {
        platform::Connection office(serverDir.file("office.sqlite3"));
        office.execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                       "insert into tbl_debtors (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname) "
                       "select 1, 10000 + i, 11, 'D-' || i, printf('%.1000c', 'x') from n");
    }
    sync(); // the master data
    ASSERT_EQ(local("select count(*) from tbl_debtors"), std::vector<std::string>{"3003"});
    exec(kTestDb, "delete from tbl_debtors where rel_id > 10000");
    const std::string full =
        "De schijf is vol; maak ruimte vrij en probeer het opnieuw (database or disk is full)";
    std::vector<std::string> expected;
    for (const char* set :
         {"Documenttypes", "Relatiesoorten per documenttype", "Relatiesoorten", "Groepsoorten",
          "Vragenlijsten", "Vragen", "Antwoordgroepen", "Antwoorden", "Relaties (projecten)",
          "Relaties (debiteuren)", "Relaties (medewerkers)", "Relaties (prospects)"})
        expected.push_back(std::string("Fout by opslaan ") + set + ": " + full);
    {
        // Every write of the run needs room: the log of the profile is emptied into it first.
        exec(kTestDb, "pragma wal_checkpoint(truncate)");
        const FullDisk disk(services.dataDir.path(), 0);
        services.prompts.messages.clear();
        child<QToolButton>(main, "btnSync")->click();
    }
    std::string joined;
    for (const std::string& line : expected)
        joined += (joined.empty() ? "" : "\n") + line;
    EXPECT_EQ(services.prompts.messages, std::vector<std::string>{joined});
    // The large set failed at a row, which is written out for support; its line is the set's one above.
    EXPECT_TRUE(std::filesystem::exists(services.tempDir.file("tbl_debtors.err")));
    EXPECT_EQ(local("select count(*) from tbl_debtors"), std::vector<std::string>{"3"});

    // With room again a run shows nothing and stores every set.
    services.prompts.messages.clear();
    sync();
    EXPECT_EQ(local("select count(*) from tbl_debtors"), std::vector<std::string>{"3003"});
}

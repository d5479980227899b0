// The road of a report against a real office-server process: made through the main screen's add button,
// both pickers and the report editor, then sent with the sync button (behind the busy dialog, as the
// program runs it). A finished report leaves the device and is on the server with its groups under the
// server's keys; a concept report stays; a second run changes nothing. What the download could not do
// is shown once, after the run. A report whose commit answer was lost is closed until the next run.
#include "core/data/CommitRecords.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "core/reports/dm_Data.h"
#include "core/sync/un_KzSyncThread.h"
#include "gui/MainScreenFixture.h"
#include "gui/main/VisitReportListModel.h"
#include "gui/main/frame_Menu.h"
#include "gui/platform/BusyRunner.h"
#include "gui/platform/LongTapRecognizer.h"
#include "gui/platform/ScreenStack.h"
#include "gui/report/frm_Appointment.h"
#include "gui/report/frm_VisitReport.h"
#include "support/OfficeServerProcess.h"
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
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testing_support;
using ::testing::IsEmpty;

namespace {

// Passes every request to the office server; while loseCommits is set, the server handles each
// CommitTransaction and its reply is lost on the way back.
class LosingTransport : public platform::HttpTransport {
public:
    platform::HttpReply send(const platform::HttpRequest& request) override
    {
        platform::HttpReply reply = m_real.send(request);
        if (loseCommits && methodOf(request) == "CommitTransaction")
            throw platform::RestError("Connection reset by peer");
        return reply;
    }
    std::atomic<bool> loseCommits = false;

private:
    platform::CurlTransport m_real;
};

// Calls back after every call that the worker queues to the busy dialog (its messages), however many
// of them the user-interface thread handles at once.
class MessageWatch : public QObject {
public:
    MessageWatch(QObject& dialog, std::function<void()> shown) : QObject(&dialog), m_shown(std::move(shown))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        watched->event(event);
        m_shown();
        return true;
    }

private:
    std::function<void()> m_shown;
};

struct MainSyncE2E : MainScreen {
    TempDir serverDir;
    std::unique_ptr<OfficeServerProcess> server;
    std::unique_ptr<qtplatform::ScreenStack> stack;
    TFrmVisitReportList* main = nullptr;
    std::vector<std::string> busyMessages;

    MainSyncE2E()
    {
        FreeSyncThread();
        server = std::make_unique<OfficeServerProcess>(OFFICE_SERVER_EXE, serverDir.path(), true);
        addProfile(1, "Demo", 2021, "red", kTestDb);
        const std::string port = std::to_string(server->port());
        exec(kTestDb, "insert into Configurations (conf_key, conf_value) values ('host', '127.0.0.1'), "
                      "('port', '" +
                          port + "'), ('transport', 'http'), ('accountid', '1'), ('mobiledeviceid', '1');");

        stack = std::make_unique<qtplatform::ScreenStack>();
        stack->resize(kPhone);
        main = new TFrmVisitReportList(nullptr, kPhone);
        stack->push(main);
        stack->show();
        stack->activateTop();
        // As the program: the run's body on a worker thread behind the busy dialog, whose messages are
        // collected here, each as the dialog shows it.
        TFrmVisitReportList::SyncThread()->setWorker([this](const std::function<void()>& body) {
            qtplatform::BusyRunner runner;
            runner.onShown = [this](qtplatform::BusyDialog& dialog) {
                dialog.installEventFilter(new MessageWatch(dialog, [this, &dialog] {
                    const std::string text = dialog.lblMessage()->text().toStdString();
                    if (!text.empty() && (busyMessages.empty() || busyMessages.back() != text)) {
                        if (busyMessages.empty())
                            saveBusyPicture(dialog);
                        busyMessages.push_back(text);
                    }
                }));
            };
            runner.run(body);
        });
    }
    ~MainSyncE2E() override
    {
        stack.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeSyncThread();
    }

    // The window with the busy dialog over it.
    void saveBusyPicture(qtplatform::BusyDialog& dialog)
    {
        QPixmap picture = stack->grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 76));
        const QPixmap panel = dialog.grab();
        painter.drawPixmap((picture.width() - panel.width()) / 2, (picture.height() - panel.height()) / 2,
                           panel);
        painter.end();
        picture.save(qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath()) + "/main_sync_busy.png");
    }

    std::vector<std::string> local(const std::string& sql) const
    {
        platform::Connection con(services.dataDir.file(kTestDb));
        return column(con, sql);
    }
    std::vector<std::string> onServer(const std::string& sql) const
    {
        platform::Connection con(serverDir.file("office.sqlite3"));
        return column(con, sql);
    }
    Tags listed() const
    {
        Tags out;
        for (int i = 0; i < main->Model()->rowCount(); ++i)
            out.push_back(main->Model()->row(i).Tag);
        return out;
    }
    void sync()
    {
        busyMessages.clear();
        child<QToolButton>(main, "btnSync")->click();
        EXPECT_THAT(services.prompts.messages, IsEmpty());
    }

    // A new report through the add button: the first document type, the debtor kind and its first
    // relation; in the editor a contact and, when ready, the status "Gereed"; then the editor closes.
    std::int64_t makeReport(const QString& contact, bool ready)
    {
        services.modal.scripts.push_back([](platform::ModalForm& dlg) { return click(dlg, "mbOk"); });
        services.modal.scripts.push_back([](platform::ModalForm& dlg) {
            auto* kinds = child<QComboBox>(dialogOf(dlg), "cbRelationType");
            kinds->setCurrentIndex(kinds->findText("Debiteur"));
            auto* relations = child<QListWidget>(dialogOf(dlg), "lstRelations");
            relations->setCurrentRow(0);
            return click(dlg, "btnOk");
        });
        QTest::mousePress(main->Selection1(), Qt::LeftButton);
        services.clock.advanceMs(100);
        QTest::mouseRelease(main->Selection1(), Qt::LeftButton);

        auto* editor = qobject_cast<TFrmVisitReport*>(stack->top());
        if (!editor)
            throw std::runtime_error("no editor opened");
        const std::int64_t id = editor->DocumentId();
        child<QLineEdit>(editor, "edtContact")->setText(contact);
        if (ready) {
            // An appointment through the editor's appointment dialog.
            services.modal.scripts.push_back([](platform::ModalForm& dlg) {
                auto& appointment = dynamic_cast<TfrmAppointment&>(dlg);
                appointment.SetDescription("Terugbellen");
                appointment.SetPerson("Piet");
                appointment.SetDate(platform::DateTime::fromParts({2021, 6, 20, 0, 0, 0, 0}));
                return click(appointment, "btnOk");
            });
            child<QAbstractButton>(editor, "btnAddAppointment")->click();
            child<QAbstractButton>(editor, "sb_gereed")->click();
        }
        editor->btn_saveClick();
        if (!waitFor([&] { return stack->top() == main && !main->NewDocument(); }))
            throw std::runtime_error("the editor did not close");
        return id;
    }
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
                testing::HasSubstr("Niet bekend of de server bezoekverslag -1"));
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

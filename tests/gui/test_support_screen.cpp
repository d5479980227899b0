// The support screen on a real profile database: contact fields, the scroll box of a short screen,
// local and sent backups through a recording sender, and the maintenance screen behind the service code.
#include "core/admin/BackupSender.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/data/un_GeneralMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Base64.h"
#include "core/platform/Errors.h"
#include "core/platform/RestCommand.h"
#include "gui/admin/frm_DeleteRemoteData.h"
#include "gui/admin/frm_Support.h"
#include "gui/platform/ScreenStack.h"
#include "support/Fixtures.h"
#include "support/LoopbackPort.h"
#include "support/gui_Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

namespace {

// The name a backup made under the fixture's fixed clock is expected to get: the "Backup_" prefix,
// that clock time as digits from year down to second, then the profile database's file name.
// Because the clock never moves within a test, two backups in one test share this stamp.
const char* const kBackupName = "Backup_20200303140509_Test2021.sqlite3";

// What a sender was given, and whether it fails.
struct SentFiles {
    // One call to the sender. server is "office" or "support" depending on which method took the
    // call, and the support call passes no document, so documentId and documentKind keep their -1
    // defaults there.
    struct File {
        std::string server, name, data;
        int documentId = -1, documentKind = -1;
        // Whether the backup file was still in the data folder at the moment of sending, so a test
        // can tell that the screen deletes it only after the send.
        bool existedWhileSending = false;
    };
    // Kept in call order, one entry per send.
    std::vector<File> files;
    std::string failure; // raised as a REST error when not empty
    // Senders constructed and destroyed. Comparing the two shows that each sender the screen
    // obtains is released again, also when sending throws.
    int made = 0, freed = 0;
};

// Takes the place of the program's sender through setBackupSenderFactory. It writes into a
// SentFiles owned by the fixture, which must outlive every sender made.
class RecordingSender : public TBackupSender {
public:
    RecordingSender(SentFiles& log, std::string dataDir) : m_log(log), m_dataDir(std::move(dataDir))
    {
        ++log.made;
    }
    ~RecordingSender() override { ++m_log.freed; }
    void SendFile(const std::string& FileName, const std::string& B, int DocumentId,
                  int DocumentKind) override
    {
        // The office call keeps the document id and kind exactly as the screen passes them, so the
        // tests can check both.
        record({"office", FileName, B, DocumentId, DocumentKind});
    }
    void SendFileTaldix(const std::string& FileName, const std::string& B) override
    {
        record({"support", FileName, B});
    }

private:
    // The call is recorded before the failure is thrown, so a failing send still shows up in
    // files. The existence check joins the data folder and the sent name, so it only finds a
    // backup lying directly in that folder under the name it was sent with.
    void record(SentFiles::File file)
    {
        file.existedWhileSending = fs::exists(m_dataDir + "/" + file.name);
        m_log.files.push_back(file);
        if (!m_log.failure.empty())
            throw platform::RestError(m_log.failure);
    }
    SentFiles& m_log;
    std::string m_dataDir;
};

// Only files whose names start with "Backup_" count, so the profile database and other files in
// the folder are ignored. The names are sorted so results don't depend on the directory's
// iteration order.
std::vector<std::string> backupsIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("Backup_", 0) == 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A real mouse press and release (QTest clicks the widget's centre by default). Read-only line
// edits react through their mouse handling, which a programmatic signal would bypass.
void tap(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// Each test gets a fresh profile, a screen stack holding one support screen, and a sender factory
// that records into sent. The fixture never deletes the screen itself; it is handed to the stack.
struct SupportScreen : ::testing::Test {
    ProfileFixture fx;
    FakePrompts& prompts = fx.services.prompts;
    FakeModalRunner& modal = fx.services.modal;
    SentFiles sent;
    std::unique_ptr<qtplatform::ScreenStack> window = std::make_unique<qtplatform::ScreenStack>();
    TfrmSupport* screen = new TfrmSupport();

    SupportScreen()
    {
        // The translation strings are reset before the screen is built, because the messages below
        // are compared as fixed Dutch texts.
        resettranslationstrings();
        // A fixed time, which makes the backup names predictable; see kBackupName.
        fx.services.clock.current = platform::DateTime::fromParts({2020, 3, 3, 14, 5, 9, 0});
        // The lambda captures this, so a sender made at any point writes to the current sent and
        // checks the fixture's data folder. Assigning a fresh SentFiles to sent later keeps the
        // same object, and senders made after that log into the new contents.
        setBackupSenderFactory(
            [this] { return std::make_unique<RecordingSender>(sent, fx.services.dataDir.path()); });
        // At 700 high the content fits without scrolling, as the layout test's 700 case shows.
        window->resize(400, 700);
        window->push(screen);
    }
    ~SupportScreen() override
    {
        // The window goes first, taking the screen with it. Then pending deferred deletions run,
        // so widgets scheduled with deleteLater are gone before the next test starts. Passing
        // nullptr afterwards brings back the program's own sender, the same sender
        // TheProgramsSenderShowsWhyABackupCannotBeSentAndDeletesIt relies on.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setBackupSenderFactory(nullptr);
    }
    void press(const char* button) { child<QPushButton>(screen, button)->click(); }
    std::string dataDir() const { return fx.services.dataDir.path(); }
    std::string serviceCode() const { return std::to_string(CreateMultiplySecurityId()); }
    // Scripts the service-code dialog with the code of this hour and OK.
    void enterServiceCode()
    {
        // Scripts are taken in the order they were pushed, one for each modal form shown. This one
        // answers the first form, the code dialog, so a test that also scripts the maintenance
        // form must push that script afterwards.
        modal.scripts.push_back([this](platform::ModalForm& form) {
            child<QLineEdit>(dialogOf(form), "edtPass")->setText(QString::fromStdString(serviceCode()));
            return click(form, "btnOk");
        });
    }
    // The table name is pasted into the SQL, so only the fixed table names of these tests are
    // passed in.
    std::int64_t rows(const std::string& table)
    {
        return scalar(fx.connection->DbCon, "select count(*) from " + table);
    }
};

} // namespace

// ---- Contact fields and layout ----

TEST_F(SupportScreen, TheContactFieldsCallOrOpenWhereThePlatformCan)
{
    // The fields come filled when the screen opens; only the remote-support field's text is
    // checked exactly.
    EXPECT_FALSE(child<QLineEdit>(screen, "edtPhone")->text().isEmpty());
    EXPECT_FALSE(child<QLineEdit>(screen, "edtWebsite")->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(screen, "edtTeamviewer")->text(), "QuickSupport");
    struct Case {
        const char* field;
        std::vector<std::string> messages;
        size_t dialled, opened;
    };
    // The phone field dials and the website field opens its text. Both still produce the same
    // message, so the message and the action happen together. The remote-support and e-mail fields
    // do neither.
    const Case cases[] = {
        {"edtPhone", {"Niet ondersteund!"}, 1, 0},
        {"edtWebsite", {"Niet ondersteund!"}, 0, 1},
        {"edtTeamviewer", {}, 0, 0},
        {"edtEmail", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The fakes accumulate across taps, so each case starts from empty lists.
        prompts.messages.clear();
        fx.services.device.dialled.clear();
        fx.services.device.openedUrls.clear();
        auto* field = child<QLineEdit>(screen, c.field);
        EXPECT_TRUE(field->isReadOnly());
        tap(field);
        EXPECT_EQ(prompts.messages, c.messages);
        ASSERT_EQ(fx.services.device.dialled.size(), c.dialled);
        ASSERT_EQ(fx.services.device.openedUrls.size(), c.opened);
        // The number dialled and the address opened must be the field's text unchanged.
        if (c.dialled) {
            EXPECT_EQ(fx.services.device.dialled[0], field->text().toStdString());
        }
        if (c.opened) {
            EXPECT_EQ(fx.services.device.openedUrls[0], field->text().toStdString());
        }
    }
}

TEST_F(SupportScreen, AShortScreenScrollsItsContentInOneScrollBox)
{
    window->show();
    struct Case {
        int clientHeight;
        bool scrolls;
    };
    // The screen's client heights, the tool bar's 48 included; resized up and down several times.
    const Case cases[] = {{480, true}, {481, false}, {300, true},  {700, false},
                          {400, true}, {479, true},  {900, false}, {480, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientHeight);
        window->resize(400, c.clientHeight);
        // Lets the resize reach the screen and its layout before anything is measured.
        QApplication::processEvents();
        ASSERT_EQ(screen->height(), c.clientHeight);
        EXPECT_EQ(screen->vertMain() != nullptr, c.scrolls);
        EXPECT_LE(screen->findChildren<QScrollArea*>().size(), 1);
        auto* content = child<QWidget>(screen, "layMain");
        if (c.scrolls) {
            // Scrolled content keeps the fixed kContentHeight. Unscrolled content fills the client
            // area minus the 48-pixel tool bar, so for 700 it is 652 and for 900 it is 852.
            EXPECT_EQ(content->height(), TfrmSupport::kContentHeight);
            EXPECT_EQ(screen->vertMain()->widget(), content);
        } else {
            EXPECT_EQ(content->height(), c.clientHeight - 48);
        }
        // The lowest button is always within reach.
        EXPECT_TRUE(child<QPushButton>(screen, "btnBackupTaldix")->isVisible());
    }
    window->hide();
}

// ---- Backups ----

TEST_F(SupportScreen, NoToABackupQuestionMakesNoFile)
{
    // One No is queued for each button. All three questions are asked, yet no sender is ever made,
    // so a sender is only created after a Yes.
    const char* buttons[] = {"btnBackupLocal", "btnBackupOffice", "btnBackupTaldix"};
    for (const char* button : buttons) {
        SCOPED_TRACE(button);
        prompts.answers.push_back(platform::mrNo);
        press(button);
    }
    EXPECT_THAT(prompts.questions, ElementsAre("Weet u zeker dat u een backup lokaal wilt opslaan?",
                                               "Weet u zeker dat u een backup wilt versturen naar kantoor?",
                                               "Weet u zeker dat u een backup wilt versturen naar Taldix?"));
    EXPECT_THAT(backupsIn(dataDir()), IsEmpty());
    EXPECT_EQ(sent.made, 0);
    EXPECT_THAT(prompts.messages, IsEmpty());
}

TEST_F(SupportScreen, ALocalBackupStaysInTheDataFolderAsACopyOfTheProfile)
{
    // A row that exists only in this profile, so the copy can be shown to carry the profile's
    // data.
    fx.exec("insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project')");
    // A fresh fake, so the message and hide counts below cover this backup only.
    fx.services.activity = FakeActivity();
    prompts.answers.push_back(platform::mrYes);
    press("btnBackupLocal");
    const std::string path = dataDir() + "/" + kBackupName;
    EXPECT_THAT(prompts.messages, ElementsAre("Backup bevind zich op:" + path));
    EXPECT_THAT(fx.services.activity.messages, ElementsAre("Backup maken"));
    EXPECT_EQ(fx.services.activity.hidden, 1);
    // The copy is opened as its own read-only connection, and the integrity check answers with the
    // single row "ok".
    platform::Connection copy(path);
    copy.setReadOnly(true);
    EXPECT_EQ(column(copy, "pragma integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(column(copy, "select rtk_description from tbl_relation_kinds"),
              std::vector<std::string>{"Project"});
    EXPECT_EQ(sent.made, 0);

    // A second one in the same second keeps the first.
    prompts.answers.push_back(platform::mrYes);
    press("btnBackupLocal");
    EXPECT_THAT(backupsIn(dataDir()),
                UnorderedElementsAre(kBackupName, std::string("Backup_20200303140509-2_Test2021.sqlite3")));
}

TEST_F(SupportScreen, ABackupIsSentUnderItsBareNameAndDeletedAfterwards)
{
    struct Case {
        const char* button;
        const char* server;
        int documentId;
        std::vector<std::string> activity;
    };
    // The office send passes 0 as both document id and kind (the kind is compared against
    // documentId) and shows a second activity for sending. The support send keeps -1 and shows
    // only the making step.
    const Case cases[] = {
        {"btnBackupOffice", "office", 0, {"Backup maken", "Backup versturen"}},
        {"btnBackupTaldix", "support", -1, {"Backup maken"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each case starts from an empty log, so made and freed count this case's senders only.
        sent = SentFiles();
        fx.services.activity = FakeActivity();
        prompts.answers.push_back(platform::mrYes);
        press(c.button);
        ASSERT_EQ(sent.files.size(), 1u);
        const SentFiles::File& file = sent.files[0];
        EXPECT_EQ(file.server, c.server);
        EXPECT_EQ(file.name, kBackupName);
        EXPECT_EQ(file.documentId, c.documentId);
        EXPECT_EQ(file.documentKind, c.documentId);
        EXPECT_TRUE(file.existedWhileSending);
        // Base64 in lines of 76 characters separated by CR LF, of a complete database file.
        const std::string bytes = platform::base64Decode(file.data);
        // A database file begins with the 16-byte header string including its closing NUL, so the
        // decoded data must be a whole file and not a path or a part of it.
        EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
        EXPECT_EQ(file.data.find("\r\n"), 76u);
        EXPECT_EQ(sent.made, 1);
        EXPECT_EQ(sent.freed, 1);
        EXPECT_THAT(backupsIn(dataDir()), IsEmpty());
        EXPECT_EQ(fx.services.activity.messages, c.activity);
        // Each activity message shown must be hidden again, two for the office send and one for
        // the support send.
        EXPECT_EQ(fx.services.activity.hidden, static_cast<int>(c.activity.size()));
        EXPECT_THAT(prompts.messages, IsEmpty());
    }
}

TEST_F(SupportScreen, ABackupThatCannotBeSentIsDeletedAndTheUserSeesWhy)
{
    for (const char* button : {"btnBackupOffice", "btnBackupTaldix"}) {
        SCOPED_TRACE(button);
        prompts.messages.clear();
        sent = SentFiles();
        // A non-empty failure makes record throw a REST error after the call is logged.
        sent.failure = "Connection refused";
        fx.services.activity = FakeActivity();
        prompts.answers.push_back(platform::mrYes);
        press(button);
        EXPECT_EQ(sent.files.size(), 1u);
        // The user sees exactly the error's text, the file is still removed, and freed equals made
        // even though the send threw.
        EXPECT_THAT(prompts.messages, ElementsAre("Connection refused"));
        EXPECT_THAT(backupsIn(dataDir()), IsEmpty());
        EXPECT_EQ(sent.freed, sent.made);
        EXPECT_EQ(fx.services.activity.hidden, static_cast<int>(fx.services.activity.messages.size()));
    }
}

TEST_F(SupportScreen, TheProgramsSenderShowsWhyABackupCannotBeSentAndDeletesIt)
{
    // Drops the recording factory, so the screen uses the program's own sender with the settings
    // stored below.
    setBackupSenderFactory(nullptr);
    // Supplies the port text used with the loopback host; the "nobody listening" case relies on no
    // server answering there.
    LoopbackPort closed(false);
    struct Case {
        const char* label;
        const char* button;
        std::vector<std::pair<const char*, std::string>> config;
        const char* reason; // part of the message; empty: any message
    };
    const Case cases[] = {
        {"account no number",
         "btnBackupOffice",
         {{"accountid", "abc"}},
         "De connectie instellingen kunnen niet gebruikt worden:\nVul bij Account een getal van 1 tot en met "
         "2147483647 in!"},
        {"empty device",
         "btnBackupOffice",
         {{"mobiledeviceid", ""}},
         "De connectie instellingen kunnen niet gebruikt worden:\nVul bij Device een getal van 1 tot en met "
         "2147483647 in!"},
        {"port out of range",
         "btnBackupOffice",
         {{"port", "70000"}},
         "Vul bij Poort een getal van 1 tot en met 65535 in!"},
        {"port of letters",
         "btnBackupOffice",
         {{"port", "http"}},
         "Vul bij Poort een getal van 1 tot en met 65535 in!"},
        {"nobody listening", "btnBackupOffice", {}, ""},
        {"support server not configured",
         "btnBackupTaldix",
         {},
         "De supportserver is niet ingesteld; de backup kan er niet naartoe worden verstuurd."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The base settings are stored again before each case's overrides, so a bad value from one
        // case never carries into the next.
        for (const auto& [key, value] : {std::pair<const char*, std::string>{"host", "127.0.0.1"},
                                         {"port", closed.text()},
                                         {"transport", "http"},
                                         {"accountid", "1"},
                                         {"mobiledeviceid", "1"}})
            StoreConfigOption(value, key);
        for (const auto& [key, value] : c.config)
            StoreConfigOption(value, key);
        prompts.messages.clear();
        prompts.answers.push_back(platform::mrYes);
        press(c.button);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_FALSE(prompts.messages[0].empty());
        // An empty reason matches any message through HasSubstr, so for the "nobody listening"
        // case only the two checks above apply.
        EXPECT_THAT(prompts.messages[0], HasSubstr(c.reason));
        EXPECT_THAT(backupsIn(dataDir()), IsEmpty());
    }
}

// With the profile file removed, making the copy fails before anything could be sent.
TEST_F(SupportScreen, AFailedBackupSendsNothingAndLeavesNoFile)
{
    // The profile database file is gone from the Data folder.
    fs::remove(fx.dataPath("Test2021.sqlite3"));
    for (const char* button : {"btnBackupLocal", "btnBackupOffice"}) {
        SCOPED_TRACE(button);
        prompts.messages.clear();
        fx.services.activity = FakeActivity();
        prompts.answers.push_back(platform::mrYes);
        press(button);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_THAT(prompts.messages[0], StartsWith("Failed to backup! Exception:"));
        // The activity is hidden once even when the backup fails, and made stays 0 because the
        // office backup fails before a sender is created.
        EXPECT_EQ(fx.services.activity.hidden, 1);
    }
    EXPECT_EQ(sent.made, 0);
    EXPECT_THAT(backupsIn(dataDir()), IsEmpty());
}

// ---- Maintenance behind the service code ----

TEST_F(SupportScreen, AWrongOrCancelledServiceCodeKeepsTheMaintenanceScreenClosed)
{
    // A leading space makes the code wrong. OK then returns 0 and leaves the dialog open, so the
    // script closes it with Cancel. With modal.shown at 1, the maintenance form never opened.
    modal.scripts.push_back([this](platform::ModalForm& form) {
        QWidget* dlg = dialogOf(form);
        child<QLineEdit>(dlg, "edtPass")->setText(QString::fromStdString(" " + serviceCode()));
        EXPECT_EQ(click(form, "btnOk"), 0);
        return click(form, "btnCancel");
    });
    press("btnMorvaneSettings");
    EXPECT_EQ(modal.shown, 1);
    EXPECT_THAT(prompts.messages, ElementsAre("Wachtwoord incorrect!"));
}

TEST_F(SupportScreen, OkOnTheSyncTablesEmptiesExactlyTheTickedTables)
{
    // Every sync event gets a time, so afterwards the emptied tables can be picked out as the
    // events whose time was cleared.
    fx.exec("insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project');"
            "insert into tbl_answers (ans_id) values (1);"
            "insert into tbl_app_document_kinds (adk_id, adk_description) values (7, 'Onderhoud');"
            "insert into tbl_document_group_kinds (dgk_id) values (3);"
            "update syncevents set eventtime_ins='2021-06-01 10:00:00'");
    // Three tables are ticked; the fourth, tbl_document_group_kinds, is unticked and must keep its
    // row.
    const std::set<std::string> ticked = {"tbl_relation_kinds", "tbl_answers", "tbl_app_document_kinds"};
    enterServiceCode();
    modal.scripts.push_back([&](platform::ModalForm& form) {
        auto& maintenance = dynamic_cast<TFrmDeleteRemoteData&>(form);
        // The form opens on the sync tab with every row ticked.
        EXPECT_EQ(maintenance.TabControl1()->currentWidget(), maintenance.tiSyncTables());
        for (int i = 0; i < maintenance.lstSyncEvents()->count(); ++i) {
            QCheckBox* box = maintenance.syncEventRow(i)->syncEventCheck;
            EXPECT_TRUE(box->isChecked());
            box->setChecked(ticked.count(box->text().toStdString()) > 0);
            // The shown text may be anything: the table comes from the row.
            box->setText("Tabel " + QString::number(i));
        }
        return click(form, "btnOk");
    });
    press("btnMorvaneSettings");
    EXPECT_EQ(modal.shown, 2);
    EXPECT_THAT(prompts.messages, ElementsAre("Succesvol verwijderd!"));
    EXPECT_EQ(rows("tbl_relation_kinds"), 0);
    EXPECT_EQ(rows("tbl_answers"), 0);
    EXPECT_EQ(rows("tbl_app_document_kinds"), 0);
    EXPECT_EQ(rows("tbl_document_group_kinds"), 1);
    // Each emptied table has its event time cleared; they are listed in name order by the query.
    EXPECT_THAT(column(fx.connection->DbCon,
                       "select dataset from syncevents where eventtime_ins is null order by "
                       "dataset"),
                ElementsAre("tbl_answers", "tbl_app_document_kinds", "tbl_relation_kinds"));
}

TEST_F(SupportScreen, OnlyOkOnTheSyncTablesTabEmptiesTables)
{
    fx.exec("insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project')");
    struct Case {
        const char* label;
        bool queryTab;
        const char* button;
    };
    // OK pressed while the query-generator tab (index 1) is current and Cancel on the sync tab
    // both leave the row in place and show no message.
    for (const Case& c : {Case{"query generator tab", true, "btnOk"}, Case{"cancel", false, "btnCancel"}}) {
        SCOPED_TRACE(c.label);
        enterServiceCode();
        // Capturing c by reference is fine because the script runs inside press, within the same
        // loop iteration.
        modal.scripts.push_back([&](platform::ModalForm& form) {
            auto& maintenance = dynamic_cast<TFrmDeleteRemoteData&>(form);
            if (c.queryTab)
                maintenance.TabControl1()->setCurrentIndex(1);
            return click(form, c.button);
        });
        press("btnMorvaneSettings");
        EXPECT_EQ(rows("tbl_relation_kinds"), 1);
        EXPECT_THAT(prompts.messages, IsEmpty());
    }
}

TEST_F(SupportScreen, AMaintenanceListThatCannotBeMadeIsReportedAndNotShown)
{
    // Without syncevents the list cannot be built. The message begins with the fixed text followed
    // by the database's error, and only the code dialog was shown.
    fx.exec("drop table syncevents");
    enterServiceCode();
    press("btnMorvaneSettings");
    EXPECT_EQ(modal.shown, 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_THAT(prompts.messages[0], StartsWith("Error maken datalijst no such table"));
}

TEST_F(SupportScreen, AFailureWhileEmptyingIsReportedAfterTheTablesBeforeIt)
{
    // The trigger aborts any delete from tbl_relation_kinds with the text "refused", which the
    // message must carry.
    fx.exec("insert into tbl_answers (ans_id) values (1);"
            "insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project');"
            "create trigger refuse before delete on tbl_relation_kinds begin select raise(abort, 'refused'); "
            "end;");
    enterServiceCode();
    // OK is pressed without touching the boxes, relying on every row being ticked when the form
    // opens, so every table with rows is tried.
    modal.scripts.push_back([](platform::ModalForm& form) { return click(form, "btnOk"); });
    press("btnMorvaneSettings");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_THAT(prompts.messages[0], StartsWith("Error verwijderen data"));
    EXPECT_THAT(prompts.messages[0], HasSubstr("refused"));
    // Tables are emptied in name order: tbl_answers comes before the refusing table, which keeps its row.
    EXPECT_EQ(rows("tbl_answers"), 0);
    EXPECT_EQ(rows("tbl_relation_kinds"), 1);
}

// The screens that the side menu opens: the profile, connection, settings and info screens, loaded from
// and stored into a real profile database, and the menu items that open them.
#include "core/data/Profiles.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/data/un_GeneralMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Database.h"
#include "gui/admin/frm_ConnectionSettings.h"
#include "gui/admin/frm_DeleteRemoteData.h"
#include "gui/admin/frm_Info.h"
#include "gui/admin/frm_Password.h"
#include "gui/admin/frm_ProfileScreen.h"
#include "gui/admin/frm_Settings.h"
#include "gui/admin/frm_Support.h"
#include "gui/main/frame_Menu.h"
#include "gui/main/frm_VisitReportList.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/DigitsOnly.h"
#include "gui/platform/KeyboardAvoidance.h"
#include "gui/platform/ScreenStack.h"
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/GlobalScope.h"
#include "support/LoopbackPort.h"
#include "support/gui_CreateProfile.h"
#include "support/gui_DigitsOnly.h"
#include "support/gui_Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

// Reads the text of the line edit with the given object name under the form; the support helper
// child<> does the lookup.
QString textOf(QWidget* form, const char* name)
{
    return child<QLineEdit>(form, name)->text();
}

// Puts text straight into the named line edit rather than typing it key by key. Tests that check
// what typing lets through use QTest::keyClicks instead.
void setText(QWidget* form, const char* name, const QString& text)
{
    child<QLineEdit>(form, name)->setText(text);
}

// A connection module with the profile "Test" 2021 current and a screen stack the screens go onto.
struct AdminScreens : ::testing::Test {
    // Declared first because members are built in declaration order. The references below point
    // into it, so they can only be bound after it exists.
    ProfileFixture fx;
    // The connection module the screens use. Its current profile is the one whose configuration
    // StoreConfigOption and GetConfigOption read and write.
    TdmDatabaseConnection& con = *fx.connection;
    // The fake runner for modal forms. Each pushed script answers the next form shown, and shown
    // counts how many forms were opened.
    FakeModalRunner& modal = fx.services.modal;
    // Collects every message shown through the prompts service, so a test can check which messages
    // appeared, in order, or that none did.
    std::vector<std::string>& messages = fx.services.prompts.messages;
    // Held by pointer so the destructor can free the window and its screens explicitly, before the
    // profile fixture is torn down.
    std::unique_ptr<qtplatform::ScreenStack> window = std::make_unique<qtplatform::ScreenStack>();
    qtplatform::ScreenStack& stack = *window;

    AdminScreens()
    {
        // Runs before any screen is built, so every test starts from the same reset texts.
        resettranslationstrings();
        stack.resize(400, 700);
        // Registers two back-office years, 2016 and 2017. The year-conversion and new-profile
        // tests rely on 2017 being present and on there being a second year.
        con.AddHXVersion(2016, 32, 6, 87);
        con.AddHXVersion(2017, 1, 1, 1);
    }
    ~AdminScreens() override
    {
        // The screens close (and store) while the profile database is still there.
        window.reset();
        // Screens removed from the stack are freed with deleteLater. Delivering the pending
        // deferred deletes here makes them go while the profile database still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Puts the application-wide colour style back, so a test that pressed another style button
        // does not hand that style on to the next test.
        qtplatform::applyColourStyle(qtplatform::ColourStyle::Red);
    }

    // Opens the screen as the side menu does and runs its activation.
    template <typename Screen> Screen* open()
    {
        // The stack takes ownership once TAdminScreen::open has placed the screen on it. The raw
        // pointer stays valid until the screen closes.
        auto* screen = new Screen();
        TAdminScreen::open(screen);
        // The screen loads what it shows when it is activated, so fields are read only after this
        // call.
        stack.activateTop();
        return screen;
    }
    // Presses the back button; the screen is freed afterwards.
    void back(TAdminScreen* screen)
    {
        // The QPointer turns null once the screen is deleted. A screen that refuses to close
        // leaves it set and fails the check.
        QPointer<TAdminScreen> guard(screen);
        child<QToolButton>(screen, "Button1")->click();
        // The screen is freed with deleteLater, so the deferred delete has to be delivered before
        // the guard can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
    }
    // Adds a profile with its database file, without making it current.
    int addProfile(const std::string& name, int year, const std::string& style = "red")
    {
        // The database file is made first, so the profile registered next already has its file in
        // place. The new profile's id is returned.
        makeProfileDatabase(fx.dataPath(ProfileDatabaseName(name, year)));
        return con.AddProfile(ProfileDatabaseName(name, year), name, year, style);
    }
    std::string storedIn(const std::string& databaseName, const std::string& key)
    {
        // Opens the named database file on its own connection. This lets a test read a profile
        // that is not current, for example after a profile change.
        platform::Connection db(fx.dataPath(databaseName));
        platform::Query q(db, "select conf_value from Configurations where conf_key=:k");
        q.param("k", key);
        q.open();
        return q.eof() ? "<none>" : q.field("conf_value").asString();
    }
    void storeConnection(const std::string& account, const std::string& device, const std::string& host,
                         const std::string& port, const std::string& transport)
    {
        // StoreConfigOption takes the value first and the key second. The five keys are written
        // into the current profile's Configurations.
        StoreConfigOption(account, "accountid");
        StoreConfigOption(device, "mobiledeviceid");
        StoreConfigOption(host, "host");
        StoreConfigOption(port, "port");
        StoreConfigOption(transport, "transport");
    }
};

} // namespace

// ---- Profile screen ----

TEST_F(AdminScreens, TheProfileScreenShowsTheCurrentProfileAndPressesItsStyle)
{
    // The stored connection is what the screen's DeviceId, Host, Port and Transport must report on
    // each pass.
    storeConnection("1234", "17", "office.local", "8096", "https");
    struct Case {
        const char* style;
        const char* pressed;
    };
    // An unknown style leaves the button that was pressed before.
    auto* screen = open<TfrmProfileScreen>();
    // The order matters: "purple" comes right after "green" and expects sbGreen still pressed,
    // because an unknown style presses nothing new.
    for (const Case& c : {Case{"blue", "sbBlue"}, Case{"green", "sbGreen"}, Case{"purple", "sbGreen"},
                          Case{"red", "sbRed"}}) {
        SCOPED_TRACE(c.style);
        // The style is changed behind the screen's back, and screenActivated then reloads it, as a
        // return to the screen would.
        con.UpdateProfileStyle(c.style);
        screen->screenActivated();
        EXPECT_EQ(textOf(screen, "edtProfileName"), "Test");
        EXPECT_EQ(textOf(screen, "edtProfileYear"), "2021");
        EXPECT_EQ(textOf(screen, "edtDatabaseName"), "Test2021.sqlite3");
        // Checks all three buttons on each pass, so exactly the expected one is checked and the
        // other two are not.
        for (const char* b : {"sbRed", "sbBlue", "sbGreen"})
            EXPECT_EQ(child<QToolButton>(screen, b)->isChecked(), std::string(b) == c.pressed) << b;
        EXPECT_EQ(screen->DeviceId(), "17");
        EXPECT_EQ(screen->Host(), "office.local");
        EXPECT_EQ(screen->Port(), "8096");
        EXPECT_EQ(screen->Transport(), "https");
        // Showing the style stores nothing.
        EXPECT_EQ(con.Profile()->Style(), c.style);
    }
    // None of the four styles, including the unknown one, leads to a message.
    EXPECT_THAT(messages, IsEmpty());
}

TEST_F(AdminScreens, AStyleButtonStoresItsStyleAtOnce)
{
    // Each click is checked both in memory and in the profiles table, so the style is written at
    // once and not only on close.
    auto* screen = open<TfrmProfileScreen>();
    for (const char* b : {"sbGreen", "sbBlue", "sbRed"}) {
        SCOPED_TRACE(b);
        child<QToolButton>(screen, b)->click();
        const std::string expected = b == std::string("sbGreen")  ? "green"
                                     : b == std::string("sbBlue") ? "blue"
                                                                  : "red";
        EXPECT_EQ(con.Profile()->Style(), expected);
        // Reads the profiles database directly, past the cached profile object, to prove the row
        // itself changed.
        platform::Query q(con.ProfileCon, "select style from profiles where name='Test'");
        q.open();
        EXPECT_EQ(q.field("style").asString(), expected);
    }
}

TEST_F(AdminScreens, YearConversionIsOfferedOnlyWithASecondBackOfficeYear)
{
    // With the fixture's two back-office years, the conversion button is shown.
    EXPECT_FALSE(open<TfrmProfileScreen>()->findChild<QPushButton*>("btnYearConversion")->isHidden());
    // A separate connection module that knows only one back-office year.
    TdmDatabaseConnection one;
    one.AddHXVersion(2017, 1, 1, 1);
    TfrmProfileScreen* screen = nullptr;
    {
        // The scope swaps the global connection module only while the screen is built, because the
        // screen decides at construction whether to show the button.
        const GlobalScope onlyOne(dmDatabaseConnection, &one);
        screen = new TfrmProfileScreen();
    }
    EXPECT_TRUE(child<QPushButton>(screen, "btnYearConversion")->isHidden());
    // This screen never went onto the stack, so nothing else frees it.
    delete screen;
}

TEST_F(AdminScreens, NewProfileOffersTheCurrentConnectionAndCancelKeepsTheScreen)
{
    storeConnection("1234", "17", "office.local", "8096", "https");
    auto* screen = open<TfrmProfileScreen>();
    // The script checks what the new-profile dialog offers: device, host, port and transport come
    // from the stored connection, while the account starts empty. It then cancels.
    modal.scripts.push_back([](platform::ModalForm& form) {
        QWidget* dlg = dialogOf(form);
        EXPECT_EQ(textOf(dlg, "edtDevice"), "17");
        EXPECT_EQ(textOf(dlg, "edtHost"), "office.local");
        EXPECT_EQ(textOf(dlg, "edtPort"), "8096");
        EXPECT_EQ(textOf(dlg, "edtAccount"), "");
        EXPECT_EQ(child<QComboBox>(dlg, "cbTransport")->currentText(), "https");
        return click(form, "mbCancel");
    });
    child<QPushButton>(screen, "btnNewProfile")->click();
    EXPECT_EQ(modal.shown, 1);
    // Cancelling must not ask the terminator to end the program, and it leaves the screen on top
    // with the current profile unchanged.
    EXPECT_EQ(fx.services.terminator.calls, 0);
    EXPECT_EQ(stack.top(), screen);
    EXPECT_EQ(con.Profile()->Name(), "Test");
}

TEST_F(AdminScreens, ANewProfileOnAFullDiskIsReportedAndTheScreenKeepsTheCurrentProfile)
{
    auto* screen = open<TfrmProfileScreen>();
    {
        // Inside this block the data directory's disk is full. The scope ends before the checks,
        // so the checks run with space again.
        const FullDisk full(fx.services.dataDir.path(), 4096);
        // The default script fills in the dialog for the profile Noord of year 2017 and confirms
        // it.
        modal.scripts.push_back(createProfileScript());
        child<QPushButton>(screen, "btnNewProfile")->click();
    }
    // The failure shows exactly one message. It names the action and the underlying database
    // error.
    EXPECT_THAT(messages, ElementsAre("Profiel aanmaken: De schijf is vol; maak ruimte vrij en probeer het "
                                      "opnieuw (database or disk is full)"));
    // A failed creation leaves neither the database file nor a registered profile behind, and the
    // screen still shows Test.
    EXPECT_FALSE(fs::exists(fx.dataPath("Noord2017.sqlite3")));
    EXPECT_EQ(con.GetProfileByName("Noord"), nullptr);
    EXPECT_EQ(textOf(screen, "edtProfileName"), "Test");
    EXPECT_EQ(textOf(screen, "edtDatabaseName"), "Test2021.sqlite3");
}

TEST_F(AdminScreens, ANewProfileIsShownAtOnce)
{
    storeConnection("1234", "17", "office.local", "8096", "http");
    auto* screen = open<TfrmProfileScreen>();
    // The connection is left as the dialog offers it.
    modal.scripts.push_back(createProfileScript(
        {.colourButton = "sbBlue", .account = "77", .device = nullptr, .host = nullptr, .port = nullptr}));
    child<QPushButton>(screen, "btnNewProfile")->click();
    EXPECT_EQ(textOf(screen, "edtProfileName"), "Noord");
    EXPECT_EQ(textOf(screen, "edtProfileYear"), "2017");
    EXPECT_EQ(textOf(screen, "edtDatabaseName"), "Noord2017.sqlite3");
    EXPECT_TRUE(child<QToolButton>(screen, "sbBlue")->isChecked());
    // The new profile is current now, so GetConfigOption reads its configuration: the account
    // typed into the dialog and the host carried over.
    EXPECT_EQ(GetConfigOption("accountid"), "77");
    EXPECT_EQ(GetConfigOption("host"), "office.local");
}

TEST_F(AdminScreens, YearConversionNeedsAnAccountWhoseSuccessorIsAnAccount)
{
    auto* screen = open<TfrmProfileScreen>();
    // The message for an account that is not a whole number from 1 to 2147483647.
    const std::string mend =
        "Jaar conversie is niet mogelijk. Pas de connectie instellingen aan:\nVul bij Account "
        "een getal van 1 tot en met 2147483647 in!";
    struct Case {
        const char* account;
        std::string message; // empty: the dialog opens
    };
    // "2147483647" passes the account check, but adding one would exceed the limit, so it gets the
    // second message. "2147483646" plus one is 2147483647 and may go on.
    const Case cases[] = {
        {"", mend},
        {"12a", mend},
        {"abc", mend},
        {"0", mend},
        {"2147483647",
         "Jaar conversie is niet mogelijk: het account van het nieuwe profiel zou groter worden dan "
         "2147483647!"},
        {"1234", ""},
        {"2147483646", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        // The counters are reset on each case, so every case is checked on its own.
        messages.clear();
        modal.shown = 0;
        StoreConfigOption(c.account, "accountid");
        child<QPushButton>(screen, "btnYearConversion")->click();
        // The dialog opens only for the two usable accounts. No script is pushed for it, and no
        // profile is added in any case.
        EXPECT_EQ(modal.shown, c.message.empty() ? 1 : 0);
        if (c.message.empty()) {
            EXPECT_THAT(messages, IsEmpty());
        } else {
            EXPECT_THAT(messages, ElementsAre(c.message));
        }
        EXPECT_EQ(con.Profile()->Name(), "Test");
        EXPECT_EQ(con.Profiles().size(), 1u);
    }
}

TEST_F(AdminScreens, AYearConversionStoresTheNextAccountAndShowsTheNewProfile)
{
    storeConnection("1234", "17", "office.local", "8096", "https");
    auto* screen = open<TfrmProfileScreen>();
    modal.scripts.push_back([](platform::ModalForm& form) {
        setText(dialogOf(form), "edtProfileName", "Test");
        // Keeps the name Test. The database name then comes from the year the dialog offers, which
        // gives Test2017.sqlite3.
        return click(form, "btnOk");
    });
    child<QPushButton>(screen, "btnYearConversion")->click();
    EXPECT_EQ(textOf(screen, "edtDatabaseName"), "Test2017.sqlite3");
    // The new profile gets the old account plus one: 1234 becomes 1235. The transport is carried
    // over unchanged.
    EXPECT_EQ(GetConfigOption("accountid"), "1235");
    EXPECT_EQ(GetConfigOption("transport"), "https");
}

TEST_F(AdminScreens, DeleteProfileRemovesTheChosenOtherProfile)
{
    addProfile("Zuid", 2017);
    auto* screen = open<TfrmProfileScreen>();
    // Queues the answer yes for the confirmation question that follows the choice in the dialog.
    fx.services.prompts.answers.push_back(platform::mrYes);
    modal.scripts.push_back([](platform::ModalForm& form) {
        // Picks the row whose text contains Zuid, so the profile deleted is the other one and not
        // the current Test.
        auto* list = child<QListWidget>(dialogOf(form), "lstProfiles");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().contains("Zuid"))
                list->setCurrentRow(i);
        return click(form, "mbOk");
    });
    child<QPushButton>(screen, "btnDeleteProfile")->click();
    EXPECT_EQ(con.GetProfileByName("Zuid"), nullptr);
    EXPECT_EQ(textOf(screen, "edtProfileName"), "Test");
}

TEST_F(AdminScreens, TheDeleteQuestionSaysHowManyReportsTheOfficeHasNotConfirmed)
{
    const std::string plain = "Weet u zeker dat u profiel Zuid2017.sqlite3 wilt verwijderen";
    // A report made on the device (local 1) or from the office (local 0), with its status.
    auto report = [](int id, int local, int state) {
        return "insert into tbl_visitreport_sendque (vrs_id, vrs_relation, vrs_document_kind, "
               "vrs_local_made, "
               "vrs_state) values (" +
               std::to_string(id) + ", 100, 7, " + std::to_string(local) + ", " + std::to_string(state) +
               ");";
    };
    struct Case {
        const char* name;
        std::string sql; // run on the profile's database; empty for none
        bool garbage;    // the database file holds no database
        std::string question;
        std::string kept = {}; // the name under which the file is kept; empty when it is deleted
    };
    // Builds the expected question for a file that cannot be read. It contains the file's path,
    // the reason, the name under which the file is kept aside, and the plain question at the end.
    const auto unreadable = [&](const std::string& reason, const std::string& sequence) {
        return "Het databasebestand van dit profiel kan niet worden gelezen:\n" +
               fx.dataPath("Zuid2017.sqlite3") + "\n" + reason +
               "\n\nDaarom is niet bekend hoeveel bezoekverslagen het bevat waarvan het kantoor de ontvangst "
               "nog niet heeft bevestigd. Het wordt niet verwijderd, maar bewaard als:\n" +
               fx.dataPath("Zuid2017.sqlite3.onleesbaar-20210615103000" + sequence) + "\n\n" + plain;
    };
    // In "several", six reports are inserted. The office report with status 1 is left out, as in
    // the second case, which gives 5 and the plural wording.
    const Case cases[] = {
        {.name = "no reports", .sql = "", .garbage = false, .question = plain},
        {.name = "office reports that were not finished here",
         .sql = report(11, 0, 0) + report(12, 0, 1) + report(13, 2, 1),
         .garbage = false,
         .question = plain},
        {.name = "a concept made here",
         .sql = report(-1, 1, 1),
         .garbage = false,
         .question = "Dit profiel bevat 1 bezoekverslag waarvan het kantoor de ontvangst nog niet heeft "
                     "bevestigd; het wordt met het profiel verwijderd.\n\n" +
                     plain},
        {.name = "a finished office report",
         .sql = report(11, 0, 2),
         .garbage = false,
         .question = "Dit profiel bevat 1 bezoekverslag waarvan het kantoor de ontvangst nog niet heeft "
                     "bevestigd; het wordt met het profiel verwijderd.\n\n" +
                     plain},
        {.name = "a report whose commit the office has not answered",
         .sql = report(-1, 1, 2) + "insert into Configurations (conf_key, conf_value) values "
                                   "('pendingcommit_-1', 'T-1');",
         .garbage = false,
         .question = "Dit profiel bevat 1 bezoekverslag waarvan het kantoor de ontvangst nog niet heeft "
                     "bevestigd; het wordt met het profiel verwijderd.\n\n" +
                     plain},
        {.name = "several",
         .sql = report(-1, 1, 0) + report(-2, 1, 2) + report(-3, 1, 3) + report(11, 0, 1) + report(12, 0, 2) +
                report(13, 0, 3),
         .garbage = false,
         .question = "Dit profiel bevat 5 bezoekverslagen waarvan het kantoor de ontvangst nog niet heeft "
                     "bevestigd; ze worden met het profiel verwijderd.\n\n" +
                     plain},
        // What cannot be read is kept aside, named by the time of the question (the second beside the first).
        {.name = "a database without the report table",
         .sql = "drop table tbl_visitreport_sendque;",
         .garbage = false,
         .question = unreadable(
             "Het is geen database van een profiel: de tabel tbl_visitreport_sendque ontbreekt.", ""),
         .kept = "Zuid2017.sqlite3.onleesbaar-20210615103000"},
        {.name = "a file that is no database",
         .sql = "",
         .garbage = true,
         .question = unreadable("Het bestand is geen database.", "-2"),
         .kept = "Zuid2017.sqlite3.onleesbaar-20210615103000-2"},
    };
    // One screen is used for all cases, since each delete leaves the current profile Test shown.
    auto* screen = open<TfrmProfileScreen>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zuid is made afresh on each pass, because the previous case deleted it.
        addProfile("Zuid", 2017);
        if (!c.sql.empty())
            platform::runScript(fx.dataPath("Zuid2017.sqlite3"), c.sql);
        if (c.garbage)
            writeGarbage(fx.dataPath("Zuid2017.sqlite3"));
        // Only this case's question may be in the list, and one yes is queued for it.
        fx.services.prompts.questions.clear();
        fx.services.prompts.answers.push_back(platform::mrYes);
        modal.scripts.push_back([](platform::ModalForm& form) {
            auto* list = child<QListWidget>(dialogOf(form), "lstProfiles");
            // The list shows each profile as "year: name". findItems with an exact match picks the
            // Zuid row.
            list->setCurrentItem(list->findItems("2017: Zuid", Qt::MatchExactly).value(0));
            return click(form, "mbOk");
        });
        child<QPushButton>(screen, "btnDeleteProfile")->click();
        // Exactly one question is asked, with the count or the unreadable notice in front of the
        // plain question.
        EXPECT_THAT(fx.services.prompts.questions, ElementsAre(c.question));
        // Yes deletes the profile with its database all the same, or keeps a database it cannot read.
        EXPECT_EQ(con.GetProfileByName("Zuid"), nullptr);
        // The original file name is gone in every case. For the unreadable cases, the file
        // survives under the kept name.
        EXPECT_FALSE(fs::exists(fx.dataPath("Zuid2017.sqlite3")));
        if (!c.kept.empty()) {
            EXPECT_TRUE(fs::is_regular_file(fx.dataPath(c.kept)));
        }
    }
    EXPECT_EQ(textOf(screen, "edtProfileName"), "Test");
}

TEST(AdminScreensWithoutProfile, TheProfileScreenShowsEmptyFieldsAndStillOffersANewProfile)
{
    // Built without a current profile.
    ProfileFixture fx(false);
    fx.connection->AddHXVersion(2016, 32, 6, 87);
    fx.connection->AddHXVersion(2017, 1, 1, 1);
    TfrmProfileScreen screen;
    screen.screenActivated();
    // With no profile, all three fields stay empty and the screen raises no error.
    for (const char* edit : {"edtProfileName", "edtProfileYear", "edtDatabaseName"})
        EXPECT_EQ(textOf(&screen, edit), "") << edit;
    EXPECT_TRUE(child<QPushButton>(&screen, "btnNewProfile")->isEnabled());
    // Year conversion and the style buttons need a profile, so they stay disabled until one
    // exists.
    EXPECT_FALSE(child<QPushButton>(&screen, "btnYearConversion")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(&screen, "sbGreen")->isEnabled());

    // Leaving year and colour as nullptr keeps the dialog's own defaults. The other fields are
    // filled with 1 so the dialog can be confirmed.
    fx.services.modal.scripts.push_back(createProfileScript(
        {.year = nullptr, .colourButton = nullptr, .account = "1", .device = "1", .host = "1", .port = "1"}));
    child<QPushButton>(&screen, "btnNewProfile")->click();
    EXPECT_EQ(textOf(&screen, "edtProfileName"), "Noord");
    // Creating the profile from this screen enables what needs a profile.
    EXPECT_TRUE(child<QPushButton>(&screen, "btnYearConversion")->isEnabled());
    EXPECT_THAT(fx.services.prompts.messages, IsEmpty());
}

// ---- Connection settings ----

TEST_F(AdminScreens, TheConnectionScreenShowsTheStoredValues)
{
    struct Case {
        const char* transport;
        const char* shown;
    };
    // Only an exact "https" selects https. "HTTPS" in capitals and an empty value both show http.
    for (const Case& c :
         {Case{"https", "https"}, Case{"http", "http"}, Case{"HTTPS", "http"}, Case{"", "http"}}) {
        SCOPED_TRACE(c.transport);
        storeConnection("1234", "17", "office.local", "8096", c.transport);
        auto* screen = open<TfrmConnectionSettings>();
        EXPECT_EQ(textOf(screen, "edtAccount"), "1234");
        EXPECT_EQ(textOf(screen, "edtDevice"), "17");
        EXPECT_EQ(textOf(screen, "edtHost"), "office.local");
        EXPECT_EQ(textOf(screen, "edtPort"), "8096");
        EXPECT_EQ(child<QComboBox>(screen, "cbTransport")->currentText(), c.shown);
        // Removes the screen without the back button, so the next pass opens a fresh one on the
        // newly stored values.
        stack.pop(screen);
    }
    auto* screen = open<TfrmConnectionSettings>();
    for (const char* edit : {"edtAccount", "edtDevice", "edtHost", "edtPort"})
        EXPECT_TRUE(child<QLineEdit>(screen, edit)->isClearButtonEnabled()) << edit;
    EXPECT_EQ(child<QLineEdit>(screen, "edtAccount")->placeholderText(), "Account");
    EXPECT_EQ(child<QLineEdit>(screen, "edtPort")->placeholderText(), "Poort");
    // The transport list holds exactly two choices.
    EXPECT_EQ(child<QComboBox>(screen, "cbTransport")->count(), 2);
}

TEST_F(AdminScreens, TheConnectionScreenStoresWhatWasTypedWhenItCloses)
{
    storeConnection("1234", "17", "office.local", "8096", "http");
    struct Case {
        const char *account, *device, *host, *port;
        int transport;
    };
    // Values are stored exactly as typed, leading zeros and spaces included. An empty host and
    // port are accepted, as long as account and device are usable numbers.
    const Case cases[] = {
        {"99", "5", "other.host", "443", 1},
        {"2147483647", "1", "", "", 0},
        {"007", "2147483647", " spaced ", "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        auto* screen = open<TfrmConnectionSettings>();
        setText(screen, "edtAccount", c.account);
        setText(screen, "edtDevice", c.device);
        setText(screen, "edtHost", c.host);
        setText(screen, "edtPort", c.port);
        child<QComboBox>(screen, "cbTransport")->setCurrentIndex(c.transport);
        // Nothing is stored before the screen closes.
        EXPECT_NE(GetConfigOption("host"), c.host);
        back(screen);
        EXPECT_EQ(GetConfigOption("accountid"), c.account);
        EXPECT_EQ(GetConfigOption("mobiledeviceid"), c.device);
        EXPECT_EQ(GetConfigOption("host"), c.host);
        EXPECT_EQ(GetConfigOption("port"), c.port);
        // Index 1 of the transport list is stored as https and index 0 as http.
        EXPECT_EQ(GetConfigOption("transport"), c.transport ? "https" : "http");
    }
}

TEST_F(AdminScreens, TheWheelTurnsTheTransportOnlyWithTheFocus)
{
    storeConnection("1234", "17", "office.local", "8096", "http");
    // The window is shown so the combo box can take focus for the wheel check.
    stack.show();
    auto* screen = open<TfrmConnectionSettings>();
    EXPECT_TRUE(turnsOnlyWithFocus(child<QComboBox>(screen, "cbTransport"), -120));
    back(screen);
    // The stored value changed from http to https, so the turn made while focused took effect and
    // was stored on close.
    EXPECT_EQ(GetConfigOption("transport"), "https");
}

TEST_F(AdminScreens, TheConnectionTestReportsWhetherTheHostAnswers)
{
    // One loopback port with a listener and one without, so the test needs no outside host.
    LoopbackPort listening(true), closed(false);
    struct Case {
        const char* label;
        std::string host, port;
        const char* message;
    };
    const Case cases[] = {
        {"listening", "127.0.0.1", listening.text(), "Test succesvol!"},
        {"closed port", "127.0.0.1", closed.text(), "Geen Connectie met host!"},
        {"letters", "127.0.0.1", "abc", "Geen Connectie met host!"},
        {"empty port", "127.0.0.1", "", "Geen Connectie met host!"},
        {"port 0", "127.0.0.1", "0", "Geen Connectie met host!"},
        {"port 65536", "127.0.0.1", "65536", "Geen Connectie met host!"},
        {"empty host", "", listening.text(), "Geen Connectie met host!"},
    };
    // The stored values differ from the typed ones, which shows the test uses what is on the
    // screen.
    storeConnection("1", "2", "stored.host", "1", "http");
    auto* screen = open<TfrmConnectionSettings>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        messages.clear();
        setText(screen, "edtHost", QString::fromStdString(c.host));
        // Shown as a stored port would be: letters cannot be typed there.
        qtplatform::showStoredText(child<QLineEdit>(screen, "edtPort"), QString::fromStdString(c.port));
        // Every bad port, whether empty, letters, 0 or 65536, gives the same failure message as a
        // closed port or an empty host.
        child<QPushButton>(screen, "btnTestConnection")->click();
        EXPECT_THAT(messages, ElementsAre(c.message));
        // The test stores nothing, and what was typed stays after the message.
        EXPECT_EQ(GetConfigOption("host"), "stored.host");
        EXPECT_EQ(textOf(screen, "edtPort").toStdString(), c.port);
    }
    // Coming back to the screen keeps what was typed as well.
    screen->screenActivated();
    EXPECT_EQ(textOf(screen, "edtHost"), "");
    EXPECT_EQ(textOf(screen, "edtPort").toStdString(), listening.text());
    stack.pop(screen);
}

TEST_F(AdminScreens, TheConnectionTestSaysThatAnAccountOrDeviceNumberCannotBeUsed)
{
    LoopbackPort listening(true);
    struct Case {
        const char *account, *device, *message;
    };
    const Case cases[] = {
        {"1a", "17", "Vul bij Account een getal van 1 tot en met 2147483647 in!"},
        {"", "17", "Vul bij Account een getal van 1 tot en met 2147483647 in!"},
        {"1", "T3", "Vul bij Device een getal van 1 tot en met 2147483647 in!"},
        {"1", "2147483648", "Vul bij Device een getal van 1 tot en met 2147483647 in!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + "/" + c.device);
        // Stored so, by an older profile or by hand, and shown as stored.
        storeConnection(c.account, c.device, "127.0.0.1", listening.text(), "http");
        auto* screen = open<TfrmConnectionSettings>();
        // An unusable stored number is shown as stored, not corrected.
        EXPECT_EQ(textOf(screen, "edtAccount"), c.account);
        EXPECT_EQ(textOf(screen, "edtDevice"), c.device);
        messages.clear();
        QTest::mouseClick(child<QPushButton>(screen, "btnTestConnection"), Qt::LeftButton);
        // The number check comes before any connection attempt, and its message is prefixed with
        // the general refusal.
        EXPECT_THAT(
            messages,
            ElementsAre(std::string("De connectie instellingen kunnen niet gebruikt worden:\n") + c.message));
        // Mended, the same test reaches the host.
        setText(screen, "edtAccount", "1");
        setText(screen, "edtDevice", "17");
        messages.clear();
        QTest::mouseClick(child<QPushButton>(screen, "btnTestConnection"), Qt::LeftButton);
        EXPECT_THAT(messages, ElementsAre("Test succesvol!"));
        // With account and device mended, the screen may close.
        back(screen);
    }
}

TEST_F(AdminScreens, TheConnectionFieldsTakeDigitsOnlyAndHostTakesAnyText)
{
    storeConnection("1234", "17", "office.local", "8096", "http");
    stack.show();
    auto* screen = open<TfrmConnectionSettings>();
    // The helper checks that these three fields accept only digits.
    for (const char* field : {"edtAccount", "edtDevice", "edtPort"}) {
        SCOPED_TRACE(field);
        expectDigitsOnly(child<QLineEdit>(screen, field));
    }
    auto* host = child<QLineEdit>(screen, "edtHost");
    host->clear();
    // The host field lets letters, digits, dashes and dots through unchanged.
    QTest::keyClicks(host, "kantoor-1.example");
    EXPECT_EQ(host->text(), "kantoor-1.example");
    stack.hide();
}

TEST_F(AdminScreens, TheConnectionScreenRefusesToCloseWithoutAnAccountAndDeviceNumber)
{
    storeConnection("1234", "17", "office.local", "8096", "http");
    struct Case {
        const char *field, *typed, *message;
    };
    const char* account = "Vul bij Account een getal van 1 tot en met 2147483647 in!";
    const char* device = "Vul bij Device een getal van 1 tot en met 2147483647 in!";
    // Empty, zero and numbers above 2147483647 are refused for both fields, including an
    // eleven-digit device number.
    const Case cases[] = {
        {"edtAccount", "", account}, {"edtAccount", "0", account}, {"edtAccount", "2147483648", account},
        {"edtDevice", "", device},   {"edtDevice", "0", device},   {"edtDevice", "99999999999", device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        stack.show(); // the last screen that closes closes the window
        // A QPointer is used because a screen that does close is deleted, and the checks must see
        // whether that happened.
        QPointer<TAdminScreen> screen = open<TfrmConnectionSettings>();
        auto* field = child<QLineEdit>(screen, c.field);
        field->clear();
        QTest::keyClicks(field, c.typed);
        setText(screen, "edtHost", "other.host");
        messages.clear();
        QTest::mouseClick(child<QToolButton>(screen, "Button1"), Qt::LeftButton);
        // Delivers any deferred delete, so a closed screen would already be gone by the ASSERT.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(screen.isNull());
        EXPECT_EQ(stack.top(), screen);
        EXPECT_THAT(messages, ElementsAre(c.message));
        // The refused text stays in the field, so the user can correct it.
        EXPECT_EQ(textOf(screen, c.field), c.typed);
        // Nothing is stored, not even the other fields.
        EXPECT_EQ(GetConfigOption("host"), "office.local");
        EXPECT_EQ(GetConfigOption("accountid"), "1234");
        EXPECT_EQ(GetConfigOption("mobiledeviceid"), "17");

        // Mended, the screen closes and stores.
        field->clear();
        QTest::keyClicks(field, "42");
        back(screen);
        // The case's field picks which key must now hold 42. The host typed earlier is stored
        // along with it.
        EXPECT_EQ(GetConfigOption(std::string(c.field) == "edtAccount" ? "accountid" : "mobiledeviceid"),
                  "42");
        EXPECT_EQ(GetConfigOption("host"), "other.host");
        // Puts the usable connection back for the next case.
        storeConnection("1234", "17", "office.local", "8096", "http");
    }
    // A stored number that cannot be used keeps the screen open too, until it is mended.
    StoreConfigOption("", "mobiledeviceid");
    stack.show();
    QPointer<TAdminScreen> screen = open<TfrmConnectionSettings>();
    messages.clear();
    // Closing the whole window asks the top screen too. Its refusal keeps the window visible and
    // the screen on top.
    stack.close();
    EXPECT_TRUE(stack.isVisible());
    EXPECT_EQ(stack.top(), screen);
    EXPECT_THAT(messages, ElementsAre(device));
    // The field holds the empty stored value, so typing 5 makes it "5".
    QTest::keyClicks(child<QLineEdit>(screen, "edtDevice"), "5");
    back(screen);
    EXPECT_EQ(GetConfigOption("mobiledeviceid"), "5");
    stack.hide();
}

TEST_F(AdminScreens, EnterMovesToTheNextConnectionField)
{
    auto* screen = open<TfrmConnectionSettings>();
    stack.show();
    // Key events reach the focused field only in the active window.
    QApplication::setActiveWindow(&stack);
    child<QLineEdit>(screen, "edtAccount")->setFocus();
    const char* order[] = {"edtAccount", "edtDevice", "edtHost", "edtPort"};
    for (int i = 0; i + 1 < 4; ++i) {
        SCOPED_TRACE(order[i]);
        ASSERT_TRUE(child<QLineEdit>(screen, order[i])->hasFocus());
        // Odd steps press PageDown and even steps press Return: Return on account and host,
        // PageDown on device. Both move on to the next field.
        QTest::keyClick(child<QLineEdit>(screen, order[i]), i % 2 ? Qt::Key_PageDown : Qt::Key_Return);
        EXPECT_TRUE(child<QLineEdit>(screen, order[i + 1])->hasFocus());
    }
    stack.hide();
}

TEST_F(AdminScreens, TheFocusedConnectionFieldStaysAboveTheKeyboard)
{
    auto* screen = open<TfrmConnectionSettings>();
    stack.show();
    QWidget* port = child<QLineEdit>(screen, "edtPort");
    port->setFocus();
    // The bottom edge of the port field in the screen's coordinates. It moves when the screen is
    // offset.
    auto bottom = [&] { return port->mapTo(screen, QPoint(0, port->height())).y(); };
    const int portBottom = bottom();
    // The keyboard is placed so that its top edge lies 40 pixels above the bottom of the port
    // field.
    const int kbTop = portBottom - 40;
    const QPoint topLeft = screen->mapToGlobal(QPoint(0, kbTop));
    // The keyboard's corners are given in global coordinates, 400 wide and 300 high, starting at
    // that top edge.
    fx.services.device.showKeyboard(
        {double(topLeft.x()), double(topLeft.y()), double(topLeft.x() + 400), double(topLeft.y() + 300)});
    EXPECT_TRUE(screen->keyboardAvoidance()->FNeedOffset());
    // The screen shifts up by just enough that the field's bottom meets the keyboard's top.
    EXPECT_EQ(bottom(), kbTop);

    fx.services.device.hideKeyboard();
    EXPECT_FALSE(screen->keyboardAvoidance()->FNeedOffset());
    // Hiding the keyboard removes the offset, and the field returns to where it was.
    EXPECT_EQ(bottom(), portBottom);
    stack.hide();
}

TEST_F(AdminScreens, AChangeOfProfileClosesTheOpenScreenIntoItsOwnProfile)
{
    storeConnection("1234", "17", "office.local", "8096", "http");
    const int test = con.Profile()->Id();
    addProfile("Zuid", 2017);
    struct Case {
        const char* label;
        std::function<TAdminScreen*()> open;
        const char *field, *key;
    };
    // Each case pairs a screen with a field and the configuration key that field is stored under.
    const Case cases[] = {
        {"connection", [this] { return open<TfrmConnectionSettings>(); }, "edtHost", "host"},
        {"settings", [this] { return open<TfrmSettings>(); }, "edtPhotoSize", "ResizePercent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The previous case switched to Zuid, so Test is made current again before the screen
        // opens.
        con.SetProfile(con.GetProfileById(test));
        QPointer<TAdminScreen> screen = c.open();
        setText(screen, c.field, "typed");
        // Changing the profile closes the open screen. Its values go into the profile it was
        // opened for, not the new one.
        con.SetProfile(con.GetProfileByName("Zuid"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(screen.isNull());
        // setText bypasses typing, so even the word "typed" lands in the photo size field and is
        // stored.
        EXPECT_EQ(storedIn("Test2021.sqlite3", c.key), "typed");
        EXPECT_EQ(storedIn("Zuid2017.sqlite3", c.key), "<none>");
    }
    EXPECT_THAT(messages, IsEmpty());
}

// ---- Settings ----

TEST_F(AdminScreens, TheSettingsScreenShowsTheStoredSettingsAndSwitches)
{
    struct Case {
        const char *photoSize, *signController, *photoFile;
        bool signChecked, fileChecked;
    };
    // Only an exact lowercase "true" checks a box. The photo size is shown as stored, even when it
    // is empty or not a number.
    const Case cases[] = {
        {.photoSize = "50",
         .signController = "true",
         .photoFile = "false",
         .signChecked = true,
         .fileChecked = false},
        {.photoSize = "",
         .signController = "True",
         .photoFile = "true",
         .signChecked = false,
         .fileChecked = true},
        {.photoSize = "abc",
         .signController = "",
         .photoFile = "TRUE",
         .signChecked = false,
         .fileChecked = false},
    };
    // Disables the week-number switch, so the list must show that one unchecked.
    fx.exec("update tbl_homescreen_settings set enabled=0 where id=4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signController);
        StoreConfigOption(c.photoSize, "ResizePercent");
        StoreConfigOption(c.signController, "signController");
        StoreConfigOption(c.photoFile, "photofile");
        // Reset on each pass, so the check below sees whether building the list wrote it.
        StoreConfigOption("false", "SettingsChanged");
        auto* screen = open<TfrmSettings>();
        EXPECT_EQ(textOf(screen, "edtPhotoSize"), c.photoSize);
        EXPECT_EQ(child<QCheckBox>(screen, "checkSignController")->isChecked(), c.signChecked);
        EXPECT_EQ(child<QCheckBox>(screen, "chkPhotoByFile")->isChecked(), c.fileChecked);
        QStringList switches;
        for (int i = 0; i < screen->lstHomeScreenSettings()->count(); ++i) {
            QListWidgetItem* item = screen->lstHomeScreenSettings()->item(i);
            // Each row is described as its tag, its switch text and its checked state, where 1 is
            // checked and 0 is not.
            switches << QString("%1 %2 %3")
                            .arg(item->data(TfrmSettings::TagRole).toInt())
                            .arg(screen->switchBox(i)->text())
                            .arg(screen->switchBox(i)->isChecked());
            EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable);
        }
        // The rows keep the stored order 5, 7, 1, 8, 4 rather than sorting by tag.
        EXPECT_EQ(switches, QStringList({"5 Datum gereed 1", "7 Documenttype 1", "1 Relatienaam 1",
                                         "8 Relatiesoort en relatienummer 1", "4 Weeknummer 0"}));
        // Building the list writes nothing.
        EXPECT_EQ(GetConfigOption("SettingsChanged"), "false");
        back(screen);
        // A capitalised "True" was shown unchecked and is stored as "false".
        EXPECT_EQ(GetConfigOption("signController"), c.signChecked ? "true" : "false");
        EXPECT_EQ(GetConfigOption("photofile"), c.fileChecked ? "true" : "false");
        EXPECT_EQ(GetConfigOption("ResizePercent"), c.photoSize);
    }
}

TEST_F(AdminScreens, ASwitchIsStoredWithSettingsChangedTheMomentItChanges)
{
    StoreConfigOption("false", "SettingsChanged");
    auto* screen = open<TfrmSettings>();
    // Row 4 holds the switch tagged 4, the week number. The ASSERT guards that pairing before the
    // click.
    QCheckBox* week = screen->switchBox(4);
    ASSERT_EQ(week->property("tag").toInt(), 4);
    week->click();
    // The click writes the switch's row at once, without waiting for the screen to close.
    EXPECT_EQ(scalar(con.DbCon, "select enabled from tbl_homescreen_settings where id=4"), 0);
    EXPECT_EQ(GetConfigOption("SettingsChanged"), "true");
    week->click();
    EXPECT_EQ(scalar(con.DbCon, "select enabled from tbl_homescreen_settings where id=4"), 1);
    // SettingsChanged stays "true" after switching back; it is not cleared when the value returns.
    EXPECT_EQ(GetConfigOption("SettingsChanged"), "true");
    // The other switches stay as they were.
    EXPECT_EQ(scalar(con.DbCon, "select count(*) from tbl_homescreen_settings where enabled=1"), 5);
}

TEST_F(AdminScreens, TheSettingsScreenStoresTypedSettingsWhenItCloses)
{
    auto* screen = open<TfrmSettings>();
    // Types into the empty photo size, since the fixture's profile has no value stored for it.
    QTest::keyClicks(child<QLineEdit>(screen, "edtPhotoSize"), "150");
    child<QCheckBox>(screen, "checkSignController")->setChecked(true);
    child<QCheckBox>(screen, "chkPhotoByFile")->setChecked(true);
    // Still empty while the screen is open, so typed settings are held until close.
    EXPECT_EQ(GetConfigOption("ResizePercent"), "");
    back(screen);
    EXPECT_EQ(GetConfigOption("ResizePercent"), "150");
    EXPECT_EQ(GetConfigOption("signController"), "true");
    EXPECT_EQ(GetConfigOption("photofile"), "true");
}

TEST_F(AdminScreens, ThePhotoSizeTakesOnlyAWholeNumber)
{
    struct Case {
        const char* typed;
        const char* pasted;
        const char* shown;
    };
    // Typed characters that are not digits are dropped one by one, so "12a,5-x" becomes "125". A
    // paste holding anything but digits is rejected whole, so "2.5" after "1" leaves "1".
    const Case cases[] = {{"75", "", "75"},  {"12a,5-x", "", "125"}, {"", "33", "33"},
                          {"1", "2.5", "1"}, {"", "abc", ""},        {"-5 %", "", "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + c.pasted);
        StoreConfigOption("", "ResizePercent");
        auto* screen = open<TfrmSettings>();
        auto* field = child<QLineEdit>(screen, "edtPhotoSize");
        QTest::keyClicks(field, c.typed);
        if (*c.pasted) {
            // Pasting goes through the system clipboard and the usual Ctrl+V shortcut.
            QGuiApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(field->text(), c.shown);
        back(screen);
        // What the field shows is exactly what is stored on close.
        EXPECT_EQ(GetConfigOption("ResizePercent"), c.shown);
    }
}

TEST_F(AdminScreens, SwitchDescriptionsAreTranslatedButOrderedAsStored)
{
    TdmLanguage english("en");
    // English is in force for as long as this scope lasts.
    const LanguageScope language(&english);
    auto* screen = open<TfrmSettings>();
    QStringList texts;
    for (int i = 0; i < screen->lstHomeScreenSettings()->count(); ++i)
        texts << screen->switchBox(i)->text();
    // The texts are translated but keep the stored row order, not the order of the translated
    // words.
    EXPECT_EQ(texts, QStringList({"Date ready", "Documenttype", "Relation name", "Relation kind and number",
                                  "Week number"}));
    // Removed while the English language is still in force.
    stack.pop(screen);
}

TEST_F(AdminScreens, NoSwitchRowsShowAnEmptyList)
{
    // Removes every switch row from the profile database.
    fx.exec("delete from tbl_homescreen_settings");
    auto* screen = open<TfrmSettings>();
    EXPECT_EQ(screen->lstHomeScreenSettings()->count(), 0);
    EXPECT_THAT(messages, IsEmpty());
}

// ---- Side menu and info screen ----

namespace {

// The program's window with the main screen and the one profile "Test" of the given year.
struct MainWindow {
    // Declared first, so the services outlive the window the screens use.
    FakeServices services;
    std::unique_ptr<qtplatform::ScreenStack> stack = std::make_unique<qtplatform::ScreenStack>();
    TFrmVisitReportList* main = nullptr;

    explicit MainWindow(int year)
    {
        resettranslationstrings();
        // Puts the program's databases into the fake data directory before the profile is
        // registered.
        installDatabases(services.dataDir.path());
        const std::string db = "Test" + std::to_string(year) + ".sqlite3";
        // Registers Test as profile 1, with a database named after the given year, for example
        // Test2017.sqlite3 for 2017.
        platform::runScript(services.dataDir.file("profiles.sqlite3"),
                            "insert into profiles (id, name, databasename, year) values (1, 'Test', '" + db +
                                "', " + std::to_string(year) + ");");
        makeProfileDatabase(services.dataDir.file(db));
        // Stores account and device number 1, so the connection values on the profile are usable
        // numbers.
        platform::runScript(services.dataDir.file(db),
                            "insert into Configurations (conf_key, conf_value) values "
                            "('accountid', '1'), ('mobiledeviceid', '1');");
        // The device id the info screen must show.
        services.device.deviceId = "device-42";
        stack->resize(400, 700);
        main = new TFrmVisitReportList(nullptr, QSize(400, 700));
        stack->push(main);
        // Activates the main screen, as starting the program would.
        stack->activateTop();
    }
    ~MainWindow()
    {
        // Frees the window and its screens, then delivers their deferred deletes while the
        // services still exist.
        stack.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void clickItem(const char* name)
    {
        // Looks the menu item up by name. The ASSERT stops the test if it is missing.
        QListWidgetItem* item = main->frameMenu1()->item(name);
        ASSERT_NE(item, nullptr);
        // Emits the list's signal directly, as a user's click on that item would.
        emit main->frameMenu1()->lstMenuItems()->itemClicked(item);
    }
};

} // namespace

TEST(MenuItems, EachItemOpensItsScreen)
{
    MainWindow w(2017);
    struct Case {
        const char* item;
        const char* screen;
    };
    const Case cases[] = {
        {"lbiProfileForm", "TfrmProfileScreen"},
        {"lbiInfoForm", "TfrmInfo"},
        {"lbiConnectionForm", "TfrmConnectionSettings"},
        {"lbiSettingsForm", "TfrmSettings"},
        {"lbiSupportForm", "TfrmSupport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Opens the side menu before each item, because choosing an item hides it again.
        w.main->btnMenuClick();
        w.clickItem(c.item);
        // The chosen screen lies on top of the main screen, so the stack holds exactly two
        // screens.
        ASSERT_EQ(w.stack->count(), 2);
        EXPECT_STREQ(w.stack->top()->metaObject()->className(), c.screen);
        EXPECT_FALSE(w.main->MenuSwipe().ShowMenu());
        w.stack->activateTop();
        // The back button closes the admin screen and leaves only the main screen, ready for the
        // next item.
        child<QToolButton>(w.stack->top(), "Button1")->click();
        EXPECT_EQ(w.stack->count(), 1);
    }
    EXPECT_THAT(w.services.prompts.messages, IsEmpty());
}

TEST(MenuItems, UpdateAppDoesNothing)
{
    MainWindow w(2017);
    // The item is clicked without opening the menu first. It must change nothing at all.
    w.clickItem("lbiUpdateApp");
    EXPECT_EQ(w.stack->count(), 1);
    EXPECT_THAT(w.services.device.openedUrls, IsEmpty());
    EXPECT_THAT(w.services.prompts.messages, IsEmpty());
}

TEST(MenuItems, TheInfoScreenShowsTheVersionsOfTheProfileYear)
{
    struct Case {
        int year;
        const char* hxVersion;
    };
    // Each year from the fixture's list is shown as its four parts joined by dots. 2018 is not
    // among them, so the info screen shows the unsupported-year text instead.
    for (const Case& c : {Case{2017, "2017.1.1.1"}, Case{2016, "2016.32.6.87"},
                          Case{2018, "Profiel jaar niet meer ondersteund!"}}) {
        SCOPED_TRACE(c.year);
        // A fresh window per year, since the profile's year is fixed when it is built.
        MainWindow w(c.year);
        w.clickItem("lbiInfoForm");
        QWidget* info = w.stack->top();
        EXPECT_EQ(textOf(info, "edtAppName"), "Bezoekverslagen");
        EXPECT_EQ(textOf(info, "edtAppVersion").toStdString(), GetAppVersion());
        EXPECT_EQ(textOf(info, "edtHxVersion"), c.hxVersion);
        EXPECT_EQ(textOf(info, "edtUDID"), "device-42");
        for (const char* edit : {"edtAppName", "edtAppVersion", "edtHxVersion", "edtUDID"})
            EXPECT_TRUE(child<QLineEdit>(info, edit)->isReadOnly()) << edit;
    }
}

TEST(InfoWithoutProfile, ShowsNoVersionAndDoesNotFail)
{
    // No current profile.
    ProfileFixture fx(false);
    fx.connection->AddHXVersion(2017, 1, 1, 1);
    fx.services.device.deviceId = "device-42";
    TframeMenu menu;
    // Without a main window, the menu item opens the info screen as a top-level window of its own.
    // It is found among the visible top-level widgets.
    menu.lbiInfoFormClick();
    QWidget* info = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TfrmInfo") && w->isVisible())
            info = w;
    ASSERT_NE(info, nullptr);
    // With no profile, neither the version nor the application name is shown. The device id still
    // comes from the device service.
    EXPECT_EQ(textOf(info, "edtHxVersion"), "");
    EXPECT_EQ(textOf(info, "edtAppName"), "");
    EXPECT_EQ(textOf(info, "edtUDID"), "device-42");
    EXPECT_THAT(fx.services.prompts.messages, IsEmpty());
    // Closes and frees the info window, so it does not stay among the top-level widgets for later
    // tests.
    info->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AdminScreens, EachScreenShowsItsTexts)
{
    struct Case {
        const char* screen;
        std::function<QWidget*()> make;
        std::vector<std::pair<const char*, const char*>> texts;
    };
    // Each screen is built on its own, without opening it, and its widgets are checked by object
    // name against the Dutch texts.
    const Case cases[] = {
        {"profile",
         [] { return new TfrmProfileScreen(); },
         {{"lblTitle", "Profiel"},
          {"lblProfileName", "Profielnaam:"},
          {"lblProfileYear", "Profieljaar:"},
          {"lblDatabaseName", "Databasenaam:"},
          {"lblStyle", "Stijl:"},
          {"sbRed", "Rood"},
          {"sbBlue", "Blauw"},
          {"sbGreen", "Groen"},
          {"lblStyleColour", "Stijl kleur:"},
          {"btnYearConversion", "Jaar conversie"},
          {"btnNewProfile", "Nieuw profiel"},
          {"btnDeleteProfile", "Verwijder profiel"}}},
        {"connection",
         [] { return new TfrmConnectionSettings(); },
         {{"lblTitle", "Connectie"},
          {"lblAccount", "Account:"},
          {"lblDevice", "Device:"},
          {"lblHost", "Host:"},
          {"lblPort", "Poort:"},
          {"lblTransport", "Transport:"},
          {"btnTestConnection", "Test connectie"}}},
        {"settings",
         [] { return new TfrmSettings(); },
         {{"lblTitle", "Instellingen"},
          {"lblDocumentSettings", "Document instellingen:"},
          {"lblPhotoSize", "Foto grootte %:"},
          {"chkPhotoByFile", "Foto's in files opslaan"},
          {"checkSignController", "Handtekening controleur/uitvoerder"},
          {"lblHomeScreenSettings", "Homescreen instellingen:"}}},
        {"info",
         [] { return new TfrmInfo(); },
         {{"lblTitle", "Info"},
          {"lblAppName", "App:"},
          {"lblAppVersion", "Versie:"},
          {"lblHxVersion", "Geschikt vanaf MV versie:"},
          {"lblUDID", "Unique device id:"}}},
        {"support",
         [] { return new TfrmSupport(); },
         {{"Label1", "Support"},
          {"Label2", "Telefoon:"},
          {"Label5", "Email:"},
          {"Label4", "Website:"},
          {"Label3", "TeamViewer:"},
          {"btnMorvaneSettings", "Morvane Instellingen"},
          {"btnBackupLocal", "Backup lokaal"},
          {"btnBackupOffice", "Backup naar kantoor"},
          {"btnBackupTaldix", "Backup naar Taldix"}}},
        {"password",
         [] { return new TfrmPassword(); },
         {{"Label1", "Wachtwoord"}, {"btnOk", "Ok"}, {"btnCancel", "Cancel"}}},
        {"maintenance",
         [] { return new TFrmDeleteRemoteData(); },
         {{"Label1", "Selecteer data om te verwijderen"},
          {"lblTable", "Tabel"},
          {"lblColumn", "Kolom"},
          {"lblValue", "Waarde"},
          {"btnDelete", "Verwijderen"},
          {"btnOk", "Ok"},
          {"btnCancel", "Cancel"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // The unique_ptr frees each form when its case ends.
        std::unique_ptr<QWidget> form(c.make());
        for (const auto& [name, text] : c.texts)
            EXPECT_EQ(child(form.get(), name)->property("text").toString(), QString::fromUtf8(text)) << name;
    }
    TFrmDeleteRemoteData maintenance;
    // The two tabs of the maintenance screen, checked in their order.
    EXPECT_EQ(maintenance.TabControl1()->tabText(0), "Sync tables");
    EXPECT_EQ(maintenance.TabControl1()->tabText(1), "Query generator");
    TfrmPassword password;
    // The password field gives its hint as a placeholder text rather than as a label.
    EXPECT_EQ(child<QLineEdit>(&password, "edtPass")->placeholderText(), "Wachtwoord");
}

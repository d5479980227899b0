// The main screen: connecting a profile at its first activation, the profile's colour style, the
// report list per layout and home-screen switches, the search, the refresh on later activations and
// the screen stack that activates it. The form builds its own data modules on the temporary Data
// folder of the fake services.
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Database.h"
#include "core/reports/dm_Data.h"
#include "gui/MainScreenFixture.h"
#include "gui/main/VisitReportListModel.h"
#include "gui/main/frame_Menu.h"
#include "gui/main/frm_VisitReportList.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/ScreenStack.h"
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/gui_CreateProfile.h"
#include "support/gui_Widgets.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using E = TVisitReportElement;

// Report 5's start date cannot be read, so that its row cannot be built.
static const std::string kUnreadableDate =
    "update tbl_visitreport_sendque set vrs_plan_date='garbage' where vrs_id=5;";

// ---- Start-up ----

TEST_F(MainScreen, TheTestSizesGiveThePhoneAndTheTabletLayout)
{
    // The primary screen can be null when no display is present, so the assert stops the test
    // before the orientation is read for the failure message below.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The layout choice must not depend on orientation: for both values the phone size gives the
    // phone layout and the tablet size gives the other one.
    for (bool portrait : {true, false}) {
        EXPECT_TRUE(TFrmVisitReportList::IsPhoneLayout(portrait, kPhone.width(), kPhone.height()));
        EXPECT_FALSE(TFrmVisitReportList::IsPhoneLayout(portrait, kTablet.width(), kTablet.height()));
    }
    // The screen's reported orientation goes into the failure message, so a wrong layout can be
    // traced to how the platform reports the screen.
    EXPECT_TRUE(open(kPhone).Phone()) << "orientation " << int(screen->orientation());
    EXPECT_FALSE(open(kTablet).Phone());
}

TEST_F(MainScreen, TheTitleIsCentredOverTheWholeToolBar)
{
    addTestProfile();
    // Each of these widths leaves room to centre the title. The phone size, where it does not fit,
    // is checked after the loop.
    for (const QSize size : {kTablet, QSize(600, 800), QSize(480, 800)}) {
        SCOPED_TRACE(size.width());
        // Each start builds a new form at the given size. It is shown so that the layouts give
        // real geometry to measure.
        start(size).show();
        auto* bar = child(form.get(), "ToolBar2");
        auto* title = child<QLabel>(form.get(), "ToolBarLabel");
        ASSERT_EQ(bar->width(), size.width());
        EXPECT_EQ(title->text(), "Bezoekverslagen");
        // The label sits inside nested layouts, so its rectangle is mapped into the bar's
        // coordinates before its centre is compared with the bar's centre.
        const QRect shown(title->mapTo(bar, QPoint(0, 0)), title->size());
        // One pixel of slack covers odd widths. For example, a 161-pixel title at x 160 in a
        // 480-pixel bar centres at 240.5 against 240.
        EXPECT_NEAR(shown.x() + shown.width() / 2.0, bar->width() / 2.0, 1);
        // A width below the size hint would mean the label was squeezed and its text cut.
        EXPECT_GE(shown.width(), title->sizeHint().width()) << "the title is cut";
    }
    // Where the bar is too narrow to centre it, the title stays whole and clear of the buttons.
    start(kPhone).show();
    // On the phone the centring gives way, and only the width and the room between the buttons are
    // checked.
    auto* title = child<QLabel>(form.get(), "ToolBarLabel");
    const QRect shown(title->mapTo(child(form.get(), "ToolBar2"), QPoint(0, 0)), title->size());
    EXPECT_GE(shown.width(), title->sizeHint().width()) << "the title is cut";
    // The buttons' geometry is in their parent's coordinates. It is compared with the title mapped
    // into the bar.
    EXPECT_GE(shown.left(), child(form.get(), "btnMenu")->geometry().right());
    EXPECT_LE(shown.right(), child(form.get(), "btnSync")->geometry().left());
}

TEST_F(MainScreen, WithoutProfilesTheFirstActivationCreatesOneAndListsItsReports)
{
    // The new profile is copied from the template: what the template holds is listed.
    exec("default.sqlite3", kMasterData + reportSql(1, 100, 7, 1));
    // Modal scripts are taken in order, one per shown dialog. This one fills in and accepts the
    // create-profile dialog that the first activation opens.
    services.modal.scripts.push_back(createProfileScript());
    TFrmVisitReportList& f = start();

    // One modal only: with no profiles, the create dialog is shown and no picker comes before or
    // after it.
    EXPECT_EQ(services.modal.shown, 1);
    EXPECT_EQ(services.terminator.calls, 0);
    EXPECT_TRUE(services.prompts.messages.empty());
    // StartUp turns false once the first activation has done its work, whatever the outcome.
    EXPECT_FALSE(f.StartUp());
    ASSERT_NE(dmDatabaseConnection->Profile(), nullptr);
    EXPECT_EQ(dmDatabaseConnection->Profile()->DatabaseName(), "Noord2017.sqlite3");
    // The created profile's style gives the green style book, unlike the default used for unknown
    // styles in the colour-style test.
    EXPECT_EQ(f.StyleBook(), "StyleGreen");
    // Only report 1 was put in the template, so the new profile's list holds just that tag.
    EXPECT_EQ(tags(), Tags({1}));
    EXPECT_EQ(f.frameMenu1()->itemText("lbiProfile"), "2017: Noord");
    EXPECT_EQ(f.frameMenu1()->itemDetail("lbiProfile"), "Noord2017.sqlite3");
    // The host setting is readable through the configuration once the new profile is open.
    EXPECT_EQ(GetConfigOption("host"), "office.local");

    // A later activation must not open the create dialog again: the count stays at 1.
    f.screenActivated();
    EXPECT_EQ(services.modal.shown, 1);
}

TEST_F(MainScreen, CancellingTheFirstProfileEndsTheProgramAndLeavesAnEmptyList)
{
    // No script is queued, so the create dialog closes without a profile. That ends the program
    // through the terminator, exactly once.
    TFrmVisitReportList& f = start();
    EXPECT_EQ(services.modal.shown, 1);
    EXPECT_EQ(services.terminator.calls, 1);
    EXPECT_EQ(dmDatabaseConnection->Profile(), nullptr);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_FALSE(f.StartUp());

    // Neither an activation nor an explicit list build without a profile may retry the dialog, end
    // the program a second time or prompt.
    f.screenActivated();
    f.CreateMainList();
    EXPECT_EQ(services.modal.shown, 1);
    EXPECT_EQ(services.terminator.calls, 1);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(services.prompts.messages.empty());
}

TEST_F(MainScreen, OneProfileIsConnectedWithoutADialog)
{
    // With exactly one profile the connection is made directly, with no picker and no messages.
    addTestProfile();
    TFrmVisitReportList& f = start();
    EXPECT_EQ(services.modal.shown, 0);
    EXPECT_THAT(services.prompts.messages, ElementsAre());
    EXPECT_FALSE(f.StartUp());
    ASSERT_NE(dmDatabaseConnection->Profile(), nullptr);
    EXPECT_EQ(dmDatabaseConnection->Profile()->Name(), "Test");
    // The list is in ascending id order, so the report with id -2 comes first.
    EXPECT_EQ(tags(), Tags({-2, 1, 2, 3}));
    EXPECT_EQ(f.frameMenu1()->itemText("lbiProfile"), "2021: Test");
    EXPECT_EQ(f.frameMenu1()->itemDetail("lbiProfile"), kTestDb);
    // The activity log is given the main list's name while the list is built.
    EXPECT_THAT(services.activity.messages, testing::Contains("Hoofdlijst"));

    // Closing frees the program's data modules.
    form.reset();
    // Destroying the form clears the global data-module pointers right away, not only at a later
    // event.
    EXPECT_EQ(dmDatabaseConnection, nullptr);
    EXPECT_EQ(dmData, nullptr);
}

TEST_F(MainScreen, SeveralProfilesAreOfferedInThePicker)
{
    // Noord is added first, but the picker lists Alfa (2020) first. Row 1 therefore selects Noord,
    // whose database holds report 5.
    addProfile(1, "Noord", 2021, "blue", "Noord2021.sqlite3");
    addProfile(2, "Alfa", 2020, "red", "Alfa2020.sqlite3");
    exec("Noord2021.sqlite3", kMasterData + reportSql(5, 100, 7, 1));

    services.modal.scripts.push_back([](platform::ModalForm& dlg) {
        auto* list = child<QListWidget>(dialogOf(dlg), "lstProfiles");
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "2020: Alfa");
        list->setCurrentRow(1);
        return click(dlg, "mbOk");
    });
    TFrmVisitReportList& f = start();
    EXPECT_EQ(services.modal.shown, 1);
    EXPECT_EQ(services.terminator.calls, 0);
    ASSERT_NE(dmDatabaseConnection->Profile(), nullptr);
    EXPECT_EQ(dmDatabaseConnection->Profile()->Name(), "Noord");
    // The profile's style "blue" maps to the blue style book.
    EXPECT_EQ(f.StyleBook(), "StyleBlue");
    EXPECT_EQ(tags(), Tags({5}));
    EXPECT_EQ(f.frameMenu1()->itemText("lbiProfile"), "2021: Noord");
}

TEST_F(MainScreen, CancellingThePickerEndsTheProgram)
{
    addProfile(1, "Noord", 2021, "blue", "Noord2021.sqlite3");
    addProfile(2, "Alfa", 2020, "red", "Alfa2020.sqlite3");
    // The picker is shown but has no script, so it is cancelled. The program ends and no list is
    // built.
    TFrmVisitReportList& f = start();
    EXPECT_EQ(services.modal.shown, 1);
    EXPECT_EQ(services.terminator.calls, 1);
    EXPECT_EQ(dmDatabaseConnection->Profile(), nullptr);
    EXPECT_EQ(model().rowCount(), 0);
    // After the cancel, a further activation shows no picker again and says nothing.
    f.screenActivated();
    EXPECT_EQ(services.modal.shown, 1);
    EXPECT_TRUE(services.prompts.messages.empty());
}

// The database file name of the profile that is made unusable, used for setup, expected messages
// and folder keys.
static const char* const kZuid = "Zuid2017.sqlite3";

// A profile whose database file was moved away, or exists but is no profile's database (as a crash, a
// full disk or a mistake leaves it), used as a user would: the start says so once, naming the file and
// why, and leaves the file as it was (nothing made beside it); with no other profile the screen says
// that none is open instead of showing an empty list, and so does a synchronisation; with another the
// picker comes again. The profile screen deletes the profile after the question: its row goes, and what
// lies in its file's place (a file or a folder the program cannot read) is kept aside, byte for byte,
// under a name that says so, which the question and the message after it give. A new profile of the same
// name and year is then made and opened.
TEST_F(MainScreen, AProfileWhoseDatabaseIsMissingOrUnusableIsSaidAndCanBeDeleted)
{
    // One case per way the profile's file can be wrong. make is null when the file is simply
    // absent.
    struct Kind {
        const char* name;
        void (*make)(const std::string& path); // null: the file is moved away
        std::string reason;                    // the line after the path; empty when missing
    };
    // Missing is the first kind. The unusable kinds come from the shared support list, each with
    // its maker and the reason line the program should print.
    std::vector<Kind> kinds = {{"missing", nullptr, ""}};
    for (const UnusableProfileFile& kind : unusableProfileFiles())
        kinds.push_back({kind.name, kind.make, kind.reason});
    // Every kind runs twice, alone and beside a working profile. With n unusable kinds that gives
    // 2 × (n + 1) rounds.
    for (const Kind& kind : kinds)
        for (const bool another : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) +
                         (another ? ", with another profile" : ", the only profile"));
            // Each round starts clean: prompts are cleared and the data folder is emptied and
            // refilled. A kept-aside file from an earlier round would otherwise change the folder
            // comparisons.
            services.prompts.messages.clear();
            services.prompts.questions.clear();
            for (const auto& entry : std::filesystem::directory_iterator(services.dataDir.path()))
                std::filesystem::remove_all(entry.path());
            installDatabases(services.dataDir.path());
            // Zuid gets id 1 and, in the second variant, Noord gets id 2 with report 7 in its
            // database.
            addProfile(1, "Zuid", 2017, "red", kZuid);
            if (another) {
                addProfile(2, "Noord", 2017, "blue", "Noord2017.sqlite3");
                exec("Noord2017.sqlite3", kMasterData + reportSql(7, 100, 7, 1));
                // The picker comes twice: the unusable one first, then the other.
                for (const int row : {1, 0})
                    services.modal.scripts.push_back([row](platform::ModalForm& picker) {
                        child<QListWidget>(dialogOf(picker), "lstProfiles")->setCurrentRow(row);
                        return click(picker, "mbOk");
                    });
            }
            // The real file is moved out of the data folder so that its place is empty, and the
            // maker, if any, then puts unusable content there.
            const std::string path = dataPath(kZuid);
            // The temporary folder keeps the moved file outside the data folder for the rest of
            // the round.
            const TempDir elsewhere;
            std::filesystem::rename(path, elsewhere.file(kZuid));
            if (kind.make)
                kind.make(path);
            // The snapshot is taken before the screen starts. Later folder states are compared
            // with it to prove the start changed nothing.
            const auto before = folderState(services.dataDir.path());
            // The entries of the folder state for what lies in the file's place, and for it once kept aside.
            const std::string keptName = "Zuid2017.sqlite3.onleesbaar-20210615103000";
            // Folder keys carry a trailing slash for directories, so the expected entries need one
            // when a folder lies in the file's place.
            const std::string slash = std::filesystem::is_directory(path) ? "/" : "";
            const std::string placeEntry = kZuid + slash, keptEntry = keptName + slash;
            // Entries of the other profile are ignored, because opening it may write its own
            // files. Everything else must match the snapshot exactly.
            const auto unchanged = [&] {
                auto now = folderState(services.dataDir.path());
                if (another) // the other profile is open
                    std::erase_if(now,
                                  [](const auto& entry) { return entry.first.starts_with("Noord2017"); });
                auto then = before;
                std::erase_if(then, [](const auto& entry) { return entry.first.starts_with("Noord2017"); });
                return now == then;
            };
            // A real screen stack is used so that start-up runs through the activation the stack
            // sends once the window is shown.
            qtplatform::ScreenStack stack;
            stack.resize(kPhone);
            auto* main = new TFrmVisitReportList(nullptr, kPhone);
            stack.push(main);
            stack.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
            // Start-up runs after the window is exposed, not during the push, so the test waits
            // for StartUp to turn false.
            ASSERT_TRUE(waitFor([&] { return !main->StartUp(); }));

            // An unusable file adds a reason line after the path. A missing file is reported with
            // the path alone.
            const std::string said = kind.make
                                         ? "Het databasebestand van dit profiel kan niet worden gebruikt:\n" +
                                               path + "\n" + kind.reason
                                         : "Het databasebestand van dit profiel is niet gevonden:\n" + path;
            EXPECT_THAT(services.prompts.messages,
                        ElementsAre(said + "\n\nHet profiel is niet geopend; er is niets gewijzigd."));
            // Said once: a later activation says nothing more.
            main->screenActivated();
            EXPECT_EQ(services.prompts.messages.size(), 1u);
            // The failed start left the folder as it was. No journal or other file was created
            // beside the path.
            EXPECT_TRUE(unchanged());
            if (another) {
                // The second picker pass opened Noord, so its single report 7 is listed and the
                // no-profile label stays hidden.
                ASSERT_NE(dmDatabaseConnection->Profile(), nullptr);
                EXPECT_EQ(dmDatabaseConnection->Profile()->Name(), "Noord");
                ASSERT_EQ(main->Model()->rowCount(), 1);
                EXPECT_EQ(main->Model()->row(0).Tag, 7);
                EXPECT_TRUE(main->lstVisitReports()->isVisible());
                EXPECT_FALSE(child<QLabel>(main, "lblNoProfile")->isVisible());
            } else {
                // With no profile open, the label replaces the list. The screenshot goes to
                // SCREENSHOT_DIR, or the temp folder when that is unset.
                EXPECT_EQ(dmDatabaseConnection->Profile(), nullptr);
                EXPECT_TRUE(child<QLabel>(main, "lblNoProfile")->isVisible());
                EXPECT_FALSE(main->lstVisitReports()->isVisible());
                stack.grab().save(qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath()) +
                                  "/main_no_profile.png");
                // A synchronisation has no profile to work on, and says so.
                QTest::mouseClick(child<QToolButton>(main, "btnSync"), Qt::LeftButton);
                // The sync button reports that no profile is open and touches no files. That
                // message is popped so the later count of two holds.
                EXPECT_EQ(services.prompts.messages.back(), "Geen profiel geopend");
                EXPECT_TRUE(unchanged());
                services.prompts.messages.pop_back();
            }

            // Side menu, "Profiel", "Verwijder profiel", the profile in the picker, "Ja".
            main->MenuSwipe().SetShowMenu(true);
            ASSERT_TRUE(waitFor([&] { return main->frameMenu1()->x() == 0; }));
            QListWidget* menu = main->frameMenu1()->lstMenuItems();
            QTest::mouseClick(menu->viewport(), Qt::LeftButton, {},
                              menu->visualItemRect(main->frameMenu1()->item("lbiProfileForm")).center());
            // Clicking the profile item pushes another screen. The wait ensures the delete button
            // is looked up on that screen.
            ASSERT_TRUE(waitFor([&] { return stack.top() != main; }));
            services.modal.scripts.push_back([](platform::ModalForm& picker) {
                auto* list = child<QListWidget>(dialogOf(picker), "lstProfiles");
                // Zuid is selected by its text, not by row, because the number of rows differs
                // between the two variants.
                list->setCurrentItem(list->findItems("2017: Zuid", Qt::MatchExactly).value(0));
                return click(picker, "mbOk");
            });
            // The queued answer accepts the delete question.
            services.prompts.answers.push_back(platform::mrYes);
            QTest::mouseClick(child<QPushButton>(stack.top(), "btnDeleteProfile"), Qt::LeftButton);

            // The common last sentence of the question. Unusable kinds get an explanation and the
            // kept-aside path before it.
            const std::string question = "Weet u zeker dat u profiel Zuid2017.sqlite3 wilt verwijderen";
            const std::string kept = dataPath(keptName);
            if (kind.make) {
                EXPECT_THAT(services.prompts.questions,
                            ElementsAre("Het databasebestand van dit profiel kan niet worden gelezen:\n" +
                                        path + "\n" + kind.reason +
                                        "\n\nDaarom is niet bekend hoeveel bezoekverslagen het bevat waarvan "
                                        "het kantoor de ontvangst nog niet heeft bevestigd. Het wordt niet "
                                        "verwijderd, maar bewaard als:\n" +
                                        kept + "\n\n" + question));
                EXPECT_EQ(services.prompts.messages.back(),
                          "Profiel succesvol verwijderd!\nHet databasebestand is bewaard als:\n" + kept);
            } else {
                EXPECT_THAT(services.prompts.questions, ElementsAre(question));
                EXPECT_EQ(services.prompts.messages.back(), "Profiel succesvol verwijderd!");
            }
            // Exactly two messages: the start-up one and the deletion result.
            EXPECT_EQ(services.prompts.messages.size(), 2u);
            std::vector<std::string> left;
            // The Zuid profile is gone from the in-memory list as well as from the table below.
            for (const auto& p : dmDatabaseConnection->Profiles())
                left.push_back(p->Name());
            EXPECT_EQ(left, another ? std::vector<std::string>{"Noord"} : std::vector<std::string>{});
            {
                // The connection is scoped so that it closes at the brace, before the folder is
                // read again.
                platform::Connection profiles(dataPath("profiles.sqlite3"));
                EXPECT_EQ(scalar(profiles, "select count(*) from profiles where name = 'Zuid'"), 0);
            }
            // What lay in the file's place lies aside as it was; nothing is left in its place.
            auto now = folderState(services.dataDir.path());
            // Neither the database path nor SQLite's companion journal, WAL or shared-memory files
            // may remain at the old name.
            for (const char* beside : {"", "-journal", "-wal", "-shm"})
                EXPECT_FALSE(std::filesystem::exists(path + beside)) << beside;
            if (kind.make) {
                // The kept-aside entry holds exactly what lay in the file's place before. It is
                // then removed so the rest of the folder can be compared.
                ASSERT_TRUE(now.contains(keptEntry));
                EXPECT_EQ(now.at(keptEntry), before.at(placeEntry));
                now.erase(keptEntry);
            } else {
                // Nothing is kept aside when there was nothing in the file's place.
                EXPECT_FALSE(std::filesystem::exists(kept));
            }
            // The other profile is open, and the profiles database has lost the row.
            const auto notOfIt = [](const auto& entry) {
                return entry.first.starts_with("Noord2017") || entry.first.starts_with("profiles.sqlite3");
            };
            std::erase_if(now, notOfIt);
            auto then = before;
            // The snapshot minus the entry that lay in the file's place must equal what is left
            // now.
            std::erase_if(then,
                          [&](const auto& entry) { return notOfIt(entry) || entry.first == placeEntry; });
            EXPECT_EQ(now, then);

            // "Nieuw profiel" makes a profile of that name and year, and opens it.
            services.modal.scripts.push_back(createProfileScript({.name = "Zuid", .year = "2017"}));
            QTest::mouseClick(child<QPushButton>(stack.top(), "btnNewProfile"), Qt::LeftButton);
            ASSERT_NE(dmDatabaseConnection->Profile(), nullptr);
            EXPECT_EQ(dmDatabaseConnection->Profile()->Name(), "Zuid");
            EXPECT_EQ(dmDatabaseConnection->Profile()->Year(), 2017);
            EXPECT_TRUE(dmDatabaseConnection->DbCon.connected());
            EXPECT_EQ(GetConfigOption("host"), "office.local");
            // Creating the profile adds no message.
            EXPECT_EQ(services.prompts.messages.size(), 2u);
            if (kind.make) {
                // Creating the new database at the old path leaves the kept-aside content as it
                // was.
                EXPECT_EQ(folderState(services.dataDir.path()).at(keptEntry), before.at(placeEntry));
            }
            // Closing and flushing deferred deletes frees the form and the data modules before the
            // next round sets up its profiles.
            stack.close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// ---- Colour style ----

TEST_F(MainScreen, TheProfileStyleChoosesTheStyleBookAndTheAddButtonColour)
{
    // Each case gives a stored style, the style book it should select and the add-button colour as
    // an ARGB value.
    struct Case {
        std::string style;
        const char* book;
        std::uint32_t colour;
    };
    // "Blue" with a capital and the empty style both fall back to the red book and its colour. The
    // style match is exact.
    const Case cases[] = {{"red", "StyleRed", 0xFF008000},
                          {"blue", "StyleBlue", 0xFFFFA500},
                          {"green", "StyleGreen", 0xFFFF0000},
                          {"Blue", "StyleRed", 0xFF008000},
                          {"", "StyleRed", 0xFF008000}};
    addProfile(1, "P", 2021, "red", kTestDb);
    for (const Case& c : cases) {
        SCOPED_TRACE("style '" + c.style + "'");
        // The form is destroyed before the profiles table changes, so the next start reads the new
        // style at connection time.
        form.reset();
        // The update touches every row, which here is the single profile.
        exec("profiles.sqlite3", "update profiles set style = '" + c.style + "';");
        TFrmVisitReportList& f = start();
        ASSERT_TRUE(services.prompts.messages.empty());
        EXPECT_EQ(f.StyleBook(), c.book);
        // The style book is also applied globally, not only recorded on the form.
        EXPECT_EQ(qtplatform::styleBookName(qtplatform::currentColourStyle()), c.book);
        EXPECT_EQ(f.AddButtonColour(), c.colour);
        // QColor::name gives the colour as lowercase #rrggbb without alpha. That form must appear
        // in the selection style sheet.
        EXPECT_THAT(f.Selection1()->styleSheet().toStdString(),
                    HasSubstr(QColor::fromRgba(c.colour).name().toStdString()));
    }
}

// ---- The list ----

TEST_F(MainScreen, RowsFollowTheLayoutAndTheProfilesHomeScreenSwitches)
{
    addTestProfile();
    struct Case {
        const char* name;
        QSize size;
        // A comma-separated list of setting ids, inserted into the SQL as is.
        std::string switchesOff; // ids of tbl_homescreen_settings
        const char* style;
        int height;
        std::set<E> hidden;
        // Only the texts listed are checked. Hidden elements are covered by the visibility loop.
        std::map<E, std::string> texts; // of report 1
    };
    const std::map<E, std::string> phoneTexts = {{E::number, "Nummer: 1"},
                                                 {E::documentnumber, "Bon: N.V.T."},
                                                 {E::startdate, "Begin: 14/06/2021"},
                                                 {E::finishdate, "Einde: 20/06/2021"},
                                                 {E::document, "Onderhoud"},
                                                 {E::relation, "Bouwproject"},
                                                 {E::relationnumber, "Project: P-100"},
                                                 {E::week, "Week: 202124"}};
    // In the tablet layout the start and finish dates have no label, unlike the phone texts above.
    const std::map<E, std::string> tabletTexts = {{E::number, "Nummer: 1"},
                                                  {E::documentnumber, "Bon: N.V.T."},
                                                  {E::startdate, "14/06/2021"},
                                                  {E::finishdate, "20/06/2021"},
                                                  {E::document, "Onderhoud"},
                                                  {E::relation, "Bouwproject"},
                                                  {E::relationnumber, "Project: P-100"},
                                                  {E::week, "Week: 202124"}};
    // Switching off ids 1 and 8 hides the relation name and number. On the tablet, ids 4 and 8
    // hide the single element that holds both relation number and week.
    const Case cases[] = {
        {"phone, all on", kPhone, "", "customitemvrphone", 192, {}, phoneTexts},
        {"phone, no relation name or number",
         kPhone,
         "1,8",
         "customitemvrphone",
         120,
         {E::relation, E::relationnumber},
         {{E::week, "Week: 202124"}}},
        {"phone, all off",
         kPhone,
         "1,4,5,7,8",
         "customitemvrphone",
         48,
         {E::relation, E::relationnumber, E::week, E::finishdate, E::document},
         {{E::number, "Nummer: 1"}}},
        {"tablet, all on", kTablet, "", "customitemvr", 96, {}, tabletTexts},
        {"tablet, no week or relation number",
         kTablet,
         "4,8",
         "customitemvr",
         72,
         {E::layrelnumbweek},
         {{E::finishdate, "20/06/2021"}}},
        {"tablet, all off",
         kTablet,
         "1,4,5,7,8",
         "customitemvr",
         48,
         {E::laydocfinishdate, E::relation, E::layrelnumbweek},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        // Every switch is turned on and then the listed ones off. With none to turn off, "0" keeps
        // the IN list non-empty, which SQLite requires.
        exec(kTestDb,
             "update tbl_homescreen_settings set enabled = 1; update tbl_homescreen_settings set enabled = 0 "
             "where id in (" +
                 (c.switchesOff.empty() ? std::string("0") : c.switchesOff) + ");");
        start(c.size);
        // The test profile always holds four reports: -2, 1, 2 and 3.
        ASSERT_EQ(model().rowCount(), 4);
        const TVisitReportView& row = rowOf(1);
        EXPECT_EQ(row.StyleLookup, c.style);
        EXPECT_EQ(row.Height, c.height);
        // Every element must be visible unless the case hides it.
        for (int e = 0; e < int(kVisitReportElementCount); ++e)
            EXPECT_EQ(row.Visible(E(e)), c.hidden.count(E(e)) == 0) << ElementName(E(e));
        for (const auto& [element, text] : c.texts)
            EXPECT_EQ(row.Text(element), text) << ElementName(element);
        // The view takes the row height from the delegate.
        const QModelIndex index = form->Filter()->index(*model().rowOfTag(1), 0);
        EXPECT_EQ(form->lstVisitReports()->sizeHintForIndex(index).height(), c.height);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), "Nummer: 1");
    }
}

// The status colours are checked both in the row data and in the painted pixels.
TEST_F(MainScreen, RowsAreInIdOrderAndColouredByStatus)
{
    addTestProfile();
    TFrmVisitReportList& f = start(kTablet);
    // The default order is vrs_id ascending, which puts -2 before the positive ids.
    EXPECT_EQ(f.MainOrder(), "vrs_id");
    EXPECT_EQ(f.AscDesc(), "asc");
    ASSERT_EQ(tags(), Tags({-2, 1, 2, 3}));
    // The report with id -2 shows its number in parentheses.
    EXPECT_EQ(rowOf(-2).Text(E::number), "Nummer: (2)");
    EXPECT_EQ(rowOf(2).Text(E::documentnumber), "Bon: WO-7");

    f.show();
    QListView* view = f.lstVisitReports();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QImage painted = view->viewport()->grab().toImage();
    // ARGB background colour per tag.
    const std::map<std::int64_t, std::uint32_t> colours = {
        {-2, 0xFFFFFFFF}, {1, 0xFFFFA500}, {2, 0xFF9ACD32}, {3, 0xFFFF0000}};
    for (const auto& [tag, colour] : colours) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(rowOf(tag).BackgroundColor(), colour);
        const QRect r = view->visualRect(f.Filter()->index(*model().rowOfTag(tag), 0));
        // Every tablet row with all switches on is 96 pixels high, as in the layout test.
        ASSERT_EQ(r.height(), 96);
        // A pixel three in from the row's top-left corner is sampled, inside the painted
        // background.
        EXPECT_EQ(painted.pixelColor(r.left() + 3, r.top() + 3).rgba(), colour);
    }
}

TEST_F(MainScreen, AReportWithAMissingRelationIsListedMarkedAndNamedOnce)
{
    addTestProfile();
    // Relation 999 does not exist in the master data, but the report is still listed with
    // placeholder relation texts.
    exec(kTestDb, reportSql(5, 999, 7, 1));
    TFrmVisitReportList& f = start(kTablet);
    EXPECT_EQ(tags(), Tags({-2, 1, 2, 3, 5}));
    EXPECT_EQ(rowOf(5).Text(E::relation), "Relatie niet gevonden");
    EXPECT_EQ(rowOf(5).Text(E::relationnumber), "Relatie: 999");
    f.grab().save(qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath()) + "/main_relation_not_found.png");
    // The missing relation is named once, with the report id and the relation id.
    EXPECT_EQ(services.prompts.messages,
              std::vector<std::string>{"Bezoekverslag 5: Relatie niet gevonden (999)"});

    // Reactivating does not repeat the message.
    f.screenActivated();
    EXPECT_EQ(services.prompts.messages.size(), 1u);
}

TEST_F(MainScreen, AReportWhoseRowCannotBeBuiltIsLeftOutAndReportedOnce)
{
    addTestProfile();
    // Report 5 gets an unreadable plan date, so its row cannot be built and is left out while the
    // others stay.
    exec(kTestDb, reportSql(5, 100, 7, 1) + kUnreadableDate);
    TFrmVisitReportList& f = start();
    EXPECT_EQ(tags(), Tags({-2, 1, 2, 3}));
    // The list is built by the profile switch, which wraps the error once more.
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    // The error passes through two wrappers: the row build, then the profile switch that triggered
    // the build.
    EXPECT_THAT(services.prompts.messages[0],
                StartsWith("Error selecting profile Error creating documentview"));
    // The message carries the offending value, so the broken report can be found.
    EXPECT_THAT(services.prompts.messages[0], HasSubstr("garbage"));

    f.screenActivated();
    EXPECT_EQ(services.prompts.messages.size(), 1u);
}

TEST_F(MainScreen, AReportThatCannotBeListedInANewProfileKeepsTheProfilesConnectionValues)
{
    // The template holds a good report and a broken one. The new profile copies both.
    exec("default.sqlite3",
         kMasterData + reportSql(1, 100, 7, 1) + reportSql(5, 100, 7, 1) + kUnreadableDate);
    services.modal.scripts.push_back(createProfileScript());
    start();
    ASSERT_NE(dmDatabaseConnection->Profile(), nullptr);
    EXPECT_EQ(dmDatabaseConnection->Profile()->DatabaseName(), "Noord2017.sqlite3");
    EXPECT_EQ(tags(), Tags({1}));
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    EXPECT_THAT(services.prompts.messages[0],
                StartsWith("Error selecting profile Error creating documentview"));
    // The connection values from the template survive the failed list build in the new profile.
    for (const auto& [key, value] : {std::pair{"host", "office.local"},
                                     {"port", "8096"},
                                     {"mobiledeviceid", "17"},
                                     {"accountid", "1234"}})
        EXPECT_EQ(GetConfigOption(key), value) << key;
}

TEST_F(MainScreen, AFailingRebuildAfterANewReportIsReportedOnce)
{
    addTestProfile();
    TFrmVisitReportList& f = start();
    ASSERT_TRUE(services.prompts.messages.empty());

    // Reports 5 (broken) and 6 are added together. The rebuild must keep 6 and leave out 5.
    exec(kTestDb, reportSql(5, 100, 7, 1) + kUnreadableDate + reportSql(6, 100, 7, 1));
    f.setNewDocument(true);
    f.screenActivated();
    EXPECT_EQ(tags(), Tags({-2, 1, 2, 3, 6}));
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    // This message lacks the profile-switch prefix, because the rebuild came from an activation,
    // not from a switch.
    EXPECT_THAT(services.prompts.messages[0], StartsWith("Error creating documentview"));
    // The new-document flag is cleared even though the rebuild failed, so the next activation does
    // not rebuild again.
    EXPECT_FALSE(f.NewDocument());

    // Returning to the screen without a change neither rebuilds nor repeats the message.
    f.screenActivated();
    EXPECT_EQ(services.prompts.messages.size(), 1u);
}

// ---- Search ----

TEST_F(MainScreen, TheSearchBoxFiltersOnTheSearchTextIgnoringCase)
{
    addTestProfile();
    TFrmVisitReportList& f = start();
    auto* box = child<QLineEdit>(&f, "SearchBox2");
    // The view shows the filter model, not the row model.
    EXPECT_EQ(f.lstVisitReports()->model(), f.Filter());
    struct Case {
        const char* typed;
        Tags shown;
    };
    // "jansen" matches -2 and 2, "(2)" only the bracketed number of -2, and "202124" every row by
    // its week. The upper-case entries show the match ignores case.
    const Case cases[] = {
        {"bouwPROJECT", {1}}, {"jansen", {-2, 2}},       {"pdv", {3}},    {"wo-7", {2}}, {"(2)", {-2}},
        {"CONTROLE", {2, 3}}, {"202124", {-2, 1, 2, 3}}, {"nergens", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // keyClicks appends, so the box is cleared before each case.
        box->clear();
        QTest::keyClicks(box, c.typed);
        ASSERT_EQ(box->text(), c.typed);
        EXPECT_EQ(visibleTags(), c.shown);
        EXPECT_EQ(f.Filter()->rowCount(), int(c.shown.size()));
    }
    // Clearing the box shows every row again. The underlying model kept its four rows throughout.
    box->clear();
    EXPECT_EQ(visibleTags(), Tags({-2, 1, 2, 3}));
    EXPECT_EQ(model().rowCount(), 4);

    // The search stays on through a refreshed row and a rebuild.
    QTest::keyClicks(box, "jansen");
    // Report -2 gets relation 100 and no longer matches "jansen". Report 10 with relation 200 is
    // added and, once the list is rebuilt, matches.
    exec(kTestDb, "update tbl_visitreport_sendque set vrs_relation = 100 where vrs_id = -2;" +
                      reportSql(10, 200, 7, 1));
    f.setOpenedDocument(-2);
    // The refresh of the opened row reapplies the search, and -2 drops out.
    f.FormActivate();
    EXPECT_EQ(visibleTags(), Tags({2}));
    f.setNewDocument(true);
    // The rebuild reapplies the same search text, and report 10 shows up.
    f.FormActivate();
    EXPECT_EQ(visibleTags(), Tags({2, 10}));
}

TEST_F(MainScreen, ASearchThatHidesTheSelectedRowUnselectsIt)
{
    addTestProfile();
    TFrmVisitReportList& f = start();
    auto* box = child<QLineEdit>(&f, "SearchBox2");
    QListView* view = f.lstVisitReports();
    // Selected rows are read back as tags through the model's tag role.
    auto selected = [view] {
        Tags out;
        for (const QModelIndex& i : view->selectionModel()->selectedIndexes())
            out.push_back(i.data(TVisitReportListModel::TagRole).toLongLong());
        return out;
    };
    view->show();
    // Filter row 0 is report -2, the first in id order.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(f.Filter()->index(0, 0)).center());
    ASSERT_EQ(selected(), Tags({-2}));
    QTest::keyClicks(box, "jansen"); // -2 stays
    EXPECT_EQ(selected(), Tags({-2}));
    box->clear();
    // "controle" shows only 2 and 3. The hidden -2 is unselected rather than kept selected out of
    // view.
    QTest::keyClicks(box, "controle"); // -2 goes
    EXPECT_EQ(selected(), Tags({}));
    box->clear();
    // Clearing the search brings -2 back, but not its selection.
    EXPECT_EQ(selected(), Tags({}));
}

// ---- Refresh on later activations ----

TEST_F(MainScreen, TheOpenedReportsRowAloneIsRefreshed)
{
    addTestProfile();
    TFrmVisitReportList& f = start();
    EXPECT_THAT(rowOf(-2).DetailText, HasSubstr("(2)"));
    // Report 1's detail text is saved, to show that its database change is not picked up.
    const std::string otherBefore = rowOf(1).DetailText;

    // The opened report got another relation, kind and status; report 1 changed as well.
    exec(kTestDb,
         "update tbl_visitreport_sendque set vrs_relation = 100, vrs_document_kind = 8, vrs_state = 2 "
         "where vrs_id = -2; update tbl_visitreport_sendque set vrs_state = 3 where vrs_id = 1;");
    // The spies tell a single-row update apart from a full reset.
    QSignalSpy changed(f.Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(f.Model(), &QAbstractItemModel::modelReset);
    f.setOpenedDocument(-2);
    f.FormActivate();

    // The opened document is cleared once it has been refreshed.
    EXPECT_FALSE(f.OpenedDocument().has_value());
    EXPECT_EQ(tags(), Tags({-2, 1, 2, 3}));
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The first argument of dataChanged is the top-left index. Its row is that of report -2.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), *model().rowOfTag(-2));
    const TVisitReportView& opened = rowOf(-2);
    EXPECT_EQ(opened.Text(E::relation), "Bouwproject");
    EXPECT_EQ(opened.Text(E::relationnumber), "Project: P-100");
    EXPECT_EQ(opened.Text(E::document), "Controle");
    // Status 2 gives the same colour as report 2 in the colour test.
    EXPECT_EQ(opened.Status(), 2);
    EXPECT_EQ(opened.BackgroundColor(), 0xFF9ACD32u);
    // The combined detail text is rebuilt from the new relation and kind.
    EXPECT_EQ(opened.DetailText, "P-100 Bouwproject Controle (2) 202124 Project ");
    EXPECT_EQ(opened.Text(E::number), "Nummer: (2)");
    // Report 1 still shows status 1 although its row in the database now says 3: only the opened
    // report is read again.
    EXPECT_EQ(rowOf(1).Status(), 1);
    EXPECT_EQ(rowOf(1).DetailText, otherBefore);
}

TEST_F(MainScreen, ANewReportOrChangedSettingsRebuildTheListAtTheNextActivation)
{
    addTestProfile();
    TFrmVisitReportList& f = start();
    ASSERT_EQ(model().rowCount(), 4);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool rebuilt;
        std::string settingAfter;
    };
    // Only "true" in lower case triggers a rebuild, and it is then stored as "false". Other
    // values, and a missing key, are left as they were.
    const Case cases[] = {
        {.name = "new document",
         .prepare = [&] { f.setNewDocument(true); },
         .rebuilt = true,
         .settingAfter = ""},
        {.name = "settings changed",
         .prepare = [] { StoreConfigOption("true", "SettingsChanged"); },
         .rebuilt = true,
         .settingAfter = "false"},
        {.name = "settings changed in capitals",
         .prepare = [] { StoreConfigOption("TRUE", "SettingsChanged"); },
         .rebuilt = false,
         .settingAfter = "TRUE"},
        {.name = "settings not changed",
         .prepare = [] { StoreConfigOption("false", "SettingsChanged"); },
         .rebuilt = false,
         .settingAfter = "false"},
        {.name = "nothing", .prepare = [] {}, .rebuilt = false, .settingAfter = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from four rows and no setting: report 10 is removed, the key is deleted
        // and the list is rebuilt.
        exec(kTestDb,
             "delete from tbl_visitreport_sendque where vrs_id = 10; delete from Configurations where "
             "conf_key = 'SettingsChanged';");
        f.CreateMainList();
        ASSERT_EQ(model().rowCount(), 4);
        // Report 10 is added before the activation, so a rebuild shows five rows and no rebuild
        // keeps four.
        exec(kTestDb, reportSql(10, 100, 7, 1));
        c.prepare();
        f.FormActivate();
        EXPECT_EQ(model().rowCount(), c.rebuilt ? 5 : 4);
        // Every activation leaves the new-document flag false.
        EXPECT_FALSE(f.NewDocument());
        EXPECT_EQ(GetConfigOption("SettingsChanged"), c.settingAfter);
    }
    EXPECT_TRUE(services.prompts.messages.empty());
}

TEST_F(MainScreen, TheOpenedReportIsRememberedByIdAcrossARebuild)
{
    addTestProfile();
    TFrmVisitReportList& f = start();

    // The opened report is kept as an id, so the rebuild in between does not lose it.
    f.setOpenedDocument(1);
    f.CreateMainList();
    exec(kTestDb, "update tbl_visitreport_sendque set vrs_state = 3 where vrs_id = 1;");
    f.FormActivate();
    EXPECT_EQ(rowOf(1).Status(), 3);
    EXPECT_FALSE(f.OpenedDocument().has_value());

    // A report that is no longer listed is left alone.
    QSignalSpy changed(f.Model(), &QAbstractItemModel::dataChanged);
    // An id that is not listed is dropped silently, with no data change and no message.
    f.setOpenedDocument(999);
    f.screenActivated();
    EXPECT_FALSE(f.OpenedDocument().has_value());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(tags(), Tags({-2, 1, 2, 3}));
    EXPECT_TRUE(services.prompts.messages.empty());
}

// ---- Screen stack ----

namespace {

// Counts the calls the stack makes, to check when and how often it makes them.
class CountingScreen : public qtplatform::Screen {
public:
    void screenActivated() override { ++activations; }
    void screenClosing() override { ++closings; }
    int activations = 0;
    int closings = 0;
};

} // namespace

TEST(ScreenStack, PoppingAScreenActivatesTheOneBelowOnceAndPoppingTheLastClosesTheWindow)
{
    qtplatform::ScreenStack stack;
    stack.resize(400, 700);
    // QPointer turns null once the stack deletes a screen, which shows when popped screens are
    // freed.
    QPointer<CountingScreen> first = new CountingScreen;
    QPointer<CountingScreen> second = new CountingScreen;
    stack.push(first);
    stack.show();
    // The first activation is delivered after show, not inside push, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return first->activations == 1; }));

    stack.push(second);
    ASSERT_TRUE(waitFor([&] { return second->activations == 1; }));
    EXPECT_EQ(stack.top(), second);

    // Popping calls screenClosing on the popped screen and activates the one below.
    stack.pop(second);
    EXPECT_EQ(second->closings, 1);
    ASSERT_TRUE(waitFor([&] { return first->activations == 2; }));
    // The short wait gives a duplicate activation time to arrive. The count must stay at 2.
    QTest::qWait(20);
    EXPECT_EQ(first->activations, 2);
    // Popped screens are deleted through deferred deletion, so the posted deletes are flushed
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());

    // Popping the last screen hides the window and leaves the stack empty.
    stack.pop(first);
    EXPECT_EQ(first->closings, 1);
    EXPECT_FALSE(stack.isVisible());
    EXPECT_EQ(stack.count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(MainScreen, ReturningFromAnotherScreenRefreshesTheList)
{
    addTestProfile();
    qtplatform::ScreenStack stack;
    stack.resize(kPhone);
    // The form is created without a parent and handed to the stack.
    auto* main = new TFrmVisitReportList(nullptr, kPhone);
    stack.push(main);
    stack.show();
    ASSERT_TRUE(waitFor([&] { return !main->StartUp(); }));
    ASSERT_EQ(main->Model()->rowCount(), 4);

    auto* report = new CountingScreen;
    stack.push(report);
    ASSERT_TRUE(waitFor([&] { return report->activations == 1; }));
    exec(kTestDb, reportSql(10, 100, 7, 1));
    // The flag is set while another screen is on top. Popping that screen activates the main
    // screen, which rebuilds to five rows.
    main->setNewDocument(true);
    stack.pop(report);
    EXPECT_TRUE(waitFor([&] { return main->Model()->rowCount() == 5; }));
    EXPECT_FALSE(main->NewDocument());

    // Closing the window closes the main screen, which frees the data modules.
    stack.close();
    EXPECT_EQ(dmDatabaseConnection, nullptr);
    EXPECT_EQ(dmData, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(services.prompts.messages.empty());
}

TEST_F(MainScreen, AnOpenedReminderOfAnotherProfileBringsTheMainScreenBackWithIt)
{
    addTestProfile();
    addProfile(2, "Noord", 2017, "blue", "Noord2017.sqlite3");
    exec("Noord2017.sqlite3", kMasterData + reportSql(7, 100, 7, 1));
    qtplatform::ScreenStack stack;
    stack.resize(kPhone);
    auto* main = new TFrmVisitReportList(nullptr, kPhone);
    stack.push(main);

    // Before the window shows (the splash's time) a reminder does nothing.
    services.notifications.deliver("Noord2017.sqlite3");
    EXPECT_EQ(dmDatabaseConnection->Profile(), nullptr);

    // Two profiles: the picker at start-up takes the first.
    services.modal.scripts.push_back([](platform::ModalForm& picker) { return click(picker, "mbOk"); });
    stack.show();
    ASSERT_TRUE(waitFor([&] { return !main->StartUp(); }));
    ASSERT_NE(dmDatabaseConnection->Profile(), nullptr);
    ASSERT_EQ(dmDatabaseConnection->Profile()->Name(), "Noord");
    // Switching the profile in code also rebuilds the list, so the test profile's four rows are
    // shown.
    dmDatabaseConnection->SetProfile(dmDatabaseConnection->GetProfileByDatabase(kTestDb));
    ASSERT_EQ(main->Model()->rowCount(), 4);
    QPointer<CountingScreen> report = new CountingScreen;
    stack.push(report);
    ASSERT_TRUE(waitFor([&] { return report->activations == 1; }));

    // The current profile's own reminder changes nothing; another profile's comes to the front with it.
    services.notifications.deliver(kTestDb);
    EXPECT_EQ(stack.top(), report.data());
    // Another profile's reminder switches to it, closes the report screen once and shows its list
    // and blue style.
    services.notifications.deliver("Noord2017.sqlite3");
    EXPECT_EQ(dmDatabaseConnection->Profile()->Name(), "Noord");
    EXPECT_EQ(stack.top(), main);
    EXPECT_EQ(report->closings, 1);
    ASSERT_EQ(main->Model()->rowCount(), 1);
    EXPECT_EQ(main->Model()->row(0).Tag, 7);
    EXPECT_EQ(qtplatform::currentColourStyle(), qtplatform::ColourStyle::Blue);
    EXPECT_TRUE(services.prompts.messages.empty());
    stack.close();
}

// A reminder of another profile opened while the disk is full: that profile's database cannot be opened
// (it cannot take its log). The message says why in Dutch, and the profile that was open stays open with
// its list, its colour and the screen that was on top.
TEST_F(MainScreen, AReminderOfAProfileThatCannotBeOpenedOnAFullDiskLeavesTheOpenProfile)
{
    addTestProfile();
    addProfile(2, "Noord", 2017, "blue", "Noord2017.sqlite3");
    qtplatform::ScreenStack stack;
    stack.resize(kPhone);
    auto* main = new TFrmVisitReportList(nullptr, kPhone);
    stack.push(main);
    services.modal.scripts.push_back([](platform::ModalForm& picker) {
        auto* list = child<QListWidget>(dialogOf(picker), "lstProfiles");
        // Test is picked by its text, so the full-disk case starts from that profile.
        list->setCurrentItem(list->findItems("2021: Test", Qt::MatchExactly).value(0));
        return click(picker, "mbOk");
    });
    stack.show();
    ASSERT_TRUE(waitFor([&] { return !main->StartUp(); }));
    ASSERT_EQ(dmDatabaseConnection->Profile()->Name(), "Test");
    ASSERT_EQ(main->Model()->rowCount(), 4);

    {
        // The data folder counts as full only inside this block. The reminder's switch runs while
        // no space is left.
        const FullDisk full(services.dataDir.path(), 0);
        services.notifications.deliver("Noord2017.sqlite3");
    }
    // On failure, the printed messages show what was said.
    ASSERT_EQ(services.prompts.messages.size(), 1u) << ::testing::PrintToString(services.prompts.messages);
    EXPECT_THAT(services.prompts.messages[0], StartsWith("Error selecting profile "));
    EXPECT_THAT(services.prompts.messages[0],
                HasSubstr("De schijf is vol; maak ruimte vrij en probeer het opnieuw"));
    ASSERT_NE(dmDatabaseConnection->Profile(), nullptr);
    EXPECT_EQ(dmDatabaseConnection->Profile()->Name(), "Test");
    // The open profile keeps its connection, screen, list, colour and menu text.
    EXPECT_TRUE(dmDatabaseConnection->DbCon.connected());
    EXPECT_EQ(stack.top(), main);
    EXPECT_EQ(main->Model()->rowCount(), 4);
    EXPECT_EQ(qtplatform::currentColourStyle(), qtplatform::ColourStyle::Red);
    EXPECT_EQ(main->frameMenu1()->itemText("lbiProfile"), "2021: Test");
    // The list is built again from the profile that stayed open.
    main->screenActivated();
    EXPECT_EQ(main->Model()->rowCount(), 4);
    EXPECT_EQ(services.prompts.messages.size(), 1u);
    stack.close();
}

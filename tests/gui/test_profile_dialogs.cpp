// The profile dialogs through their drivers: filled by object name, OK or Cancel pressed, the outcome
// checked in the temporary Data folder.
#include "core/data/Profiles.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "gui/platform/DigitsOnly.h"
#include "gui/profiles/frm_CreateProfile.h"
#include "gui/profiles/frm_SelectProfile.h"
#include "gui/profiles/frm_YearConversion.h"
#include "support/Fixtures.h"
#include "support/LoopbackPort.h"
#include "support/ReadOnly.h"
#include "support/gui_CreateProfile.h"
#include "support/gui_DigitsOnly.h"
#include "support/gui_Widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// Item texts in index order of the named combo.
QStringList comboItems(QWidget* form, const char* name)
{
    auto* combo = child<QComboBox>(form, name);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

void setText(QWidget* form, const char* name, const QString& text)
{
    child<QLineEdit>(form, name)->setText(text);
}

// Types a text into a field; a text with a control character, which no key types, is pasted.
void enter(QLineEdit* field, const std::string& text)
{
    const QString typed = QString::fromStdString(text);
    // Any control character switches to pasting. Pasting overwrites the clipboard for the rest of
    // the test.
    if (std::any_of(typed.begin(), typed.end(),
                    [](QChar ch) { return ch.category() == QChar::Other_Control; })) {
        QGuiApplication::clipboard()->setText(typed);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(field, typed);
    }
}

struct ProfileDialogs : ::testing::Test {
    ProfileFixture fx;
    TdmDatabaseConnection& con = *fx.connection;
    FakeModalRunner& modal = fx.services.modal;

    // Two versions are registered, and the year lists below are built from them.
    void SetUp() override
    {
        con.AddHXVersion(2016, 32, 6, 87);
        con.AddHXVersion(2017, 1, 1, 1);
    }
    // Adds a profile with its database file, without making it current.
    int addProfile(const std::string& name, int year)
    {
        // Creates the database file under the Data folder and registers the profile with style
        // red. The current profile does not change.
        makeProfileDatabase(fx.dataPath(ProfileDatabaseName(name, year)));
        return con.AddProfile(ProfileDatabaseName(name, year), name, year, "red");
    }
    // The current profile's device, host, port, transport and account.
    static std::vector<std::string> storedConnection()
    {
        // In device, host, port, transport and account order, which the ElementsAre checks below
        // follow.
        std::vector<std::string> values;
        for (const char* key : {"mobiledeviceid", "host", "port", "transport", "accountid"})
            values.push_back(GetConfigOption(key));
        return values;
    }
};

} // namespace

TEST_F(ProfileDialogs, CreateProfileOffersTheYearsAndPrefillsTheConnection)
{
    struct Case {
        int calendarYear;
        int selectedIndex;
        std::string transport, shownTransport;
    };
    // The clock's year picks the preselected year. 2018 takes index 0 and 2016 index 2. 2017 takes
    // index 3, the second of the two 2017 entries, and 2021, which has no entry, also takes index
    // 3. The transport must match exactly: HTTPS and an empty text both show http.
    for (const Case& c : {Case{2021, 3, "https", "https"}, Case{2018, 0, "http", "http"},
                          Case{2017, 3, "HTTPS", "http"}, Case{2016, 2, "", "http"}}) {
        SCOPED_TRACE(c.calendarYear);
        fx.services.clock.current = platform::DateTime::fromParts({c.calendarYear, 3, 1, 9, 0, 0, 0});
        // The script is queued and runs when the dialog is shown during this iteration's
        // CreateNewProfile, so capturing c by reference is sound.
        modal.scripts.push_back([&](platform::ModalForm& form) {
            QWidget* dlg = dialogOf(form);
            EXPECT_EQ(comboItems(dlg, "cbProfileYear"), QStringList({"2018", "2017", "2016", "2017"}));
            EXPECT_EQ(child<QComboBox>(dlg, "cbProfileYear")->currentIndex(), c.selectedIndex);
            EXPECT_EQ(child<QLineEdit>(dlg, "edtPort")->text(), "8096");
            EXPECT_EQ(child<QLineEdit>(dlg, "edtDevice")->text(), "17");
            EXPECT_EQ(child<QLineEdit>(dlg, "edtHost")->text(), "office.local");
            EXPECT_EQ(child<QLineEdit>(dlg, "edtAccount")->text(), "");
            EXPECT_EQ(child<QComboBox>(dlg, "cbTransport")->currentText().toStdString(), c.shownTransport);
            EXPECT_TRUE(child<QToolButton>(dlg, "sbRed")->isChecked());
            return click(form, "mbCancel");
        });
        // The arguments give port, device, host and transport, which the script finds prefilled.
        // Cancel returns false.
        EXPECT_FALSE(CreateNewProfile(false, "8096", "17", "office.local", c.transport));
    }
    // These calls are not at start-up, so Cancel does not end the program.
    EXPECT_EQ(fx.services.terminator.calls, 0);
    EXPECT_EQ(con.Profile()->Name(), "Test");
}

TEST_F(ProfileDialogs, CreateProfileMakesTheProfileCurrentWithTheTypedValues)
{
    modal.scripts.push_back([](platform::ModalForm& form) {
        fillCreateProfile(dialogOf(form));
        child<QComboBox>(dialogOf(form), "cbTransport")->setCurrentText("https");
        // Besides the filled fields, the transport is changed so that its storage can be seen.
        return click(form, "mbOk");
    });
    EXPECT_TRUE(CreateNewProfile(true));
    EXPECT_EQ(fx.services.terminator.calls, 0);
    ASSERT_EQ(con.Profile()->Name(), "Noord");
    // The database name is the profile name followed by the year and .sqlite3.
    EXPECT_EQ(con.Profile()->DatabaseName(), "Noord2017.sqlite3");
    EXPECT_EQ(con.Profile()->Year(), 2017);
    EXPECT_EQ(con.Profile()->Style(), "green");
    EXPECT_TRUE(fs::exists(fx.dataPath("Noord2017.sqlite3")));
    // From the results: device 17, host office.local, port 8096, the chosen transport, and account
    // 1234.
    EXPECT_THAT(storedConnection(), ElementsAre("17", "office.local", "8096", "https", "1234"));
}

TEST_F(ProfileDialogs, CreateProfileStaysOpenUntilEveryFieldIsFilled)
{
    for (const char* empty : {"edtProfileName", "edtAccount", "edtDevice", "edtHost", "edtPort"}) {
        SCOPED_TRACE(empty);
        fx.services.prompts.messages.clear();
        modal.scripts.push_back([&](platform::ModalForm& form) {
            fillCreateProfile(dialogOf(form));
            setText(dialogOf(form), empty, "");
            // OK on an incomplete form returns 0 and leaves the dialog open for Cancel.
            EXPECT_EQ(click(form, "mbOk"), 0);
            return click(form, "mbCancel");
        });
        EXPECT_FALSE(CreateNewProfile(false));
        EXPECT_THAT(fx.services.prompts.messages, ElementsAre("Niet alle velden zijn ingevuld!"));
    }
    modal.scripts.push_back([&](platform::ModalForm& form) {
        fillCreateProfile(dialogOf(form));
        // A single blank passes the filled check and is stored as typed.
        setText(dialogOf(form), "edtHost", " "); // blanks count as filled in
        return click(form, "mbOk");
    });
    EXPECT_TRUE(CreateNewProfile(false));
    EXPECT_EQ(GetConfigOption("host"), " ");
}

TEST_F(ProfileDialogs, CreateProfileTakesDigitsOnlyAndAnAccountAndDeviceFromOneTo2147483647)
{
    // Letters typed or pasted into the number fields are left out.
    modal.scripts.push_back([&](platform::ModalForm& form) {
        QDialog* dlg = dialogOf(form);
        dlg->show();
        for (const char* field : {"edtAccount", "edtDevice", "edtPort"}) {
            SCOPED_TRACE(field);
            // Checks each field the same way as every other digits-only field, both by typing and
            // by pasting.
            expectDigitsOnly(child<QLineEdit>(dlg, field));
        }
        return click(form, "mbCancel");
    });
    EXPECT_FALSE(CreateNewProfile(false));

    // A number out of range names its field and keeps the dialog open with what was typed.
    struct Case {
        const char *field, *typed, *message;
    };
    const char* account = "Vul bij Account een getal van 1 tot en met 2147483647 in!";
    const char* device = "Vul bij Device een getal van 1 tot en met 2147483647 in!";
    // 0 and "000" are below the range. 2147483648 is one past the largest 32-bit signed int, and
    // 99999999999 is far beyond it. Each names its own field.
    const Case cases[] = {
        {"edtAccount", "0", account},
        {"edtAccount", "2147483648", account},
        {"edtDevice", "000", device},
        {"edtDevice", "99999999999", device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        fx.services.prompts.messages.clear();
        modal.scripts.push_back([&](platform::ModalForm& form) {
            QDialog* dlg = dialogOf(form);
            fillCreateProfile(dlg);
            auto* field = child<QLineEdit>(dlg, c.field);
            field->clear();
            QTest::keyClicks(field, c.typed);
            EXPECT_EQ(click(form, "mbOk"), 0);
            // The refused text stays in the field unchanged.
            EXPECT_EQ(field->text(), c.typed);
            return click(form, "mbCancel");
        });
        EXPECT_FALSE(CreateNewProfile(false));
        EXPECT_THAT(fx.services.prompts.messages, ElementsAre(c.message));
        // No profile is added while a value is out of range.
        EXPECT_EQ(con.Profiles().size(), 1u);
    }
    // Both range edges are accepted: account 2147483647 and device 1.
    modal.scripts.push_back(createProfileScript({.account = "2147483647", .device = "1"}));
    EXPECT_TRUE(CreateNewProfile(false));
    EXPECT_THAT(storedConnection(), ElementsAre("1", "office.local", "8096", "http", "2147483647"));
}

TEST_F(ProfileDialogs, CancelOrBackAtStartUpEndsTheProgram)
{
    // At start-up Cancel makes CreateNewProfile return false and calls the terminator exactly
    // once.
    modal.scripts.push_back([](platform::ModalForm& form) { return click(form, "mbCancel"); });
    EXPECT_FALSE(CreateNewProfile(true));
    EXPECT_EQ(fx.services.terminator.calls, 1);
}

TEST_F(ProfileDialogs, AnExistingProfileDatabaseAtStartUpReopensTheDialogWithWhatWasTyped)
{
    makeProfileDatabase(fx.dataPath("Noord2017.sqlite3"));
    con.AddProfile("Noord2017.sqlite3", "Noord", 2017, "red");
    // The first dialog is filled with Noord and year 2017, whose file already exists.
    modal.scripts.push_back(createProfileScript());
    modal.scripts.push_back([&](platform::ModalForm& form) {
        // The second showing must carry everything typed into the first, including the green
        // style.
        QWidget* dlg = dialogOf(form);
        EXPECT_EQ(child<QLineEdit>(dlg, "edtProfileName")->text(), "Noord");
        EXPECT_EQ(child<QLineEdit>(dlg, "edtAccount")->text(), "1234");
        EXPECT_EQ(child<QLineEdit>(dlg, "edtHost")->text(), "office.local");
        EXPECT_TRUE(child<QToolButton>(dlg, "sbGreen")->isChecked());
        return click(form, "mbCancel");
    });
    EXPECT_FALSE(CreateNewProfile(true));
    EXPECT_THAT(fx.services.prompts.messages,
                ElementsAre(::testing::StartsWith("Noord2017.sqlite3 bestaat al!")));
    EXPECT_TRUE(modal.scripts.empty()) << "the dialog did not open again";
    // The reopened dialog is still a start-up dialog, so its Cancel ends the program.
    EXPECT_EQ(fx.services.terminator.calls, 1); // the Cancel of the reopened dialog
    EXPECT_EQ(con.Profile()->Name(), "Test");
    // Test plus the Noord registered above; the refused attempt adds nothing.
    EXPECT_EQ(con.Profiles().size(), 2u);
}

TEST_F(ProfileDialogs, ANameThatCannotBeAFileKeepsTheDialogOpenWithWhatWasTyped)
{
    // Typed as a user types, confirmed with a click on OK or with Escape (which presses OK).
    struct Case {
        std::string typed;
        bool startUp;
        bool escape;
    };
    // A path going up a directory, a name with a slash, a 299-character name sent by OK or Escape,
    // and a tab pasted in.
    const Case cases[] = {{.typed = "../Noord", .startUp = true, .escape = false},
                          {.typed = "Noord/Zuid", .startUp = false, .escape = false},
                          {.typed = std::string(299, 'a'), .startUp = true, .escape = true},
                          {.typed = std::string(299, 'a'), .startUp = false, .escape = false},
                          {.typed = "tab\there", .startUp = false, .escape = true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20) + (c.startUp ? " at start-up" : " later on"));
        fx.services.prompts.messages.clear();
        // The case index makes each corrected name unique, so every case creates its own profile.
        const std::string corrected = "Zuid" + std::to_string(&c - cases);
        modal.scripts.push_back([&](platform::ModalForm& form) {
            QDialog* dlg = dialogOf(form);
            fillCreateProfile(dlg);
            auto* name = child<QLineEdit>(dlg, "edtProfileName");
            name->clear();
            // Lifted so the whole 299-character name reaches the check instead of being cut at the
            // field's limit.
            name->setMaxLength(1000);
            dlg->show();
            enter(name, c.typed);
            // Escape presses OK with the same validation as a click.
            if (c.escape)
                QTest::keyClick(dlg, Qt::Key_Escape);
            else
                QTest::mouseClick(child<QPushButton>(dlg, "mbOk"), Qt::LeftButton);
            EXPECT_EQ(dlg->result(), 0);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_THAT(fx.services.prompts.messages, ElementsAre("Ongeldige profielnaam!"));
            // The refused name stays exactly as typed, including the pasted tab.
            EXPECT_EQ(name->text().toStdString(), c.typed);
            EXPECT_EQ(child<QLineEdit>(dlg, "edtAccount")->text(), "1234");
            EXPECT_EQ(child<QLineEdit>(dlg, "edtHost")->text(), "office.local");
            EXPECT_TRUE(child<QToolButton>(dlg, "sbGreen")->isChecked());

            // Corrected, the same dialog makes the profile.
            name->clear();
            QTest::keyClicks(name, QString::fromStdString(corrected));
            QTest::mouseClick(child<QPushButton>(dlg, "mbOk"), Qt::LeftButton);
            // Returning the dialog's own result hands the second OK's outcome back to
            // CreateNewProfile.
            return dlg->result();
        });
        EXPECT_TRUE(CreateNewProfile(c.startUp));
        EXPECT_EQ(con.Profile()->Name(), corrected);
        // modal.shown counts every dialog since the test began, so one more per case means the
        // dialog was not reopened.
        EXPECT_EQ(modal.shown, static_cast<int>(&c - cases) + 1) << "the dialog opened more than once";
        EXPECT_THAT(fx.services.prompts.messages, ElementsAre("Ongeldige profielnaam!"));
        EXPECT_EQ(GetConfigOption("accountid"), "1234");
    }
    EXPECT_EQ(fx.services.terminator.calls, 0);
    // The first profile plus one per case.
    EXPECT_EQ(con.Profiles().size(), 1u + std::size(cases));

    // The year conversion keeps its dialog open the same way.
    fx.services.prompts.messages.clear();
    modal.scripts.push_back([](platform::ModalForm& form) {
        QDialog* dlg = dialogOf(form);
        auto* name = child<QLineEdit>(dlg, "edtProfileName");
        dlg->show();
        QTest::keyClicks(name, "/West");
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        EXPECT_EQ(dlg->result(), 0);
        EXPECT_TRUE(dlg->isVisible());
        return click(form, "btnCancel");
    });
    // In the last argument, the account 41, stays unused here because the name is refused.
    EXPECT_FALSE(YearConversion("8096", "17", "office.local", "http", 41));
    EXPECT_THAT(fx.services.prompts.messages, ElementsAre("Ongeldige profielnaam!"));
    EXPECT_EQ(con.Profiles().size(), 1u + std::size(cases));
}

TEST_F(ProfileDialogs, ConnectionTestReportsWhetherTheHostAnswersAndStoresNothing)
{
    LoopbackPort server(true);
    struct Case {
        QString host, port;
        const char* message;
    };
    // Only the server's real port gets an answer. Port 0, a port written in letters, and an empty
    // host all fail to connect.
    const std::vector<Case> cases = {{"127.0.0.1", QString::fromStdString(server.text()), "Test succesvol!"},
                                     {"127.0.0.1", "0", "Geen Connectie met host!"},
                                     {"127.0.0.1", "poort", "Geen Connectie met host!"},
                                     {"", QString::fromStdString(server.text()), "Geen Connectie met host!"}};
    modal.scripts.push_back([&](platform::ModalForm& form) {
        setText(dialogOf(form), "edtAccount", "1234");
        for (const Case& c : cases) {
            setText(dialogOf(form), "edtHost", c.host);
            // As the current profile's port would show: letters cannot be typed there.
            qtplatform::showStoredText(child<QLineEdit>(dialogOf(form), "edtPort"), c.port);
            // A connection test returns 0 and leaves the dialog open.
            EXPECT_EQ(click(form, "btnTestConnection"), 0);
            EXPECT_EQ(fx.services.prompts.messages.back(), c.message) << c.port.toStdString();
        }
        return click(form, "mbCancel");
    });
    // The device number comes from the current profile.
    CreateNewProfile(false, "", "17");
    // One message per test: nothing else was reported.
    EXPECT_EQ(fx.services.prompts.messages.size(), cases.size());
    // The host typed for the tests was never written to the configuration.
    EXPECT_EQ(GetConfigOption("host"), "");

    // A device number of the current profile that cannot be used, or no account yet, is named.
    struct Unusable {
        const char *account, *device, *rule;
    };
    // A device that is not a number, or an empty account, stops the test before it connects. The
    // message starts with a shared sentence followed by the rule for that field.
    const Unusable unusable[] = {
        {"1234", "1a", "Vul bij Device een getal van 1 tot en met 2147483647 in!"},
        {"", "17", "Vul bij Account een getal van 1 tot en met 2147483647 in!"},
    };
    for (const Unusable& u : unusable) {
        SCOPED_TRACE(std::string(u.account) + "/" + u.device);
        fx.services.prompts.messages.clear();
        modal.scripts.push_back([&](platform::ModalForm& form) {
            QDialog* dlg = dialogOf(form);
            dlg->show();
            // The unusable device is shown as it came in, not filtered.
            EXPECT_EQ(child<QLineEdit>(dlg, "edtDevice")->text().toStdString(), u.device);
            QTest::keyClicks(child<QLineEdit>(dlg, "edtAccount"), u.account);
            QTest::mouseClick(child<QPushButton>(dlg, "btnTestConnection"), Qt::LeftButton);
            return click(form, "mbCancel");
        });
        CreateNewProfile(false, server.text(), u.device, "127.0.0.1", "http");
        EXPECT_THAT(
            fx.services.prompts.messages,
            ElementsAre(std::string("De connectie instellingen kunnen niet gebruikt worden:\n") + u.rule));
    }
}

TEST_F(ProfileDialogs, TheStyleButtonsShareTheGridLessTen)
{
    QWidget window;
    window.resize(480, 800);
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<qtplatform::PopUpDialog>()> make;
        const char* grid;
        std::array<const char*, 3> buttons;
    };
    const Case cases[] = {
        {"create profile",
         [&] { return std::make_unique<TfrmCreateProfile>(&window); },
         "GridLayout1",
         {"sbRed", "sbBlue", "sbGreen"}},
        {"year conversion",
         [&] { return std::make_unique<TfrmYearConversion>(&window); },
         "grid1",
         {"btnRed", "btnBlue", "btnGreen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        // The dialog is built with its parent window but is not shown yet.
        const auto dialog = c.make();
        // While the dialog is made: (client width - 198) / 3.
        ASSERT_EQ(dialog->width(), 480);
        for (const char* button : c.buttons)
            EXPECT_EQ(child(dialog.get(), button)->width(), (480 - 198) / 3) << button;
        // Shown and resized: (grid width - 10) / 3 each, side by side from the grid's left edge.
        dialog->setSlideDuration(0);
        dialog->show();
        for (const int width : {480, 700, 360}) {
            SCOPED_TRACE(width);
            dialog->resize(width, 800);
            QApplication::processEvents();
            QWidget* grid = child(dialog.get(), c.grid);
            // For a grid 310 wide, each button is (310 - 10) / 3 = 100, at x 0, 100 and 200; the
            // 10 spare pixels stay at the right.
            const int item = (grid->width() - 10) / 3;
            for (int i = 0; i < 3; ++i) {
                QWidget* button = child(dialog.get(), c.buttons[i]);
                EXPECT_EQ(button->width(), item) << c.buttons[i];
                EXPECT_EQ(button->x(), i * item) << c.buttons[i];
            }
        }
    }
}

TEST_F(ProfileDialogs, TheWheelTurnsTheYearAndTransportListsOnlyWithTheFocus)
{
    QWidget window;
    window.resize(480, 800);
    window.show();
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<qtplatform::PopUpDialog>()> make;
        const char* field;
    };
    const Case cases[] = {
        {"create profile",
         [&] {
             auto dialog = std::make_unique<TfrmCreateProfile>(&window);
             // The year list is filled and the connection set, as the real flow does before
             // showing, so the list has items and a current one.
             dialog->AddYearItems(con.HXVersionsNumbers());
             dialog->SetConnection("8096", "17", "office.local", "http");
             return dialog;
         },
         "cbProfileYear"},
        {"create profile", [&] { return std::make_unique<TfrmCreateProfile>(&window); }, "cbTransport"},
        {"year conversion",
         [&] {
             auto dialog = std::make_unique<TfrmYearConversion>(&window);
             dialog->AddYearItems(con.HXVersionsNumbers());
             return dialog;
         },
         "cbbProfileYear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.field);
        const auto dialog = c.make();
        dialog->setSlideDuration(0);
        dialog->show();
        auto* combo = child<QComboBox>(dialog.get(), c.field);
        // Chooses the wheel direction that has an item to move to, so a turn would visibly change
        // the index if it were taken.
        EXPECT_TRUE(turnsOnlyWithFocus(combo, combo->currentIndex() + 1 < combo->count() ? -120 : 120));
    }
}

TEST_F(ProfileDialogs, YearConversionMakesTheNextYearsProfileWithTheNextAccount)
{
    // A stored name that contains years. The dialog offers "Zuid ", the stored name with both 2018
    // parts removed.
    const int id = addProfile("Zuid2018 2018", 2017);
    con.SetProfile(con.GetProfileById(id));
    modal.scripts.push_back([](platform::ModalForm& form) {
        QWidget* dlg = dialogOf(form);
        EXPECT_EQ(comboItems(dlg, "cbbProfileYear"), QStringList({"2016", "2017"}));
        EXPECT_EQ(child<QComboBox>(dlg, "cbbProfileYear")->currentText(), "2017");
        // The stored name with its year parts removed, a trailing blank kept.
        EXPECT_EQ(child<QLineEdit>(dlg, "edtProfileName")->text(), "Zuid ");
        EXPECT_TRUE(child<QToolButton>(dlg, "btnRed")->isChecked());
        setText(dlg, "edtProfileName", "Zuid");
        child<QToolButton>(dlg, "btnBlue")->click();
        return click(form, "btnOk");
    });
    // 41 is the account passed in; the new profile stores 42, one more.
    EXPECT_TRUE(YearConversion("8096", "17", "office.local", "http", 41));
    // The typed name Zuid plus the chosen year 2017 gives the database name.
    ASSERT_EQ(con.Profile()->DatabaseName(), "Zuid2017.sqlite3");
    EXPECT_EQ(con.Profile()->Style(), "blue");
    EXPECT_THAT(storedConnection(), ElementsAre("17", "office.local", "8096", "http", "42"));
}

TEST_F(ProfileDialogs, YearConversionWithoutNameStaysOpenAndCancelChangesNothing)
{
    modal.scripts.push_back([](platform::ModalForm& form) {
        setText(dialogOf(form), "edtProfileName", "");
        // An empty name is refused; the dialog stays open, and Cancel then closes it.
        EXPECT_EQ(click(form, "btnOk"), 0);
        return click(form, "btnCancel");
    });
    EXPECT_FALSE(YearConversion("8096", "17", "office.local", "http", 41));
    EXPECT_THAT(fx.services.prompts.messages, ElementsAre("Niet alle velden zijn ingevuld!"));
    EXPECT_EQ(con.Profile()->Name(), "Test");
    EXPECT_EQ(con.Profiles().size(), 1u);
    // The year conversion is never a start-up dialog, so Cancel does not end the program.
    EXPECT_EQ(fx.services.terminator.calls, 0);
}

TEST_F(ProfileDialogs, PickerListsTheProfilesAndMakesThePickedOneCurrent)
{
    addProfile("Noord", 2017);
    addProfile("Alfa", 2016);
    modal.scripts.push_back([](platform::ModalForm& form) {
        QWidget* dlg = dialogOf(form);
        auto* list = child<QListWidget>(dlg, "lstProfiles");
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        // Rows read year, colon, name, sorted by year. The fixture's own profile Test has year
        // 2021.
        EXPECT_EQ(texts, QStringList({"2016: Alfa", "2017: Noord", "2021: Test"}));
        EXPECT_EQ(list->item(0)->sizeHint().height(), 48);
        // The first row starts current, so OK at once picks it.
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1);
        return click(form, "mbOk");
    });
    EXPECT_TRUE(SelectProfile(false));
    EXPECT_EQ(con.Profile()->Name(), "Noord");
    // Picking a profile also reopens the connection on its database file.
    EXPECT_EQ(con.DbCon.database(), fx.dataPath("Noord2017.sqlite3"));

    // At start-up OK at once takes the first profile; Cancel ends the program.
    modal.scripts.push_back([](platform::ModalForm& form) { return click(form, "mbOk"); });
    EXPECT_TRUE(SelectProfile(true));
    EXPECT_EQ(con.Profile()->Name(), "Alfa");
    modal.scripts.push_back([](platform::ModalForm& form) { return click(form, "mbCancel"); });
    EXPECT_FALSE(SelectProfile(true));
    // Only Cancel at start-up ends the program; the later Cancel leaves the count at 1.
    EXPECT_EQ(fx.services.terminator.calls, 1);
    EXPECT_EQ(con.Profile()->Name(), "Alfa");
    modal.scripts.push_back([](platform::ModalForm& form) { return click(form, "mbCancel"); });
    EXPECT_FALSE(SelectProfile(false));
    EXPECT_EQ(fx.services.terminator.calls, 1);
}

TEST_F(ProfileDialogs, PickerPanelGrowsWithTheProfilesUpToTheClientHeight)
{
    addProfile("Noord", 2017);
    addProfile("Alfa", 2016);
    TfrmSelectProfile picker;
    picker.resize(480, 720);
    picker.CreateProfileList();
    // 48 per profile plus 132: three profiles give 276. Before showing, the panel waits that far
    // above the top.
    EXPECT_EQ(picker.panel()->height(), 3 * 48 + 132);
    EXPECT_EQ(picker.panel()->y(), -(3 * 48 + 132));
    for (int i = 0; i < 17; ++i)
        addProfile("P" + std::to_string(i), 2017);
    picker.CreateProfileList();
    // Twenty profiles would need 20 × 48 + 132 = 1092, which is capped at 720 - 24.
    EXPECT_EQ(picker.panel()->height(), 720 - 24);
    picker.setSlideDuration(0);
    picker.show();
    picker.resize(480, 2000);
    EXPECT_EQ(picker.panel()->height(), 20 * 48 + 132);
    // A 2000-high client fits all 1092 pixels; (2000 - 1092) / 2 = 454.
    EXPECT_EQ(picker.panel()->y(), (2000 - (20 * 48 + 132)) / 2);
}

TEST_F(ProfileDialogs, PickerRefusesOkWithoutSelectionAndAnUnknownProfileKeepsTheCurrentOne)
{
    modal.scripts.push_back([](platform::ModalForm& form) {
        auto* list = child<QListWidget>(dialogOf(form), "lstProfiles");
        // With no selection, OK is refused with a message and the dialog stays open.
        list->clearSelection();
        EXPECT_EQ(click(form, "mbOk"), 0);
        list->setCurrentRow(0);
        // An id that matches no profile makes the selection throw instead of switching.
        list->item(0)->setData(Qt::UserRole, 999);
        return click(form, "mbOk");
    });
    EXPECT_THROW(SelectProfile(false), platform::Error);
    EXPECT_THAT(fx.services.prompts.messages, ElementsAre("Geen profiel geselecteerd!"));
    EXPECT_EQ(con.Profile()->Name(), "Test");
}

TEST_F(ProfileDialogs, DeletePickerStartsWithoutSelectionAndDeletesThePickedProfile)
{
    addProfile("Noord", 2017);
    fx.services.prompts.answers.push_back(platform::mrYes);
    modal.scripts.push_back([](platform::ModalForm& form) {
        auto* list = child<QListWidget>(dialogOf(form), "lstProfiles");
        // The delete picker starts with nothing selected, so OK cannot delete by accident.
        EXPECT_TRUE(list->selectedItems().isEmpty());
        list->setCurrentRow(0); // 2017: Noord
        return click(form, "mbOk");
    });
    EXPECT_TRUE(SelectProfileToDelete());
    EXPECT_THAT(fx.services.prompts.questions,
                ElementsAre("Weet u zeker dat u profiel Noord2017.sqlite3 wilt verwijderen"));
    EXPECT_THAT(fx.services.prompts.messages, ElementsAre("Database succesvol verwijderd!"));
    EXPECT_FALSE(fs::exists(fx.dataPath("Noord2017.sqlite3")));
    EXPECT_EQ(con.Profiles().size(), 1u);
    EXPECT_EQ(con.Profile()->Name(), "Test");
}

TEST_F(ProfileDialogs, DeletingTheCurrentProfileOrAFileThatStaysIsRefused)
{
    const int id = addProfile("Noord", 2017);
    auto pick = [this](const char* text) {
        modal.scripts.push_back([text](platform::ModalForm& form) {
            auto* list = child<QListWidget>(dialogOf(form), "lstProfiles");
            // findItems returns an empty list for an unknown text, and value(0) then gives null.
            list->setCurrentItem(list->findItems(text, Qt::MatchExactly).value(0));
            return click(form, "mbOk");
        });
    };
    pick("2021: Test");
    EXPECT_FALSE(SelectProfileToDelete());
    // The current profile is refused before any question is asked.
    EXPECT_THAT(fx.services.prompts.messages,
                ElementsAre("U kunt niet het profiel verwijderen waarin u aan het werk bent"));
    EXPECT_TRUE(fx.services.prompts.questions.empty());

    // A file on which something is mounted cannot be removed, also not by root.
    const ReadOnlyMount mounted(fx.dataPath("Noord2017.sqlite3"));
    if (!mounted.made())
        GTEST_SKIP() << mounted.why();
    fx.services.prompts.answers.push_back(platform::mrYes);
    pick("2017: Noord");
    // The inner catch checks the text and then rethrows, so EXPECT_THROW still sees the exception.
    EXPECT_THROW(
        {
            try {
                SelectProfileToDelete();
            } catch (const platform::Error& e) {
                EXPECT_EQ(e.message(),
                          "Fout tijdens verwijderen van bestand " + fx.dataPath("Noord2017.sqlite3"));
                throw;
            }
        },
        platform::Error);
    // The failed removal leaves the profile registered.
    EXPECT_NE(con.GetProfileById(id), nullptr);
    // Only the earlier refusal is shown; the failed delete is reported through the exception, not
    // as a message.
    EXPECT_EQ(fx.services.prompts.messages.size(), 1u);
}

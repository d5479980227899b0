// The service-code lock and the maintenance screen behind it, on a real profile database.
#include "core/admin/SyncTableMaintenance.h"
#include "core/data/CommitRecords.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralMethods.h"
#include "core/language/dm_Language.h"
#include "gui/admin/frm_DeleteRemoteData.h"
#include "gui/admin/frm_Password.h"
#include "support/Fixtures.h"
#include "support/gui_Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Collects every item text in index order, so a whole list can be compared at once; an empty combo
// gives an empty list.
QStringList items(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// gtest builds a new fixture for each test, so every test starts from its own profile database,
// clock and prompt record.
struct MaintenanceScreens : ::testing::Test {
    ProfileFixture fx;
    // A reference into the fixture's prompt record, bound when the fixture is built; it has to
    // stay declared after fx, because members are initialised in declaration order.
    std::vector<std::string>& messages = fx.services.prompts.messages;
    platform::Connection& db() { return fx.connection->DbCon; }

    // Clears translation state left by earlier tests and pins the clock at 10:30, so codeAt(10)
    // gives the code that the dialog accepts during the test.
    MaintenanceScreens()
    {
        resettranslationstrings();
        fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 16, 10, 30, 0, 0});
    }
    // Moves the clock to minute 5 of the given hour, computes the service code there and puts the
    // clock back. Restoring it matters: the dialog checks what is typed against the clock as it
    // stands when OK is pressed. Because the 10 o'clock code is taken at minute 5 but accepted at
    // 10:30, the tests rely on the code staying the same within an hour.
    std::string codeAt(int hour)
    {
        const platform::DateTime now = fx.services.clock.current;
        fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 16, hour, 5, 0, 0});
        const std::string code = std::to_string(CreateMultiplySecurityId());
        fx.services.clock.current = now;
        return code;
    }
    // The maintenance screen as the support screen makes it, with its lists filled.
    std::unique_ptr<TFrmDeleteRemoteData> maintenance(int height = 600)
    {
        // Sized before the lists are made, so the panel height is worked out against this client
        // height without any resize event.
        auto screen = std::make_unique<TFrmDeleteRemoteData>();
        screen->resize(400, height);
        // Both lists are filled here, as the support screen fills them; a bare constructor leaves
        // them empty.
        screen->CreateDataList();
        screen->CreateTableList();
        return screen;
    }
    // A fatal assertion in a helper returns only from the helper. If the text is missing, the test
    // is marked failed, the index is left as it was, and the calling test goes on.
    static void choose(QComboBox* combo, const QString& text)
    {
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        // setCurrentIndex sends the same change signals as a user's choice; the screen reacts to
        // them by filling the next list.
        combo->setCurrentIndex(i);
    }
    // The maintenance screen over the table "notes" made by the SQL, with the generator's three lists.
    struct Generator {
        std::unique_ptr<TFrmDeleteRemoteData> screen;
        QComboBox *table, *column, *value;
    };
    Generator generatorOver(const std::string& notesSql)
    {
        // The SQL runs before the screen is made, so the table list already offers the new table.
        fx.exec(notesSql);
        auto screen = maintenance();
        QWidget* w = screen.get();
        return {std::move(screen), child<QComboBox>(w, "comboTable"), child<QComboBox>(w, "comboColumn"),
                child<QComboBox>(w, "comboValue")};
    }
};

} // namespace

// The cases are: the current hour's code, the previous hour's code, the code with a leading blank,
// the code with a trailing blank, an empty text and letters. Only the first closes the dialog.
// Blanks are not trimmed, and a result of 0 means the dialog stayed open.
TEST_F(MaintenanceScreens, TheServiceCodeDialogClosesOnlyForThisHoursCode)
{
    const std::string code = codeAt(10);
    struct Case {
        std::string typed;
        int result;
    };
    const Case cases[] = {
        {code, platform::mrOK}, {codeAt(9), 0}, {" " + code, 0}, {code + " ", 0}, {"", 0}, {"abc", 0},
    };
    for (const Case& c : cases) {
        // The quotes make leading and trailing blanks visible in a failure report.
        SCOPED_TRACE("'" + c.typed + "'");
        messages.clear();
        // A new dialog for each case, so no text or result carries over from the previous case.
        TfrmPassword dialog;
        auto* edit = child<QLineEdit>(&dialog, "edtPass");
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        edit->setText(QString::fromStdString(c.typed));
        child<QPushButton>(&dialog, "btnOk")->click();
        // mrOK only when the code matches; a refused code leaves the result at its initial 0.
        EXPECT_EQ(dialog.result(), c.result);
        if (c.result == platform::mrOK) {
            EXPECT_THAT(messages, IsEmpty());
        } else {
            EXPECT_THAT(messages, ElementsAre("Wachtwoord incorrect!"));
            // The dialog stays open with what was typed.
            EXPECT_EQ(edit->text().toStdString(), c.typed);
        }
    }
    // Nothing of the code reaches the debug output.
    EXPECT_THAT(fx.services.log.lines, IsEmpty());
}

// Cancel wins even when the correct code is typed, and no message is shown.
TEST_F(MaintenanceScreens, CancelClosesTheServiceCodeDialogWithCancel)
{
    TfrmPassword dialog;
    child<QLineEdit>(&dialog, "edtPass")->setText(QString::fromStdString(codeAt(10)));
    child<QPushButton>(&dialog, "btnCancel")->click();
    EXPECT_EQ(dialog.result(), platform::mrCancel);
    EXPECT_THAT(messages, IsEmpty());
}

// The sync tab is the first one shown. Each row is ticked, has the fixed row height, carries the
// table id under Qt::UserRole and shows the table's dataset name.
TEST_F(MaintenanceScreens, SyncTablesAreListedByNameAllTicked)
{
    auto screen = maintenance();
    EXPECT_EQ(screen->TabControl1()->currentWidget(), screen->tiSyncTables());
    QStringList names;
    for (int i = 0; i < screen->lstSyncEvents()->count(); ++i) {
        TSyncEventView* row = screen->syncEventRow(i);
        names << row->syncEventCheck->text();
        EXPECT_TRUE(row->syncEventCheck->isChecked());
        EXPECT_EQ(row->sizeHint().height(), TSyncEventView::kHeight);
        EXPECT_EQ(row->data(Qt::UserRole).toInt(), row->table().id);
        EXPECT_EQ(row->syncEventCheck->text().toStdString(), row->table().dataset);
    }
    QStringList stored;
    // The rows must appear in the same order as the stored datasets sorted by name.
    for (const std::string& n : column(db(), "select dataset from syncevents order by dataset"))
        stored << QString::fromStdString(n);
    EXPECT_EQ(names, stored);
    // With every row ticked, the ticked set equals the full set the maintenance code loads.
    EXPECT_EQ(screen->tickedTables(), loadSyncTables());
}

// The cases are rows, client height and the expected panel height. With 20 rows the cap is
// reached: 600 gives 576 = 600 - 24 and 300 gives 276 = 300 - 24. With 2 rows the panel is at the
// small end, 313.
TEST_F(MaintenanceScreens, ThePanelGrowsWithTheSyncTablesBetweenItsBounds)
{
    struct Case {
        int rows, clientHeight, panel;
    };
    for (const Case& c : {Case{10, 600, 432}, Case{2, 600, 313}, Case{20, 600, 576}, Case{20, 300, 276}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        // The recursive query makes ids 1 to c.rows named table1, table2 and so on. The delete
        // first ensures that only these rows are counted.
        fx.exec("delete from syncevents; with recursive n(i) as (select 1 union all select i + 1 from n "
                "where i < " +
                std::to_string(c.rows) +
                ") insert into syncevents (id, dataset) select i, 'table' || i from n");
        auto screen = maintenance(c.clientHeight);
        EXPECT_EQ(screen->panel()->height(), c.panel);
        // A resize keeps the rule (a hidden dialog gets its resize event when shown: sent here).
        screen->resize(400, c.clientHeight + 100);
        QResizeEvent resized(screen->size(), QSize(400, c.clientHeight));
        QApplication::sendEvent(screen.get(), &resized);
        // After the resize, the height must follow the same rule that the helper computes for the
        // new client height.
        EXPECT_EQ(screen->panel()->height(), maintenancePanelHeight(c.rows, c.clientHeight + 100));
    }
}

TEST_F(MaintenanceScreens, RowsTabsAndTheGeneratorsColumnsHaveTheirMeasures)
{
    auto screen = maintenance();
    // With no slide, show() places the panel at once and the measured geometry is final.
    screen->setSlideDuration(0);
    screen->show();
    // Lets the layouts run before any width or height is read.
    QApplication::processEvents();
    EXPECT_EQ(screen->TabControl1()->tabBar()->height(), 49);

    // A sync row's check box keeps 12 on its left and 96 on its right.
    QListWidget* list = screen->lstSyncEvents();
    ASSERT_GT(list->count(), 0);
    QWidget* row = list->itemWidget(list->item(0));
    const QRect box = screen->syncEventRow(0)->syncEventCheck->geometry();
    EXPECT_EQ(box.left(), 12);
    // QRect::right() is left + width - 1, so right() + 1 is the pixel after the box; the space
    // from there to the row's edge is 96.
    EXPECT_EQ(row->width() - (box.right() + 1), 96);

    // The generator's labels and lists: table 100, column 100, value the rest.
    screen->TabControl1()->setCurrentWidget(child(screen.get(), "tiQueryGenerator"));
    // The generator tab is laid out only once it is shown, so events are processed again after
    // switching.
    QApplication::processEvents();
    for (const char* name : {"lblTable", "lblColumn", "comboTable", "comboColumn"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(child(screen.get(), name)->width(), 100);
    }
    QWidget* tab = child(screen.get(), "tiQueryGenerator");
    for (const char* name : {"lblValue", "comboValue"}) {
        SCOPED_TRACE(name);
        QWidget* w = child(screen.get(), name);
        // The widget's right edge, mapped into the tab, sits 12 pixels in from the tab's right
        // edge.
        EXPECT_EQ(w->mapTo(tab, QPoint(w->width(), 0)).x(), tab->width() - 12) << "not to the right edge";
        // The value column takes the width left after the two fixed 100-pixel columns, so it is
        // wider than either of them.
        EXPECT_GT(w->width(), 100);
    }
}

TEST_F(MaintenanceScreens, AListThatCannotBeMadeIsReportedAsSuch)
{
    // Without the table, the query that fills the list fails. The screen must turn that into an
    // exception with its own prefix.
    fx.exec("drop table syncevents");
    TFrmDeleteRemoteData screen;
    try {
        screen.CreateDataList();
        // Reached only when nothing is thrown.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("Error maken datalijst "));
    }
}

TEST_F(MaintenanceScreens, TheQueryGeneratorOffersColumnsAndValuesOfTheChosenTable)
{
    // Four rows: two with kind 'b', one with 'a' and one with a NULL kind.
    const Generator g =
        generatorOver("create table notes (id integer primary key, kind text, body text);"
                      "insert into notes (kind, body) values ('b', 'x'), ('a', 'y'), ('b', 'z'), "
                      "(NULL, 'w');");
    QComboBox *table = g.table, *col = g.column, *value = g.value;
    EXPECT_TRUE(items(table).contains("notes"));
    EXPECT_TRUE(items(table).contains("syncevents"));
    // No table is chosen until the user picks one.
    EXPECT_EQ(table->currentIndex(), -1);

    choose(table, "notes");
    // The columns are offered in the table's own order, not sorted.
    EXPECT_EQ(items(col), QStringList({"id", "kind", "body"}));
    EXPECT_EQ(col->currentIndex(), -1);
    choose(col, "kind");
    // The values are distinct and sorted. The NULL kind shows as an empty text first, and the two
    // 'b' rows give one entry.
    EXPECT_EQ(items(value), QStringList({"", "a", "b"}));
    EXPECT_EQ(value->currentIndex(), -1);

    // Another table leaves column and value unchosen.
    choose(table, "syncevents");
    EXPECT_EQ(col->currentIndex(), -1);
    EXPECT_EQ(value->count(), 0);
    EXPECT_THAT(messages, IsEmpty());
}

TEST_F(MaintenanceScreens, TheWheelTurnsTheGeneratorsListsOnlyWithTheFocus)
{
    // Two kinds, so each list has a second item for the wheel to move to.
    const Generator g = generatorOver("create table notes (id integer primary key, kind text);"
                                      "insert into notes (kind) values ('a'), ('b');");
    g.screen->setSlideDuration(0);
    g.screen->show();
    g.screen->TabControl1()->setCurrentWidget(child(g.screen.get(), "tiQueryGenerator"));
    choose(g.table, "notes");
    choose(g.column, "kind");
    choose(g.value, "a");
    // The value first: a table or column turned by the wheel empties the lists after it.
    for (QComboBox* combo : {g.value, g.column, g.table}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        // Picks the direction in which the list has an item to move to: -120 when an item follows
        // the current one, 120 otherwise. A turn therefore would change the index if the list took
        // the wheel event.
        EXPECT_TRUE(turnsOnlyWithFocus(combo, combo->currentIndex() + 1 < combo->count() ? -120 : 120));
    }
    EXPECT_THAT(messages, IsEmpty());
}

TEST_F(MaintenanceScreens, ValuesThatCannotBeReadLeaveTheValueListEmptyAndNothingToDelete)
{
    // A second column, body, so the column can be switched after the table is renamed.
    const Generator g = generatorOver("create table notes (id integer primary key, kind text, body text);"
                                      "insert into notes (kind, body) values ('a', 'a'), ('b', 'x');");
    choose(g.table, "notes");
    choose(g.column, "kind");
    choose(g.value, "a");
    // The table goes behind the screen's back: the values of another column can no longer be read.
    fx.exec("alter table notes rename to old_notes");
    choose(g.column, "body");
    // Exactly one message names the table that could not be read, and the value list is left empty
    // rather than stale.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], ::testing::HasSubstr("notes"));
    EXPECT_EQ(g.value->count(), 0);

    messages.clear();
    // With no value chosen, delete stops before asking its question.
    child<QPushButton>(g.screen.get(), "btnDelete")->click();
    EXPECT_THAT(messages, ElementsAre("Kies een waarde om te verwijderen!"));
    EXPECT_THAT(fx.services.prompts.questions, IsEmpty());
    // Both rows are still there under the new name.
    EXPECT_EQ(column(db(), "select id from old_notes order by id"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(MaintenanceScreens, DeleteRemovesTheRowsOfTheChosenValueAfterTheQuestion)
{
    // The doubled quote is SQL escaping for it's. The ids are 1 it's, 2 kind, 3 it's, 4 NULL and 5
    // other. The apostrophe and the column-named value check that values are quoted.
    const Generator g =
        generatorOver("create table notes (id integer primary key, kind text);"
                      "insert into notes (kind) values ('it''s'), ('kind'), ('it''s'), (NULL), "
                      "('other');");
    QComboBox* value = g.value;
    auto* remove = child<QPushButton>(g.screen.get(), "btnDelete");

    // Nothing chosen yet.
    remove->click();
    EXPECT_THAT(messages, ElementsAre("Kies een waarde om te verwijderen!"));
    EXPECT_THAT(fx.services.prompts.questions, IsEmpty());

    choose(g.table, "notes");
    choose(g.column, "kind");
    struct Case {
        const char* value;
        int answer;
        std::vector<std::string> remaining;
        const char* message;
    };
    // In order: No to it's keeps all five rows; Yes to it's removes 1 and 3; kind removes 2; the
    // empty value removes row 4, whose kind is NULL. Each case starts from the rows the previous
    // case left.
    const Case cases[] = {
        {"it's", platform::mrNo, {"1", "2", "3", "4", "5"}, nullptr},
        {"it's", platform::mrYes, {"2", "4", "5"}, "Succesvol verwijderd!"},
        {"kind", platform::mrYes, {"4", "5"}, "Succesvol verwijderd!"},
        {"", platform::mrYes, {"5"}, "Succesvol verwijderd!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        messages.clear();
        choose(value, c.value);
        // The answer is queued before the click, so the confirmation question takes it.
        fx.services.prompts.answers.push_back(c.answer);
        remove->click();
        // The question is asked in every case, including the one answered No.
        EXPECT_EQ(fx.services.prompts.questions.back(), "Weet u zeker dat u deze data wilt verwijderen?");
        EXPECT_EQ(column(db(), "select id from notes order by id"), c.remaining);
        if (c.message) {
            EXPECT_THAT(messages, ElementsAre(c.message));
            // After a successful delete, the value drops out of the list and nothing stays chosen.
            EXPECT_FALSE(items(value).contains(c.value));
            EXPECT_EQ(value->currentIndex(), -1);
        } else {
            EXPECT_THAT(messages, IsEmpty());
        }
    }
    // Only the value of the untouched row 5 is left.
    EXPECT_EQ(items(value), QStringList({"other"}));
}

TEST_F(MaintenanceScreens, AFailingDeleteShowsTheErrorAndKeepsTheValues)
{
    // The trigger aborts every delete on notes with the text 'refused'.
    const Generator g = generatorOver(
        "create table notes (id integer primary key, kind text); insert into notes (kind) values ('a'), "
        "('b');"
        "create trigger refuse before delete on notes begin select raise(abort, 'refused'); end;");
    choose(g.table, "notes");
    choose(g.column, "kind");
    QComboBox* value = g.value;
    choose(value, "a");
    fx.services.prompts.answers.push_back(platform::mrYes);
    child<QPushButton>(g.screen.get(), "btnDelete")->click();
    ASSERT_EQ(messages.size(), 1u);
    // The database error text reaches the user's message.
    EXPECT_THAT(messages[0], ::testing::HasSubstr("refused"));
    // A failed delete leaves the list and the chosen value as they were.
    EXPECT_EQ(items(value), QStringList({"a", "b"}));
    EXPECT_EQ(value->currentText(), "a");
}

TEST_F(MaintenanceScreens, DeleteShowsWhyItKeepsTheRowsOfAReportThatAwaitsTheOffice)
{
    // A queued report -1 in state 2 with three elements -11, -12 and -13 that belong to it.
    const Generator g = generatorOver(
        "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, vrs_state) values "
        "(-1, 7, 100, 2);"
        "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id) "
        "values "
        "(-11, -1, -3, 1), (-12, -1, -3, 2), (-13, -1, -3, 3);");
    // A commit record for document -1 is written. With it in place, deleting one of its elements
    // is refused with the awaiting-office text for that document.
    writeCommitRecord(db(), -1, "tid-1", 1, 1);
    choose(g.table, "tbl_visitreport_elements");
    choose(g.column, "ves_id");
    choose(g.value, "-12");
    fx.services.prompts.answers.push_back(platform::mrYes);
    child<QPushButton>(g.screen.get(), "btnDelete")->click();
    EXPECT_THAT(messages, ElementsAre(awaitingOfficeText(-1)));
    // All three rows remain, sorted numerically ascending.
    EXPECT_EQ(column(db(), "select ves_id from tbl_visitreport_elements order by ves_id"),
              (std::vector<std::string>{"-13", "-12", "-11"}));
    EXPECT_EQ(items(g.value), QStringList({"-13", "-12", "-11"}));
}

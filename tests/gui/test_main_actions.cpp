// The main screen's actions: a new report from the add button through both pickers into the editor,
// opening a report from its row, deleting a report made on the device by a long tap, the sort order,
// the sync button, and leaving the program by the back key or the close button. Also the busy dialog
// that a synchronisation runs behind.
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/reports/dm_Data.h"
#include "core/sync/un_KzSyncThread.h"
#include "gui/MainScreenFixture.h"
#include "gui/main/frame_Menu.h"
#include "gui/platform/BusyRunner.h"
#include "gui/platform/LongTapRecognizer.h"
#include "gui/platform/QtServices.h"
#include "gui/platform/ScreenStack.h"
#include "gui/report/frm_Relation.h"
#include "gui/report/frm_SelectDocumentType.h"
#include "gui/report/frm_Sort.h"
#include "gui/report/frm_VisitReport.h"
#include "support/LoopbackPort.h"
#include "support/Remnants.h"
#include "support/gui_Widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using namespace testing_support;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// Debtors may be chosen for both document kinds; the device's number, which the editor stores, and the
// account.
const char* const kKindRelations =
    "insert into tbl_document_kind_relations (dkr_id, dkr_document_kind_id, dkr_relation_kind_id, "
    "dkr_start_date) values (1, 7, 11, '2020-01-01'), (2, 8, 11, '2020-01-01');"
    "insert into Configurations (conf_key, conf_value) values ('mobiledeviceid', '17'), ('accountid', '1');";

// Where pictures of the screens go: SCREENSHOT_DIR, or the system's temporary folder.
QString screenshotPath(const QString& name)
{
    // When SCREENSHOT_DIR is unset the system's temporary folder is used; the name is appended
    // after a single "/", so a folder of "/tmp" and "busy_dialog.png" give "/tmp/busy_dialog.png".
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath());
    return dir + "/" + name;
}

// A screen whose store fails while refuse is set: it then stays open.
class StoringScreen : public qtplatform::Screen {
public:
    // The stack asks this before closing the screen: every call is counted, and while refuse is
    // set the message is shown and false keeps the screen open.
    bool screenCanClose() override
    {
        ++asked;
        if (refuse)
            platform::prompts().showMessage("Error opslaan");
        return !refuse;
    }
    // Starts true, so a freshly pushed screen blocks any close until a test clears it.
    bool refuse = true;
    // Counts every call, refused or not; the close tests compare it with the number of quit
    // attempts that reached this screen.
    int asked = 0;
};

// Fixture for the main screen: each test builds the window with startInWindow, then drives the
// screen and checks the database through ids() and the list through listed().
struct MainActions : MainScreen {
    // The window that the main screen and any screen above it are pushed onto; startInWindow
    // replaces it and the destructor resets it first.
    std::unique_ptr<qtplatform::ScreenStack> stack;
    // Set by startInWindow and null before it, so listed, tapAdd and select may only be called
    // after a window was started.
    TFrmVisitReportList* main = nullptr;

    // The test profile with its four reports; debtors for both document kinds.
    MainActions()
    {
        // Called here and again in the destructor, so each test starts and ends without the sync
        // thread object left by another test.
        FreeSyncThread();
        addTestProfile();
        // Adds the relation rows for document kinds 7 and 8 with relation kind 11, and device
        // number 17 with an account, which the picker and the editor read.
        exec(kTestDb, kKindRelations);
    }
    ~MainActions() override
    {
        // The screens go first, while the data modules and the sync thread still exist; only then
        // are deferred deletions flushed and the thread freed.
        stack.reset();
        // Objects scheduled with deleteLater are otherwise only deleted by a running event loop,
        // which a test does not spin before the next fixture starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeSyncThread();
    }

    // The main screen in a window, after its first activation.
    TFrmVisitReportList& startInWindow(QSize size = kPhone)
    {
        // Removes a window from an earlier call and flushes its deferred deletions, so a test that
        // starts several windows, as the back-key test does, holds only one main screen at a time.
        stack.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stack = std::make_unique<qtplatform::ScreenStack>();
        stack->resize(size);
        // Created without a parent and handed to the stack by the push; main keeps only a
        // non-owning pointer.
        main = new TFrmVisitReportList(nullptr, size);
        stack->push(main);
        // The tests read four rows from Model() right after this, without calling CreateMainList,
        // so this activation is what fills the list.
        stack->activateTop();
        return *main;
    }
    // Tags in the source model's row order; the search filter does not apply here, and a changed
    // sort order shows up because the model is rebuilt.
    Tags listed() const
    {
        Tags out;
        for (int i = 0; i < main->Model()->rowCount(); ++i)
            out.push_back(main->Model()->row(i).Tag);
        return out;
    }
    // Reads the database on its own connection, so it shows what was stored whatever the list
    // holds; where is pasted into the SQL text and must be empty or a whole clause starting with
    // "where". The result is sorted ascending, e.g. -2, 1, 2, 3.
    Tags ids(const std::string& where = "") const
    {
        platform::Connection con(services.dataDir.file(kTestDb));
        Tags out;
        for (const std::string& v :
             column(con, "select vrs_id from tbl_visitreport_sendque " + where + " order by vrs_id"))
            out.push_back(std::stoll(v));
        return out;
    }
    // A press on the add button and its release after ms milliseconds.
    void tapAdd(long long ms)
    {
        // The press alone must set the guard; the fake clock, not real time, decides how long the
        // button counts as held.
        QTest::mousePress(main->Selection1(), Qt::LeftButton);
        EXPECT_TRUE(main->ButtonPressed());
        services.clock.advanceMs(ms);
        QTest::mouseRelease(main->Selection1(), Qt::LeftButton);
    }
    // Scripts for the two pickers: OK on the document type chosen beforehand; then the relation with
    // that tag, or Cancel.
    void chooseTypeAndRelation(std::optional<std::int64_t> relation)
    {
        // The first script answers the document-type picker with OK on the row it starts on, which
        // is row 0.
        services.modal.scripts.push_back([](platform::ModalForm& f) { return click(f, "mbOk"); });
        // relation is captured by value because the script runs later, when tapAdd shows the
        // picker.
        services.modal.scripts.push_back([relation](platform::ModalForm& f) {
            // With no relation the picker is cancelled without touching its list.
            if (!relation)
                return int(platform::mrCancel);
            auto* list = child<QListWidget>(dialogOf(f), "lstRelations");
            // Every matching row is made current, so the last match wins; with no match the
            // current row stays as the dialog set it and OK is still clicked.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->data(Qt::UserRole).toLongLong() == *relation)
                    list->setCurrentRow(i);
            return click(f, "btnOk");
        });
    }
    // Selects the report's row.
    void select(std::int64_t tag)
    {
        // rowOfTag gives a row of the source model and is dereferenced, so the tag must be listed;
        // mapFromSource turns it into the filter's index, which is what the view shows.
        QListView* view = main->lstVisitReports();
        const QModelIndex index =
            main->Filter()->mapFromSource(main->Model()->index(*main->Model()->rowOfTag(tag)));
        // ClearAndSelect replaces any earlier selection with this one row.
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }
    // qobject_cast gives null when the top screen is not an editor, which is why the tests assert
    // before using it.
    TFrmVisitReport* editor() const { return qobject_cast<TFrmVisitReport*>(stack->top()); }
};

} // namespace

// ---- New report ----

TEST_F(MainActions, OnlyAReleaseWithin250MsIsATap)
{
    // Holds below 250 ms show the document-type picker once; from 250 ms on none shows, so 250
    // itself is already too long.
    struct Case {
        long long heldMs;
        int dialogs;
    };
    const Case cases[] = {{0, 1}, {249, 1}, {250, 0}, {2000, 0}};
    TFrmVisitReportList& f = startInWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldMs);
        // Reset per case so each count holds only the picker of that tap.
        services.modal.shown = 0;
        tapAdd(c.heldMs); // the document-type picker is cancelled
        EXPECT_EQ(services.modal.shown, c.dialogs);
        EXPECT_FALSE(f.ButtonPressed());
        EXPECT_FALSE(f.NewDocument());
    }
    // No case adds a report: the picker is cancelled each time.
    EXPECT_EQ(ids(), Tags({-2, 1, 2, 3}));
    EXPECT_THAT(services.prompts.messages, IsEmpty());
}

TEST_F(MainActions, TheAddButtonActsOnAReleaseOverItAndHoldsTheSwipeGuardUntilTheReleaseIsHandled)
{
    TFrmVisitReportList& f = startInWindow();
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    QToolButton* add = f.Selection1();
    // over is in the button's own coordinates; beside lies 40 pixels left of the button at the
    // same height.
    const QPoint over = add->rect().center();
    const QPoint beside(-40, over.y());
    struct Case {
        const char* name;
        std::vector<QPoint> moves; // where the held pointer goes, 10 ms after the press
        QPoint release;
        long long releaseMs; // after the press
        int dialogs;
    };
    // The last two cases share the moves and differ only in time: back over the button at 20 ms
    // counts, at 300 ms the hold is too long.
    const Case cases[] = {
        {"released over it", {}, over, 10, 1},
        {"slid off and released beside it", {beside}, beside, 20, 0},
        {"slid off and back on", {beside, over}, over, 20, 1},
        {"slid off and back on too late", {beside, over}, over, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.modal.shown = 0;
        std::optional<bool> guardDuringPicker;
        // Records the guard while the picker is up, which proves the guard holds until the release
        // is handled; the references stay valid because the script runs inside this iteration.
        services.modal.scripts.push_back([&](platform::ModalForm&) {
            guardDuringPicker = f.ButtonPressed();
            return int(platform::mrCancel);
        });
        // The press is at the button's centre; 10 ms pass on the fake clock before any move.
        QTest::mousePress(add, Qt::LeftButton, {}, over);
        services.clock.advanceMs(10);
        for (const QPoint& p : c.moves) {
            QTest::mouseMove(add, p);
            EXPECT_EQ(services.modal.shown, 0);
            EXPECT_TRUE(f.ButtonPressed());
        }
        // Brings the total hold to releaseMs, e.g. 300 gives 290 more milliseconds after the first
        // 10.
        services.clock.advanceMs(c.releaseMs - 10);
        QTest::mouseRelease(add, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(services.modal.shown, c.dialogs);
        // When no picker showed, the script never ran and the optional stays empty.
        EXPECT_EQ(guardDuringPicker, c.dialogs ? std::optional<bool>(true) : std::nullopt);
        EXPECT_FALSE(f.ButtonPressed());
        // An unused script would otherwise answer a later case's picker.
        services.modal.scripts.clear();
    }
    EXPECT_EQ(ids(), Tags({-2, 1, 2, 3}));
}

TEST_F(MainActions, WithoutDocumentKindsATapSaysSoAndTheMenuStillSwipesOpen)
{
    TFrmVisitReportList& f = startInWindow();
    // Ends every app document kind after the screen started, so the tap finds none.
    exec(kTestDb, "update tbl_app_document_kinds set adk_end_date = '2021-01-01';");
    tapAdd(10);
    EXPECT_THAT(services.prompts.messages,
                ElementsAre("Er zijn geen documenten aanwezig. Synchroniseer eerst!"));
    // The message takes the picker's place.
    EXPECT_EQ(services.modal.shown, 0);
    EXPECT_FALSE(f.ButtonPressed());

    // A swipe from x 5 to x 200 at the same height, sent as begin, move and end; it shows that the
    // refused tap left no guard that blocks the menu.
    TGestureEventInfo info;
    info.Location = {5, 300};
    info.Begin = true;
    f.FormGesture(info);
    info.Begin = false;
    info.Location = {200, 300};
    f.FormGesture(info);
    info.End = true;
    f.FormGesture(info);
    EXPECT_TRUE(f.MenuSwipe().ShowMenu());
}

TEST_F(MainActions, TheNewReportTakesTheIdBelowTheSmallestLocalId)
{
    struct Case {
        const char* name;
        std::string reports; // replaces the four reports
        std::int64_t newId;
    };
    // The new id is one below the smallest id when that is negative (-1 gives -2); when only
    // positive office ids exist or no reports at all, it is -1.
    const Case cases[] = {
        {"office and local reports",
         reportSql(12, 200, 7, 1) + reportSql(15, 200, 7, 1) + reportSql(-1, 200, 7, 0), -2},
        {"office reports only", reportSql(12, 200, 7, 1) + reportSql(15, 200, 7, 1), -1},
        {"no reports", "", -1},
    };
    TFrmVisitReportList& f = startInWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor of the previous case is closed first; if it refuses, the last prompt message
        // is printed with the failure.
        if (stack->count() > 1) {
            ASSERT_TRUE(stack->pop(stack->top())) << services.prompts.messages.back();
        }
        // The case's reports replace all rows of the table.
        exec(kTestDb, "delete from tbl_visitreport_sendque;" + c.reports);
        // Rebuilding the list and clearing NewDocument makes the later check belong to this case
        // alone.
        f.CreateMainList();
        f.setNewDocument(false);
        // OK on the picker's first kind gives document kind 7 and relation 200, which the query
        // below checks.
        chooseTypeAndRelation(200);
        tapAdd(100);
        EXPECT_THAT(services.prompts.messages, IsEmpty());
        // Exactly one row must hold the new id with relation 200, kind 7 and the local mark.
        EXPECT_EQ(
            ids("where vrs_relation = 200 and vrs_document_kind = 7 and vrs_local_made = 1 and vrs_id = " +
                std::to_string(c.newId))
                .size(),
            1u);
        EXPECT_TRUE(f.NewDocument());
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(editor()->DocumentId(), c.newId);
    }
}

TEST_F(MainActions, CancellingEitherPickerMakesNoReport)
{
    TFrmVisitReportList& f = startInWindow();
    struct Case {
        const char* name;
        std::vector<FakeModalRunner::Script> scripts;
        int dialogs;
    };
    // ok clicks the picker's OK button; cancel returns the cancel result without clicking
    // anything.
    const auto ok = [](platform::ModalForm& dlg) { return click(dlg, "mbOk"); };
    const auto cancel = [](platform::ModalForm&) { return int(platform::mrCancel); };
    // The dialog count shows which picker ended the attempt: 1 for the type picker, 2 for the
    // relation picker, whether it is cancelled or its own cancel button is clicked.
    const Case cases[] = {
        {"document type", {cancel}, 1},
        {"relation", {ok, cancel}, 2},
        {"relation without choice",
         {ok, [](platform::ModalForm& dlg) { return click(dlg, "btnCancel"); }},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.modal.shown = 0;
        // assign replaces whatever scripts were left, so each case starts with exactly its own.
        services.modal.scripts.assign(c.scripts.begin(), c.scripts.end());
        tapAdd(10);
        EXPECT_EQ(services.modal.shown, c.dialogs);
        EXPECT_FALSE(f.NewDocument());
        EXPECT_EQ(ids(), Tags({-2, 1, 2, 3}));
        // No editor was pushed above the main screen.
        EXPECT_EQ(stack->top(), &f);
    }
    EXPECT_THAT(services.prompts.messages, IsEmpty());
}

TEST_F(MainActions, ANewReportOpensInTheEditorAndIsListedWhenItCloses)
{
    TFrmVisitReportList& f = startInWindow();
    // A report marked as opened before the tap lets the test check that a new report clears the
    // mark.
    f.setOpenedDocument(1);
    std::vector<std::string> kinds;
    services.modal.scripts.push_back([&](platform::ModalForm& dlg) {
        auto& picker = dynamic_cast<TfrmSelectDocumentType&>(dlg);
        for (int i = 0; i < picker.lstDocumentTypes()->count(); ++i)
            kinds.push_back(picker.lstDocumentTypes()->item(i)->text().toStdString());
        // The picker opens at row 0; choosing row 1 gives the second kind, which the relation
        // picker then reports as kind 8.
        EXPECT_EQ(picker.lstDocumentTypes()->currentRow(), 0);
        picker.lstDocumentTypes()->setCurrentRow(1);
        return click(dlg, "mbOk");
    });
    services.modal.scripts.push_back([](platform::ModalForm& dlg) {
        EXPECT_EQ(dynamic_cast<TfrmRelation&>(dlg).DocumentKind(), 8);
        auto* list = child<QListWidget>(dialogOf(dlg), "lstRelations");
        list->setCurrentRow(0);
        return click(dlg, "btnOk");
    });
    tapAdd(100);
    EXPECT_THAT(kinds, ElementsAre("Onderhoud", "Controle"));
    EXPECT_FALSE(f.OpenedDocument().has_value());
    EXPECT_TRUE(f.NewDocument());
    // The new report gets -3, one below the existing -2.
    EXPECT_EQ(ids(), Tags({-3, -2, 1, 2, 3}));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->DocumentId(), -3);
    EXPECT_EQ(editor()->DocumentKind(), 8);
    EXPECT_EQ(editor()->Relation(), 200);
    // The editor receives the same Phone value as the list screen.
    EXPECT_EQ(editor()->Phone(), f.Phone());

    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    stack->grab().save(screenshotPath("main_actions_new_report_editor.png"));
    // Saving closes the editor; the list is rebuilt afterwards, not within this call, hence the
    // wait.
    editor()->btn_saveClick();
    ASSERT_TRUE(waitFor([&] { return listed().size() == 5; }));
    EXPECT_EQ(listed(), Tags({-3, -2, 1, 2, 3}));
    // The flag is cleared once the rebuild after the new report has run.
    EXPECT_FALSE(f.NewDocument());
    stack->grab().save(screenshotPath("main_actions_after_new_report.png"));
    EXPECT_THAT(services.prompts.messages, IsEmpty());
}

TEST_F(MainActions, AReportThatCannotBeStoredIsReportedAndNoEditorOpens)
{
    TFrmVisitReportList& f = startInWindow();
    // The report table takes no new rows.
    exec(kTestDb, "create trigger refuse before insert on tbl_visitreport_sendque begin "
                  "select raise(abort, 'schijf vol'); end;");
    chooseTypeAndRelation(200);
    tapAdd(10);
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    EXPECT_THAT(services.prompts.messages[0], testing::HasSubstr("schijf vol"));
    EXPECT_EQ(stack->top(), &f);
    EXPECT_FALSE(f.ButtonPressed());
    // The next activation rebuilds the list all the same.
    EXPECT_TRUE(f.NewDocument());
}

// ---- Opening a report ----

TEST_F(MainActions, TheOpenButtonOfARowOpensThatReport)
{
    TFrmVisitReportList& f = startInWindow(kTablet);
    // After SetSignalMain the sync thread holds a list callback; opening a report leaves it empty,
    // as checked below.
    f.SetSignalMain();
    ASSERT_TRUE(TFrmVisitReportList::SyncThread()->OnSignalMain());
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));

    QListView* view = f.lstVisitReports();
    // The view's rectangle of report 2's row.
    const QRect row = view->visualRect(f.Filter()->index(*f.Model()->rowOfTag(2), 0));
    // The arrow's rectangle inside that row, as the delegate computes it.
    const QPoint open = TVisitReportDelegate::openButtonRect(row).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, open);

    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->DocumentId(), 2);
    EXPECT_EQ(f.OpenedDocument(), std::optional<std::int64_t>(2));
    EXPECT_FALSE(TFrmVisitReportList::SyncThread()->OnSignalMain());

    // A click elsewhere on the row opens nothing.
    editor()->btn_saveClick();
    // OpenedDocument is cleared once the editor's close has been handled.
    ASSERT_TRUE(waitFor([&] { return !f.OpenedDocument().has_value(); }));
    ASSERT_EQ(stack->top(), &f);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(stack->top(), &f);
    EXPECT_THAT(services.prompts.messages, IsEmpty());
}

TEST_F(MainActions, ASearchStillFindsAReportAfterItWasOpenedAndClosed)
{
    // An office report with a work order and a report made on the device with a long id.
    exec(kTestDb, reportSql(5, 100, 7, 1, "'WO-777'") + reportSql(-9999, 200, 8, 1));
    // Two extra reports: 5 with a work order and -9999 made on the device.
    TFrmVisitReportList& f = startInWindow(kTablet);
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    auto* box = child<QLineEdit>(&f, "SearchBox2");
    QListView* view = f.lstVisitReports();
    struct Case {
        const char* typed;
        std::int64_t report;
    };
    // The work order matches in either case; "(9999)" and "9999" both find the device report
    // -9999.
    const Case cases[] = {{"WO-777", 5}, {"wo-777", 5}, {"(9999)", -9999}, {"9999", -9999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The search text would otherwise carry over into the next case.
        box->clear();
        QTest::keyClicks(box, c.typed);
        ASSERT_EQ(visibleTagsOf(f), Tags({c.report}));

        // The row's arrow opens the report; its editor's back button closes it unchanged.
        const QRect row = view->visualRect(f.Filter()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          TVisitReportDelegate::openButtonRect(row).center());
        ASSERT_NE(editor(), nullptr);
        ASSERT_EQ(editor()->DocumentId(), c.report);
        QTest::mouseClick(child<QToolButton>(editor(), "btn_save"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return stack->top() == &f && !f.OpenedDocument().has_value(); }));

        // The search text and its result survive opening and closing the editor.
        EXPECT_EQ(box->text(), c.typed);
        EXPECT_EQ(visibleTagsOf(f), Tags({c.report}));
    }
    stack->grab().save(screenshotPath("main_actions_search_after_opening.png"));
    box->clear();
    // With the box empty all six reports show again.
    EXPECT_EQ(visibleTagsOf(f), Tags({-9999, -2, 1, 2, 3, 5}));
    EXPECT_THAT(services.prompts.messages, IsEmpty());
}

TEST_F(MainActions, AReportThatCannotBeLoadedIsReportedAndNoEditorOpens)
{
    TFrmVisitReportList& f = startInWindow();
    // The delegate's signal is emitted directly with tag 999, which no report has.
    emit qobject_cast<TVisitReportDelegate*>(f.lstVisitReports()->itemDelegate())->openClicked(999);
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    EXPECT_THAT(services.prompts.messages[0], StartsWith("Error laden document"));
    EXPECT_EQ(stack->top(), &f);
}

TEST_F(MainActions, WithoutAUsableDeviceNumberNoEditorOpensAndTheMessageNamesTheSetting)
{
    TFrmVisitReportList& f = startInWindow();
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    QListView* view = f.lstVisitReports();
    // Maps the tag through the filter to its row in the view and clicks that row's arrow.
    const auto clickArrowOf = [&](std::int64_t report) {
        const QModelIndex index = f.Filter()->mapFromSource(f.Model()->index(*f.Model()->rowOfTag(report)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          TVisitReportDelegate::openButtonRect(view->visualRect(index)).center());
    };
    const std::string rule = "Pas de connectie instellingen aan:\nVul bij Device een getal van 1 tot en met "
                             "2147483647 in!";
    // Empty, letters, mixed text, zero and one above the upper bound named in the message are each
    // refused.
    for (const char* device : {"", "T3", "1a", "0", "2147483648"}) {
        SCOPED_TRACE(std::string("device \"") + device + "\"");
        // The device number is written to the database before each attempt.
        exec(kTestDb, std::string("update Configurations set conf_value = '") + device +
                          "' where conf_key = 'mobiledeviceid'");
        services.prompts.messages.clear();
        // -2 is the report made on the device.
        clickArrowOf(-2);
        EXPECT_EQ(stack->top(), &f) << "no editor opened";
        EXPECT_EQ(services.prompts.messages,
                  std::vector<std::string>{"Het verslag kan niet worden geopend. " + rule});
        EXPECT_FALSE(f.OpenedDocument().has_value());

        // A new report is not made either: no picker shows and no row is added.
        services.prompts.messages.clear();
        services.modal.shown = 0;
        // A new report is refused before any picker appears.
        tapAdd(100);
        EXPECT_EQ(services.prompts.messages,
                  std::vector<std::string>{"Er kan geen verslag worden gemaakt. " + rule});
        EXPECT_EQ(services.modal.shown, 0);
        EXPECT_EQ(ids(), Tags({-2, 1, 2, 3}));
    }
    // Nothing traps the user: the connection settings open from the side menu and mend the number.
    services.prompts.messages.clear();
    // Opens the side menu, then emits the menu list's click for the connection settings item
    // directly.
    f.btnMenuClick();
    emit f.frameMenu1()->lstMenuItems()->itemClicked(f.frameMenu1()->item("lbiConnectionForm"));
    QWidget* settings = stack->top();
    ASSERT_NE(settings, &f);
    // The settings screen is activated as the main screen was in startInWindow.
    stack->activateTop();
    auto* device = child<QLineEdit>(settings, "edtDevice");
    device->clear();
    QTest::keyClicks(device, "17");
    // The settings screen's Button1 stores the number and closes it; the wait ends once the main
    // screen is on top again.
    QTest::mouseClick(child<QToolButton>(settings, "Button1"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return stack->top() == &f; }));

    // Now the arrow opens the editor, and its check mark stores what was typed.
    clickArrowOf(-2);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->DocumentId(), -2);
    // Typed text gives the editor something to store besides the device number.
    QTest::keyClicks(child<QLineEdit>(editor(), "edtContact"), "Marie");
    QTest::mouseClick(child<QToolButton>(editor(), "btn_save"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return stack->top() == &f; }));
    EXPECT_THAT(services.prompts.messages, IsEmpty());
    platform::Connection con(services.dataDir.file(kTestDb));
    // Contact and device are joined with '|' into one column: "Marie|17" shows the typed name and
    // the mended device number stored together.
    EXPECT_EQ(column(con,
                     "select vrs_contact || '|' || vrs_remotedevice_id from tbl_visitreport_sendque where "
                     "vrs_id = -2"),
              std::vector<std::string>{"Marie|17"});
}

// ---- Long-tap deletion ----

TEST_F(MainActions, ALongTapAfterARowPressDeletesOnlyAReportMadeOnTheDevice)
{
    TFrmVisitReportList& f = startInWindow();
    // Gesture ids of the recognizer; the cases feed them to the list's gesture handler in order.
    const int pan = qtplatform::LongTapRecognizer::kPan, tap = qtplatform::LongTapRecognizer::kLongTap;
    struct Case {
        const char* name;
        bool press;
        std::optional<std::int64_t> selected;
        std::vector<int> gestures;
        std::vector<int> answers;
        std::vector<std::string> questions, messages;
        Tags after;
    };
    const std::string onlyLocal = "Het is alleen mogelijk om lokaal aangemaakte verslagen te verwijderen!";
    // Only a row press followed by a long tap on a selected device report asks; an office report
    // gets the message; a pan first, no press or no selection asks nothing. In "device report, No"
    // the second long tap asks nothing more.
    const Case cases[] = {
        {.name = "office report",
         .press = true,
         .selected = 1,
         .gestures = {tap},
         .answers = {},
         .questions = {},
         .messages = {onlyLocal},
         .after = {-2, 1, 2, 3}},
        {.name = "no press on a row",
         .press = false,
         .selected = -2,
         .gestures = {tap},
         .answers = {platform::mrYes},
         .questions = {},
         .messages = {},
         .after = {-2, 1, 2, 3}},
        {.name = "a pan first",
         .press = true,
         .selected = -2,
         .gestures = {pan, tap},
         .answers = {platform::mrYes},
         .questions = {},
         .messages = {},
         .after = {-2, 1, 2, 3}},
        {.name = "no selected row",
         .press = true,
         .selected = std::nullopt,
         .gestures = {tap},
         .answers = {platform::mrYes},
         .questions = {},
         .messages = {},
         .after = {-2, 1, 2, 3}},
        {.name = "device report, No",
         .press = true,
         .selected = -2,
         .gestures = {tap, tap},
         .answers = {platform::mrNo},
         .questions = {"Bezoekverslag verwijderen?"},
         .messages = {},
         .after = {-2, 1, 2, 3}},
        {.name = "device report, Yes",
         .press = true,
         .selected = -2,
         .gestures = {tap},
         .answers = {platform::mrYes},
         .questions = {"Bezoekverslag verwijderen?"},
         .messages = {},
         .after = {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.prompts.messages.clear();
        services.prompts.questions.clear();
        // Answers are queued per case; leftover ones are replaced by the next case.
        services.prompts.answers.assign(c.answers.begin(), c.answers.end());
        f.lstVisitReports()->clearSelection();
        if (c.selected)
            select(*c.selected);
        if (c.press)
            f.ListBoxItemMouseDown();
        for (int g : c.gestures)
            f.lstVisitReportsGesture(g);
        // Every case expects the flag cleared afterwards, whichever gestures came.
        EXPECT_FALSE(f.InitialTap());
        EXPECT_EQ(services.prompts.questions, c.questions);
        EXPECT_EQ(services.prompts.messages, c.messages);
        EXPECT_EQ(ids(), c.after);
        EXPECT_EQ(listed(), c.after);
    }
}

TEST_F(MainActions, AHeldPressOnARowIsALongTapAndOneBesideTheRowsIsNot)
{
    TFrmVisitReportList& f = startInWindow();
    // Leaves only the device report -2.
    exec(kTestDb, "delete from tbl_visitreport_sendque where vrs_id > 0;");
    f.CreateMainList();
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    QListView* view = f.lstVisitReports();
    // The recognizer sits on the view; a 50 ms delay shortens the hold needed, and this test waits
    // in real time.
    auto* taps = view->findChild<qtplatform::LongTapRecognizer*>();
    ASSERT_NE(taps, nullptr);
    taps->setDelayMs(50);
    const QRect row = view->visualRect(f.Filter()->index(0, 0));
    const QPoint onRow(row.left() + 20, row.center().y());
    const QPoint belowRows(onRow.x(), row.bottom() + 60);

    // A tap on the row selects it; a long press beside the rows afterwards asks nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onRow);
    // A tap on the row selects it and sets InitialTap.
    ASSERT_EQ(f.InitialTap(), true);
    // Held 150 ms, three times the delay, yet beside the rows nothing is asked.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, belowRows);
    QTest::qWait(150);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, belowRows);
    EXPECT_THAT(services.prompts.questions, IsEmpty());

    services.prompts.answers = {platform::mrYes};
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onRow);
    // The question comes while the press is still held, within at most 2000 ms, so the long tap
    // fires before the release.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.prompts.questions.empty(); }, 2000));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onRow);
    EXPECT_THAT(services.prompts.questions, ElementsAre("Bezoekverslag verwijderen?"));
    // The only report is gone from the database and the list.
    EXPECT_TRUE(ids().empty());
    EXPECT_TRUE(listed().empty());
}

TEST_F(MainActions, AReportDeletedByALongPressLeavesNoBytesInAnyFileOfTheProfile)
{
    TFrmVisitReportList& f = startInWindow();
    // The connection the screens use; the signatures are written through it below.
    platform::Connection& screens = dmDatabaseConnection->DbCon;
    {
        platform::Connection plain(dataPath(kTestDb));
        // Confirms that plain SQLite does not overwrite deleted data here, so empty remnants later
        // come from the deletion itself.
        ASSERT_EQ(scalar(plain, "pragma secure_delete"), 0) << "SQLite's own default in this test program";
    }
    // The only report, signed and written as the editor stores it: through the screens' connection, so
    // that it lies in the log.
    exec(kTestDb, "delete from tbl_visitreport_sendque where vrs_id > 0;");
    const std::string customer = signaturePayload(1, 39000), controller = signaturePayload(2, 2500),
                      conversation = signaturePayload(3, 3000);
    // No where clause: every remaining row, here the one report, receives the three payloads.
    platform::Query sign(screens, "update tbl_visitreport_sendque set vrs_signcustomer = :customer, "
                                  "vrs_signcontroller = :controller, vrs_conversation_report = :text");
    sign.param("customer", customer).param("controller", controller).param("text", conversation).execute();
    // Collects each file of the profile that still holds part of any payload.
    const auto remnants = [&] {
        std::vector<std::string> found;
        for (const std::string* payload : {&customer, &controller, &conversation})
            for (const std::string& file : filesHoldingPartOf(dataPath(kTestDb), *payload))
                found.push_back(file);
        return found;
    };
    // The payloads lie in the log file before the deletion, so the test starts with bytes to
    // remove.
    ASSERT_THAT(remnants(), Contains(std::string(kTestDb) + "-wal"));

    f.CreateMainList();
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    QListView* view = f.lstVisitReports();
    view->findChild<qtplatform::LongTapRecognizer*>()->setDelayMs(50);
    const QPoint onRow = view->visualRect(f.Filter()->index(0, 0)).center();
    services.prompts.answers = {platform::mrYes};
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onRow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.prompts.questions.empty(); }, 2000));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onRow);
    ASSERT_THAT(services.prompts.questions, ElementsAre("Bezoekverslag verwijderen?"));
    ASSERT_TRUE(ids().empty());

    // The deletion leaves the screens' connection open.
    EXPECT_TRUE(screens.connected());
    EXPECT_THAT(remnants(), IsEmpty());
    // Nothing was written to the log while deleting.
    EXPECT_THAT(services.log.lines, IsEmpty());
}

TEST_F(MainActions, ALongPressOnARowsOpenButtonAsksAboutThatRow)
{
    TFrmVisitReportList& f = startInWindow();
    // Two device reports, -2 and -3; the sort order decides which is listed first.
    exec(kTestDb, "delete from tbl_visitreport_sendque where vrs_id > 0;" + reportSql(-3, 200, 7, 0));
    f.CreateMainList();
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    QListView* view = f.lstVisitReports();
    view->findChild<qtplatform::LongTapRecognizer*>()->setDelayMs(50);
    const QRect first = view->visualRect(f.Filter()->index(0, 0));
    const QRect second = view->visualRect(f.Filter()->index(1, 0));
    // The second row's tag is read from the view, because the sort order is not fixed here.
    const std::int64_t secondTag = f.Filter()->index(1, 0).data(TVisitReportListModel::TagRole).toLongLong();

    // The first row is selected by a tap; then a long press on the second row's open button.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(f.lstVisitReports()->currentIndex().row(), 0);
    services.prompts.answers = {platform::mrYes};
    QTest::mousePress(view->viewport(), Qt::LeftButton, {},
                      TVisitReportDelegate::openButtonRect(second).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.prompts.questions.empty(); }, 2000));
    const QPoint besideRows(first.center().x(), second.bottom() + 60);
    // The release falls beside the rows after the question was already asked.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, besideRows);
    EXPECT_THAT(services.prompts.questions, ElementsAre("Bezoekverslag verwijderen?"));
    // The first row's report remains, e.g. with -2 second, -3 is left, so the pressed row is
    // deleted, not the selected one.
    EXPECT_EQ(ids(), Tags({secondTag == -2 ? -3 : -2}));
    EXPECT_EQ(stack->top(), &f);
}

TEST_F(MainActions, TheUnboundDeleteHandlerAsksForTheSelectedReport)
{
    TFrmVisitReportList& f = startInWindow();
    // With no selection the handler only shows a message and asks nothing.
    f.btnDeleteClick();
    EXPECT_THAT(services.prompts.messages, ElementsAre("Selecteer item om te verwijderen!"));
    EXPECT_THAT(services.prompts.questions, IsEmpty());

    // Report 1 comes from the office, which the long tap refuses; this handler deletes it after
    // Yes.
    select(1);
    services.prompts.answers = {platform::mrYes};
    f.btnDeleteClick();
    EXPECT_THAT(services.prompts.questions, ElementsAre("Bezoekverslag verwijderen?"));
    EXPECT_EQ(ids(), Tags({-2, 2, 3}));
    EXPECT_EQ(listed(), Tags({-2, 2, 3}));
}

// ---- Sort order ----

TEST_F(MainActions, TheSortDialogOpensAtNumberAscendingAndOrdersTheList)
{
    TFrmVisitReportList& f = startInWindow();
    // The ready day becomes the id plus 5: -2 gives day 3, 2 day 7, 3 day 8, and report 1 is then
    // set to day 9, so descending gives 1, 3, 2, -2.
    exec(kTestDb, "update tbl_visitreport_sendque set vrs_datetime_ready = '2021-06-0' || (vrs_id + 5) || ' "
                  "10:00:00'; update tbl_visitreport_sendque set vrs_datetime_ready = '2021-06-09 10:00:00' "
                  "where vrs_id = 1;");
    struct Seen {
        std::vector<std::string> columns, names;
        std::string column, direction;
    };
    std::vector<Seen> seen;
    // Queues a script that records the dialog's lists and preselection, then chooses by visible
    // text or cancels, and clicks the sort button.
    auto pick = [&](const char* column, const char* direction, bool ok) {
        services.modal.scripts.push_back([&seen, column, direction, ok](platform::ModalForm& dlg) {
            auto& sort = dynamic_cast<TfrmSort&>(dlg);
            Seen s;
            for (int i = 0; i < sort.cbMainSort()->count(); ++i) {
                s.columns.push_back(sort.cbMainSort()->itemText(i).toStdString());
                s.names.push_back(sort.cbMainSort()->itemData(i).toString().toStdString());
            }
            s.column = sort.SelectedColumn();
            s.direction = sort.SelectedDirection();
            seen.push_back(s);
            // Cancel leaves the order and the list unchanged, as the next checks show.
            if (!ok)
                return click(dlg, "btnCancel");
            sort.cbMainSort()->setCurrentIndex(sort.cbMainSort()->findText(column));
            sort.cbSortAscDesc()->setCurrentIndex(sort.cbSortAscDesc()->findText(direction));
            return click(dlg, "btnOk");
        });
        f.btnSortClick();
    };
    pick("Gereeddatum", "Aflopend", true);
    // The chosen text maps to column vrs_datetime_ready and direction desc.
    EXPECT_EQ(f.MainOrder(), "vrs_datetime_ready");
    EXPECT_EQ(f.AscDesc(), "desc");
    EXPECT_EQ(listed(), Tags({1, 3, 2, -2}));
    pick("Status", "Oplopend", false);
    EXPECT_EQ(listed(), Tags({1, 3, 2, -2}));
    EXPECT_EQ(f.MainOrder(), "vrs_datetime_ready");
    pick("Status", "Oplopend", true);
    EXPECT_EQ(listed(), Tags({-2, 1, 2, 3}));

    ASSERT_EQ(seen.size(), 3u);
    // Every opening starts at vrs_id ascending, even after another order was applied.
    for (const Seen& s : seen) {
        EXPECT_THAT(s.columns, ElementsAre("Nummer", "Documenttype", "Gereeddatum", "Status"));
        EXPECT_EQ(s.column, "vrs_id");
        EXPECT_EQ(s.direction, "asc");
    }
    EXPECT_THAT(services.prompts.messages, IsEmpty());
}

// ---- Leaving the program ----

TEST_F(MainActions, TheBackKeyAsksToLeaveUnlessTheKeyboardIsUp)
{
    struct Case {
        const char* name;
        bool keyboard;
        std::vector<int> answers;
        int questions;
        bool closed;
    };
    const Case cases[] = {
        {.name = "keyboard visible",
         .keyboard = true,
         .answers = {platform::mrOK},
         .questions = 0,
         .closed = false},
        {.name = "Cancel",
         .keyboard = false,
         .answers = {platform::mrCancel},
         .questions = 1,
         .closed = false},
        {.name = "OK", .keyboard = false, .answers = {platform::mrOK}, .questions = 1, .closed = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case, because OK closes the window and frees the data modules.
        startInWindow();
        stack->show();
        services.prompts.questions.clear();
        services.prompts.answers.assign(c.answers.begin(), c.answers.end());
        // With the keyboard present and visible the back key asks nothing.
        services.device.kbPresent = c.keyboard;
        services.device.kbVisible = c.keyboard;
        // Counted per case so only this case's termination shows.
        services.terminator.calls = 0;
        // The screen reacts to the key's release.
        QTest::keyRelease(main, Qt::Key_Back);
        EXPECT_EQ(services.prompts.questions.size(), size_t(c.questions));
        if (c.questions) {
            EXPECT_EQ(services.prompts.questions[0], "App afsluiten?");
        }
        EXPECT_EQ(stack->isVisible(), !c.closed);
        EXPECT_EQ(services.terminator.calls, c.closed ? 1 : 0);
        // Closing the window closed the main screen, which freed the data modules.
        EXPECT_EQ(dmData == nullptr, c.closed);
    }
}

TEST_F(MainActions, TheMainScreenTakesTheKeysWhenItBecomesTheTopScreen)
{
    startInWindow();
    stack->show();
    // The window must be active before activateTop for the focus to land in the main screen.
    stack->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(stack.get()));
    stack->activateTop();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == main || main->isAncestorOf(focus));
    services.prompts.answers = {platform::mrCancel};
    // The back key sent to the focused widget reaches the main screen's handler.
    QTest::keyRelease(focus, Qt::Key_Back);
    EXPECT_THAT(services.prompts.questions, ElementsAre("App afsluiten?"));
}

TEST_F(MainActions, TheCloseButtonLeavesOnYesAndAFailingStoreKeepsTheProgramOpen)
{
    TFrmVisitReportList& f = startInWindow();
    stack->show();
    auto* close = child<QToolButton>(&f, "btnClose");

    // No keeps the program open and calls no terminator.
    services.prompts.answers = {platform::mrNo};
    close->click();
    EXPECT_THAT(services.prompts.questions, ElementsAre("Wilt u de applicatie afsluiten"));
    EXPECT_TRUE(stack->isVisible());
    EXPECT_EQ(services.terminator.calls, 0);

    // A screen above the main one that cannot store what it holds stops the quit.
    auto* above = new StoringScreen;
    stack->push(above);
    services.prompts.answers = {platform::mrYes};
    f.btnCloseClick();
    // One ask: the quit stops at the first screen that refuses.
    EXPECT_EQ(above->asked, 1);
    EXPECT_THAT(services.prompts.messages, ElementsAre("Error opslaan"));
    EXPECT_TRUE(stack->isVisible());
    // Nothing was popped from the stack.
    EXPECT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->top(), above);
    EXPECT_EQ(services.terminator.calls, 0);
    EXPECT_NE(dmData, nullptr);

    // Once it stores, the screens close from the top down and the program ends.
    above->refuse = false;
    services.prompts.answers = {platform::mrYes};
    f.btnCloseClick();
    // The second attempt asks again, making two in all.
    EXPECT_EQ(above->asked, 2);
    EXPECT_FALSE(stack->isVisible());
    // Every screen closed and the data modules were freed.
    EXPECT_EQ(stack->count(), 0);
    EXPECT_EQ(services.terminator.calls, 1);
    EXPECT_EQ(dmData, nullptr);
}

TEST_F(MainActions, TheProgramsTerminatorAlsoClosesTheScreensWithTheirStores)
{
    TFrmVisitReportList& f = startInWindow();
    stack->show();
    auto* above = new StoringScreen;
    stack->push(above);
    // A separate terminator object, not the test's fake, also asks each screen through
    // screenCanClose.
    qtplatform::QtTerminator().terminate();
    // The refusing screen keeps the window, the stack and the list's four rows.
    EXPECT_EQ(above->asked, 1);
    EXPECT_TRUE(stack->isVisible());
    EXPECT_EQ(stack->top(), above);
    EXPECT_EQ(stack->count(), 2);
    EXPECT_EQ(f.Model()->rowCount(), 4);
    EXPECT_NE(dmData, nullptr);
}

// ---- Synchronisation ----

TEST_F(MainActions, ASyncWithAnUnreachableOfficeServerEndsQuietlyAndRebuildsTheList)
{
    TFrmVisitReportList& f = startInWindow();
    // Its port number is stored as the server's port below.
    LoopbackPort closed(false);
    StoreConfigOption("127.0.0.1", "host");
    StoreConfigOption(closed.text(), "port");
    StoreConfigOption("http", "transport");
    // Report 10 is added to the database only; the list shows it after the sync's rebuild.
    exec(kTestDb, reportSql(10, 100, 7, 2));
    child<QToolButton>(&f, "btnSync")->click();
    EXPECT_THAT(services.prompts.messages, IsEmpty());
    EXPECT_EQ(listed(), Tags({-2, 1, 2, 3, 10}));
    EXPECT_EQ(ids(), Tags({-2, 1, 2, 3, 10}));
    // The click returns after the run has ended.
    EXPECT_FALSE(TFrmVisitReportList::SyncThread()->Running());
}

TEST_F(MainActions, AFailingSyncIsShownAndTheListShowsWhatTheDeviceHoldsAfterIt)
{
    TFrmVisitReportList& f = startInWindow();
    struct Case {
        const char* name;
        std::string fault;
        std::vector<std::string> shown; // the beginnings of the messages, in order
        Tags listed;
    };
    // The cases run in order: the second renames the table back that the first renamed away.
    const std::vector<Case> cases = {
        // The run fails, and so does the rebuild: the run's message comes first.
        {"the reports' table cannot be read",
         reportSql(10, 100, 7, 2) + "alter table tbl_visitreport_sendque rename to kept",
         {"Error laden lokale data ", "Ongeldige sorteerkolom: vrs_id"},
         {}},
        // A report stored while the list was not rebuilt is listed after the run.
        {"the upload codes are gone",
         "alter table kept rename to tbl_visitreport_sendque; drop table editstate",
         {"Error laden lokale data "},
         {-2, 1, 2, 3, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(kTestDb, c.fault);
        services.prompts.messages.clear();
        child<QToolButton>(&f, "btnSync")->click();
        // The count is exact, so an extra message fails the case.
        ASSERT_EQ(services.prompts.messages.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_THAT(services.prompts.messages[i], StartsWith(c.shown[i]));
        EXPECT_EQ(listed(), c.listed);
        // The callback stays set after a failure, so the next run rebuilds the list again.
        EXPECT_TRUE(TFrmVisitReportList::SyncThread()->OnSignalMain()) << "the next run rebuilds it again";
    }
}

TEST_F(MainActions, RecreatingTheRunObjectOnlyRearmsTheListRebuild)
{
    TFrmVisitReportList& f = startInWindow();
    // Repeated calls return the same object, as checked next.
    TKzSyncThread* thread = TFrmVisitReportList::SyncThread();
    EXPECT_EQ(TFrmVisitReportList::SyncThread(), thread);
    thread->setOnSignalMain(nullptr);
    // RestartThread returns a callable applied to the thread; it sets OnSignalMain again after it
    // was cleared.
    thread->RestartThread()(*thread);
    ASSERT_TRUE(thread->OnSignalMain());
    exec(kTestDb, reportSql(10, 100, 7, 1));
    // Calling the callback directly rebuilds the list, which now shows the new report 10.
    thread->OnSignalMain()(*thread);
    EXPECT_EQ(listed(), Tags({-2, 1, 2, 3, 10}));
    (void)f;
}

// ---- The busy dialog of a synchronisation ----

TEST(BusyRunner, TheWorkRunsOnItsOwnThreadAndItsMessagesReachTheDialog)
{
    // Installs the fake services; after each run platform::activity() must point at them again.
    FakeServices services;
    qtplatform::ScreenStack window;
    window.resize(400, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The busy dialog gets the window as its parent.
    qtplatform::BusyRunner runner(&window);
    QPointer<qtplatform::BusyDialog> shown;
    bool modal = false, escapeIgnored = false, windowStayed = false;
    int buttons = -1;
    // Atomic because the work's thread reads it while the GUI thread sets it.
    std::atomic<bool> guiDone{false};
    // Called on the GUI thread when the dialog shows; the checks run from a timer because run
    // blocks the calling thread until the work ends.
    runner.onShown = [&](qtplatform::BusyDialog& dialog) {
        shown = &dialog;
        modal = dialog.windowModality() == Qt::ApplicationModal;
        buttons = int(dialog.findChildren<QAbstractButton*>().size());
        // While the work runs: Escape, closing the dialog and closing the window change nothing; the
        // work's last message is shown.
        auto* poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, &dialog, [&, poll] {
            if (dialog.lblMessage()->text() != "Upload : tbl_visitreport_sendque")
                return;
            poll->stop();
            // Escape, closing the dialog and closing the window are each tried; the visibility
            // checks record that none took effect.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
            escapeIgnored = dialog.isVisible();
            window.close();
            windowStayed = window.isVisible();
            dialog.grab().save(screenshotPath("busy_dialog.png"));
            window.grab().save(screenshotPath("busy_window.png"));
            guiDone = true;
        });
        poll->start(5);
    };
    std::thread::id bodyThread;
    runner.run([&] {
        bodyThread = std::this_thread::get_id();
        platform::activity().showActivity("Synchroniseren");
        platform::activity().progress("Download : tbl_debtors", 3, 10);
        platform::activity().showActivity("Upload : tbl_visitreport_sendque");
        // The work waits for the GUI checks, so the dialog is still up while they run.
        while (!guiDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    // The work ran on a thread other than the caller's.
    EXPECT_NE(bodyThread, std::this_thread::get_id());
    EXPECT_TRUE(modal);
    EXPECT_EQ(buttons, 0);
    EXPECT_TRUE(escapeIgnored);
    EXPECT_TRUE(windowStayed);
    // The dialog was deleted by the time run returned.
    EXPECT_TRUE(shown.isNull()); // gone with the run
    EXPECT_EQ(&platform::activity(), &services.activity);
    // The messages went to the dialog, none to the fake activity.
    EXPECT_THAT(services.activity.messages, IsEmpty());
    // After the run the window closes again.
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST(BusyRunner, AnErrorOfTheWorkIsRaisedOnTheCallingThreadAfterTheDialogClosed)
{
    FakeServices services;
    // A runner without a parent window.
    qtplatform::BusyRunner runner;
    QPointer<qtplatform::BusyDialog> shown;
    runner.onShown = [&](qtplatform::BusyDialog& dialog) { shown = &dialog; };
    std::string caught;
    try {
        // The exception leaves the work's thread and is rethrown by run on the calling thread.
        runner.run([] {
            platform::activity().showActivity("Upload");
            throw std::runtime_error("Error synchroniseren: verbinding verbroken");
        });
    } catch (const std::runtime_error& e) {
        caught = e.what();
    }
    EXPECT_EQ(caught, "Error synchroniseren: verbinding verbroken");
    // The dialog is gone before the exception reaches the catch.
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(&platform::activity(), &services.activity);
}

TEST_F(MainActions, TheSyncButtonRunsBehindTheBusyDialogWhenItIsTheWorker)
{
    TFrmVisitReportList& f = startInWindow();
    stack->show();
    LoopbackPort closed(false);
    StoreConfigOption("127.0.0.1", "host");
    StoreConfigOption(closed.text(), "port");
    StoreConfigOption("http", "transport");
    exec(kTestDb, reportSql(10, 100, 7, 2));
    int runs = 0;
    // The worker replaces how the sync body runs: each run is counted and runs behind a busy
    // dialog.
    TFrmVisitReportList::SyncThread()->setWorker([&](const std::function<void()>& body) {
        ++runs;
        // A temporary runner without a parent window runs the body and blocks until it ends.
        qtplatform::BusyRunner().run(body);
    });
    f.btnSyncClick();
    // One click gives exactly one run.
    EXPECT_EQ(runs, 1);
    EXPECT_THAT(services.prompts.messages, IsEmpty());
    EXPECT_EQ(listed(), Tags({-2, 1, 2, 3, 10}));
    stack->grab().save(screenshotPath("main_actions_after_sync.png"));
}

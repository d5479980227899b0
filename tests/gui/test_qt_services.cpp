// The program's Qt services: the progress dialog outlives the windows it shows over; debug lines
// stay out of the terminal; database work shows the wait cursor; the desktop's reminders.
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "gui/platform/QtServices.h"
#include "support/Files.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <SQLiteCpp/Database.h>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <thread>

// The dialog belongs to no window: the splash, over which the upgrade of the profiles database showed
// it, is deleted from the event loop that the dialog runs while the main screen's list reports progress.
TEST(QtActivity, TheDialogOutlivesTheWindowsItShowsOver)
{
    qtplatform::QtActivity activity;
    auto* splash = new QWidget();
    splash->show();
    activity.showActivity("Profiel Database updaten naar versie 1");
    QProgressDialog* dialog = activity.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->transientParent(), splash->windowHandle());
    activity.hideActivity();

    QMainWindow main;
    main.show();
    QPointer<QWidget> splashAlive(splash);
    QTimer::singleShot(0, splash, [splash] { delete splash; });
    activity.showActivity("Hoofdlijst");
    const int total = 100000;
    int value = 0;
    while ((splashAlive || !dialog->isVisible()) && value < total - 1) {
        ++value;
        activity.progress("Verslag: " + std::to_string(value), value, total);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_FALSE(splashAlive);
    ASSERT_EQ(activity.dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->labelText().startsWith("Verslag: "));
    EXPECT_EQ(dialog->maximum(), total);
    activity.hideActivity();
    EXPECT_FALSE(dialog->isVisible());
}

TEST(QtActivity, ProgressWithoutAnEarlierMessageMakesTheDialog)
{
    QWidget window;
    window.show();
    qtplatform::QtActivity activity;
    activity.progress("Verslag: 1", 1, 4);
    ASSERT_NE(activity.dialog(), nullptr);
    EXPECT_EQ(activity.dialog()->maximum(), 4);
    EXPECT_EQ(activity.dialog()->value(), 1);
}

namespace {
QStringList* g_logged = nullptr;
void recordMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    g_logged->append(QString::fromLatin1(context.category) + ": " + message);
}
} // namespace

TEST(QtDebugLog, LinesStayOutOfTheTerminalUnlessTheCategoryIsSwitchedOn)
{
    QStringList logged;
    g_logged = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    qtplatform::QtDebugLog log;
    log.write("Taalcode : nl");
    QLoggingCategory::setFilterRules("bezoekverslagen.debug=true");
    log.write("Taalcode : en");
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    g_logged = nullptr;
    EXPECT_EQ(logged, QStringList{"bezoekverslagen: Taalcode : en"});
}

namespace {

// The override cursor's shape as a statement sees it while it runs: -1 without one.
void cursorShape(sqlite3_context* context, int, sqlite3_value**)
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    sqlite3_result_int(context, cursor ? cursor->shape() : -1);
}

// A database whose statements can read the cursor through cursor_shape().
struct CursorDatabase {
    testing_support::TempDir dir;
    platform::Connection con{dir.file("cursor.sqlite3")};
    CursorDatabase()
    {
        sqlite3_create_function(con.handle().getHandle(), "cursor_shape", 0, SQLITE_UTF8, nullptr,
                                cursorShape, nullptr, nullptr);
        con.execute("create table t (x integer)");
        QCoreApplication::processEvents();
    }
    int shapeDuringQuery()
    {
        platform::Query q(con, "select cursor_shape() as shape");
        q.open();
        return static_cast<int>(q.field("shape").asInteger());
    }
};

// The program's wait cursor installed over the services in use, with a database to work on.
struct QtWaitCursorWork : ::testing::Test {
    qtplatform::QtWaitCursor cursor;
    platform::InstalledServices installed{withCursor(cursor)};
    CursorDatabase db;

    static platform::Services withCursor(platform::WaitCursor& cursor)
    {
        platform::Services services = platform::services();
        services.waitCursor = &cursor;
        return services;
    }
};

} // namespace

TEST_F(QtWaitCursorWork, DatabaseWorkShowsTheWaitCursorUntilTheEventLoopRunsAgain)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

    EXPECT_EQ(db.shapeDuringQuery(), Qt::WaitCursor);
    // A run of statements keeps one cursor up; it comes down when the program is idle again.
    for (int i = 0; i < 20; ++i)
        db.con.execute("insert into t values (" + std::to_string(i) + ")");
    EXPECT_EQ(db.shapeDuringQuery(), Qt::WaitCursor);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A statement that fails takes the cursor down all the same.
    EXPECT_THROW(db.con.execute("insert into nowhere values (1)"), platform::Error);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtWaitCursorWork, WorkOnAnotherThreadLeavesTheCursorAlone)
{
    int seen = 0;
    std::thread worker([&] { seen = db.shapeDuringQuery(); });
    worker.join();
    EXPECT_EQ(seen, -1);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(QtLocalNotifications, TheDesktopKeepsRemindersAndDeliversNone)
{
    qtplatform::QtLocalNotifications centre;
    int delivered = 0;
    centre.setReceiver([&](const std::string&) { ++delivered; });
    const platform::DateTime due = platform::DateTime::fromParts({2021, 6, 15, 11, 0, 0, 0});
    centre.schedule("Test2021.sqlite3", "Test: eerst", due);
    centre.schedule("Test2021.sqlite3", "Test: later", due);
    centre.schedule("Noord2017.sqlite3", "Noord: x", due);
    centre.cancel("Noord2017.sqlite3");
    ASSERT_EQ(centre.scheduled().size(), 1u);
    EXPECT_EQ(centre.scheduled().at("Test2021.sqlite3").text, "Test: later");
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}

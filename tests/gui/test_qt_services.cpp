// The program's Qt services: the progress dialog outlives the windows it was shown over; debug lines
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
#include <QProgressDialog>
#include <QWidget>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <thread>

TEST(QtActivity, MessagesAfterTheSplashWasDeletedGoToTheMainWindow)
{
    qtplatform::QtActivity activity;
    auto splash = std::make_unique<QWidget>();
    splash->show();
    activity.showActivity("Profielen laden");
    ASSERT_NE(activity.dialog(), nullptr);
    EXPECT_EQ(activity.dialog()->parentWidget(), splash.get());
    activity.hideActivity();

    splash.reset(); // the splash closes before the main screen shows
    EXPECT_EQ(activity.dialog(), nullptr);
    activity.hideActivity();

    QMainWindow main;
    main.show();
    activity.showActivity("Lijst opbouwen");
    ASSERT_NE(activity.dialog(), nullptr);
    EXPECT_EQ(activity.dialog()->parentWidget(), &main);
    EXPECT_EQ(activity.dialog()->labelText(), "Lijst opbouwen");
    activity.progress("Verslag: 3", 3, 10);
    EXPECT_EQ(activity.dialog()->maximum(), 10);
    EXPECT_EQ(activity.dialog()->value(), 3);
    activity.hideActivity();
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

// The splash form: logo size, the one-shot timer that creates the main screen, and the error line
// for a failing load of the profile list.
#include "core/data/dm_DatabaseConnection.h"
#include "core/platform/Errors.h"
#include "gui/main/frm_VisitReportList.h"
#include "gui/start/frm_Splash.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The QPointer turns null when the splash is deleted, so tests can see a deferred deletion happen.
struct Splash : ::testing::Test {
    FakeServices services;
    QPointer<TfrmSplash> splash;

    void TearDown() override
    {
        // Deleting a null pointer does nothing; running the deferred deletes and resetting the
        // frmSplash global keeps the next test from seeing a stale splash.
        delete splash.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmSplash = nullptr;
    }
    // Emits the timer's timeout synchronously, without waiting the 1000 ms interval and whether or
    // not the timer is active, which is how the second ticks test the guards.
    void fireTimer() { QMetaObject::invokeMethod(splash->Timer1(), "timeout", Qt::DirectConnection); }
    int logoSize() const { return splash->Image1()->property("logoSize").toInt(); }
};

} // namespace

TEST_F(Splash, LogoIsHalfTheWidthUprightAndAQuarterAcross)
{
    splash = new TfrmSplash([] {});
    // At the default 640 x 712 the logo is 320, half the width; at 1024 x 768 it becomes 256, a
    // quarter of the width.
    ASSERT_EQ(splash->size(), QSize(640, 712));
    EXPECT_EQ(logoSize(), 320);
    EXPECT_EQ(splash->Image1()->pixmap().size(), QSize(320, 320));

    splash->show();
    splash->resize(1024, 768);
    // Processing events lets the resize be handled before the logo is measured.
    QCoreApplication::processEvents();
    ASSERT_EQ(splash->size(), QSize(1024, 768));
    EXPECT_EQ(logoSize(), 256);
    EXPECT_EQ(splash->Image1()->pixmap().size(), QSize(256, 256));
}

TEST_F(Splash, TheTitleCastsAShadowAndTheLogoAReflection)
{
    splash = new TfrmSplash([] {});
    splash->show();
    splash->resize(1024, 768);
    QCoreApplication::processEvents();
    const QImage shown = splash->grab().toImage();
    const QColor background(0x7D, 0xAC, 0xC8);

    // Dark pixels only where the title's black shadow falls on the blue.
    const QRect title = splash->lblSplash()->geometry();
    int dark = 0;
    // Rows down to 3 below the title are scanned, so a shadow offset below the label is counted.
    for (int y = title.top(); y <= title.bottom() + 3; ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            dark += QColor(shown.pixel(x, y)).value() < 90;
    EXPECT_GT(dark, 100);

    // Under the logo its mirrored lower part shows lighter than the blue, fading out within half its height.
    const QRect logo = splash->Image1()->geometry();
    const int x = logo.center().x();
    // At 15% of the logo's height below it the reflection must show greener than the background;
    // at 55% and 20 pixels left of the logo only the plain background may remain.
    const QColor nearLogo(shown.pixel(x, logo.bottom() + logo.height() * 15 / 100));
    EXPECT_GT(nearLogo.green(), background.green() + 10) << "no reflection under the logo";
    EXPECT_EQ(QColor(shown.pixel(x, logo.bottom() + logo.height() * 55 / 100)), background);
    EXPECT_EQ(QColor(shown.pixel(logo.left() - 20, logo.bottom() + 20)), background);
}

TEST_F(Splash, TimerCreatesTheMainFormOnceAndTheSplashGoes)
{
    int created = 0;
    splash = new TfrmSplash([&] { ++created; });
    splash->show();
    EXPECT_EQ(frmSplash, splash.data());
    EXPECT_EQ(splash->Timer1()->interval(), 1000);
    EXPECT_TRUE(splash->Timer1()->isActive());

    fireTimer();
    EXPECT_EQ(created, 1);
    // One tick creates the main form once, clears the global, hides the splash and stops the
    // timer.
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Timer1()->isActive());

    // A late second tick before the splash is gone creates nothing.
    fireTimer();
    EXPECT_EQ(created, 1);
    // The splash is deleted with deleteLater, so the QPointer turns null only once the deferred
    // deletes run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

TEST_F(Splash, FailingMainFormCreationKeepsTheSplashAndDoesNotRetry)
{
    int attempts = 0;
    splash = new TfrmSplash([&] {
        ++attempts;
        throw platform::Error("Error kapot");
    });
    splash->show();

    // The thrown error is shown as a prompt; the splash stays visible and registered, the timer is
    // stopped, and the next tick does not try again.
    fireTimer();
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(services.prompts.messages, (std::vector<std::string>{"Error kapot"}));
    EXPECT_EQ(frmSplash, splash.data());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(splash->Timer1()->isActive());

    fireTimer();
    EXPECT_EQ(attempts, 1);
}

TEST_F(Splash, ProfileListErrorsShowOnTheErrorLineOnlyWhileTheSplashExists)
{
    installDatabases(services.dataDir.path());
    TdmDatabaseConnection con;
    con.OpenProfileDB();
    // Dropping the table makes LoadProfiles fail with SQLite's missing-table error.
    con.ProfileCon.execute("drop table profiles");

    splash = new TfrmSplash([] {});
    con.LoadProfiles();
    EXPECT_NE(splash->lblError()->text().indexOf("no such table: profiles"), -1)
        << splash->lblError()->text().toStdString();

    splash->lblError()->clear();
    // After the tick the splash is closed but not yet deleted, and a further load error no longer
    // reaches its error line.
    fireTimer();
    ASSERT_FALSE(splash.isNull()); // closed, not yet deleted
    con.LoadProfiles();
    EXPECT_EQ(splash->lblError()->text(), "");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With the splash deleted, LoadProfiles still must not throw.
    EXPECT_NO_THROW(con.LoadProfiles());
}

TEST_F(Splash, MainScreenCreationShowsAProfileListErrorOnTheSplash)
{
    installDatabases(services.dataDir.path());
    // A profile whose year is 'abc' makes loading the profile list fail with a message quoting
    // that value.
    platform::runScript(
        services.dataDir.file("profiles.sqlite3"),
        "insert into profiles (id, name, databasename, year) values (1, 'Kapot', 'k.sqlite3', 'abc')");
    QString shownWhileCreating;
    splash = new TfrmSplash([&] {
        // Creating the main form loads the profile list, so the error line is read inside the
        // factory while frmSplash is still set.
        auto* main = new TFrmVisitReportList();
        main->setAttribute(Qt::WA_DeleteOnClose);
        shownWhileCreating = frmSplash->lblError()->text();
    });

    fireTimer();
    EXPECT_NE(shownWhileCreating.indexOf("'abc'"), -1) << shownWhileCreating.toStdString();
    ASSERT_NE(FrmVisitReportList, nullptr);
    ASSERT_NE(dmDatabaseConnection, nullptr);
    // The failing row leaves the profile list empty, while the main form and the data module are
    // still created.
    EXPECT_TRUE(dmDatabaseConnection->Profiles().empty());
    EXPECT_EQ(frmSplash, nullptr);
    // Deleting the main form also clears dmDatabaseConnection, so the data module ends with the
    // main form.
    delete FrmVisitReportList;
    EXPECT_EQ(dmDatabaseConnection, nullptr);
}

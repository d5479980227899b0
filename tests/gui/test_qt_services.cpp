// The program's Qt services: the progress dialog outlives the windows it was shown over; debug lines
// stay out of the terminal.
#include "gui/platform/QtServices.h"

#include <QLoggingCategory>
#include <QMainWindow>
#include <QProgressDialog>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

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

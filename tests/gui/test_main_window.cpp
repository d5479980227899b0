// The program's windows as it starts: the splash and then the main window take the whole available screen,
// and the main screen takes the layout that this size calls for. These tests run on virtual screens of known
// sizes, each in a process of its own (see tests/CMakeLists.txt); on a screen of another size they have
// nothing to check.
#include "gui/MainScreenFixture.h"
#include "gui/main/VisitReportListModel.h"
#include "gui/report/Image64.h"
#include "gui/report/frm_VisitReport.h"
#include "gui/start/frm_Splash.h"
#include "support/gui_Widgets.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>

using namespace testing_support;

namespace {

struct ScreenCase {
    QSize screen;
    bool phone;
    const char* rowStyle;
};

// The screens the tests are started on, and what each calls for.
const ScreenCase kScreens[] = {
    {{1280, 1024}, false, "customitemvr"},
    {{480, 800}, true, "customitemvrphone"},
};

const ScreenCase* caseOfThisScreen()
{
    const QSize size = QGuiApplication::primaryScreen()->availableSize();
    for (const ScreenCase& c : kScreens) {
        if (c.screen == size)
            return &c;
    }
    return nullptr;
}

struct MainWindow : MainScreen {
    QPointer<qtplatform::ScreenStack> window;
    ~MainWindow() override { delete window.data(); }
};

TEST_F(MainWindow, TheSplashTakesTheWholeScreenWithItsTitleAndLogoInside)
{
    const ScreenCase* c = caseOfThisScreen();
    if (!c)
        GTEST_SKIP() << "runs on a virtual screen of 1280 x 1024 or 480 x 800";
    QPointer<TfrmSplash> splash = TfrmSplash::ShowSplash([] {});
    splash->Timer1()->stop(); // the main window is not made here
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash.data()));
    ASSERT_TRUE(waitFor([&] { return splash->size() == c->screen; }))
        << splash->width() << " x " << splash->height();
    EXPECT_EQ(splash->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    const QRect whole = splash->rect();
    QLabel* title = splash->lblSplash();
    EXPECT_TRUE(whole.contains(title->geometry()));
    EXPECT_LE(title->sizeHint().width(), title->width()) << "the title is cut off";
    EXPECT_TRUE(whole.contains(splash->Image1()->geometry()));
    const QString picture =
        qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath()) +
        QStringLiteral("/splash_%1x%2.png").arg(c->screen.width()).arg(c->screen.height());
    splash->grab().save(picture);
    delete splash.data();
}

TEST_F(MainWindow, StartedOnAScreenItTakesTheWholeScreenAndItsLayoutFollows)
{
    const ScreenCase* c = caseOfThisScreen();
    if (!c)
        GTEST_SKIP() << "runs on a virtual screen of 1280 x 1024 or 480 x 800";
    addTestProfile();
    exec(kTestDb, "insert into Configurations (conf_key, conf_value) values ('mobiledeviceid', '17'), "
                  "('accountid', '1');");
    window = TFrmVisitReportList::ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    auto* list = dynamic_cast<TFrmVisitReportList*>(window->top());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] { return list->Model()->rowCount() == 4; }));

    EXPECT_EQ(window->size(), c->screen);
    EXPECT_EQ(list->Phone(), c->phone);
    const std::optional<int> row = list->Model()->rowOfTag(1);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(list->Model()->row(*row).StyleLookup, c->rowStyle);

    // The row's arrow opens the report; on its status page a stroke over the customer's signature
    // draws in place on a tablet, and opens the signature form on a phone (here cancelled).
    QListView* view = list->lstVisitReports();
    const QRect rect = view->visualRect(list->Filter()->index(*row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      TVisitReportDelegate::openButtonRect(rect).center());
    auto* editor = dynamic_cast<TFrmVisitReport*>(window->top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Phone(), c->phone);
    child<QTabWidget>(editor, "tc_bezoekverslag")->setCurrentWidget(child(editor, "ti_status"));
    auto* signature = child<TkzImage64>(editor, "signCustomer");
    ASSERT_TRUE(waitFor([&] { return signature->isVisible() && signature->width() > 100; }));
    const QPoint from(20, signature->height() / 2);
    QTest::mousePress(signature, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(signature, from + QPoint(10 * i, 2 * i));
    QTest::mouseRelease(signature, Qt::LeftButton, {}, from + QPoint(80, 16));
    EXPECT_EQ(services.modal.shown, c->phone ? 1 : 0);
    EXPECT_EQ(signature->SignatureSet(), !c->phone);
}

} // namespace

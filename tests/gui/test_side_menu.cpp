// The main screen's side menu: its size and closed position, the menu button, the dimming layer, a
// drag over the screen with a held mouse button, the filler item and the profile and sync lines.
#include "core/data/dm_DatabaseConnection.h"
#include "core/language/dm_Language.h"
#include "core/platform/Database.h"
#include "gui/main/frame_Menu.h"
#include "gui/main/frm_VisitReportList.h"
#include "support/Fixtures.h"
#include "support/gui_Widgets.h"

#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using namespace testing_support;

namespace {

// Polls the condition up to 200 times with 10 ms waits, about two seconds in all. qWait runs the
// event loop, so animations and timers move on between checks. The last check is returned, so a
// condition that comes true during the final wait still counts.
bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

// A mouse event with the left button, as the platform delivers it to the widget under the mouse (or
// the widget that holds the mouse since the press): moves carry the held button.
void mouse(QWidget* w, QEvent::Type type, QPoint pos)
{
    // For a move, no button changes, so the event's button is NoButton while the held set still
    // has LeftButton. A release reports LeftButton as the changed button with nothing held, and a
    // press reports LeftButton for both.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The global position comes from mapToGlobal, so handlers that read the global position see
    // the same point as the local one.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    // sendEvent hands the event straight to the given widget and returns once it is handled. It
    // does no hit-testing, so the caller picks the widget, as a mouse grab would.
    QApplication::sendEvent(w, &e);
}

// Moves the held mouse in steps of 5 px.
void moveHeld(QWidget* w, QPoint from, QPoint to)
{
    const QPoint d = to - from;
    // The step count is the longer axis distance over 5, at least 1. From (5,300) to (200,300), d
    // is (195,0), giving 39 moves. Move i lands at from + d*i/39, so the last one is exactly on
    // the target. A zero distance still sends one move, at the start point.
    const int steps = std::max(1, std::max(std::abs(d.x()), std::abs(d.y())) / 5);
    for (int i = 1; i <= steps; ++i)
        mouse(w, QEvent::MouseMove, from + d * i / steps);
}

// Each test gets fresh FakeServices with its own data folder, clock and prompts. The translation
// strings are reset and the databases installed before any form is made.
struct SideMenu : ::testing::Test {
    FakeServices services;
    std::unique_ptr<TFrmVisitReportList> form;

    SideMenu()
    {
        resettranslationstrings();
        installDatabases(services.dataDir.path());
    }
    // The form is released before the services it was built on go.
    ~SideMenu() override { form.reset(); }

    // The one profile "Test" 2021 (the program gives it the red style).
    void addProfile()
    {
        // Writes profile row 1, whose databasename points at the file that the next line creates.
        platform::runScript(services.dataDir.file("profiles.sqlite3"),
                            "insert into profiles (id, name, databasename, year) values (1, 'Test', "
                            "'Test2021.sqlite3', 2021);");
        makeProfileDatabase(services.dataDir.file("Test2021.sqlite3"));
    }
    // One main screen at a time: closing one frees the data modules.
    TFrmVisitReportList& make(QSize size)
    {
        // The old form is destroyed before the new one is constructed, so at no point do two main
        // screens share the data modules.
        form.reset();
        form = std::make_unique<TFrmVisitReportList>(nullptr, size);
        return *form;
    }
    // The form, shown, with the slide that its first sizing started finished.
    TFrmVisitReportList& show(QSize size)
    {
        make(size).show();
        // Showing the form sizes it, and that sizing starts the menu's slide; settle then waits
        // for the slide to stop.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        settle();
        return *form;
    }
    void settle()
    {
        // The menu counts as settled once its show or hide animation is Stopped. The wait fails
        // after about two seconds.
        EXPECT_TRUE(waitFor([this] { return form->faniShowMenu()->state() == QAbstractAnimation::Stopped; }));
    }
    // Reads the frame's x, which is minus the menu width when closed and 0 when open.
    int menuX() const { return form->frameMenu1()->x(); }
    bool layerShown() const { return !form->lytMenuHelper()->isHidden(); }
    // A point of the form in the coordinates of one of its widgets.
    QPoint at(QWidget* w, QPoint formPoint) const { return w->mapFrom(form.get(), formPoint); }
};

} // namespace

TEST_F(SideMenu, TheMenuIsSevenTenthsOfTheFormAtLeast280AndWaitsLeftOfIt)
{
    // The menu width is 0.7 of the form width with a floor of 280. For 300 that gives 210, raised
    // to 280; for 400 it gives 280; 600 and 1200 give 420 and 840. The menu and the dimming layer
    // both start 48 px down and fill the rest of the height.
    for (const auto& [formWidth, menuWidth] : {std::pair{300, 280}, {400, 280}, {600, 420}, {1200, 840}}) {
        SCOPED_TRACE(formWidth);
        make(QSize(formWidth, 700));
        TframeMenu* menu = form->frameMenu1();
        EXPECT_EQ(menu->geometry(), QRect(-menuWidth, 48, menuWidth, 700 - 48));
        EXPECT_EQ(form->lytMenuHelper()->geometry(), QRect(0, 48, formWidth, 700 - 48));
        EXPECT_FALSE(form->MenuSwipe().ShowMenu());
        EXPECT_FALSE(layerShown());
    }

    // A shown form that changes its size takes the menu along.
    TFrmVisitReportList& f = show(QSize(400, 700));
    // Widening a shown form to 600 gives a 420 px menu, parked at -420.
    f.resize(600, 800);
    settle();
    EXPECT_EQ(f.frameMenu1()->geometry(), QRect(-420, 48, 420, 800 - 48));
    EXPECT_EQ(f.lytMenuHelper()->geometry(), QRect(0, 48, 600, 800 - 48));
}

TEST_F(SideMenu, TheMenuButtonOpensAndClosesTheMenu)
{
    TFrmVisitReportList& f = show(QSize(400, 700));
    auto* button = child<QToolButton>(&f, "btnMenu");

    // The flag and the dimming layer change at once on the click, and the slide only finishes
    // after settle. Open means x 0 and layer opacity 0.8.
    button->click();
    EXPECT_TRUE(f.MenuSwipe().ShowMenu());
    EXPECT_TRUE(layerShown());
    settle();
    EXPECT_EQ(menuX(), 0);
    EXPECT_FLOAT_EQ(f.lytMenuHelper()->Opacity(), 0.8f);

    button->click();
    EXPECT_FALSE(f.MenuSwipe().ShowMenu());
    EXPECT_FALSE(layerShown());
    settle();
    EXPECT_EQ(menuX(), -280);

    // Every activation starts with the menu closed.
    button->click();
    settle();
    // The button click opens the menu, and FormActivate then closes it again along with the layer.
    f.FormActivate();
    EXPECT_FALSE(f.MenuSwipe().ShowMenu());
    EXPECT_FALSE(layerShown());
}

TEST_F(SideMenu, ATapOnTheDimmingLayerClosesTheMenuButAReleaseAloneOrADragDoesNot)
{
    TFrmVisitReportList& f = show(QSize(400, 700));
    auto* layer = f.lytMenuHelper();
    f.btnMenuClick();
    settle();
    const QPoint beside = at(layer, QPoint(350, 300));

    // Neither a bare release nor a direct call to the click handler closes the menu. Only a press
    // followed by a release on the layer does, as the last block of this test shows.
    mouse(layer, QEvent::MouseButtonRelease, beside);
    EXPECT_TRUE(f.MenuSwipe().ShowMenu());
    f.lytMenuHelperClick();
    EXPECT_TRUE(f.MenuSwipe().ShowMenu());

    // A drag that starts and ends on the layer is a swipe, not a tap: a short one leaves the menu open.
    mouse(layer, QEvent::MouseButtonPress, beside);
    // This 40 px drag is a swipe, so the menu stays open and settles back at x 0.
    moveHeld(layer, beside, beside + QPoint(40, 0));
    mouse(layer, QEvent::MouseButtonRelease, beside + QPoint(40, 0));
    EXPECT_TRUE(f.MenuSwipe().ShowMenu());
    EXPECT_TRUE(layerShown());
    settle();
    EXPECT_EQ(menuX(), 0);

    mouse(layer, QEvent::MouseButtonPress, beside);
    mouse(layer, QEvent::MouseButtonRelease, beside);
    EXPECT_FALSE(f.MenuSwipe().ShowMenu());
    EXPECT_FALSE(layerShown());
    settle();
    EXPECT_EQ(menuX(), -280);
}

TEST_F(SideMenu, DraggingOverTheListMovesTheMenuWithTheMouse)
{
    struct Case {
        const char* name;
        QPoint from, to;         // in the form
        long long heldMs;        // from the start of the swipe to the release
        // midX is the drag distance minus 280. Dragging from x 5 to 200 gives 195, so x is -85. A
        // 30 px drag gives -250 and a 100 px drag gives -180.
        std::optional<int> midX; // the menu's x before the release
        bool open;
    };
    // With heldMs 0 the release is a flick, and a 195 px flick opens the menu while a 30 px one
    // does not. Held 400 ms, the result turns on half the menu width, 140: 195 opens and 100 stays
    // closed. The vertical drag never moves the menu.
    const Case cases[] = {
        {.name = "flick to the right",
         .from = {5, 300},
         .to = {200, 300},
         .heldMs = 0,
         .midX = 195 - 280,
         .open = true},
        {.name = "short flick",
         .from = {5, 300},
         .to = {35, 300},
         .heldMs = 0,
         .midX = 30 - 280,
         .open = false},
        {.name = "slow drag past half the menu",
         .from = {5, 300},
         .to = {200, 300},
         .heldMs = 400,
         .midX = 195 - 280,
         .open = true},
        {.name = "slow drag short of half the menu",
         .from = {5, 300},
         .to = {105, 300},
         .heldMs = 400,
         .midX = 100 - 280,
         .open = false},
        {.name = "drag down", .from = {100, 200}, .to = {110, 400}, .heldMs = 0, .midX = -280, .open = false},
    };
    TFrmVisitReportList& f = show(QSize(400, 700));
    QWidget* viewport = f.lstVisitReports()->viewport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a closed, settled menu at -280.
        f.MenuSwipe().SetShowMenu(false);
        settle();
        ASSERT_EQ(menuX(), -280);

        mouse(viewport, QEvent::MouseButtonPress, at(viewport, c.from));
        moveHeld(viewport, at(viewport, c.from), at(viewport, c.to));
        EXPECT_EQ(menuX(), *c.midX);
        // Only the fake clock measures the hold between the last move and the release, so
        // advancing it decides flick or slow drag.
        services.clock.advanceMs(c.heldMs);
        mouse(viewport, QEvent::MouseButtonRelease, at(viewport, c.to));
        EXPECT_EQ(f.MenuSwipe().ShowMenu(), c.open);
        EXPECT_EQ(layerShown(), c.open);
        settle();
        EXPECT_EQ(menuX(), c.open ? 0 : -280);
    }
}

TEST_F(SideMenu, ADragWhileTheAddButtonIsHeldLeavesTheMenu)
{
    TFrmVisitReportList& f = show(QSize(400, 700));
    QWidget* viewport = f.lstVisitReports()->viewport();
    QToolButton* add = f.Selection1();
    // While the add button is held down, a drag across the list leaves the menu closed. Once the
    // button is released, the same drag opens the menu.
    QTest::mousePress(add, Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonPress, at(viewport, {5, 300}));
    moveHeld(viewport, at(viewport, {5, 300}), at(viewport, {200, 300}));
    mouse(viewport, QEvent::MouseButtonRelease, at(viewport, {200, 300}));
    EXPECT_EQ(menuX(), -280);
    EXPECT_FALSE(f.MenuSwipe().ShowMenu());

    QTest::mouseRelease(add, Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonPress, at(viewport, {5, 300}));
    moveHeld(viewport, at(viewport, {5, 300}), at(viewport, {200, 300}));
    mouse(viewport, QEvent::MouseButtonRelease, at(viewport, {200, 300}));
    EXPECT_TRUE(f.MenuSwipe().ShowMenu());
}

TEST_F(SideMenu, AnItemThatOpensAScreenClosesTheMenuAndTheProfileLineDoesNot)
{
    TFrmVisitReportList& f = show(QSize(400, 700));
    QListWidget* list = f.frameMenu1()->lstMenuItems();
    // The spy counts the menu's itemClicked emissions and keeps each emitted item name.
    QSignalSpy clicked(f.frameMenu1(), &TframeMenu::itemClicked);
    // The menu is opened and settled first so that the item's visual rect is on screen, and the
    // click lands at that rect's center.
    auto clickItem = [&](const char* name) {
        f.MenuSwipe().SetShowMenu(true);
        settle();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(f.frameMenu1()->item(name)).center());
    };

    // The profile line leaves the menu open and emits nothing. The settings item closes the menu
    // and emits its own name once.
    clickItem("lbiProfile");
    EXPECT_TRUE(f.MenuSwipe().ShowMenu());
    EXPECT_EQ(clicked.count(), 0);

    clickItem("lbiSettingsForm");
    EXPECT_FALSE(f.MenuSwipe().ShowMenu());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toString(), "lbiSettingsForm");
}

TEST_F(SideMenu, TheFillerPutsTheLastTwoItemsAtTheBottomAndIsNeverNegative)
{
    TFrmVisitReportList& f = show(QSize(400, 900));
    TframeMenu* menu = f.frameMenu1();
    QListWidget* list = menu->lstMenuItems();
    // QRect::bottom is inclusive, hence the +1. At 900 px height, the filler grows until the last
    // item ends exactly at the viewport's bottom.
    const int lastBottom = list->visualItemRect(menu->item("lbiLastSync")).bottom() + 1;
    EXPECT_EQ(lastBottom, list->viewport()->height());
    EXPECT_EQ(list->visualItemRect(menu->item("lbiUpdateApp")).height(), TframeMenu::kItemHeight);
    EXPECT_GT(menu->item("lbiEmpty")->sizeHint().height(), 0);

    // At heights of 100, 48 and 10 there is no room to fill, and the filler's height stays 0 both
    // before and after the form is shown.
    for (const QSize size : {QSize(300, 100), QSize(300, 48), QSize(300, 10)}) {
        SCOPED_TRACE(size.height());
        make(size);
        EXPECT_EQ(form->frameMenu1()->item("lbiEmpty")->sizeHint().height(), 0);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_EQ(form->frameMenu1()->item("lbiEmpty")->sizeHint().height(), 0);
    }
}

TEST_F(SideMenu, TheProfileAndLastSyncLines)
{
    struct Case {
        const char* stored; // eventtime_ins of the first syncevents row; null for none
        const char* shown;
    };
    // A NULL eventtime_ins shows the "not yet synchronised" text, and a stored time is shown in
    // the format given next to it.
    const Case cases[] = {{nullptr, "Nog niet gesynchroniseerd!"},
                          {"12-01-2026 14:03:22", "01/12/2026 14:03:22"}};
    // The profile is added once. Each case rewrites row 1 of syncevents and then builds a fresh
    // form.
    addProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        platform::runScript(services.dataDir.file("Test2021.sqlite3"),
                            std::string("update syncevents set eventtime_ins = ") +
                                (c.stored ? std::string("'") + c.stored + "'" : std::string("NULL")) +
                                " where id = 1;");
        // The form is made without being shown, and FormActivate fills the profile and last-sync
        // lines.
        make(QSize(400, 700)).FormActivate();
        EXPECT_EQ(form->frameMenu1()->itemText("lbiProfile"), "2021: Test");
        EXPECT_EQ(form->frameMenu1()->itemDetail("lbiProfile"), "Test2021.sqlite3");
        EXPECT_EQ(form->frameMenu1()->itemText("lbiLastSync"), "Laatste synchronisatie:");
        EXPECT_EQ(form->frameMenu1()->itemDetail("lbiLastSync"), c.shown);
    }
    // No case raised a prompt.
    EXPECT_TRUE(services.prompts.messages.empty());
}

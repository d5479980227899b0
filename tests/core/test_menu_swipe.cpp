// The side menu's swipe controller, driven by pan gestures as the main screen passes them on: flicks
// and slow drags that open or close the menu, the direction decision, the dimming layer and the slide
// animation.
#include "core/screens/CommonInterface.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing_support::FakeServices;

namespace {

// Records where the swipe puts the menu. moves counts every SetX call, so a test can show the menu
// was never touched, even where its position would have stayed the same. The width of 280 is the
// smallest width MenuWidthFor gives.
class FakeMenu : public TSwipeMenuFrame {
public:
    float X() const override { return x; }
    void SetX(float value) override
    {
        x = value;
        ++moves;
    }
    float Width() const override { return width; }
    float x = 0;
    float width = 280;
    int moves = 0;
};

class FakeLayer : public TSwipeLayer {
public:
    void SetVisible(bool value) override { visible = value; }
    void SetOpacity(float value) override { opacity = value; }
    bool visible = false;
    float opacity = -1;
};

// Never runs a slide: it keeps the stop value and counts starts, and finishAnimation moves the
// menu there by hand. The initial 12345 is overwritten in SetUp, whose SetShowMenu(false) stops at
// minus the width.
class FakeAnimation : public TSwipeAnimation {
public:
    void SetStopValue(float value) override { stopValue = value; }
    void Start() override { ++starts; }
    float stopValue = 12345;
    int starts = 0;
};

// Each test starts with the menu closed and at rest at -280, with both counters at zero.
// menuHelperDown is handed to DriveMenuSwipe and starts true, so a test can see whether the swipe
// cleared it.
struct MenuSwipe : ::testing::Test {
    FakeServices services;
    FakeMenu menu;
    FakeLayer layer;
    FakeAnimation animation;
    TMenuSwipe swipe;
    bool menuHelperDown = true;

    // Gestures begin here, and every later position is kStart plus an offset.
    static constexpr TPointF kStart{100, 400};

    void SetUp() override
    {
        // Wired before setOpen, so that its SetShowMenu reaches the fake animation and reads the
        // fake menu's width.
        swipe.SetMenu(&menu);
        swipe.SetLayout(&layer);
        swipe.SetAnimation(&animation);
        setOpen(false);
    }

    // The menu at rest, open or closed, as after a finished slide.
    void setOpen(bool open)
    {
        // SetShowMenu only starts a slide. finishAnimation then puts the menu at the stop value, 0
        // when open or -280 when closed, and the counters are reset so a case counts only its own
        // starts and moves.
        swipe.SetShowMenu(open);
        finishAnimation();
        animation.starts = 0;
        menu.moves = 0;
    }
    // The fake animation never moves the menu, so this puts the menu where the slide would stop.
    void finishAnimation() { menu.x = animation.stopValue; }

    bool send(TGestureEventInfo info, bool addButtonHeld = false)
    {
        // Returns whether the controller took the event; addButtonHeld defaults to false so
        // ordinary pans reach the menu.
        return DriveMenuSwipe(swipe, info, addButtonHeld, menuHelperDown);
    }
    bool begin(TPointF at = kStart) { return send({.Location = at, .Begin = true}); }
    // Positions are offsets from kStart, not steps: moveBy(20) followed by moveBy(60) leaves the
    // finger 60 px from the start.
    bool moveBy(float dx, float dy = 0) { return send({.Location = {kStart.X + dx, kStart.Y + dy}}); }
    bool endBy(float dx, float dy = 0)
    {
        return send({.Location = {kStart.X + dx, kStart.Y + dy}, .End = true});
    }

    // A horizontal gesture: begin, a move that decides the direction, a wait, a move and the end.
    void gesture(float dx, long long ms)
    {
        begin();
        services.clock.advanceMs(500); // the time before the direction is decided does not count
        // A 20 px sideways move is past the 10 px threshold and clearly horizontal, so the
        // direction is decided here.
        moveBy(dx > 0 ? 20 : -20);
        // This wait decides flick or drag: under 300 ms, 51 px right opens a closed menu, while at
        // 300 ms it takes 140 px.
        services.clock.advanceMs(ms);
        moveBy(dx);
        endBy(dx);
    }
};

} // namespace

// Seven tenths of the form width with a floor of 280: 600 gives 420 and 1000 gives 700, 400 gives
// exactly 280, and 300 and 0 fall back to the floor.
TEST(MenuLayout, MenuWidthIsSevenTenthsOfTheFormAtLeast280)
{
    const std::pair<float, float> cases[] = {{300, 280}, {400, 280}, {600, 420}, {1000, 700}, {0, 280}};
    for (const auto& [form, width] : cases)
        EXPECT_FLOAT_EQ(MenuWidthFor(form), width) << form;
}

// The list height minus the height of every item but one, clamped at zero: 500 - 4 * 48 = 308, 300
// - 2 * 50 = 200, 192 - 4 * 48 = 0 exactly. The two-argument call uses an item height of 48.
TEST(MenuLayout, FillerHeightIsNeverNegative)
{
    struct Case {
        float list;
        int items;
        float itemHeight;
        float expected;
    };
    const Case cases[] = {
        {500, 5, 48, 500 - 4 * 48}, {192, 5, 48, 0}, {100, 5, 48, 0}, {0, 10, 48, 0}, {300, 3, 50, 200},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FillerHeight(c.list, c.items, c.itemHeight), c.expected) << c.list << " " << c.items;
    EXPECT_FLOAT_EQ(FillerHeight(500, 5), 500 - 4 * 48);
}

// A gesture under 300 ms opens the menu from 51 px right and closes it from 50 px left. Otherwise
// the final position decides, and the menu ends open when at least half of its 280 px, 140 px, is
// visible. For example, 140 right on a closed menu leaves x = -140 and opens it, while 141 left on
// an open one leaves 139 px and closes it. Flicks toward the state the menu already has keep that
// state.
TEST_F(MenuSwipe, FlicksAndSlowDragsOpenOrCloseTheMenuAtTheirThresholds)
{
    struct Case {
        const char* name;
        bool open;
        float dx;
        long long ms;
        bool expected;
    };
    const Case cases[] = {
        {.name = "flick right 51", .open = false, .dx = 51, .ms = 100, .expected = true},
        {.name = "flick right 50", .open = false, .dx = 50, .ms = 100, .expected = false},
        {.name = "flick right 51 at 299 ms", .open = false, .dx = 51, .ms = 299, .expected = true},
        {.name = "drag right 51 at 300 ms", .open = false, .dx = 51, .ms = 300, .expected = false},
        {.name = "flick left 50", .open = true, .dx = -50, .ms = 100, .expected = false},
        {.name = "flick left 49", .open = true, .dx = -49, .ms = 100, .expected = true},
        {.name = "flick left 300", .open = true, .dx = -300, .ms = 100, .expected = false},
        {.name = "slow drag leaving half the menu visible",
         .open = false,
         .dx = 140,
         .ms = 300,
         .expected = true},
        {.name = "slow drag leaving one px less than half",
         .open = false,
         .dx = 139,
         .ms = 300,
         .expected = false},
        {.name = "slow drag over the whole width", .open = false, .dx = 400, .ms = 1000, .expected = true},
        {.name = "slow drag closing to half visible", .open = true, .dx = -140, .ms = 300, .expected = true},
        {.name = "slow drag closing to one px less than half",
         .open = true,
         .dx = -141,
         .ms = 300,
         .expected = false},
        {.name = "flick right on an open menu", .open = true, .dx = 80, .ms = 100, .expected = true},
        {.name = "flick left on a closed menu", .open = false, .dx = -80, .ms = 100, .expected = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOpen(c.open);
        gesture(c.dx, c.ms);
        EXPECT_EQ(swipe.ShowMenu(), c.expected);
        // Every gesture ends with exactly one slide, to 0 or to -width. The layer is shown only
        // for an open menu, and the direction is back at None for the next gesture.
        EXPECT_EQ(animation.starts, 1);
        EXPECT_FLOAT_EQ(animation.stopValue, c.expected ? 0 : -menu.width);
        EXPECT_EQ(layer.visible, c.expected);
        EXPECT_EQ(swipe.FSwipeData.Direction, TSwipeDirection::None);
    }
}

// The direction stays None until the finger is more than 10 px from the start; 6 right and 8 down
// is exactly 10. It becomes Horizontal only when the sideways distance is more than twice the
// vertical one: 21 by 10 is horizontal, while 20 by 10 and 12 by 7 are Etc.
TEST_F(MenuSwipe, TheDirectionIsDecidedOnceTheFingerIsMoreThan10PxAway)
{
    struct Case {
        const char* name;
        float dx, dy;
        TSwipeDirection expected;
    };
    const Case cases[] = {
        {"12 right 7 down", 12, 7, TSwipeDirection::Etc},
        {"6 right 8 down (10 px)", 6, 8, TSwipeDirection::None},
        {"10 left", -10, 0, TSwipeDirection::None},
        {"11 right", 11, 0, TSwipeDirection::Horizontal},
        {"11 left", -11, 0, TSwipeDirection::Horizontal},
        {"21 right 10 down", 21, 10, TSwipeDirection::Horizontal},
        {"20 right 10 down", 20, 10, TSwipeDirection::Etc},
        {"straight down", 0, 30, TSwipeDirection::Etc},
        {"no move", 0, 0, TSwipeDirection::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOpen(false);
        menuHelperDown = true;
        EXPECT_TRUE(begin());
        EXPECT_TRUE(moveBy(c.dx, c.dy));
        EXPECT_EQ(swipe.FSwipeData.Direction, c.expected);
        // Only the start of a horizontal swipe clears the press on the dimming layer.
        EXPECT_EQ(menuHelperDown, c.expected != TSwipeDirection::Horizontal);
        if (c.expected != TSwipeDirection::Horizontal) {
            // Only a horizontal swipe moves the menu; undecided and Etc moves leave SetX uncalled.
            EXPECT_EQ(menu.moves, 0);
        }
        endBy(c.dx, c.dy);
    }
}

// Once Etc is chosen it holds for the whole gesture, even after the finger goes 200 px sideways.
// The end resets it to None without a slide and without clearing menuHelperDown.
TEST_F(MenuSwipe, AnEtcDragNeverMovesTheMenu)
{
    begin();
    moveBy(12, 7);
    ASSERT_EQ(swipe.FSwipeData.Direction, TSwipeDirection::Etc);
    moveBy(200, 7); // now clearly horizontal, but the direction stays
    services.clock.advanceMs(50);
    endBy(200, 7);
    EXPECT_EQ(swipe.FSwipeData.Direction, TSwipeDirection::None);
    EXPECT_EQ(menu.moves, 0);
    EXPECT_FLOAT_EQ(menu.x, -menu.width);
    EXPECT_FALSE(swipe.ShowMenu());
    EXPECT_EQ(animation.starts, 0);
    EXPECT_TRUE(menuHelperDown);
}

// A move within 10 px leaves the decision open, and so does a return to the start. The next move
// past the threshold decides it, and the menu follows that same move: x = 60 - 280 = -220.
TEST_F(MenuSwipe, AnUndecidedDragCanStillTurnHorizontal)
{
    begin();
    moveBy(6, 8);
    EXPECT_EQ(swipe.FSwipeData.Direction, TSwipeDirection::None);
    moveBy(0, 0);
    EXPECT_EQ(swipe.FSwipeData.Direction, TSwipeDirection::None);
    moveBy(60, 8);
    EXPECT_EQ(swipe.FSwipeData.Direction, TSwipeDirection::Horizontal);
    EXPECT_FLOAT_EQ(menu.x, 60 - menu.width);
}

// While dragging, x is the rest position plus dx, clamped to [-280, 0], and the layer opacity is
// (280 + x) / 280 * 0.8. For example, closed and 100 right gives x = -180 and an opacity of about
// 0.29.
TEST_F(MenuSwipe, WhileDraggingTheMenuFollowsTheFingerWithinItsRange)
{
    struct Case {
        const char* name;
        bool open;
        float dx;
        float expectedX;
    };
    const float w = 280;
    const Case cases[] = {
        {.name = "closed, right 100", .open = false, .dx = 100, .expectedX = 100 - w},
        {.name = "closed, right past the width", .open = false, .dx = 400, .expectedX = 0},
        {.name = "closed, right exactly the width", .open = false, .dx = w, .expectedX = 0},
        {.name = "closed, left", .open = false, .dx = -100, .expectedX = -w},
        {.name = "open, left 100", .open = true, .dx = -100, .expectedX = -100},
        {.name = "open, left past the width", .open = true, .dx = -400, .expectedX = -w},
        {.name = "open, right", .open = true, .dx = 100, .expectedX = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOpen(c.open);
        // Cleared so the check below shows that the drag itself made the layer visible.
        layer.visible = false;
        begin();
        moveBy(c.dx > 0 ? 20 : -20);
        moveBy(c.dx);
        EXPECT_FLOAT_EQ(menu.x, c.expectedX);
        EXPECT_TRUE(layer.visible);
        EXPECT_FLOAT_EQ(layer.opacity, (w + c.expectedX) / w * 0.8f);
        EXPECT_EQ(swipe.ShowMenu(), c.open); // the decision waits for the end
        EXPECT_EQ(animation.starts, 0);
        endBy(c.dx);
    }
}

// At the clamp the controller skips SetX entirely rather than setting the same position again.
TEST_F(MenuSwipe, DraggingRightOnAnOpenMenuOrLeftOnAClosedOneDoesNotMoveIt)
{
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        setOpen(open);
        begin();
        for (float dx : {20.f, 60.f, 150.f, 400.f})
            moveBy(open ? dx : -dx);
        EXPECT_EQ(menu.moves, 0);
        EXPECT_FLOAT_EQ(menu.x, open ? 0 : -menu.width);
        endBy(open ? 400 : -400);
    }
}

// The controller returns false for a pan while the add button is held and for any gesture id other
// than igiPan, and changes nothing for either.
TEST_F(MenuSwipe, EventsThatAreNotForTheMenu)
{
    // A pan while the add button is held, and any other gesture, are left to others.
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "add button held" : "other gesture");
        const int gesture = held ? TGestureEventInfo::igiPan : 261;
        EXPECT_FALSE(send({.GestureID = gesture, .Location = kStart, .Begin = true}, held));
        EXPECT_FALSE(send({.GestureID = gesture, .Location = {kStart.X + 150, kStart.Y}}, held));
        EXPECT_FALSE(send({.GestureID = gesture, .Location = {kStart.X + 150, kStart.Y}, .End = true}, held));
        EXPECT_EQ(swipe.FSwipeData.Direction, TSwipeDirection::None);
        EXPECT_EQ(menu.moves, 0);
        EXPECT_EQ(animation.starts, 0);
        EXPECT_TRUE(menuHelperDown);
    }

    // A horizontal swipe under way is not disturbed by them either.
    begin();
    moveBy(60);
    const float x = menu.x;
    EXPECT_FALSE(send({.Location = {kStart.X + 200, kStart.Y}}, true));
    EXPECT_FALSE(send({.GestureID = 261, .Location = {kStart.X + 200, kStart.Y}}));
    EXPECT_FLOAT_EQ(menu.x, x);
    EXPECT_EQ(swipe.FSwipeData.Direction, TSwipeDirection::Horizontal);
}

// An inertia event is reported as handled, but it does not move the menu, end the swipe or start a
// slide.
TEST_F(MenuSwipe, AnInertiaEventDoesNothing)
{
    begin();
    moveBy(60);
    const float x = menu.x;
    const int moves = menu.moves;
    EXPECT_TRUE(send({.Location = {kStart.X + 200, kStart.Y}, .Inertia = true}));
    EXPECT_FLOAT_EQ(menu.x, x);
    EXPECT_EQ(menu.moves, moves);
    EXPECT_EQ(swipe.FSwipeData.Direction, TSwipeDirection::Horizontal);
    EXPECT_EQ(animation.starts, 0);
    EXPECT_FALSE(swipe.ShowMenu());
}

// SetShowMenu reads the width at each call, so after the width changes the closing slide stops at
// -420. The layer's visibility follows the new state at once, before any slide runs.
TEST_F(MenuSwipe, SetShowMenuSlidesTheMenuAndShowsOrHidesTheLayer)
{
    swipe.SetShowMenu(true);
    EXPECT_TRUE(swipe.ShowMenu());
    EXPECT_FLOAT_EQ(animation.stopValue, 0);
    EXPECT_EQ(animation.starts, 1);
    EXPECT_TRUE(layer.visible);

    menu.width = 420;
    swipe.SetShowMenu(false);
    EXPECT_FALSE(swipe.ShowMenu());
    EXPECT_FLOAT_EQ(animation.stopValue, -420);
    EXPECT_EQ(animation.starts, 2);
    EXPECT_FALSE(layer.visible);
}

// Giving the swipe its animation fills OnProcess. Each step recomputes the opacity from the menu's
// current x with the drag formula, so -140 gives 0.4 and -70 gives 0.6.
TEST_F(MenuSwipe, EveryAnimationStepSetsTheLayerOpacity)
{
    ASSERT_TRUE(animation.OnProcess);
    const std::pair<float, float> steps[] = {{-280, 0}, {-140, 0.4f}, {-70, 0.6f}, {0, 0.8f}};
    for (const auto& [x, opacity] : steps) {
        menu.x = x;
        animation.OnProcess();
        EXPECT_FLOAT_EQ(layer.opacity, opacity) << x;
    }
}

// A swipe with no menu, layer or animation still takes the events and changes its state, and
// faniShowMenuProcess runs with nothing attached as well.
TEST_F(MenuSwipe, WithoutMenuLayerOrAnimationNothingFails)
{
    TMenuSwipe bare;
    bool down = true;
    EXPECT_TRUE(DriveMenuSwipe(bare, {.Location = kStart, .Begin = true}, false, down));
    EXPECT_TRUE(DriveMenuSwipe(bare, {.Location = {kStart.X + 100, kStart.Y}}, false, down));
    EXPECT_TRUE(DriveMenuSwipe(bare, {.Location = {kStart.X + 100, kStart.Y}, .End = true}, false, down));
    bare.SetShowMenu(true);
    bare.faniShowMenuProcess();
    EXPECT_TRUE(bare.ShowMenu());
}

#pragma once
// The side menu's swipe controller. It decides from pan gestures whether the menu follows the finger,
// slides open or slides closed, and keeps the dimming layer's opacity in step with the menu. The menu,
// the layer and the slide animation are reached through small interfaces, so that the decisions run
// without a user interface.
#include <functional>
#include <string>

enum class TSwipeDirection { None, Vertical, Horizontal, Etc };

struct TPointF {
    float X = 0;
    float Y = 0;
};

struct TSwipeData {
    TSwipeDirection Direction = TSwipeDirection::None;
    TPointF StartPos;
};

// The menu frame as the controller moves it.
class TSwipeMenuFrame {
public:
    virtual ~TSwipeMenuFrame() = default;
    virtual float X() const = 0;
    virtual void SetX(float x) = 0;
    virtual float Width() const = 0;
};

// The dimming layer beside the menu.
class TSwipeLayer {
public:
    virtual ~TSwipeLayer() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetOpacity(float opacity) = 0;
};

// The animation that slides the menu's X from where it is to a stop value; it calls OnProcess at every step.
class TSwipeAnimation {
public:
    virtual ~TSwipeAnimation() = default;
    virtual void SetStopValue(float value) = 0;
    virtual void Start() = 0;
    std::function<void()> OnProcess;
};

// A pan gesture event: its location in form coordinates and its flags.
struct TGestureEventInfo {
    static constexpr int igiPan = 260;
    int GestureID = igiPan;
    TPointF Location;
    bool Begin = false;
    bool End = false;
    bool Inertia = false;
};

class TMenuSwipe {
public:
    // A swipe shorter than this (from the moment it was recognised as horizontal) is a flick.
    static constexpr long long kFlickMs = 300;

    TMenuSwipe();

    bool ShowMenu() const { return FShowMenu; }
    void SetShowMenu(bool value);

    TSwipeLayer* Layout() const { return lytMenuHelper; }
    void SetLayout(TSwipeLayer* layer) { lytMenuHelper = layer; }
    TSwipeMenuFrame* Menu() const { return frameMenu; }
    void SetMenu(TSwipeMenuFrame* menu) { frameMenu = menu; }
    TSwipeAnimation* Animation() const { return faniShowMenu; }
    void SetAnimation(TSwipeAnimation* animation);

    void DoSwipeBegin();
    void DoSwipeMove(TPointF P);
    void DoSwipeEnd(TPointF P);
    // Places the menu for a horizontal drag of Value from the swipe's start.
    void SetMenuPosition(float Value);
    // Per animation step: the layer's opacity follows the visible part of the menu.
    void faniShowMenuProcess();

    TSwipeData FSwipeData;

private:
    float menuWidth() const;
    void updateLayerOpacity();

    long long FSwipeBeginStopWatch = 0; // clock milliseconds at DoSwipeBegin
    bool FShowMenu = false;
    TSwipeLayer* lytMenuHelper = nullptr;
    TSwipeMenuFrame* frameMenu = nullptr;
    TSwipeAnimation* faniShowMenu = nullptr;
};

// The main screen's pan handler: drives the controller with one gesture event. Nothing happens while
// the add button is held or for other gestures; otherwise the event is handled (returns true). The
// start of a horizontal swipe clears menuHelperDown, so that a swipe ending over the dimming layer is
// not taken for a tap on it.
bool DriveMenuSwipe(TMenuSwipe& swipe, const TGestureEventInfo& info, bool addButtonHeld,
                    bool& menuHelperDown);

// The menu's width for a form width: 0.7 of it, at least 280.
float MenuWidthFor(float formWidth);
// The height of the filler item that pushes the last two menu items down; never below 0.
float FillerHeight(float listHeight, int itemCount, float itemHeight = 48);

// The last-synchronisation line of the menu from the stored text (month first: "mm-dd-yyyy hh:nn:ss",
// "/" also read as the date separator): the date as "dd/mm/yyyy" and the time unless it is exactly
// midnight. Empty text gives empty text; a text that cannot be read is returned unchanged.
std::string FormatLastSync(const std::string& stored);

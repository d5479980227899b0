/*
 * The side menu's swipe controller, plus the menu's layout sizes and its last-sync text.
 * DriveMenuSwipe sorts pan events and calls DoSwipeBegin, DoSwipeMove and DoSwipeEnd only for a
 * swipe it has recognised as horizontal. While dragging, SetMenuPosition keeps the frame's X
 * between -width (closed) and 0 (open). On release, DoSwipeEnd picks open or closed and
 * SetShowMenu animates X to 0 or -width. Through the OnProcess callback installed by SetAnimation,
 * each animation step recomputes the dimming layer's opacity from the frame's X.
 */
#include "core/screens/CommonInterface.h"

#include "core/platform/Services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

TMenuSwipe::TMenuSwipe() = default;

float TMenuSwipe::menuWidth() const
{
    // Without a frame the width is 0, which makes updateLayerOpacity do nothing.
    return frameMenu ? frameMenu->Width() : 0.0f;
}

void TMenuSwipe::SetAnimation(TSwipeAnimation* animation)
{
    faniShowMenu = animation;
    if (faniShowMenu)
        faniShowMenu->OnProcess = [this] { faniShowMenuProcess(); };
}

void TMenuSwipe::updateLayerOpacity()
{
    const float w = menuWidth();
    if (lytMenuHelper && frameMenu && w > 0)
        lytMenuHelper->SetOpacity((w + frameMenu->X()) / w * 0.8f);
}

void TMenuSwipe::faniShowMenuProcess()
{
    updateLayerOpacity();
}

void TMenuSwipe::DoSwipeBegin()
{
    FSwipeBeginStopWatch = platform::clock().elapsedMs();
}

void TMenuSwipe::DoSwipeMove(TPointF P)
{
    SetMenuPosition(P.X - FSwipeData.StartPos.X);
}

void TMenuSwipe::SetMenuPosition(float Value)
{
    if (!frameMenu)
        return;
    const float w = menuWidth();
    // An open menu follows only leftward drags and a closed one only rightward drags, so a drag
    // the other way leaves X as it is. With width 300, a drag of -100 on an open menu gives X
    // -100. A drag of +100 on a closed one gives X -200, and any drag past the width stays clamped
    // at 0.
    if (FShowMenu) {
        if (Value < 0)
            frameMenu->SetX(std::max(Value, -w));
    } else {
        if (Value > 0)
            frameMenu->SetX(std::min(Value - w, 0.0f));
    }
    if (lytMenuHelper)
        lytMenuHelper->SetVisible(true);
    updateLayerOpacity();
}

void TMenuSwipe::DoSwipeEnd(TPointF P)
{
    const float d = P.X - FSwipeData.StartPos.X;
    SetMenuPosition(d);
    bool show;
    // A swipe under kFlickMs since DoSwipeBegin is judged by its direction alone: an open menu
    // closes only after more than 50 px to the left, and a closed one opens only after more than
    // 50 px to the right. A slower swipe opens the menu when at least half of it shows: width 300
    // and X -140 show 160, which is at least 150, so it opens.
    if (platform::clock().elapsedMs() - FSwipeBeginStopWatch < kFlickMs) {
        show = FShowMenu ? d > -50 : d > 50;
    } else {
        const float w = menuWidth();
        const float visible = w + (frameMenu ? frameMenu->X() : -w);
        show = visible >= w / 2;
    }
    SetShowMenu(show);
}

void TMenuSwipe::SetShowMenu(bool value)
{
    // The flag is set first so that the next drag starts from the chosen state.
    FShowMenu = value;
    if (value) {
        if (faniShowMenu) {
            faniShowMenu->SetStopValue(0);
            faniShowMenu->Start();
        }
        if (lytMenuHelper)
            lytMenuHelper->SetVisible(true);
    } else {
        if (faniShowMenu) {
            faniShowMenu->SetStopValue(-menuWidth());
            faniShowMenu->Start();
        }
        // The layer hides at once on close, while the frame is still sliding out.
        if (lytMenuHelper)
            lytMenuHelper->SetVisible(false);
    }
}

bool DriveMenuSwipe(TMenuSwipe& swipe, const TGestureEventInfo& info, bool addButtonHeld,
                    bool& menuHelperDown)
{
    // Only here is false returned, leaving the event to the caller.
    if (addButtonHeld || info.GestureID != TGestureEventInfo::igiPan)
        return false;
    TSwipeData& data = swipe.FSwipeData;
    // The clock does not start here; DoSwipeBegin runs only once the direction is known.
    if (info.Begin) {
        data.Direction = TSwipeDirection::None;
        data.StartPos = info.Location;
        return true;
    }
    // Inertia events that are not the end are taken and ignored.
    if (!info.End && !info.Inertia) {
        if (data.Direction == TSwipeDirection::None) {
            const float dx = info.Location.X - data.StartPos.X;
            const float dy = info.Location.Y - data.StartPos.Y;
            // No movement yet, so no direction can be chosen.
            if (dx == 0 && dy == 0)
                return true;
            // The direction is fixed once the finger has moved more than 10 px, and it holds for
            // the rest of the gesture. For example, dx 12 and dy 5 give a distance of 13 and 12 >
            // 10, so the swipe is horizontal. Diagonal moves such as dx 8 and dy 8 become Etc and
            // never move the menu.
            if (std::hypot(dx, dy) > 10) {
                if (std::fabs(dx) > 2 * std::fabs(dy)) {
                    data.Direction = TSwipeDirection::Horizontal;
                    swipe.DoSwipeBegin();
                    menuHelperDown = false;
                } else {
                    data.Direction = TSwipeDirection::Etc;
                }
            }
        }
        if (data.Direction == TSwipeDirection::Horizontal)
            swipe.DoSwipeMove(info.Location);
        return true;
    }
    if (info.End) {
        if (data.Direction == TSwipeDirection::Horizontal)
            swipe.DoSwipeEnd(info.Location);
        // Reset on every end, whatever the direction was.
        data.Direction = TSwipeDirection::None;
    }
    return true;
}

float MenuWidthFor(float formWidth)
{
    // A form of 300 gives 210, raised to 280; a form of 500 gives 350.
    return std::max(formWidth * 0.7f, 280.0f);
}

float FillerHeight(float listHeight, int itemCount, float itemHeight)
{
    // The height left after every item but one: a list of 480 with 6 items of 48 gives 480 - 240 =
    // 240.
    return std::max(listHeight - itemHeight * static_cast<float>(itemCount - 1), 0.0f);
}

std::string FormatLastSync(const std::string& stored)
{
    if (stored.empty())
        return {};
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char s1 = 0, s2 = 0, c1 = 0, c2 = 0;
    int used = 0;
    // %n records how many characters were consumed, but only when all ten fields were read;
    // otherwise used stays 0.
    const int n = std::sscanf(stored.c_str(), "%2d%c%2d%c%4d %2d%c%2d%c%2d%n", &month, &s1, &day, &s2, &year,
                              &hour, &c1, &minute, &c2, &second, &used);
    const bool dateOk = n >= 5 && s1 == s2 && (s1 == '-' || s1 == '/');
    // Both date separators must match. A full text must be consumed to its end, checked through
    // used. A date-only text is checked by its length of 10 instead, because used is not set when
    // only 5 fields are read.
    const bool timeOk = n == 10 && c1 == ':' && c2 == ':' && static_cast<size_t>(used) == stored.size();
    const bool dateOnly = n == 5 && stored.size() == 10;
    if (!dateOk || !(timeOk || dateOnly) || !platform::DateTime::isValidDate(year, month, day) || hour > 23 ||
        minute > 59 || second > 59)
        return stored;
    // A date-only text keeps hour, minute and second at 0.
    return platform::DateTime::fromParts({year, month, day, hour, minute, second, 0}).toDisplayText();
}

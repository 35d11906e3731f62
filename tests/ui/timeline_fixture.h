/*
 * Builds the setup windows for a test, reaches the timeline's parts and plays mouse gestures on
 * them. SetUp installs the timeline links first; a test then calls BuildTimeline, and only after
 * that may it use the accessors, which dereference pointers held in SetupState(). A typical test
 * writes keys with Animate, brings the row up with ShowKeyRow, acts on its window with Drag or
 * ChooseFromMenu and reads the track back. Pixel positions from At follow the current zoom and
 * scroll, so they have to be worked out again after either changes.
 */
#pragma once
// The setup dialog's windows with the real timeline: its ruler, bars and
// keyframe rows, driven by injected mouse input.
#include <string>

#include "platform/gui/menu.h"
#include "tests/ui/setup_tree_fixture.h"
#include "ui/timeline/frame_ruler.h"
#include "ui/timeline/keyframe_line.h"
#include "ui/timeline/range_scroll_bar.h"
#include "ui/timeline/timeline_state.h"
#include "ui/timeline/zoom_bar.h"

class TimelineTest : public SetupTreeTest {
protected:
    void SetUp() override {
        SetupTreeTest::SetUp();
        InstallTimelineLinks();
    }
    void BuildTimeline() {
        Build();
        ASSERT_NE(SetupState().Timeline, nullptr);
        ASSERT_NE(SetupState().TimelineTree, nullptr);
        PumpMessages();
    }
    TTimelineState& Timeline() { return *SetupState().Timeline; }
    TMyTree& KeyTree() { return *SetupState().TimelineTree; }
    TParamRow& KeyRow(int index) { return *ParamRowOf(SetupState().TimelineRows[index]); }

    /// Opens the groups above a parameter's row and the row itself, and scrolls it to the top.
    TParamRow& ShowKeyRow(int index) {
        TMyTree& tree = KeyTree();
        int i = tree.ItemFromTag(index);
        for (int r = i; r > 0; r = tree.Items[r].Parent)
            if (!(tree.Items[r].Flags & kRowOpen)) tree.SetRowFlags(tree.Items[r].Flags | kRowOpen, r);
        SendMessage(tree.Window, WM_VSCROLL, MakeWParam(SB_THUMBTRACK, static_cast<unsigned>(tree.Items[i].Top)),
                    reinterpret_cast<LParam>(tree.ScrollBar));
        PumpMessages();
        return KeyRow(index);
    }
    /// Keys of a track as "frame:value" pairs.
    std::string Keys(int index) {
        const TParamTrack& t = Track(index);
        std::string s;
        // The cast drops the fraction, so 12.9 reads as 12 and a change within one whole unit
        // doesn't show in the string.
        for (int k = 0; k < ValidKeyCount(t); ++k)
            s += (s.empty() ? "" : " ") + std::to_string(t.KeyTime[k]) + ":" + std::to_string(static_cast<int>(t.KeyValue[k]));
        return s;
    }
    void Animate(int index, std::initializer_list<std::pair<int, double>> keys, int interpolation = kInterpLinear) {
        TParamTrack& t = Track(index);
        // Keyframing goes on before the values are set, so that each of them becomes a key at its
        // frame. Keys already on the track are not cleared first.
        t.KeyframingOn = 1;
        for (auto [f, v] : keys) SetTrackValue(t, v, f);
        t.Interpolation = interpolation;
        RefreshViews(index, 127);
        PumpMessages();
    }
    static TPoint At(const TParamRow& row, double frame, int y) {
        // Rounds to the nearest pixel, whereas PixelCoord rounds down: a position of 12.7 gives 13
        // here and 12 there. The point can therefore lie one pixel right of the drawn marker.
        return {static_cast<int>(std::lround(LineFrameToX(row, frame))), y};
    }
    // The pointer jumps in a single move from start to end, and messages are pumped only after the
    // release.
    void Drag(HWindow w, TPoint from, TPoint to) {
        HeadlessMouseDown(w, from);
        HeadlessMouseMove(w, to);
        HeadlessMouseUp(w, to);
        PumpMessages();
    }
    /// Right-clicks `p` on a row and chooses item `item` of the menu (then `subItem` of its submenu).
    bool ChooseFromMenu(HWindow w, TPoint p, int item, int subItem = -1, const std::string& shot = "") {
        bool done = false;
        // The driver is called repeatedly while the menu is open and does one stage per call. It
        // has to be set before the right click that opens the menu.
        SetHeadlessDriver([&] {
            HWindow menu = GetOpenMenuWindow(0);
            if (!menu || done) return;
            const auto click = [](HWindow m, int i, bool press) {
                TGuiRect r = GetMenuItemRect(m, i);
                TPoint c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                // Item rectangles are relative to the menu window, but injected mouse input takes
                // screen coordinates.
                ClientToScreen(m, &c);
                InjectMouseMove(c);
                if (press) {
                    InjectMouseButton(MOUSE_LEFT, true, c);
                    InjectMouseButton(MOUSE_LEFT, false, c);
                }
            };
            // With a submenu wanted, the first call only clicks the parent item and returns. A
            // later call finds menu 1 open and goes on to choose subItem.
            if (subItem >= 0 && !GetOpenMenuWindow(1)) {
                click(menu, item, true);
                return;
            }
            // Taken before the last click, while the menu is still on the screen.
            if (!shot.empty()) SaveScreenPng(shot);
            if (subItem >= 0) click(GetOpenMenuWindow(1), subItem, true);
            else click(menu, item, true);
            done = true;
        });
        HeadlessMouseDown(w, p, MOUSE_RIGHT);
        HeadlessMouseUp(w, p, MOUSE_RIGHT);
        PumpMessages();
        // The driver captures this function's locals by reference, so it must be removed before
        // they go out of scope.
        SetHeadlessDriver(nullptr);
        return done;
    }
};

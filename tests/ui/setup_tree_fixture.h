#pragma once
// A setup dialog's windows built by BuildSetupWindows over default settings,
// with a plain window standing in for dialog 1000 and recorders standing in
// for the player and the timeline.
#include "params/catalogue.h"
#include "params/history.h"
#include "params/tracks.h"
#include "platform/gui/backend.h"
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/controls.h"
#include "platform/gui/menu.h"
#include "platform/gui/window.h"
#include "ui/dialog/controls/choice_box.h"
#include "ui/dialog/controls/color_control.h"
#include "ui/dialog/controls/rotor.h"
#include "ui/dialog/controls/slider.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_classes.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_links.h"
#include "ui/dialog/setup_views.h"
#include "ui/timeline/param_row.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// What the player and the timeline were asked to do, in order ("drop 10..50", "show 30", "timeline 1").
inline std::vector<std::string>& ViewCalls() {
    static std::vector<std::string> calls;
    return calls;
}

namespace setup_fixture {

/// Commands the stand-in dialog received (wParam).
inline std::vector<WParam>& DialogCommands() {
    static std::vector<WParam> commands;
    return commands;
}

inline LResult PlainProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_COMMAND) DialogCommands().push_back(wp);
    return DefWindowProc(hwnd, msg, wp, lp);
}

// Stand-ins for the player and the timeline: any non-null address will do.
inline char gPlayer, gTimeline;

inline void InstallRecorders() {
    TSetupViewLinks& links = SetupViewLinks();
    links.DropAllFrames = [](TPlayerState&) { ViewCalls().push_back("drop all"); };
    links.DropFrames = [](TPlayerState&, int first, int last) {
        ViewCalls().push_back("drop " + std::to_string(first) + ".." + std::to_string(last));
    };
    links.ShowFrame = [](TPlayerState&, int frame) { ViewCalls().push_back("show " + std::to_string(frame)); };
    links.RefreshTimeline = [](TTimelineState&, int mode) { ViewCalls().push_back("timeline " + std::to_string(mode)); };
}

} // namespace setup_fixture

class SetupTreeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Builds the windows; call after adjusting the settings.
    void Build(bool withViews = false);

    TLensSettings& Settings() { return *settings_; }
    TParamTrack& Track(int index) { return TrackAt(*settings_, index); }
    TMyTree& Tree() { return *SetupState().ParamTree; }
    /// Row index of a parameter or group in the parameter tree.
    int Row(int tag) { return Tree().ItemFromTag(tag); }
    bool Hidden(int tag) { return (Tree().Items[Row(tag)].Flags & kRowHidden) != 0; }
    HWindow RowWindow(int index) { return SetupState().ParamRows[index]; }
    HWindow Control(int index, int id) { return GetDlgItem(RowWindow(index), id); }
    /// Opens a group or a row through its box in the tree, as the user would.
    void OpenRow(int tag);
    /// Scrolls the tree so that the row of `tag` is at the top.
    void ScrollTo(int tag);
    /// Chooses item `item` of an "Adobe ComboBox" through its popup menu.
    void Choose(HWindow box, int item);

    HWindow dialog_ = nullptr;
    std::unique_ptr<TLensSettings> settings_;
};

inline void SetupTreeTest::SetUp() {
    ASSERT_STREQ(GuiBackendName(), "headless");
    // The tree tests stand in for the player themselves: no real player window over the dialog.
    SetupViewLinks().CreatePlayer = [](HWindow) -> TPlayerState* { return nullptr; };
    ASSERT_TRUE(RegisterSetupClasses());
    ASSERT_TRUE(RegisterWindowClass({"Setup Test Dialog", 0, setup_fixture::PlainProc}));
    CreateDrawResources();
    settings_ = std::make_unique<TLensSettings>();
    DefaultSettings(*settings_, 100);
    TSetupState& state = SetupState();
    state.Settings = settings_.get();
    BuildTrackTable(*settings_, state.Tracks);
    state.ClipLength = 100;
    state.CurrentFrame = 0;
    ViewCalls().clear();
    setup_fixture::DialogCommands().clear();
}

inline void SetupTreeTest::Build(bool withViews) {
    TSetupState& state = SetupState();
    settings_->DialogRect = {40, 30, 460, 470};
    dialog_ = CreateWindowEx(0, "Setup Test Dialog", "Orvanne Vitrelle", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                             320, 440, nullptr);
    state.Dialog = dialog_;
    BuildSetupWindows(dialog_);
    ASSERT_NE(state.ParamTree, nullptr);
    if (withViews) {
        state.Player = reinterpret_cast<TPlayerState*>(&setup_fixture::gPlayer);
        state.Timeline = reinterpret_cast<TTimelineState*>(&setup_fixture::gTimeline);
        setup_fixture::InstallRecorders();
    }
    PumpMessages();
}

inline void SetupTreeTest::TearDown() {
    TSetupState& state = SetupState();
    if (dialog_) DestroyWindow(dialog_);
    delete state.History;
    state.History = nullptr;
    state.ParamTree = state.TimelineTree = nullptr;
    state.Player = nullptr;
    state.Timeline = nullptr;
    state.Dialog = nullptr;
    state.Settings = nullptr;
    state.ToolTip = nullptr;
    for (int i = 0; i < kSetupParamCount; ++i) state.ParamRows[i] = state.TimelineRows[i] = nullptr;
    SetupViewLinks() = TSetupViewLinks{};
    ShutdownGui();
    SetHeadlessDriver(nullptr);
    DeleteDrawResources();
    UnregisterSetupClasses();
    UnregisterWindowClass("Setup Test Dialog");
}

inline void SetupTreeTest::OpenRow(int tag) {
    const int i = Row(tag);
    ASSERT_GE(i, 0);
    if (Tree().Items[i].Flags & kRowOpen) return;
    ScrollTo(tag);
    const TGuiRect& b = Tree().Items[i].BoxRect;
    HeadlessClick(Tree().Window, {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    ASSERT_NE(Tree().Items[i].Flags & kRowOpen, 0) << tag;
}

inline void SetupTreeTest::ScrollTo(int tag) {
    SendMessage(Tree().Window, WM_VSCROLL, MakeWParam(SB_THUMBTRACK, static_cast<unsigned>(Tree().Items[Row(tag)].Top)),
                reinterpret_cast<LParam>(Tree().ScrollBar));
}

inline void SetupTreeTest::Choose(HWindow box, int item) {
    bool chosen = false;
    SetHeadlessDriver([&] {
        HWindow menu = GetOpenMenuWindow(0);
        if (!menu || chosen) return;
        TGuiRect r = GetMenuItemRect(menu, item);
        TPoint p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(menu, &p);
        InjectMouseMove(p);
        InjectMouseButton(MOUSE_LEFT, true, p);
        InjectMouseButton(MOUSE_LEFT, false, p);
        chosen = true;
    });
    HeadlessClick(box, {5, 5});
    SetHeadlessDriver(nullptr);
    ASSERT_TRUE(chosen);
}

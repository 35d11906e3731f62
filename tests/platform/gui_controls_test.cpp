/*
 * Plays mouse, keyboard and clock input against child controls and menus on a headless backend,
 * then checks their state and what they report. The fixture opens one parent window, whose
 * procedure turns command and scroll messages into notes in a shared list that the tests compare
 * in order. Input helpers take points relative to the window they are given, and delays pass on a
 * virtual clock, followed by a pump to deliver the timers. Menus and drop-down lists run their own
 * loop, so the user's part is installed as a driver callback before they open.
 */
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/backend.h"
#include "platform/gui/controls.h"
#include "platform/gui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One reported message in a common form: for a command, the notification code and the control's
// id; for a scroll, the request and the position. The defaulted comparison lets whole lists be
// checked at once.
struct TNote {
    unsigned msg;
    unsigned code;
    int idOrPos;
    friend bool operator==(const TNote&, const TNote&) = default;
};
// Kept at namespace scope because the window procedure is a free function with no access to the
// fixture. SetUp empties it for each test.
std::vector<TNote> gNotes;

// The parent records what its controls report.
LResult ParentProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    // The two messages pack their halves the other way round: a command has its code in the high
    // word and the id in the low word, a scroll has its request in the low word and the position
    // in the high word.
    if (msg == WM_COMMAND) gNotes.push_back({msg, HiWord(wp), LoWord(wp)});
    if (msg == WM_VSCROLL) gNotes.push_back({msg, LoWord(wp), static_cast<int>(HiWord(wp))});
    return DefWindowProc(hwnd, msg, wp, lp);
}

class GuiControls : public ::testing::Test {
protected:
    HWindow parent = nullptr;
    void SetUp() override {
        TWindowClass cls;
        cls.name = "Control Parent";
        cls.proc = ParentProc;
        RegisterWindowClass(cls);
        parent = CreateWindowEx(0, "Control Parent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 400, nullptr);
        PumpMessages();
        // Cleared after the pump, so whatever the parent's creation may have reported does not
        // count in a test.
        gNotes.clear();
    }
    // This also runs after a failed assertion, so a driver that refers to a finished test's local
    // variables cannot stay installed for the next one.
    void TearDown() override {
        ShutdownGui();
        SetHeadlessDriver(nullptr);
        UnregisterWindowClass("Control Parent");
    }
    // Takes the edges of the control in parent coordinates and passes on position and size: {10,
    // 10, 110, 30} becomes a 100 x 20 control at (10, 10). The id is the number that comes back in
    // the notes.
    HWindow Make(const char* cls, const char* text, std::uint32_t style, TGuiRect r, int id, std::uint32_t ex = 0) {
        return CreateWindowEx(ex, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.Width(), r.Height(), parent, id);
    }
};

TEST_F(GuiControls, CheckBoxesToggleOnlyWhenAutomatic) {
    HWindow autoBox = Make(kButtonClass, "Auto", BS_AUTOCHECKBOX, {10, 10, 110, 30}, 5);
    HWindow plain = Make(kButtonClass, "Plain", BS_CHECKBOX, {10, 40, 110, 60}, 6);
    HWindow pushLike = Make(kButtonClass, "Push", BS_AUTOCHECKBOX | BS_PUSHLIKE, {10, 70, 110, 90}, 7);
    HeadlessClick(autoBox, {5, 5});
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK), BST_CHECKED);
    HeadlessClick(autoBox, {5, 5});
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK), BST_UNCHECKED);
    HeadlessClick(plain, {5, 5});
    // A plain check box still reports the click, as the list below shows, but leaves its state to
    // the parent, which here does nothing.
    EXPECT_EQ(SendMessage(plain, BM_GETCHECK), BST_UNCHECKED) << "the owner decides";
    HeadlessClick(pushLike, {5, 5});
    EXPECT_EQ(SendMessage(pushLike, BM_GETCHECK), BST_CHECKED);
    // Releasing outside the control cancels the click.
    HeadlessMouseDown(autoBox, {5, 5});
    // The box is 100 wide, so x = 300 is well outside it. The press adds no note, which is why the
    // list holds two entries for id 5 and not three.
    HeadlessMouseUp(autoBox, {300, 5});
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(gNotes, (std::vector<TNote>{{WM_COMMAND, BN_CLICKED, 5}, {WM_COMMAND, BN_CLICKED, 5},
                                          {WM_COMMAND, BN_CLICKED, 6}, {WM_COMMAND, BN_CLICKED, 7}}));
    // Space clicks the focused box; a disabled box ignores the mouse.
    SetFocus(autoBox);
    HeadlessKey(VK_SPACE);
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK), BST_CHECKED);
    // The box was checked by the space bar just before, so a click that got through would show as
    // unchecked.
    EnableWindow(autoBox, false);
    HeadlessClick(autoBox, {5, 5});
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK), BST_CHECKED);
}

TEST_F(GuiControls, OwnerDrawnButtonsAskTheirParentToDraw) {
    // Statics can be reached from the lambda below without a capture.
    static int draws = 0;
    static unsigned lastState = 0;
    SetWindowProc(parent, [](HWindow h, unsigned m, WParam wp, LParam lp) -> LResult {
        if (m == WM_DRAWITEM) {
            ++draws;
            // The long parameter carries the address of the draw request, whose state tells
            // whether the button is held down.
            lastState = reinterpret_cast<TDrawItemStruct*>(lp)->itemState;
            return 1;
        }
        // Other messages go on to the recording procedure, so the final click is still noted.
        return ParentProc(h, m, wp, lp);
    });
    HWindow b = Make(kButtonClass, "", BS_OWNERDRAW, {10, 10, 40, 40}, 34);
    PumpMessages();
    EXPECT_EQ(draws, 1);
    HeadlessMouseDown(b, {5, 5});
    // There is no pump between the press and this check: the button must have asked for its redraw
    // by the time the mouse call returns.
    EXPECT_TRUE(lastState & ODS_SELECTED);
    HeadlessMouseUp(b, {5, 5});
    EXPECT_FALSE(lastState & ODS_SELECTED);
    EXPECT_EQ(gNotes.back(), (TNote{WM_COMMAND, BN_CLICKED, 34}));
}

TEST_F(GuiControls, EditTypingSelectionAndReadOnly) {
    HWindow edit = Make(kEditClass, "", ES_AUTOHSCROLL, {10, 10, 160, 32}, 9, WS_EX_CLIENTEDGE);
    HeadlessClick(edit, {5, 5});
    EXPECT_EQ(GetFocus(), edit);
    HeadlessType("12.5");
    EXPECT_EQ(GetWindowText(edit), "12.5");
    HeadlessKey(VK_BACK);
    EXPECT_EQ(GetWindowText(edit), "12.");
    // Shift+Home selects back to the start; typing replaces the selection.
    InjectKey(VK_SHIFT, true);
    // Shift is pressed and released by separate calls around Home, so that it counts as held while
    // the key is handled.
    HeadlessKey(VK_HOME);
    InjectKey(VK_SHIFT, false);
    // The reply packs the start in the low word and the end in the high word. "12." has three
    // characters, so selecting back from the end gives 0 and 3.
    EXPECT_EQ(SendMessage(edit, EM_GETSEL), MakeLParam(0, 3));
    HeadlessType("7");
    EXPECT_EQ(GetWindowText(edit), "7");
    // Left, then Delete removes nothing after the end but the character after the caret.
    SetWindowText(edit, "abcdef");
    SendMessage(edit, EM_SETSEL, 2, 4);
    // With a selection, Delete removes just that: characters 2 and 3, "cd". The caret is then
    // inside the text, so End is needed before trying Delete at the end.
    HeadlessKey(VK_DELETE);
    EXPECT_EQ(GetWindowText(edit), "abef");
    HeadlessKey(VK_END);
    HeadlessKey(VK_DELETE);
    EXPECT_EQ(GetWindowText(edit), "abef");
    // Dragging with the mouse selects.
    SendMessage(edit, EM_SETSEL, 0, 0);
    HeadlessMouseDown(edit, {2, 5});
    // The drag ends at x = 140, beyond the four short letters, so the selection stops at the
    // text's length of 4.
    HeadlessMouseMove(edit, {140, 5});
    HeadlessMouseUp(edit, {140, 5});
    EXPECT_EQ(SendMessage(edit, EM_GETSEL), MakeLParam(0, 4));
    HeadlessType("x");
    EXPECT_EQ(GetWindowText(edit), "x");
    int changes = 0;
    for (const TNote& n : gNotes) changes += n.code == EN_CHANGE;
    // A lower bound, not an exact count. Typing "12.5" and one Backspace already make five
    // changes, and later edits may add more.
    EXPECT_GE(changes, 5);
    SendMessage(edit, EM_SETREADONLY, 1);
    HeadlessType("yz");
    HeadlessKey(VK_BACK);
    EXPECT_EQ(GetWindowText(edit), "x") << "read-only";
}

TEST_F(GuiControls, ScrollBarPagingArrowsRepeatAndThumbTracking) {
    HWindow bar = Make(kScrollBarClass, "", SBS_VERT, {400, 0, 417, 200}, 3);
    TScrollInfo si;
    si.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.min = 0;
    si.max = 99;
    si.page = 20;
    si.pos = 0;
    SetScrollInfo(bar, si);
    // The mask names the position alone, so the zeros for range and page are ignored. The call
    // returns the position in force: 500 is limited to 99 - 20 + 1 = 80.
    EXPECT_EQ(SetScrollInfo(bar, {SIF_POS, 0, 0, 0, 500, 0}), 80) << "the position stays within max - page + 1";
    SetScrollInfo(bar, {SIF_POS, 0, 0, 0, 0, 0});
    // At position 0 the thumb sits at the top, so y = 150 falls on the track below it and asks for
    // a page down.
    HeadlessClick(bar, {8, 150});
    EXPECT_EQ(gNotes, (std::vector<TNote>{{WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    gNotes.clear();
    // Holding the up arrow: one step at once, then repeats after the delay on the virtual clock.
    HeadlessMouseDown(bar, {8, 5});
    // The three steps expected below are one from the press, one after the first delay and one
    // after the shorter repeat interval. Each advance needs its own pump to deliver the timer.
    HeadlessAdvanceClock(kScrollRepeatDelay);
    PumpMessages();
    HeadlessAdvanceClock(kScrollRepeatInterval);
    PumpMessages();
    HeadlessMouseUp(bar, {8, 5});
    EXPECT_EQ(gNotes, (std::vector<TNote>{{WM_VSCROLL, SB_LINEUP, 0}, {WM_VSCROLL, SB_LINEUP, 0},
                                          {WM_VSCROLL, SB_LINEUP, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    gNotes.clear();
    // Dragging the thumb to the bottom tracks to the last position.
    HeadlessMouseDown(bar, {8, 25});
    // The bar is 200 high, so y = 400 drags past its end and the tracked value stops at the
    // highest position, 80.
    HeadlessMouseMove(bar, {8, 400});
    TScrollInfo track;
    track.mask = SIF_TRACKPOS | SIF_POS;
    GetScrollInfo(bar, &track);
    EXPECT_EQ(track.trackPos, 80);
    // The parent here records the request and does not set the position, so the bar still reports
    // 0 during the drag.
    EXPECT_EQ(track.pos, 0) << "the owner moves the position";
    HeadlessMouseUp(bar, {8, 400});
    // An assertion rather than an expectation, because the index size() - 2 below needs enough
    // entries. A full drag gives at least a track, a final position and an end note.
    ASSERT_GE(gNotes.size(), 3u);
    EXPECT_EQ(gNotes[0], (TNote{WM_VSCROLL, SB_THUMBTRACK, 80}));
    EXPECT_EQ(gNotes[gNotes.size() - 2], (TNote{WM_VSCROLL, SB_THUMBPOSITION, 80}));
    EXPECT_EQ(gNotes.back(), (TNote{WM_VSCROLL, SB_ENDSCROLL, 0}));
    gNotes.clear();
    EnableScrollBar(bar, ESB_DISABLE_BOTH);
    HeadlessClick(bar, {8, 150});
    EXPECT_TRUE(gNotes.empty()) << "disabled arrows ignore the mouse";
}

// Opens `menu`, lets `act` play the user, returns TrackPopupMenu's result.
int RunMenu(HMenu menu, HWindow owner, const std::function<void()>& act) {
    // The driver may be called again while the menu waits, so this flag lets the user's part run
    // once. It is set before the call, so a wait inside that part cannot start it a second time.
    bool done = false;
    SetHeadlessDriver([&] {
        if (done) return;
        done = true;
        act();
    });
    int r = TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, owner);
    // The driver refers to local variables of this function, so it has to be removed before
    // returning.
    SetHeadlessDriver(nullptr);
    return r;
}

TEST_F(GuiControls, PopupMenuChoiceAndDismissal) {
    // A fresh menu is built for each case and destroyed after it. Positions count the separator: 0
    // is "Edit Value", 2 "Enable Keyframing", 3 the greyed entry and 4 the submenu.
    auto build = [] {
        HMenu m = CreatePopupMenu();
        AppendMenu(m, MF_STRING, 10, "Edit Value");
        AppendMenu(m, MF_SEPARATOR, 0, "");
        AppendMenu(m, MF_STRING | MF_CHECKED, 11, "Enable Keyframing");
        AppendMenu(m, MF_STRING | MF_GRAYED, 12, "Delete Keyframe");
        HMenu sub = CreatePopupMenu();
        AppendMenu(sub, MF_STRING, 20, "Linear");
        AppendMenu(sub, MF_STRING, 21, "Hold");
        AppendMenu(sub, MF_STRING, 22, "Spline");
        CheckMenuRadioItem(sub, 20, 22, 21);
        AppendMenu(m, MF_POPUP, reinterpret_cast<std::uintptr_t>(sub), "Keyframe Interpolation");
        SetMenuDefaultItem(m, 10);
        return m;
    };
    // Level 0 is the menu itself and level 1 its open submenu. The click goes to the middle of the
    // item, in coordinates of that menu's window.
    auto clickItem = [](int level, int index) {
        HWindow w = GetOpenMenuWindow(level);
        TGuiRect r = GetMenuItemRect(w, index);
        TPoint p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        HeadlessClick(w, p);
    };
    auto hoverItem = [](int level, int index) {
        HWindow w = GetOpenMenuWindow(level);
        TGuiRect r = GetMenuItemRect(w, index);
        HeadlessMouseMove(w, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    struct TCase {
        const char* name;
        std::function<void()> act;
        int expected;
    };
    // Clicks on greyed items and separators leave the menu open, so those cases end with Escape,
    // giving 0. From the keyboard, Down lands on item 0 and then skips the separator to item 2, id
    // 11. Up goes straight to the last item, Right opens its submenu on "Linear", and one Down
    // reaches "Hold", id 21.
    const TCase cases[] = {
        {"click an item", [&] { clickItem(0, 0); }, 10},
        {"disabled items cannot be chosen", [&] { clickItem(0, 3); InjectKey(VK_ESCAPE, true); }, 0},
        {"separators cannot be chosen", [&] { clickItem(0, 1); InjectKey(VK_ESCAPE, true); }, 0},
        {"click outside dismisses", [&] { HeadlessClick(parent, {400, 300}); }, 0},
        {"Escape dismisses", [&] { InjectKey(VK_ESCAPE, true); }, 0},
        {"submenu by hover", [&] { hoverItem(0, 4); clickItem(1, 2); }, 22},
        {"keyboard: down twice and Enter",
         [&] { InjectKey(VK_DOWN, true); InjectKey(VK_DOWN, true); InjectKey(VK_RETURN, true); }, 11},
        {"keyboard into the submenu",
         [&] { InjectKey(VK_UP, true); InjectKey(VK_RIGHT, true); InjectKey(VK_DOWN, true); InjectKey(VK_RETURN, true); },
         21},
    };
    for (const TCase& c : cases) {
        HMenu m = build();
        EXPECT_EQ(RunMenu(m, parent, c.act), c.expected) << c.name;
        EXPECT_EQ(GetOpenMenuWindow(0), nullptr) << c.name << ": closed afterwards";
        // A capture left behind would keep sending mouse input to a menu that is gone.
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        DestroyMenu(m);
    }
}

TEST_F(GuiControls, ComboBoxChoosesFromItsDropDown) {
    HWindow combo = Make(kComboBoxClass, "", CBS_DROPDOWNLIST, {10, 10, 150, 32}, 33);
    for (const char* s : {"Linear", "Hold", "Spline"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LParam>(s));
    SendMessage(combo, CB_SETCURSEL, 0);
    EXPECT_TRUE(gNotes.empty()) << "setting the selection from outside sends nothing";
    bool done = false;
    SetHeadlessDriver([&] {
        if (done) return;
        done = true;
        // The drop-down list is reached through the same functions as an open menu, so index 2 is
        // the third string, "Spline".
        HWindow list = GetOpenMenuWindow(0);
        TGuiRect r = GetMenuItemRect(list, 2);
        HeadlessClick(list, {r.left + 5, r.top + 5});
    });
    // The driver must be in place before this click, because the list is opened and answered
    // within it.
    HeadlessClick(combo, {5, 5});
    SetHeadlessDriver(nullptr);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), 2);
    EXPECT_EQ(gNotes, (std::vector<TNote>{{WM_COMMAND, CBN_SELCHANGE, 33}, {WM_COMMAND, CBN_SELENDOK, 33}}));
    // Dismissing keeps the selection and reports nothing.
    gNotes.clear();
    SetHeadlessDriver([] { InjectKey(VK_ESCAPE, true); });
    HeadlessClick(combo, {5, 5});
    SetHeadlessDriver(nullptr);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), 2);
    EXPECT_TRUE(gNotes.empty());
    std::string text;
    // The text comes back through a std::string whose address is passed, so the caller provides no
    // buffer size.
    SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LParam>(&text));
    EXPECT_EQ(text, "Hold");
}

TEST_F(GuiControls, TooltipShowsAfterTheHoverDelayAndHidesOnLeaveOrClick) {
    HWindow button = Make(kButtonClass, "Save", BS_PUSHBUTTON, {10, 10, 80, 35}, 1438);
    HWindow other = Make(kButtonClass, "Other", BS_PUSHBUTTON, {100, 10, 170, 35}, 2);
    HWindow tip = CreateWindowEx(WS_EX_TOPMOST, kToolTipClass, "", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, parent);
    TToolInfo ti;
    ti.hwnd = parent;
    // The tool is identified by the button's own handle, while the parent is named as the window
    // that owns it.
    ti.id = reinterpret_cast<std::uintptr_t>(button);
    ti.text = "Save";
    ASSERT_EQ(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LParam>(&ti)), 1);
    HeadlessMouseMove(button, {5, 5});
    EXPECT_FALSE(IsWindowVisible(tip));
    // The clock moves by exactly the hover delay. The tip then appears once the pump has delivered
    // the timer.
    HeadlessAdvanceClock(kToolTipDelay);
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(GetWindowText(tip), "Save");
    HeadlessMouseMove(other, {5, 5});
    EXPECT_FALSE(IsWindowVisible(tip)) << "leaving the tool hides the tip";
    // Coming back to the button starts a new wait, so the delay has to pass again before the tip
    // returns.
    HeadlessMouseMove(button, {6, 6});
    HeadlessAdvanceClock(kToolTipDelay);
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(tip));
    HeadlessClick(button, {6, 6});
    EXPECT_FALSE(IsWindowVisible(tip)) << "a click hides the tip";
    DestroyWindow(button);
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT), 0) << "a destroyed tool is dropped";
}

TEST_F(GuiControls, StatusBarProgressBarAndScrollBox) {
    HWindow status = Make(kStatusBarClass, "", SBARS_SIZEGRIP, {0, 0, 10, 10}, 0);
    TGuiRect pc, sr;
    GetClientRect(parent, &pc);
    // The status bar was asked for a 10 x 10 rectangle, but takes the full client width and its
    // own height.
    GetWindowRect(status, &sr);
    EXPECT_EQ(sr.Width(), pc.Width());
    EXPECT_EQ(sr.Height(), kStatusBarHeight) << "it places itself along the bottom";
    // Each number is the right edge of a part, and -1 stretches the last one to the end of the
    // bar. Part 2 therefore starts after 200, and its rectangle begins at 202, two pixels in.
    const int edges[] = {100, 200, -1};
    SendMessage(status, SB_SETPARTS, 3, reinterpret_cast<LParam>(edges));
    SendMessage(status, SB_SETTEXT, 1, reinterpret_cast<LParam>("Mem Load: 40 %"));
    std::string text;
    SendMessage(status, SB_GETTEXT, 1, reinterpret_cast<LParam>(&text));
    EXPECT_EQ(text, "Mem Load: 40 %");
    TGuiRect part;
    SendMessage(status, SB_GETRECT, 2, reinterpret_cast<LParam>(&part));
    EXPECT_EQ(part.left, 202);
    EXPECT_EQ(part.right, pc.Width());

    HWindow progress = Make(kProgressBarClass, "", PBS_SMOOTH, {10, 10, 110, 20}, 0);
    // The range is packed with the lower limit in the low word and the upper limit in the high
    // word.
    SendMessage(progress, PBM_SETRANGE, 0, MakeLParam(0, 100));
    SendMessage(progress, PBM_SETPOS, 150);
    EXPECT_EQ(SendMessage(progress, PBM_GETPOS), 100) << "clamped to the range";

    HWindow box = Make(kScrollBoxClass, "", 0, {10, 50, 210, 150}, 40, WS_EX_CLIENTEDGE);
    std::vector<HWindow> boxes;
    // The rows stand 20 apart, so the tenth starts at 182 and ends at 200, past the box's height
    // of 100. These buttons are created directly because the helper would make them children of
    // the main window.
    for (int i = 0; i < 10; ++i)
        boxes.push_back(CreateWindowEx(0, kButtonClass, "Object " + std::to_string(i + 1),
                                       WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 2 + 20 * i, 150, 18, box, 100 + i));
    // Sent once the children are in place, as the extent to scroll depends on them.
    SendMessage(box, SBXM_UPDATE);
    HeadlessClick(boxes[0], {3, 3});
    EXPECT_EQ(gNotes.back(), (TNote{WM_COMMAND, BN_CLICKED, 100})) << "commands reach the box's parent";
    TGuiRect before;
    GetWindowRect(boxes[0], &before);
    InjectMouseWheel({100, 100}, -WHEEL_DELTA);
    SetFocus(box);
    InjectMouseWheel({100, 100}, -WHEEL_DELTA);
    PumpMessages();
    // The wheel is turned once before the box has the focus and once after. The check asks for
    // some movement and leaves the exact distance open.
    EXPECT_GT(SendMessage(box, SBXM_GETOFFSET), 0);
    TGuiRect after;
    GetWindowRect(boxes[0], &after);
    // Scrolling moves the child windows themselves, so the first button must have gone up by
    // exactly the offset.
    EXPECT_EQ(after.top, before.top - static_cast<int>(SendMessage(box, SBXM_GETOFFSET)));
}

} // namespace

/*
 * Exercises the window system on the headless backend, mostly by comparing the exact order of
 * messages that windows receive. The fixture registers a window class whose procedure writes to
 * the shared gLog, and tests clear that log just before the step they examine. Input is synthetic
 * and time is a virtual clock, so posted messages, timers and paints usually need a PumpMessages
 * call before their effect can be checked. Modal dialogs run their own loop, in which a driver
 * callback plays the user. Teardown shuts the window system down, so windows do not carry over to
 * the next test.
 */
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/backend.h"
#include "platform/gui/dialog.h"
#include "platform/gui/syscolors.h"
#include "platform/gui/window.h"

#include "tests/support/png_image.h"

#include <gtest/gtest.h>

#include <thread>

#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Every message a test window receives, in order, as "name:MSG".
std::vector<std::string> gLog;

// An empty result tells LoggingProc to leave the message out. Naming a further message adds
// entries to the log and can break tests that compare it exactly.
std::string MsgName(unsigned m) {
    switch (m) {
    case WM_CREATE: return "CREATE";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_SIZE: return "SIZE";
    case WM_MOVE: return "MOVE";
    case WM_SHOWWINDOW: return "SHOW";
    case WM_ACTIVATE: return "ACTIVATE";
    case WM_SETFOCUS: return "SETFOCUS";
    case WM_KILLFOCUS: return "KILLFOCUS";
    case WM_CAPTURECHANGED: return "CAPTURECHANGED";
    case WM_TIMER: return "TIMER";
    case WM_CLOSE: return "CLOSE";
    case WM_LBUTTONDOWN: return "LDOWN";
    case WM_LBUTTONUP: return "LUP";
    case WM_LBUTTONDBLCLK: return "LDBL";
    case WM_MOUSEMOVE: return "MOVEMOUSE";
    case WM_ENTERSIZEMOVE: return "ENTERSIZEMOVE";
    case WM_EXITSIZEMOVE: return "EXITSIZEMOVE";
    case WM_ENABLE: return "ENABLE";
    default: return {};
    }
}

// Records the message, then lets the default handling run, so windows of this class still behave
// normally. The text is read when the message arrives, which is why tests give their windows
// distinct names.
LResult LoggingProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    std::string name = MsgName(msg);
    if (!name.empty()) gLog.push_back(GetWindowText(hwnd) + ":" + name);
    // WM_TIMER has a name, so the entry at the back is the one just added. Timer 21 of window "t"
    // becomes "t:TIMER21".
    if (msg == WM_TIMER) gLog.back() += std::to_string(wp);
    if (msg == WM_GETMINMAXINFO) {
        auto* mmi = reinterpret_cast<TMinMaxInfo*>(lp);
        // The geometry test relies on this minimum. Returning here keeps the default procedure
        // from handling the message as well.
        mmi->minTrackSize = {200, 120};
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

class GuiWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal check: on another backend the headless input and clock calls would make no
        // sense.
        ASSERT_STREQ(GuiBackendName(), "headless");
        TWindowClass cls;
        cls.name = "Test Logger";
        // Without this style the second click of a pair would arrive as a plain button press, and
        // the double-click test would fail.
        cls.style = CS_DBLCLKS;
        cls.proc = LoggingProc;
        // Room for two 8-byte values, at offsets 0 and 8.
        cls.windowExtra = 16;
        ASSERT_TRUE(RegisterWindowClass(cls));
        gLog.clear();
    }
    void TearDown() override {
        // The order matters: a class cannot be unregistered while its windows exist, so the
        // shutdown has to come before UnregisterWindowClass. The driver is dropped because its
        // lambda may refer to locals of the finished test.
        ShutdownGui();
        SetHeadlessDriver(nullptr);
        EXPECT_TRUE(UnregisterWindowClass("Test Logger"));
    }
    // Tests count on this geometry: the outer rectangle runs from (100, 100) to (400, 300), frame
    // and caption included.
    HWindow Top(const std::string& name, std::uint32_t style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWindow owner = nullptr) {
        return CreateWindowEx(0, "Test Logger", name, style, 100, 100, 300, 200, owner);
    }
    // The rectangle is in the parent's client coordinates and is given by its edges; width and
    // height are derived from it.
    HWindow Child(HWindow parent, const std::string& name, int id, TGuiRect r) {
        return CreateWindowEx(0, "Test Logger", name, WS_CHILD | WS_VISIBLE, r.left, r.top, r.Width(), r.Height(), parent, id);
    }
};

TEST_F(GuiWindow, ClassRegistrationByName) {
    TWindowClass dup;
    dup.name = "Test Logger";
    dup.proc = LoggingProc;
    EXPECT_FALSE(RegisterWindowClass(dup)) << "a name is registered once";
    EXPECT_EQ(CreateWindowEx(0, "No Such Class", "", WS_POPUP, 0, 0, 10, 10, nullptr), nullptr);
    HWindow w = Top("w");
    // The refusal must leave the class registered, since TearDown expects to unregister it
    // successfully.
    EXPECT_FALSE(UnregisterWindowClass("Test Logger")) << "windows of the class still exist";
    EXPECT_EQ(GetWindowClassName(w), "Test Logger");
    DestroyWindow(w);
}

TEST_F(GuiWindow, CreateAndDestroyMessageOrder) {
    HWindow top = Top("top");
    HWindow kid = Child(top, "kid", 7, {10, 10, 50, 30});
    ASSERT_TRUE(kid);
    std::vector<std::string> created(gLog.begin(), gLog.end());
    // A visible top-level window is activated and focused while it is being created. A visible
    // child gets neither message, so its sequence ends with SHOW.
    EXPECT_EQ(created, (std::vector<std::string>{"top:CREATE", "top:SIZE", "top:MOVE", "top:SHOW", "top:ACTIVATE",
                                                 "top:SETFOCUS", "kid:CREATE", "kid:SIZE", "kid:MOVE", "kid:SHOW"}));
    // The child takes the focus so that destroying its parent also has to take the focus away.
    SetFocus(kid);
    gLog.clear();
    DestroyWindow(top);
    // Focus and activation go first. DESTROY then travels from parent to child, NCDESTROY from
    // child to parent, so a parent's last message comes after its children are gone.
    EXPECT_EQ(gLog, (std::vector<std::string>{"kid:KILLFOCUS", "top:ACTIVATE", "top:DESTROY", "kid:DESTROY",
                                              "kid:NCDESTROY", "top:NCDESTROY"}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(kid));
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(GuiWindow, OwnedWindowsAreDestroyedWithTheirOwner) {
    HWindow owner = Top("owner");
    // A popup with an owner, not a child: it has its own place on the screen but shares its
    // owner's lifetime.
    HWindow tool = Top("tool", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, owner);
    EXPECT_EQ(GetOwner(tool), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(tool));
}

TEST_F(GuiWindow, FocusRules) {
    HWindow top = Top("top");
    HWindow a = Child(top, "a", 1, {0, 0, 20, 20});
    HWindow b = Child(top, "b", 2, {30, 0, 50, 20});
    SetFocus(a);
    gLog.clear();
    // SetFocus returns the window that had the focus before, and the loser is told before the
    // winner.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:KILLFOCUS", "b:SETFOCUS"}));
    // Disabling or hiding the focused window takes the focus away.
    EnableWindow(b, false);
    // Disabling leaves no focus at all, while hiding, a few lines below, hands it to the parent.
    EXPECT_EQ(GetFocus(), nullptr);
    EnableWindow(b, true);
    SetFocus(b);
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(GetFocus(), top);
    // A second top-level window takes activation and focus; returning restores the child.
    SetFocus(a);
    HWindow other = Top("other");
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(GetFocus(), other);
    SetActiveWindow(top);
    // The top-level window remembers which child had the focus when it lost activation, so a gets
    // it back rather than top itself.
    EXPECT_EQ(GetFocus(), a);
    // A disabled top-level window cannot take the focus.
    EnableWindow(other, false);
    SetFocus(other);
    // The refused call changes nothing; in particular it does not clear the focus.
    EXPECT_EQ(GetFocus(), a);
}

TEST_F(GuiWindow, CaptureRoutesMouseAndReportsChanges) {
    HWindow top = Top("top");
    HWindow a = Child(top, "a", 1, {0, 0, 40, 40});
    HWindow b = Child(top, "b", 2, {100, 0, 140, 40});
    PumpMessages();
    SetCapture(a);
    gLog.clear();
    // The point is given relative to b and lies outside a, so only the capture can bring the click
    // to a.
    HeadlessMouseDown(b, {5, 5});
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.back(), "a:LDOWN") << "the capture window gets the click outside it";
    gLog.clear();
    SetCapture(b);
    // Only the window that loses the capture is notified; the new holder gets no message.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:CAPTURECHANGED"}));
    gLog.clear();
    ReleaseCapture();
    EXPECT_EQ(gLog, (std::vector<std::string>{"b:CAPTURECHANGED"}));
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(b);
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), nullptr);
    // Balances the press above, so the test does not end with a button held down.
    HeadlessMouseUp(top, {1, 1});
}

TEST_F(GuiWindow, MouseGoesToTheDeepestEnabledChildAndDoubleClicksNeedTheClassStyle) {
    HWindow top = Top("top");
    HWindow a = Child(top, "a", 1, {10, 10, 60, 60});
    HWindow inner = Child(a, "inner", 2, {5, 5, 20, 20});
    gLog.clear();
    HeadlessClick(inner, {2, 2});
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "inner:LDOWN"), gLog.end());
    EnableWindow(inner, false);
    gLog.clear();
    // Point (8, 8) in a is (3, 3) in inner, so the click still hits the disabled child and has to
    // fall through.
    HeadlessMouseDown(a, {8, 8});
    EXPECT_EQ(gLog.back(), "a:LDOWN") << "a disabled child passes clicks to its parent";
    HeadlessMouseUp(a, {8, 8});
    gLog.clear();
    HeadlessClick(a, {30, 30});
    // One pixel away and with no virtual time in between, this still counts as the second click of
    // a pair.
    HeadlessClick(a, {31, 31});
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "a:LDBL"), gLog.end());
    gLog.clear();
    // This click follows the double click at once, yet it must not count as another one: a
    // completed pair starts the count afresh.
    HeadlessClick(a, {30, 30});
    HeadlessAdvanceClock(600);
    HeadlessClick(a, {30, 30});
    EXPECT_EQ(std::find(gLog.begin(), gLog.end(), "a:LDBL"), gLog.end()) << "too slow for a double click";
}

TEST_F(GuiWindow, TimersFireOnTheVirtualClockOnly) {
    HWindow top = Top("t");
    SetTimer(top, 20, 500);
    SetTimer(top, 21, 50);
    // Clears out the messages left from creating the window, so that the next pump shows whether a
    // timer fires by itself.
    PumpMessages();
    gLog.clear();
    PumpMessages();
    EXPECT_TRUE(gLog.empty()) << "no time has passed";
    HeadlessAdvanceClock(50);
    PumpMessages();
    EXPECT_EQ(gLog, (std::vector<std::string>{"t:TIMER21"}));
    gLog.clear();
    // The clock is now at 500. Timer 20 is due for the first time; timer 21 has passed nine
    // intervals, from 100 to 500, since it last fired.
    HeadlessAdvanceClock(450);
    PumpMessages();
    // Both are due; a late timer fires once, not once per missed interval.
    EXPECT_EQ(gLog, (std::vector<std::string>{"t:TIMER20", "t:TIMER21"}));
    gLog.clear();
    KillTimer(top, 21);
    HeadlessAdvanceClock(500);
    PumpMessages();
    EXPECT_EQ(gLog, (std::vector<std::string>{"t:TIMER20"}));
    // A pause in headless mode is virtual time: the timer falls due without waiting.
    gLog.clear();
    std::uint32_t before = GetGuiTime();
    GuiSleep(500);
    EXPECT_EQ(GetGuiTime(), before + 500);
    PumpMessages();
    EXPECT_EQ(gLog, (std::vector<std::string>{"t:TIMER20"}));
    DestroyWindow(top);
    HeadlessAdvanceClock(500);
    // A result of 0 means that nothing was dispatched, although timer 20 would have been due
    // again.
    EXPECT_EQ(PumpMessages(), 0) << "timers die with their window";
}

TEST_F(GuiWindow, SendIsImmediatePostIsQueued) {
    HWindow top = Top("q");
    PumpMessages();
    gLog.clear();
    PostMessage(top, WM_CLOSE);
    EXPECT_TRUE(gLog.empty());
    // The sent message reaches the procedure at once, ahead of the WM_CLOSE posted earlier, which
    // waits for the pump.
    SendMessage(top, WM_SHOWWINDOW, 1, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"q:SHOW"}));
    PumpMessages();
    EXPECT_FALSE(IsWindow(top)) << "WM_CLOSE's default destroys the window";
}

TEST_F(GuiWindow, UserDataExtraBytesAndSubclassing) {
    HWindow w = Top("d");
    int state = 42;
    // The setter returns the previous value, which is 0 for a new window.
    EXPECT_EQ(SetWindowUserData(w, reinterpret_cast<LParam>(&state)), 0);
    EXPECT_EQ(*reinterpret_cast<int*>(GetWindowUserData(w)), 42);
    SetWindowExtra(w, 8, 1234);
    EXPECT_EQ(GetWindowExtra(w, 8), 1234);
    // An 8-byte value at offset 12 would end at 20, past the 16 bytes reserved by the fixture's
    // class.
    EXPECT_EQ(GetWindowExtra(w, 12), 0) << "out of range reads nothing";
    // Static, because a lambda used as a window procedure cannot capture anything. The same holds
    // for the counters in the painting and colour tests.
    static TWndProc previous = nullptr;
    static int seen = 0;
    previous = SetWindowProc(w, [](HWindow h, unsigned m, WParam wp, LParam lp) -> LResult {
        if (m == WM_USER + 5) ++seen;
        // Whatever the subclass does not want must go on to the old procedure, or the window would
        // lose its logging and default handling.
        return CallWindowProc(previous, h, m, wp, lp);
    });
    EXPECT_EQ(previous, LoggingProc);
    SendMessage(w, WM_USER + 5);
    EXPECT_EQ(seen, 1);
}

TEST_F(GuiWindow, GeometryClientScreenAndMinimumTrackingSize) {
    HWindow top = Top("g");
    TGuiRect wr, cr;
    GetWindowRect(top, &wr);
    GetClientRect(top, &cr);
    TGuiRect in = GetNonClientInsets(top);
    EXPECT_EQ(wr, (TGuiRect{100, 100, 400, 300}));
    EXPECT_EQ(cr.Width(), 300 - in.left - in.right);
    HWindow kid = Child(top, "k", 3, {10, 20, 30, 40});
    TPoint p{1, 2};
    ClientToScreen(kid, &p);
    // The child starts at (10, 20) in the client area, so (1, 2) inside it is (11, 22) there. The
    // insets and the window position then give the screen point.
    EXPECT_EQ(p, (TPoint{100 + in.left + 11, 100 + in.top + 22}));
    ScreenToClient(kid, &p);
    EXPECT_EQ(p, (TPoint{1, 2}));
    EXPECT_EQ(GetDlgItem(top, 3), kid);
    MoveWindow(top, 0, 0, 50, 50);
    GetWindowRect(top, &wr);
    // The request for 50 by 50 is raised to the minimum that LoggingProc reports, while the
    // position is taken as asked.
    EXPECT_EQ(wr, (TGuiRect{0, 0, 200, 120})) << "limited by WM_GETMINMAXINFO";
}

TEST_F(GuiWindow, DraggingTheCaptionRunsAMoveLoop) {
    HWindow top = Top("m");
    PumpMessages();
    gLog.clear();
    // Ten pixels below the window's top edge, so the press lands on the caption.
    TPoint caption{200, 110};
    InjectMouseMove(caption);
    InjectMouseButton(MOUSE_LEFT, true, caption);
    InjectMouseMove({230, 150});
    // The whole drag is queued before the pump, because the move loop starts inside PumpMessages
    // and needs the remaining events there. From (200, 110) to (230, 150) the window moves by (30,
    // 40), ending at (130, 140).
    InjectMouseButton(MOUSE_LEFT, false, {230, 150});
    PumpMessages();
    TGuiRect wr;
    GetWindowRect(top, &wr);
    EXPECT_EQ(wr.left, 130);
    EXPECT_EQ(wr.top, 140);
    ASSERT_GE(gLog.size(), 3u);
    EXPECT_EQ(gLog.front(), "m:ENTERSIZEMOVE");
    EXPECT_EQ(gLog.back(), "m:EXITSIZEMOVE");
}

TEST_F(GuiWindow, PaintingGoesToTheWindowBitmapAndRedrawCanBeSuspended) {
    static int paints = 0;
    TWindowClass cls;
    cls.name = "Painter";
    cls.proc = [](HWindow h, unsigned m, WParam wp, LParam lp) -> LResult {
        if (m == WM_PAINT) {
            ++paints;
            TPaintStruct ps;
            HCanvas dc = BeginPaint(h, &ps);
            TBrush red{RGBColor(255, 0, 0)};
            dc->FillRect({0, 0, 10, 10}, &red);
            // The BeginPaint and EndPaint pair marks the area as painted; without it the window
            // would stay invalid and be asked to paint again.
            EndPaint(h, &ps);
            return 0;
        }
        return DefWindowProc(h, m, wp, lp);
    };
    ASSERT_TRUE(RegisterWindowClass(cls));
    HWindow top = Top("p");
    HWindow kid = CreateWindowEx(0, "Painter", "", WS_CHILD | WS_VISIBLE, 5, 5, 40, 40, top, 1);
    PumpMessages();
    EXPECT_EQ(paints, 1);
    TBitmap shot = CaptureWindowImage(top);
    TGuiRect in = GetNonClientInsets(top);
    // The window picture includes the frame, so the insets are added to the child's position (5,
    // 5). The probed pixel is the child's own corner, inside the red square.
    EXPECT_EQ(PixelToColor(shot.At(in.left + 5, in.top + 5)), RGBColor(255, 0, 0));
    SendMessage(kid, WM_SETREDRAW, 0, 0);
    InvalidateRect(kid, nullptr, true);
    PumpMessages();
    EXPECT_EQ(paints, 1) << "redraw is off";
    SendMessage(kid, WM_SETREDRAW, 1, 0);
    // RDW_UPDATENOW paints within the call, so the count is right without a pump.
    RedrawWindow(kid, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(paints, 2);
    // The child belongs to the Painter class and goes with its parent; only then can the class be
    // unregistered.
    DestroyWindow(top);
    EXPECT_TRUE(UnregisterWindowClass("Painter"));
}

TEST_F(GuiWindow, AParentThatPaintsUnderItsChildrenHasThemDrawnAgain) {
    static std::vector<std::string> painted;
    TWindowClass cls;
    cls.name = "Named Painter";
    cls.proc = [](HWindow h, unsigned m, WParam wp, LParam lp) -> LResult {
        if (m == WM_PAINT) {
            painted.push_back(GetWindowText(h));
            TPaintStruct ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            return 0;
        }
        return DefWindowProc(h, m, wp, lp);
    };
    ASSERT_TRUE(RegisterWindowClass(cls));
    // This window belongs to the logging class, so its own painting does not appear in the list.
    HWindow top = Top("top");
    const auto make = [](const char* name, std::uint32_t style, TGuiRect r, HWindow parent) {
        return CreateWindowEx(0, "Named Painter", name, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.Width(), r.Height(),
                              parent, 0);
    };
    HWindow tree = make("tree", 0, {0, 0, 200, 150}, top);
    make("row", 0, {10, 10, 190, 30}, tree);
    // Row covers y 10 to 30 of the tree and this child 100 to 120. The second case repaints y 0 to
    // 40 and so touches only the row.
    HWindow lower = make("lower", 0, {10, 100, 190, 120}, tree);
    make("button", 0, {2, 2, 20, 18}, lower);
    HWindow clipping = make("clipping", WS_CLIPCHILDREN, {200, 0, 290, 150}, top);
    make("inside", 0, {5, 5, 50, 50}, clipping);
    // Uses up the first painting of all these windows; from here on an entry comes from the
    // invalidation of a case.
    PumpMessages();

    const struct {
        HWindow Window;
        TGuiRect Area; ///< null rectangle: the whole window
        std::vector<std::string> Painted;
    } cases[] = {
        {tree, {}, {"tree", "row", "lower", "button"}},
        {tree, {0, 0, 200, 40}, {"tree", "row"}}, // only the children under the painted part
        {clipping, {}, {"clipping"}},             // WS_CLIPCHILDREN keeps them out
    };
    for (const auto& c : cases) {
        painted.clear();
        InvalidateRect(c.Window, c.Area.IsEmpty() ? nullptr : &c.Area, false);
        PumpMessages();
        // The order counts as well: a parent paints before its children, or it would cover them.
        EXPECT_EQ(painted, c.Painted) << GetWindowText(c.Window);
    }
    DestroyWindow(top);
    EXPECT_TRUE(UnregisterWindowClass("Named Painter"));
}

// A modal dialog built in code; the headless driver plays the user.
LResult OkCancelProc(HWindow dlg, unsigned msg, WParam wp, LParam) {
    // The low word holds the id of the control, and that id becomes the dialog's result. This lets
    // the tests tell by the number which button ended the dialog.
    if (msg == WM_COMMAND && (LoWord(wp) == IDOK || LoWord(wp) == IDCANCEL || LoWord(wp) == 100)) {
        EndDialog(dlg, LoWord(wp));
        return 1;
    }
    return msg == WM_INITDIALOG ? 1 : 0;
}

TDialogTemplate OkCancelTemplate() {
    TDialogTemplate t;
    t.caption = "Question";
    // Added to the template's default style rather than replacing it.
    t.style |= DS_CENTER;
    t.cx = 120;
    t.cy = 50;
    // The edit field comes first and takes the initial focus, so Tab goes to OK, Cancel and Other
    // in turn.
    t.items = {{"EDIT", "", 50, 10, 8, 100, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER},
               {"BUTTON", "OK", IDOK, 10, 28, 40, 14, WS_VISIBLE | WS_TABSTOP | 0x1},
               {"BUTTON", "Cancel", IDCANCEL, 60, 28, 40, 14, WS_VISIBLE | WS_TABSTOP},
               {"BUTTON", "Other", 100, 80, 28, 30, 14, WS_VISIBLE | WS_TABSTOP}};
    return t;
}

// Works from inside a driver because the open modal dialog is then the active window.
HWindow ActiveDialog() { return GetActiveWindow(); }

TEST_F(GuiWindow, ModalLoopResults) {
    HWindow owner = Top("owner");
    struct TCase {
        const char* name;
        std::function<void(HWindow)> act;
        LResult expected;
    };
    const TCase cases[] = {
        {"Enter presses the default button", [](HWindow) { InjectKey(VK_RETURN, true); }, IDOK},
        {"Escape cancels", [](HWindow) { InjectKey(VK_ESCAPE, true); }, IDCANCEL},
        {"clicking a button", [](HWindow d) { HeadlessClick(GetDlgItem(d, 100), {3, 3}); }, 100},
        {"closing the window cancels", [](HWindow d) { PostMessage(d, WM_CLOSE); }, IDCANCEL},
        {"Tab to Other, then Enter presses it",
         [](HWindow) {
             // Press and release for each Tab. Three steps lead from the edit field over OK and
             // Cancel to Other, where Enter must press the focused button and not the default one.
             for (int i = 0; i < 3; ++i) InjectKey(VK_TAB, true), InjectKey(VK_TAB, false);
             InjectKey(VK_RETURN, true);
         },
         100},
    };
    for (const TCase& c : cases) {
        bool acted = false;
        bool ownerDisabledDuring = false;
        SetHeadlessDriver([&] {
            // The modal loop calls the driver repeatedly, but the input must be given just once
            // for each case.
            if (acted) return;
            acted = true;
            // Sampled during the loop, since the owner is enabled again by the time the dialog
            // call returns.
            ownerDisabledDuring = !IsWindowEnabled(owner);
            c.act(ActiveDialog());
        });
        EXPECT_EQ(DialogBoxIndirectParam(OkCancelTemplate(), owner, OkCancelProc), c.expected) << c.name;
        EXPECT_TRUE(ownerDisabledDuring) << c.name;
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.name;
        EXPECT_EQ(GetActiveWindow(), owner) << c.name;
    }
    SetHeadlessDriver(nullptr);
    // Without a driver no input can ever arrive, so the loop has to end by itself instead of
    // hanging the test.
    EXPECT_EQ(DialogBoxIndirectParam(OkCancelTemplate(), owner, OkCancelProc), IDCANCEL)
        << "a loop nobody drives is cancelled";
}

TEST_F(GuiWindow, AQuitPostedFromAnotherThreadEndsEveryOpenDialog) {
    HWindow owner = Top("owner");
    LResult inner = 0;
    int turns = 0;
    // The driver keeps the clock moving, so only the quit can end the loops; it
    // presses OK should the quit be lost.
    SetHeadlessDriver([&] {
        ++turns;
        if (turns == 1) {
            // This call nests a second modal loop inside the driver. Later turns therefore run
            // within the inner dialog, and turn 1 finishes only when that dialog ends.
            inner = DialogBoxIndirectParam(OkCancelTemplate(), ActiveDialog(), OkCancelProc);
        } else if (turns == 2) {
            // The join makes sure the quit is in the queue before the driver returns. It is posted
            // to no window, so it concerns the message loops themselves.
            std::thread([] { PostMessage(nullptr, WM_QUIT, 7); }).join();
        } else if (turns > 400) {
            // An escape after 400 turns: the result is then IDOK, so a lost quit shows up as a
            // failed comparison and not as an endless test.
            SendMessage(ActiveDialog(), WM_COMMAND, MakeWParam(IDOK, 0));
        } else {
            HeadlessAdvanceClock(1);
        }
    });
    EXPECT_EQ(DialogBoxIndirectParam(OkCancelTemplate(), owner, OkCancelProc), IDCANCEL);
    EXPECT_EQ(inner, IDCANCEL);
    SetHeadlessDriver(nullptr);
    // The quit stays for the outer loop until a message loop takes it.
    TMsg msg;
    // Ending both dialogs must not use up the message; its exit value 7 is still there for the
    // main loop.
    ASSERT_TRUE(PeekMessage(&msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(GuiWindow, DialogUnitsFollowTheDialogFont) {
    TSize base = DialogBaseUnitsOf("Helv", 8);
    // Ranges instead of exact values leave room for small differences in font metrics.
    EXPECT_GE(base.cx, 5);
    EXPECT_LE(base.cx, 8);
    EXPECT_GE(base.cy, 12);
    EXPECT_LE(base.cy, 16);
    HWindow d = CreateDialogIndirectParam(OkCancelTemplate(), nullptr, OkCancelProc);
    ASSERT_TRUE(d);
    // The OK button's rectangle from the template: 10 + 40 = 50 and 28 + 14 = 42.
    TGuiRect r{10, 28, 50, 42};
    MapDialogRect(d, &r);
    TSize b = GetDialogBaseUnits(d);
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. Adding half the divisor rounds to the nearest pixel: with a base height of 13, 28
    // units are 45.5 and become 46.
    EXPECT_EQ(r.left, (10 * b.cx + 2) / 4);
    EXPECT_EQ(r.top, (28 * b.cy + 4) / 8);
    TGuiRect ok;
    GetWindowRect(GetDlgItem(d, IDOK), &ok);
    EXPECT_EQ(ok.Width(), r.Width());
    EXPECT_EQ(ok.Height(), r.Height());
    DestroyWindow(d);
}

} // namespace

namespace {

TEST_F(GuiWindow, OtherThreadsMayPostAndTheScreenCanvasInvertsOverEverything) {
    HWindow top = Top("x");
    PumpMessages();
    gLog.clear();
    std::thread worker([top] {
        for (int i = 0; i < 50; ++i) PostMessage(top, WM_TIMER, 900 + i, 0);
    });
    // Waiting for the worker first means that all 50 messages are queued when the pump starts, so
    // the count is exact.
    worker.join();
    PumpMessages();
    ASSERT_EQ(gLog.size(), 50u);
    EXPECT_EQ(gLog.front(), "x:TIMER900");
    EXPECT_EQ(gLog.back(), "x:TIMER949");

    // The ghost rectangle of a drag: drawn twice on the screen canvas, it is gone.
    TBitmap before = CaptureScreenImage();
    HCanvas screen = GetDC(nullptr);
    screen->DrawFocusRect({120, 120, 200, 160});
    ReleaseDC(nullptr, screen);
    TBitmap during = CaptureScreenImage();
    // Inverting flips the 24 colour bits and leaves the top byte alone. Doing it twice gives back
    // the old value, which the comparison of the whole screen confirms below.
    EXPECT_EQ(during.At(120, 120), before.At(120, 120) ^ 0xFFFFFFu);
    screen = GetDC(nullptr);
    screen->DrawFocusRect({120, 120, 200, 160});
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(CaptureScreenImage().pixels, before.pixels);
}

TEST_F(GuiWindow, WindowsAndTheScreenSaveAsPng) {
    HWindow top = Top("png");
    PumpMessages();
    // The process id keeps test runs at the same time apart. Nothing here creates the directory,
    // so saving has to do it.
    std::string dir = ::testing::TempDir() + "vt_gui_png_" + std::to_string(::getpid()) + "/";
    ASSERT_TRUE(SaveWindowPng(top, dir + "window.png"));
    ASSERT_TRUE(SaveScreenPng(dir + "screen.png"));
    TTestImage window, screen;
    ASSERT_TRUE(LoadPngImage(dir + "window.png", window));
    ASSERT_TRUE(LoadPngImage(dir + "screen.png", screen));
    EXPECT_EQ(window.Width, 300);
    EXPECT_EQ(window.Height, 200);
    EXPECT_EQ(screen.Width, GetScreenSize().cx);
    // The window's top-left pixel on the screen picture is the window picture's (ARGB bytes).
    TBitmap shot = CaptureWindowImage(top);
    // Four bytes a pixel: row 100, column 100 is where the window's corner lies on the screen.
    // Byte 0 is alpha, so the colour starts at p[1].
    const std::uint8_t* p = &screen.Pixels[static_cast<std::size_t>(100 * screen.Width + 100) * 4];
    EXPECT_EQ(RGBColor(p[1], p[2], p[3]), PixelToColor(shot.At(0, 0)));
    EXPECT_FALSE(SaveWindowPng(nullptr, dir + "none.png"));
}

} // namespace

namespace {

TEST_F(GuiWindow, SystemColourChangesReachEveryTopLevelWindow) {
    static int changes = 0;
    SetWindowProc(Top("a"), [](HWindow h, unsigned m, WParam wp, LParam lp) -> LResult {
        if (m == WM_SYSCOLORCHANGE) ++changes;
        return LoggingProc(h, m, wp, lp);
    });
    const TColor old = GetSysColor(COLOR_BTNFACE);
    const int index = COLOR_BTNFACE;
    const TColor face = RGBColor(200, 210, 220);
    // The first argument is the number of entries in both arrays, here a single index and colour.
    SetSysColors(1, &index, &face);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE)->color, face) << "the system's brush follows";
    // The colour belongs to the whole system, not to this window, so the old value is put back for
    // the code that runs afterwards.
    SetSysColors(1, &index, &old);
}

} // namespace

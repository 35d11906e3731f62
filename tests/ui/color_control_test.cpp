/*
 * The tests cover both halves of the colour control: the swatch, which opens a modal colour
 * chooser, and the eyedropper, which captures the mouse and follows the screen pixel under it.
 * Chooser tests place a script before the click, because the click returns only when the chooser
 * has closed. Picking needs no script, since it goes on after the click and is driven by ordinary
 * moves, a release or Escape. Both ways are judged by the control's state and by the codes the
 * parent recorded.
 */
#include "tests/ui/controls_fixture.h"

#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/setup_state.h"

namespace {

using ColorControl = ValueControls;

// Meant for a script step, when the chooser is the active window. Selecting from 0 to -1 marks the
// whole text, so the typed digits replace the old value and are not added to it.
void TypeInto(int id, const std::string& text) {
    HWindow c = GetDlgItem(GetActiveWindow(), id);
    ASSERT_TRUE(c) << id;
    SetFocus(c);
    SendMessage(c, EM_SETSEL, 0, -1);
    HeadlessType(text);
}

// Finds the child by id under any window, so it serves both for the control's two halves and for
// the chooser's buttons.
void ClickChild(HWindow parent, int id) {
    HWindow c = GetDlgItem(parent, id);
    ASSERT_TRUE(c) << id;
    TGuiRect r;
    GetClientRect(c, &r);
    HeadlessClick(c, {r.Width() / 2, r.Height() / 2});
}

TEST_F(ColorControl, HalvesHoldEyedropperAndSwatch) {
    HWindow color = Make(kColorControlClass, {10, 10, 64, 28}, 45);
    const TColorControlState* s = GetColorControlState(color);
    TGuiRect a, b;
    GetWindowRect(s->Eyedropper, &a);
    GetWindowRect(s->Swatch, &b);
    EXPECT_EQ(a.Width(), 27);
    // The control is 54 wide, so its middle is 27. The eyedropper takes 0 to 27, the swatch starts
    // at 28 and its 26 pixels reach the right edge at 54.
    EXPECT_EQ(b.left - a.left, 28) << "the swatch starts one pixel after the middle";
    EXPECT_EQ(b.Width(), 26);
    EXPECT_EQ(GetDlgItem(color, kEyedropperId), s->Eyedropper);
    EXPECT_EQ(GetDlgItem(color, kSwatchId), s->Swatch);
    EXPECT_EQ(s->Color, RGBColor(255, 255, 255));
}

TEST_F(ColorControl, SwatchOpensTheChooserAndReportsItsResult) {
    struct TCase {
        const char* name;
        std::function<void()> act;
        TColor want;
        // Cancelling reports nothing at all, not even a start. Confirming gives a start and a
        // finish with no steps between.
        std::vector<unsigned> codes;
    };
    const TCase cases[] = {
        {"typed and confirmed",
         [] {
             TypeInto(kColorRedId, "10");
             TypeInto(kColorGreenId, "200");
             TypeInto(kColorBlueId, "30");
             ClickChild(GetActiveWindow(), IDOK);
         },
         RGBColor(10, 200, 30),
         {kColorStarted, kColorFinished}},
        {"cancelled", [] { HeadlessKey(VK_ESCAPE); }, RGBColor(1, 2, 3), {}},
    };
    for (const TCase& c : cases) {
        HWindow color = Make(kColorControlClass, {10, 10, 64, 28}, 45);
        SetColorControlColor(color, RGBColor(1, 2, 3));
        notes.clear();
        std::string startRed;
        TUserScript script({[&] {
            // Must be read before the case acts, which overwrites the field or closes the chooser.
            startRed = GetDlgItemText(GetActiveWindow(), kColorRedId);
            c.act();
        }});
        ClickChild(color, kSwatchId);
        EXPECT_TRUE(script.Finished()) << c.name;
        EXPECT_EQ(startRed, "1") << c.name << ": the chooser starts at the current colour";
        EXPECT_EQ(GetColorControlState(color)->Color, c.want) << c.name;
        EXPECT_EQ(Codes(), c.codes) << c.name;
        DestroyWindow(color);
    }
}

TEST_F(ColorControl, SeventeenChoosersInARowOverwriteTheFirstSlotAgain) {
    HWindow color = Make(kColorControlClass, {10, 10, 64, 28}, 45);
    // Earlier tests may have moved the slot counter, so everything below is counted from where it
    // stands now.
    const int first = NextCustomColorSlot();
    const TColorControlState* s = GetColorControlState(color);
    for (int i = 1; i <= 17; ++i) {
        SetColorControlColor(color, RGBColor(i, 0, 0));
        // Cancelling is enough: the colour the chooser was opened with still takes a slot.
        TUserScript script({[] { HeadlessKey(VK_ESCAPE); }});
        ClickChild(color, kSwatchId);
        ASSERT_TRUE(script.Finished()) << i;
        // If first is 14, round 1 uses slot 14, round 3 uses (14 + 2) % 16 = 0, and round 17 is
        // back at 14.
        const int slot = (first + i - 1) % 16;
        EXPECT_EQ(s->CustomColors[slot], RGBColor(i, 0, 0)) << i;
    }
    EXPECT_EQ(s->CustomColors[first], RGBColor(17, 0, 0));
    // The second slot still holds round 2, so only one slot was overwritten, and it is the next in
    // turn.
    EXPECT_EQ(s->CustomColors[(first + 1) % 16], RGBColor(2, 0, 0));
    EXPECT_EQ(NextCustomColorSlot(), (first + 1) % 16);
}

TEST_F(ColorControl, ChooserDisablesTheSetupWindowsMeanwhile) {
    HWindow tool = CreateWindowEx(WS_EX_TOOLWINDOW, "Value Control Parent", "Tool", WS_POPUP | WS_VISIBLE, 600, 50, 100,
                                  100, parent);
    // Tells the shared setup state which window is the dialog. It is cleared again after the
    // click, because this state outlives the test's windows.
    SetupState().Dialog = parent;
    HWindow color = Make(kColorControlClass, {10, 10, 64, 28}, 45);
    bool dialogEnabled = true, toolEnabled = true;
    TUserScript script({[&] {
        // Sampled inside the chooser's wait, as both windows are enabled again once it closes.
        dialogEnabled = IsWindowEnabled(parent);
        toolEnabled = IsWindowEnabled(tool);
        HeadlessKey(VK_ESCAPE);
    }});
    ClickChild(color, kSwatchId);
    SetupState().Dialog = nullptr;
    EXPECT_FALSE(dialogEnabled);
    EXPECT_FALSE(toolEnabled);
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_TRUE(IsWindowEnabled(tool));
}

TEST_F(ColorControl, EyedropperPicksTheScreenPixelUnderThePointer) {
    HWindow color = Make(kColorControlClass, {10, 10, 64, 28}, 45);
    SetColorControlColor(color, RGBColor(1, 2, 3));
    const TColorControlState* s = GetColorControlState(color);
    // A complete click, press and release, starts the picking. The control itself then holds the
    // mouse, while the focus goes to the eyedropper button, which stays checked.
    ClickChild(color, kEyedropperId);
    EXPECT_EQ(s->Picking, 1);
    EXPECT_EQ(GetCapture(), color);
    EXPECT_EQ(GetFocus(), s->Eyedropper);
    EXPECT_EQ(SendMessage(s->Eyedropper, BM_GETCHECK), BST_CHECKED);
    // Outside every window: the desktop.
    TPoint desk{700, 600};
    // HeadlessMouseMove takes client coordinates, so the screen point is converted first. The
    // parent covers 50 to 470 across and 50 to 350 down, which leaves 700, 600 outside it.
    ScreenToClient(color, &desk);
    HeadlessMouseMove(color, desk);
    EXPECT_EQ(s->Color, GetSysColor(COLOR_BACKGROUND));
    // Over the parent's own face.
    HeadlessMouseMove(color, {100, 100});
    // The control is only 54 by 18, so this point lies beyond it on the parent.
    TPoint screen{100, 100};
    ClientToScreen(color, &screen);
    EXPECT_EQ(s->Color, GetScreenPixel(screen));
    // Makes sure the second move really changed the colour, as the desktop's was already there.
    EXPECT_NE(s->Color, GetSysColor(COLOR_BACKGROUND));
    // Letting go of the button ends the picking and keeps the last colour.
    Release(color, {100, 100});
    EXPECT_EQ(s->Picking, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), color);
    EXPECT_EQ(SendMessage(s->Eyedropper, BM_GETCHECK), BST_UNCHECKED);
    // One change for each of the two moves, between a single start and finish.
    const std::vector<unsigned> codes{kColorStarted, kColorChanging, kColorChanging, kColorFinished};
    EXPECT_EQ(Codes(), codes);
    EXPECT_EQ(notes.back().Value, double(GetScreenPixel(screen)));
}

TEST_F(ColorControl, EscapeWhilePickingPutsTheColourBack) {
    HWindow color = Make(kColorControlClass, {10, 10, 64, 28}, 45);
    SetColorControlColor(color, RGBColor(1, 2, 3));
    const TColorControlState* s = GetColorControlState(color);
    ClickChild(color, kEyedropperId);
    TPoint desk{700, 600};
    ScreenToClient(color, &desk);
    HeadlessMouseMove(color, desk);
    EXPECT_EQ(s->Color, GetSysColor(COLOR_BACKGROUND));
    // Escape goes to the eyedropper, not to the dialog's Cancel.
    EXPECT_NE(SendMessage(s->Eyedropper, WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0u);
    // Drops the start and the change, so that the check at the end sees only what Escape causes.
    notes.clear();
    HeadlessKey(VK_ESCAPE);
    EXPECT_EQ(s->Picking, 0);
    EXPECT_EQ(s->Color, RGBColor(1, 2, 3));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), color);
    EXPECT_EQ(SendMessage(s->Eyedropper, BM_GETCHECK), BST_UNCHECKED);
    // Escape still reports a finish, so the owner's start gets its end, and the value sent is the
    // colour from before the picking.
    EXPECT_EQ(notes, (std::vector<TControlNote>{{WM_COMMAND, kColorFinished, 45, double(RGBColor(1, 2, 3))}}));
}

TEST_F(ColorControl, DisabledControlIgnoresBothButtons) {
    HWindow color = Make(kColorControlClass, {10, 10, 64, 28}, 45);
    SetColorControlEnabled(color, false);
    bool opened = false;
    // Runs only if a chooser opens in spite of the disabled state, and then closes it so that the
    // test cannot hang.
    TUserScript script({[&] {
        opened = true;
        HeadlessKey(VK_ESCAPE);
    }});
    ClickChild(color, kSwatchId);
    ClickChild(color, kEyedropperId);
    EXPECT_FALSE(opened);
    EXPECT_EQ(GetColorControlState(color)->Picking, 0);
    EXPECT_TRUE(notes.empty());
    // Setting a colour from outside never reports.
    SetColorControlColor(color, RGBColor(9, 9, 9));
    EXPECT_TRUE(notes.empty());
}

} // namespace

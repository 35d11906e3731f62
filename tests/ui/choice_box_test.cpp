/*
 * These tests drive a choice box through messages, helper calls and simulated input, then compare
 * its state and the notes the fixture's parent window recorded. An open popup holds the test
 * inside the click that opened it, so each script is set up before the click and acts from within
 * the menu's wait. Results gathered there go into locals and are checked once the click returns.
 * Most boxes start with item 1 selected and cleared notes, so a note can only come from the user's
 * choice.
 */
#include "tests/ui/controls_fixture.h"

#include "platform/gui/menu.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using ChoiceBox = ValueControls;


// Works only while a popup is open, so it is called from script steps. The item's rectangle is in
// the menu's client coordinates, which is what HeadlessClick takes. A missing menu fails the test
// but returns only from this helper.
void ClickMenuItem(int index) {
    HWindow menu = GetOpenMenuWindow(0);
    ASSERT_TRUE(menu);
    TGuiRect r = GetMenuItemRect(menu, index);
    HeadlessClick(menu, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

TEST_F(ChoiceBox, ItemsAndSelectionFromOutside) {
    HWindow box = Make(kChoiceBoxClass, {10, 10, 126, 26}, 33);
    const TChoiceBoxState* s = GetChoiceBoxState(box);
    // Every index set here is out of range for the items present. Selection is clamped to them:
    // with one item both 5 and -2 end at 0, and with two items 9 ends at 1.
    SetChoiceSelection(box, 3);
    EXPECT_EQ(s->Selection, 0) << "an empty box keeps 0";
    EXPECT_EQ(SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LParam>("Linear")), 0);
    SetChoiceSelection(box, 5);
    EXPECT_EQ(SendMessage(box, CB_GETCURSEL), 0) << "one item always keeps selection 0";
    SetChoiceSelection(box, -2);
    EXPECT_EQ(s->Selection, 0);
    // The text is longer than an item can hold, yet it is still added and gets the next index, 1.
    const std::string longText(100, 'x');
    EXPECT_EQ(AddChoiceItem(box, longText.c_str()), 1);
    EXPECT_EQ(std::string(s->Items[1].Text), std::string(63, 'x')) << "texts are cut to 63 characters";
    SendMessage(box, CB_SETCURSEL, 9);
    EXPECT_EQ(SendMessage(box, CB_GETCURSEL), 1);
    EXPECT_EQ(SendMessage(box, CB_GETCOUNT), 2);
    // The box is 116 by 16. The arrow is a 10 pixel square, 3 pixels from the right, top and
    // bottom edges, and the text area ends 3 pixels before it.
    EXPECT_EQ(s->ArrowRect, (TGuiRect{103, 3, 113, 13}));
    EXPECT_EQ(s->TextRect, (TGuiRect{4, 0, 100, 16}));
    // Delivers anything still queued, so a late report would show up in the notes.
    PumpMessages();
    EXPECT_TRUE(notes.empty()) << "setting from outside never reports";
}

TEST_F(ChoiceBox, PopupChoiceByMouseAndKeys) {
    struct TCase {
        const char* name;
        int button;
        std::function<void()> act;
        int want;
        bool reported;
    };
    // Each case starts from item 1 of four. A report is expected only where the selection really
    // changes, so choosing item 1 again counts the same as giving up.
    const TCase cases[] = {
        {"left click on another item", MOUSE_LEFT, [] { ClickMenuItem(2); }, 2, true},
        {"the first item", MOUSE_LEFT, [] { ClickMenuItem(0); }, 0, true},
        {"right button opens it too", MOUSE_RIGHT, [] { ClickMenuItem(3); }, 3, true},
        {"middle button opens it too", MOUSE_MIDDLE, [] { ClickMenuItem(2); }, 2, true},
        {"the selected item again reports nothing", MOUSE_LEFT, [] { ClickMenuItem(1); }, 1, false},
        {"keys: down from the selected item and Enter", MOUSE_LEFT,
         [] {
             InjectKey(VK_DOWN, true);
             InjectKey(VK_RETURN, true);
         },
         2, true},
        {"keys: up twice from the selected item wraps round", MOUSE_LEFT,
         [] {
             // From item 1 the first Up reaches 0 and the second wraps to 3, the last item.
             InjectKey(VK_UP, true);
             InjectKey(VK_UP, true);
             InjectKey(VK_RETURN, true);
         },
         3, true},
        {"Escape keeps the selection", MOUSE_LEFT, [] { InjectKey(VK_ESCAPE, true); }, 1, false},
        {"a click elsewhere keeps the selection", MOUSE_LEFT,
         [] { InjectMouseButton(MOUSE_LEFT, true, {900, 900}); }, 1, false},
    };
    for (const TCase& c : cases) {
        HWindow box = Make(kChoiceBoxClass, {10, 10, 126, 26}, 33);
        for (const char* s : {"Linear", "Hold", "Spline", "Bezier"}) AddChoiceItem(box, s);
        SetChoiceSelection(box, 1);
        // Drops whatever was noted while the box was made and filled.
        notes.clear();
        bool opened = false;
        // Runs inside the menu's wait. Without a step that closes the menu, the click below would
        // not come back.
        TUserScript script({[&] {
            opened = GetOpenMenuWindow(0) != nullptr;
            c.act();
        }});
        HeadlessClick(box, {30, 8}, c.button);
        EXPECT_TRUE(opened) << c.name;
        EXPECT_EQ(GetOpenMenuWindow(0), nullptr) << c.name;
        EXPECT_EQ(GetChoiceBoxState(box)->Selection, c.want) << c.name;
        // The one expected note carries the control's id 33 and the new selection, which the
        // parent reads from the box's state when the command arrives. So the state has to be
        // updated before the report is sent.
        const std::vector<TControlNote> reported{{WM_COMMAND, CBN_SELENDOK, 33, double(c.want)}};
        EXPECT_EQ(notes, c.reported ? reported : std::vector<TControlNote>{}) << c.name;
        // The box must also let go of its menu handle, whether an item was chosen or not.
        EXPECT_EQ(GetChoiceBoxState(box)->PopupMenu, nullptr) << c.name;
        DestroyWindow(box);
    }
}

TEST_F(ChoiceBox, TheOpeningClickNeverPicksAndTheMenuNeverCoversTheBox) {
    // Gives screen coordinates, because the injected mouse events take those, while ClickMenuItem
    // stays in the menu's client coordinates.
    const auto itemCentre = [](int index) {
        HWindow menu = GetOpenMenuWindow(0);
        TGuiRect r = GetMenuItemRect(menu, index);
        TPoint c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(menu, &c);
        return c;
    };
    struct TCase {
        const char* Name;
        TGuiRect Box;
        bool Above; ///< no room below the box
        std::function<void(TPoint pressedAt)> Release; ///< what the user does with the button still down
        std::function<void()> Then;                     ///< and after that, with the menu still open
        int Want;
    };
    const TCase cases[] = {
        {"release without motion, then a click on an item", {10, 10, 126, 26}, false,
         [](TPoint at) { InjectMouseButton(MOUSE_LEFT, false, at); }, [] { ClickMenuItem(3); }, 3},
        {"release without motion, then Escape", {10, 10, 126, 26}, false,
         [](TPoint at) { InjectMouseButton(MOUSE_LEFT, false, at); }, [] { InjectKey(VK_ESCAPE, true); }, 1},
        {"release without motion, then a click outside", {10, 10, 126, 26}, false,
         [](TPoint at) { InjectMouseButton(MOUSE_LEFT, false, at); },
         [] { InjectMouseButton(MOUSE_LEFT, true, {900, 5}); }, 1},
        {"press, drag onto an item and release", {10, 10, 126, 26}, false,
         [&](TPoint) {
             // The move comes first so that the release counts as a drag onto the item and not as
             // the end of the opening click. The centre is asked for again since the release needs
             // its own position.
             InjectMouseMove(itemCentre(2));
             InjectMouseButton(MOUSE_LEFT, false, itemCentre(2));
         },
         nullptr, 2},
        {"near the screen's bottom it opens above", {10, 10, 126, 26}, true,
         [](TPoint at) { InjectMouseButton(MOUSE_LEFT, false, at); }, [] { ClickMenuItem(0); }, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The parent sits with the box a little above the screen's bottom edge, or near the top.
        TPoint origin{0, 0};
        ClientToScreen(parent, &origin);
        TGuiRect frame;
        GetWindowRect(parent, &frame);
        // Solves for the window top that puts the box's top 40 pixels above the screen's bottom.
        // The term origin.y - frame.top is the height of the caption and border. The box is 16
        // high, so 24 pixels remain under it, too few for four items.
        const int top = c.Above ? GetScreenSize().cy - 40 - c.Box.top - (origin.y - frame.top) : 50;
        // Only the position changes: the zero width and height are ignored because of SWP_NOSIZE.
        SetWindowPos(parent, nullptr, frame.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        HWindow box = Make(kChoiceBoxClass, c.Box, 33);
        for (const char* text : {"Linear", "Hold", "Spline", "Bezier"}) AddChoiceItem(box, text);
        SetChoiceSelection(box, 1);
        notes.clear();
        TGuiRect boxRect, menuRect;
        GetWindowRect(box, &boxRect);
        // The same point as the {30, 8} pressed below, in screen coordinates, so the release comes
        // without any motion.
        const TPoint pressedAt{boxRect.left + 30, boxRect.top + 8};
        bool openAfterRelease = false;
        // The menu's rectangle is taken before the release, since the drag case closes the menu
        // with it.
        std::vector<std::function<void()>> steps{[&] {
            GetWindowRect(GetOpenMenuWindow(0), &menuRect);
            c.Release(pressedAt);
        }};
        // The drag case has no second step. Adding an empty one would leave the script unfinished,
        // as the menu is gone by then.
        if (c.Then)
            steps.push_back([&] {
                // Tells whether the menu survived the release of the opening click, before the
                // step does anything else.
                openAfterRelease = GetOpenMenuWindow(0) != nullptr;
                c.Then();
            });
        TUserScript script(steps);
        // Only presses the button. The release belongs to the first step, while the menu is
        // already open.
        HeadlessMouseDown(box, {30, 8});
        EXPECT_TRUE(script.Finished());
        if (c.Then) {
            EXPECT_TRUE(openAfterRelease);
        }
        EXPECT_EQ(GetOpenMenuWindow(0), nullptr);
        EXPECT_EQ(GetChoiceBoxState(box)->Selection, c.Want);
        // Item 1 was selected at the start, so a case that wants 1 must leave no note.
        EXPECT_EQ(notes.size(), c.Want != 1 ? 1u : 0u);
        // Besides not overlapping, the menu lines up with the box's left edge and touches it
        // exactly: its bottom on the box's top when above, its top on the box's bottom when below.
        EXPECT_TRUE(menuRect.Intersect(boxRect).IsEmpty());
        EXPECT_EQ(menuRect.left, boxRect.left);
        EXPECT_EQ(c.Above ? menuRect.bottom : menuRect.top, c.Above ? boxRect.top : boxRect.bottom);
        DestroyWindow(box);
    }
}

TEST_F(ChoiceBox, PopupMarksTheSelectedItem) {
    HWindow box = Make(kChoiceBoxClass, {10, 10, 126, 26}, 33);
    for (const char* s : {"Linear", "Hold", "Spline"}) AddChoiceItem(box, s);
    SetChoiceSelection(box, 2);
    unsigned flags[3] = {};
    std::string texts[3];
    // Flags and texts are copied out while the menu is up, because the box drops its menu handle
    // when the popup closes. Escape then ends the wait.
    TUserScript script({[&] {
        HMenu m = GetChoiceBoxState(box)->PopupMenu;
        ASSERT_TRUE(m);
        ASSERT_EQ(GetMenuItemCount(m), 3);
        for (int i = 0; i < 3; ++i) {
            flags[i] = m->items[static_cast<std::size_t>(i)].flags;
            texts[i] = m->items[static_cast<std::size_t>(i)].text;
        }
        InjectKey(VK_ESCAPE, true);
    }});
    HeadlessClick(box, {30, 8});
    EXPECT_EQ(texts[0], "Linear");
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(flags[i] & MFT_RADIOCHECK, 0u) << i;
        // Each item is a radio item, but only the selected one, index 2, is both checked and
        // default.
        EXPECT_EQ((flags[i] & MF_CHECKED) != 0, i == 2) << i;
        EXPECT_EQ((flags[i] & MF_DEFAULT) != 0, i == 2) << i;
    }
}

TEST_F(ChoiceBox, DisabledBoxOpensNothing) {
    HWindow box = Make(kChoiceBoxClass, {10, 10, 126, 26}, 33);
    for (const char* s : {"Linear", "Hold"}) AddChoiceItem(box, s);
    SetChoiceEnabled(box, false);
    bool opened = false;
    // This step should not run at all. If a menu did open, it would record that and close it, so
    // the test would fail and not hang.
    TUserScript script({[&] {
        opened = true;
        InjectKey(VK_ESCAPE, true);
    }});
    HeadlessClick(box, {30, 8});
    EXPECT_FALSE(opened);
    EXPECT_TRUE(notes.empty());
}

} // namespace

// "My Tree" driven with real mouse, wheel and key messages on the headless backend.
#include "platform/gui/backend.h"
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/controls.h"
#include "platform/gui/window.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/my_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

LResult PlainProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    return DefWindowProc(hwnd, msg, wp, lp);
}

class MyTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_STREQ(GuiBackendName(), "headless");
        ASSERT_TRUE(RegisterWindowClass({kMyTreeClass, CS_DBLCLKS, MyTreeProc}));
        ASSERT_TRUE(RegisterWindowClass({"Tree Test Host", 0, PlainProc}));
        CreateDrawResources();
        host_ = CreateWindowEx(0, "Tree Test Host", "Tree", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr);
        HWindow w = CreateWindowEx(0, kMyTreeClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 290, 200, host_);
        tree_ = TreeOf(w);
        ASSERT_NE(tree_, nullptr);
        tree_->Owner = host_;
        tree_->ScrollBarFlag = 1;
    }
    void TearDown() override {
        DestroyWindow(host_);
        ShutdownGui();
        SetHeadlessDriver(nullptr);
        DeleteDrawResources();
        UnregisterWindowClass(kMyTreeClass);
        UnregisterWindowClass("Tree Test Host");
    }
    // A plain child window standing in for a row window.
    HWindow RowWindow() { return CreateWindowEx(0, "Tree Test Host", "", WS_CHILD, 0, 0, 10, 10, host_); }
    void Add(int parent, const char* text, std::int32_t flags, std::int32_t tag, double factor = 1.0,
             bool window = true) {
        tree_->InsertRow(parent, text, window ? RowWindow() : nullptr, flags, tag, factor, tree_->RowCount);
    }
    // Row 0 top level; group 1 with two value rows (2, 3) and a nested group 4 with row 5; top-level row 6.
    void BuildSample() {
        Add(0, "", 0x21, 100);
        Add(0, "Group", 0x3E, 1001, 1.0, false);
        Add(1, "", 0x26, 101, 4.0);
        Add(1, "", 0x26, 102, 4.0);
        Add(1, "Inner", 0x3E, 1002, 1.0, false);
        Add(4, "", 0x21, 103);
        Add(0, "", 0x21, 104);
    }
    TPoint BoxCentre(int i) const {
        const TGuiRect& b = tree_->Items[i].BoxRect;
        return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }
    HWindow host_ = nullptr;
    TMyTree* tree_ = nullptr;
};

TEST_F(MyTreeTest, InsertRowShiftsRowsAndParentsAndMarksGroups) {
    BuildSample();
    ASSERT_EQ(tree_->RowCount, 7);
    // The group lost its resize flag and has the row height; its parent flag was set by the first child.
    EXPECT_EQ(tree_->Items[1].Flags, 0x3A);
    EXPECT_EQ(tree_->Items[1].OwnHeight, 20);
    EXPECT_EQ(tree_->Items[2].OwnHeight, 80);
    EXPECT_EQ(tree_->Items[0].Flags & kRowGroup, 0) << "parent 0 means top level, never a group";
    EXPECT_STREQ(tree_->Items[4].Text, "Inner");
    EXPECT_EQ(GetParent(tree_->Items[2].Window), tree_->Window);

    // A row inserted at position 2 moves the rest down and renumbers parents at or above it.
    tree_->InsertRow(1, "", RowWindow(), 0x21, 105, 0.0, 2);
    ASSERT_EQ(tree_->RowCount, 8);
    EXPECT_EQ(tree_->Items[2].Tag, 105);
    EXPECT_EQ(tree_->Items[2].OwnHeight, 20);
    EXPECT_EQ(tree_->Items[3].Parent, 1);
    EXPECT_EQ(tree_->Items[6].Parent, 5) << "the nested group's child follows its parent";

    // Out-of-range positions and indexes change nothing.
    tree_->InsertRow(0, "", nullptr, 0x21, 1, 1.0, 9);
    tree_->InsertRow(0, "", nullptr, 0x21, 1, 1.0, -1);
    tree_->SetRowFlags(0x21, 8);
    tree_->ShowRow(-1, true);
    EXPECT_EQ(tree_->RowCount, 8);
}

TEST_F(MyTreeTest, LayoutSkipsClosedAndHiddenGroups) {
    BuildSample();
    // Group 1 closed: rows 2..5 sit at its top and are not visible, row 6 follows it.
    EXPECT_EQ(tree_->Items[1].Top, 20);
    for (int i = 2; i <= 5; ++i) {
        EXPECT_EQ(tree_->Items[i].Top, 20) << i;
        EXPECT_EQ(tree_->Items[i].Visible, 0) << i;
    }
    EXPECT_EQ(tree_->Items[6].Top, 40);
    EXPECT_EQ(tree_->TotalHeight, 60);

    // Opened, its closed value rows take the row height and the closed inner group hides row 5.
    tree_->SetRowFlags(tree_->Items[1].Flags | kRowOpen, 1);
    EXPECT_EQ(tree_->Items[2].Top, 40);
    EXPECT_EQ(tree_->Items[2].Indent, 10);
    EXPECT_EQ(tree_->Items[3].Top, 60);
    EXPECT_EQ(tree_->Items[4].Top, 80);
    EXPECT_EQ(tree_->Items[5].Visible, 0);
    EXPECT_EQ(tree_->Items[5].Indent, 20);
    EXPECT_EQ(tree_->Items[6].Top, 100);

    // An open row shows its own height; a hidden row and everything under a hidden group take nothing.
    tree_->SetRowFlags(0x27, 2);
    EXPECT_EQ(tree_->Items[3].Top, 120);
    tree_->SetRowFlags(tree_->Items[4].Flags | kRowOpen, 4);
    tree_->ShowRow(4, true);
    tree_->ShowRow(3, true);
    tree_->LayoutRows();
    EXPECT_EQ(tree_->Items[5].Visible, 0);
    EXPECT_EQ(tree_->Items[6].Top, 120);
    EXPECT_EQ(tree_->TotalHeight, 140);
    EXPECT_EQ(tree_->HitTestRow(100, 125), 6);
    EXPECT_EQ(tree_->HitTestRow(100, 150), 0);
    EXPECT_EQ(tree_->HitTestRow(5, 45), 0) << "left of the row's indent";
}

TEST_F(MyTreeTest, BoxClickTogglesGroupWithoutTakingFocus) {
    BuildSample();
    const std::uint32_t before = HeadlessClock();
    HeadlessClick(tree_->Window, BoxCentre(1));
    EXPECT_NE(tree_->Items[1].Flags & kRowOpen, 0);
    EXPECT_GE(HeadlessClock() - before, 200u) << "the pressed glyph stays for a moment";
    EXPECT_EQ(tree_->Items[2].Visible, 1);
    EXPECT_TRUE(IsWindowVisible(tree_->Items[2].Window));
    EXPECT_FALSE(IsWindowVisible(tree_->Items[5].Window));

    HeadlessClick(tree_->Window, BoxCentre(2));
    EXPECT_EQ(tree_->Items[2].Flags & kRowOpen, kRowOpen);
    EXPECT_EQ(tree_->Items[3].Top, 40 + 80);

    HeadlessClick(tree_->Window, BoxCentre(1)); // close the group again
    EXPECT_EQ(tree_->Items[1].Flags & kRowOpen, 0);
    EXPECT_FALSE(IsWindowVisible(tree_->Items[2].Window));
    EXPECT_EQ(tree_->Items[6].Top, 40);

    // A click beside the box only gives the tree the focus.
    HeadlessClick(tree_->Window, {150, 30});
    EXPECT_EQ(tree_->Items[1].Flags & kRowOpen, 0);
    EXPECT_EQ(GetFocus(), tree_->Window);
}

TEST_F(MyTreeTest, RowZeroNeverTogglesItsBox) {
    Add(0, "", 0x26, 100, 4.0);
    Add(0, "", 0x26, 101, 4.0);
    HeadlessClick(tree_->Window, BoxCentre(0));
    EXPECT_EQ(tree_->Items[0].Flags & kRowOpen, 0);
    HeadlessClick(tree_->Window, BoxCentre(1));
    EXPECT_EQ(tree_->Items[1].Flags & kRowOpen, kRowOpen);
}

TEST_F(MyTreeTest, DraggingRowEdgeResizesWithGhostAndMinimumHeight) {
    BuildSample();
    tree_->SetRowFlags(tree_->Items[1].Flags | kRowOpen, 1);
    tree_->SetRowFlags(0x27, 2); // open: rows 40 .. 120
    const int edge = 40 + 80 - 2;

    // The bottom pixels of the open row offer the resize cursor; a closed resizable row never does.
    EXPECT_TRUE(tree_->OverResizeEdge(30, edge));
    EXPECT_FALSE(tree_->OverResizeEdge(30, edge - 4));
    EXPECT_FALSE(tree_->OverResizeEdge(30, 120 + 18)) << "row 3 is closed";

    const TBitmap clean = CaptureScreenImage();
    HeadlessMouseDown(tree_->Window, {30, edge});
    ASSERT_EQ(tree_->Resizing, 1);
    EXPECT_EQ(GetCapture(), tree_->Window);
    EXPECT_EQ(GetCursor(), DrawResources().RowResizeCursor);
    TPoint origin{0, 0};
    ClientToScreen(tree_->Window, &origin);
    const TBitmap ghost = CaptureScreenImage();
    int changed = 0;
    for (int x = origin.x + 10; x < origin.x + 273; ++x)
        changed += ghost.At(x, origin.y + 40) != clean.At(x, origin.y + 40);
    EXPECT_GT(changed, 100) << "the ghost's top edge is drawn on the screen";

    HeadlessMouseMove(tree_->Window, {30, 160});
    HeadlessMouseUp(tree_->Window, {30, 160});
    EXPECT_EQ(tree_->Resizing, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(tree_->Items[2].OwnHeight, 160 + 1 - 40);
    EXPECT_EQ(tree_->Items[3].Top, 161);
    const TBitmap after = CaptureScreenImage();
    EXPECT_EQ(after.At(origin.x + 100, origin.y + 40), clean.At(origin.x + 100, origin.y + 40)) << "ghost erased";

    // Dragged above the row's top, the row keeps exactly one row height.
    HeadlessMouseDown(tree_->Window, {30, 40 + 121 - 2});
    ASSERT_EQ(tree_->Resizing, 1);
    HeadlessMouseMove(tree_->Window, {30, 5});
    HeadlessMouseUp(tree_->Window, {30, 5});
    EXPECT_EQ(tree_->Items[2].OwnHeight, 20);
}

TEST_F(MyTreeTest, EscapeOrLostCaptureCancelsResize) {
    BuildSample();
    tree_->SetRowFlags(tree_->Items[1].Flags | kRowOpen, 1);
    tree_->SetRowFlags(0x27, 2);
    HeadlessMouseDown(tree_->Window, {30, 118});
    ASSERT_EQ(tree_->Resizing, 1);
    HeadlessMouseMove(tree_->Window, {30, 190});
    HeadlessKey(VK_ESCAPE);
    EXPECT_EQ(tree_->Resizing, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(tree_->Items[2].OwnHeight, 80);
    EXPECT_EQ(SendMessage(tree_->Window, WM_CHAR, 27, 1), 0);

    // Losing the mouse to another window ends the resize the same way and leaves no ghost.
    const TBitmap clean = CaptureScreenImage();
    HeadlessMouseDown(tree_->Window, {30, 118});
    ASSERT_EQ(tree_->Resizing, 1);
    SetCapture(host_);
    EXPECT_EQ(tree_->Resizing, 0);
    EXPECT_EQ(tree_->Items[2].OwnHeight, 80);
    ReleaseCapture();
    const TBitmap after = CaptureScreenImage();
    EXPECT_EQ(after.pixels, clean.pixels);
}

TEST_F(MyTreeTest, ScrollBarAndWheelMoveTheRows) {
    for (int i = 0; i < 20; ++i) Add(0, "", 0x21, 100 + i); // 400 pixels in a 200-pixel window
    ASSERT_EQ(tree_->TotalHeight, 400);
    EXPECT_EQ(tree_->ContentWidth, 290 - 17);
    TScrollInfo info;
    ASSERT_TRUE(GetScrollInfo(tree_->ScrollBar, &info));
    EXPECT_EQ(info.max - static_cast<int>(info.page) + 1, 200) << "positions run 0 .. total - height";

    struct TStep {
        unsigned code;
        int expected;
    };
    for (const TStep& step : {TStep{SB_LINEDOWN, -5}, TStep{SB_PAGEDOWN, -30}, TStep{SB_LINEUP, -25},
                              TStep{SB_PAGEUP, 0}, TStep{SB_PAGEUP, 0}, TStep{SB_THUMBPOSITION, 0}}) {
        SendMessage(tree_->Window, WM_VSCROLL, MakeWParam(step.code, 77), reinterpret_cast<LParam>(tree_->ScrollBar));
        EXPECT_EQ(tree_->ScrollOffset, step.expected) << step.code;
    }
    SendMessage(tree_->Window, WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 150), reinterpret_cast<LParam>(tree_->ScrollBar));
    EXPECT_EQ(tree_->ScrollOffset, -150);
    EXPECT_EQ(tree_->Items[10].BoxRect.top, 200 - 150 + 4);
    EXPECT_EQ(tree_->HitTestRow(50, 5), 7);

    // The wheel scrolls 25 pixels a notch, towards the user meaning down, and stops at the end.
    SetFocus(tree_->Window);
    TPoint p{100, 100};
    ClientToScreen(tree_->Window, &p);
    InjectMouseWheel(p, -WHEEL_DELTA);
    PumpMessages();
    EXPECT_EQ(tree_->ScrollOffset, -175);
    for (int i = 0; i < 3; ++i) InjectMouseWheel(p, -WHEEL_DELTA);
    PumpMessages();
    EXPECT_EQ(tree_->ScrollOffset, -200);
    InjectMouseWheel(p, WHEEL_DELTA);
    PumpMessages();
    EXPECT_EQ(tree_->ScrollOffset, -175);

    // Once the rows fit, the offset is 0 whatever the scroll bar said.
    for (int i = 19; i >= 5; --i) tree_->ShowRow(i, true);
    tree_->LayoutRows();
    EXPECT_EQ(tree_->ScrollOffset, 0);
    SendMessage(tree_->Window, WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 60), reinterpret_cast<LParam>(tree_->ScrollBar));
    EXPECT_EQ(tree_->ScrollOffset, 0);
}

TEST_F(MyTreeTest, ItemFromTagMissShowsTheErrorBoxAndAnswersMinusOne) {
    BuildSample();
    EXPECT_EQ(tree_->ItemFromTag(1002), 4);
    bool boxSeen = false;
    SetHeadlessDriver([&] {
        for (HWindow w : TopLevelWindows())
            if (GetWindowText(w) == "TMyTree::ItemFromTag Error") boxSeen = true;
    });
    EXPECT_EQ(tree_->ItemFromTag(4242), -1);
    EXPECT_TRUE(boxSeen);
}

TEST_F(MyTreeTest, PaintsTextBoxesAndSeparators) {
    BuildSample();
    tree_->SetRowFlags(tree_->Items[1].Flags | kRowOpen, 1);
    UpdateWindow(host_);
    const TBitmap shot = CaptureWindowImage(host_);
    SaveWindowPng(host_, std::string(VT_SCREENS_DIR) + "/tree-rows.png");
    TPoint origin{0, 0};
    ClientToScreen(tree_->Window, &origin);
    TGuiRect frame;
    GetWindowRect(host_, &frame);
    const int ox = origin.x - frame.left, oy = origin.y - frame.top;
    const TDrawResources& res = DrawResources();
    // The open group's glyph points down: dark pixels in the box, the background around it.
    const TGuiRect box = tree_->Items[1].BoxRect;
    int ink = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            ink += shot.At(ox + x, oy + y) == ColorToPixel(res.ButtonTextPen->color);
    EXPECT_GT(ink, 8);
    EXPECT_EQ(shot.At(ox + 150, oy + 30), ColorToPixel(res.LightFaceColor));
    EXPECT_EQ(shot.At(ox + 150, oy + 39), ColorToPixel(res.GrayTextPen->color)) << "separator under the group";
}

} // namespace

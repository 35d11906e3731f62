// The timeline's tree as BuildSetupWindows fills it, through a stand-in
// timeline window: keyframe-mode rows, its own row states, the time cursor.
#include "tests/ui/setup_tree_fixture.h"

namespace {

constexpr int kRulerWidth = 400;
// First frame in view, so the cursor's position is counted from frame 10 and not from 0.
constexpr int kViewStart = 10;

// Does what the build expects of a timeline's creator: makes the window with an empty tree in it
// and publishes both in SetupState, where the build finds the tree to fill. The returned pointer
// is only a non-null address and must not be read through.
TTimelineState* CreateStandInTimeline(HWindow dialog) {
    HWindow window = CreateWindowEx(WS_EX_TOOLWINDOW, "Setup Test Dialog", "Orvanne Vitrelle - Timeline",
                                    WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 340, 0, 720, 360, dialog);
    HWindow treeWindow = CreateWindowEx(0, kMyTreeClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 700, 300, window);
    TMyTree* tree = TreeOf(treeWindow);
    tree->Owner = dialog;
    tree->ScrollBarFlag = 1;
    SetupState().TimelineTree = tree;
    SetupState().TimelineWindow = window;
    return reinterpret_cast<TTimelineState*>(&setup_fixture::gTimeline);
}

class TimelineTree : public SetupTreeTest {
protected:
    void SetUp() override {
        SetupTreeTest::SetUp();
        TSetupViewLinks& links = SetupViewLinks();
        // The links are consulted during the build, so they are set here, before a test calls
        // Build. The base TearDown resets them all.
        links.CreateTimeline = CreateStandInTimeline;
        links.TimelineRulerWidth = [](const TTimelineState&) { return kRulerWidth; };
        links.TimelineViewStart = [](const TTimelineState&) -> double { return kViewStart; };
    }
    void TearDown() override {
        // The base TearDown does not clear this pointer, which would otherwise outlive the window
        // and reach the next test.
        SetupState().TimelineWindow = nullptr;
        SetupTreeTest::TearDown();
    }
    TMyTree& Wide() { return *SetupState().TimelineTree; }
};

TEST_F(TimelineTree, GetsTheSameRowsInKeyframeModeWithItsOwnStates) {
    Settings().TimelineItemState[3] = 0x3B; // Position open in the timeline only
    Track(kObjectType).Value = kObjEllipse;
    Build();
    ASSERT_EQ(Wide().RowCount, 132);
    // Equal tags in equal places let the checks below use one row number for both trees.
    for (int i = 0; i < 132; ++i) ASSERT_EQ(Wide().Items[i].Tag, Tree().Items[i].Tag) << i;
    EXPECT_EQ(Wide().Items[3].Flags & kRowOpen, kRowOpen);
    EXPECT_EQ(Tree().Items[3].Flags & kRowOpen, 0);
    EXPECT_EQ(Settings().TimelineItemState[4], Wide().Items[4].Flags);
    // Hidden states are set in both trees.
    const int directionY = Wide().ItemFromTag(kDirectionY);
    EXPECT_NE(Wide().Items[directionY].Flags & kRowHidden, 0);
    EXPECT_TRUE(Hidden(kDirectionY));

    for (int index : {kCenterX, kObjectType, kLensColor}) {
        TParamRow* row = ParamRowOf(SetupState().TimelineRows[index]);
        ASSERT_NE(row, nullptr) << index;
        EXPECT_EQ(row->KeyframeMode, 1);
        TGuiRect client;
        GetClientRect(row->Window, &client);
        // The keyframe line takes the rightmost 400 pixels of the row, so in a row 660 wide it
        // would start at 260.
        EXPECT_EQ(row->LineLeft, client.right - kRulerWidth) << index;
        EXPECT_EQ(row->ControlsRight, row->LineLeft) << "the controls end where the keyframe line starts";
    }
    EXPECT_TRUE(GetWindowStyle(GetDlgItem(SetupState().TimelineRows[kObjectType], kRowLoadId)) & WS_VISIBLE);

    // The timeline's rows follow their refresh bit only.
    Track(kCenterX).Value = 123;
    RefreshViews(-1, 0x04);
    EXPECT_EQ(GetValueEditState(GetDlgItem(SetupState().TimelineRows[kCenterX], kRowValueEditId))->Value, 123);
    EXPECT_NE(GetValueEditState(Control(kCenterX, kRowValueEditId))->Value, 123);
}

TEST_F(TimelineTree, DrawsTheTimeCursorAndTheColumnEdge) {
    Settings().TimelineScale = 2.0;
    Build();
    SetupState().CurrentFrame = 40; // (40 - 10) x 2 + 299
    // Changing the frame number paints nothing by itself, so the tree is redrawn at once before
    // the picture is taken.
    RedrawWindow(Wide().Window, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HWindow window = SetupState().TimelineWindow;
    const TBitmap shot = CaptureWindowImage(window);
    SaveWindowPng(window, std::string(VT_SCREENS_DIR) + "/tree-timeline.png");
    TPoint origin{0, 0};
    ClientToScreen(Wide().Window, &origin);
    TGuiRect frame;
    GetWindowRect(window, &frame);
    // The picture includes the window's frame and caption, so positions in the tree are shifted by
    // its offset from the window's corner.
    const int ox = origin.x - frame.left, oy = origin.y - frame.top;
    const int y = oy + Wide().TotalHeight + 10; // below the rows
    // The sampled line must lie within the tree's height of 300, which holds while few rows are
    // open.
    ASSERT_LT(Wide().TotalHeight + 10, 300);
    // Taken at 500, well away from both the cursor at 359 and the column edge at 290.
    const std::uint32_t background = shot.At(ox + 500, y);
    // The mask keeps the 24 colour bits, so a white background of 0xFFFFFF would turn into 0.
    EXPECT_EQ(shot.At(ox + 359, y), ~background & 0xFFFFFFu) << "the cursor inverts what lies under it";
    EXPECT_EQ(shot.At(ox + 358, y), background);
    EXPECT_EQ(shot.At(ox + 290, y), 0u) << "black edge of the name column";

    // A cursor left of the name column is not drawn.
    SetupState().CurrentFrame = 5;
    // Frame 5 would fall at (5 - 10) x 2 + 299 = 289, left of the edge at 290.
    RedrawWindow(Wide().Window, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const TBitmap left = CaptureWindowImage(window);
    for (int x = 291; x < 700 - 17; ++x) ASSERT_EQ(left.At(ox + x, y), background) << x;
}

} // namespace

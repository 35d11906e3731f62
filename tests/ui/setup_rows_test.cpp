// BuildSetupWindows, UpdateRowVisibility and RefreshViews over a headless dialog.
#include "tests/ui/setup_tree_fixture.h"

#include <initializer_list>

namespace {

using SetupRows = SetupTreeTest;

TEST_F(SetupRows, BuildsEveryRowWithItsKindFlagsAndWindow) {
    Build();
    TMyTree& tree = Tree();
    // Building must yield the full set of 132 rows. The checks below index Items directly, so they
    // would read beyond the rows if the count were short, which is why this is an ASSERT.
    ASSERT_EQ(tree.RowCount, 132);
    EXPECT_EQ(tree.Owner, dialog_);
    EXPECT_EQ(tree.ScrollBarFlag, 1);
    TGuiRect r;
    // GetWindowRect answers in screen coordinates, so the dialog's client origin is converted to
    // the screen too. The tree then has to span 10..300 by 50..260 inside the dialog, which is 290
    // x 210 pixels.
    GetWindowRect(tree.Window, &r);
    TPoint origin{0, 0};
    ClientToScreen(dialog_, &origin);
    EXPECT_EQ(r, (TGuiRect{origin.x + 10, origin.y + 50, origin.x + 300, origin.y + 260}));

    struct TCase {
        int row, tag, parent, flags, ownHeight;
        const char* text;
    };
    // Group rows carry a caption and flags 0x3A, while parameter rows have an empty text and show
    // their name by other means than the tree. Rows flagged 0x26 reserve a height of 80, the
    // others 20. Parent holds a row number and not a tag: Center X is row 4 and names row 3,
    // Position.
    for (const TCase& c : {TCase{0, kPreviewQuality, 0, 0x21, 20, ""}, TCase{2, kObjectType, 0, 0x21, 20, ""},
                           TCase{3, 1001, 0, 0x3A, 20, "Position"}, TCase{4, kCenterX, 3, 0x26, 80, ""},
                           TCase{6, kDirectionX, 3, 0x26, 80, ""}, TCase{37, kLensColor, 33, 0x21, 20, ""},
                           TCase{45, 10041, 38, 0x3A, 20, "Facet Lighting"}, TCase{86, 1006021, 84, 0x3A, 20, "Size"},
                           TCase{131, kZRotationSpeed, 128, 0x26, 80, ""}}) {
        const TTreeRow& row = tree.Items[c.row];
        EXPECT_EQ(row.Tag, c.tag) << c.row;
        EXPECT_EQ(row.Parent, c.parent) << c.row;
        // The hidden bit is masked out because it depends on the current settings, which the
        // visibility tests cover.
        EXPECT_EQ(row.Flags & ~kRowHidden, c.flags) << c.row;
        EXPECT_EQ(row.OwnHeight, c.ownHeight) << c.row;
        EXPECT_STREQ(row.Text, c.text) << c.row;
    }
    // Every parameter index must have a row window, and its control id must equal that index,
    // since this is how a row is traced back to its parameter.
    for (int index = 0; index < kParamCount; ++index) {
        HWindow w = RowWindow(index);
        ASSERT_NE(ParamRowOf(w), nullptr) << index;
        EXPECT_EQ(GetDlgCtrlID(w), index);
        EXPECT_EQ(ParamRowOf(w)->ParamIndex, index);
        EXPECT_EQ(ParamRowOf(w)->KeyframeMode, 0);
    }
    // Object Type (a model) and Source (a gradient bitmap) show their "Load..." buttons; no other row does.
    for (int index = 0; index < kParamCount; ++index) {
        // GetDlgItem gives null for a row built without this button, so only the rows that have
        // one are checked for visibility.
        if (HWindow load = Control(index, kRowLoadId)) {
            EXPECT_EQ((GetWindowStyle(load) & WS_VISIBLE) != 0, index == kObjectType || index == kSource) << index;
        }
    }
    // Choice lists follow the catalogue and show the stored value.
    EXPECT_EQ(SendMessage(Control(kObjectType, kRowChoiceId), CB_GETCOUNT), 23);
    EXPECT_EQ(SendMessage(Control(kLightType, kRowChoiceId), CB_GETCURSEL), 2);
    // Row states were written into the settings for the next opening.
    EXPECT_EQ(Settings().TreeItemState[3], 0x3A);
    // Building also creates the history object. The fixture's TearDown deletes it.
    EXPECT_NE(SetupState().History, nullptr);
}

// Stored states are read while the windows are built, so they have to be in the settings before
// Build. The lowest bit opens a row, as in 0x3A | 0x01 = 0x3B, and 0x40 hides it, as in 0x3A |
// 0x40 = 0x7A.
TEST_F(SetupRows, StoredRowStatesOpenTheSameRows) {
    Settings().TreeItemState[3] = 0x3B;  // Position open
    Settings().TreeItemState[4] = 0x27;  // Center X open
    Settings().TreeItemState[10] = 0x7A; // Geometry hidden, and no visibility rule names it
    Build();
    EXPECT_EQ(Tree().Items[3].Flags & kRowOpen, kRowOpen);
    EXPECT_EQ(Tree().Items[4].Flags & kRowOpen, kRowOpen);
    // Center X is open, so the row after it starts a full 80 pixels lower.
    EXPECT_EQ(Tree().Items[5].Top, Tree().Items[4].Top + 80);
    EXPECT_TRUE(Hidden(1002)) << "a stored hidden group stays hidden";
    EXPECT_EQ(Settings().TreeItemState[5], Tree().Items[5].Flags) << "rows without a state get their flags stored";
}

// Rows of the Geometry group each object type shows.
struct TTypeCase {
    int type;
    std::initializer_list<int> shown;
};

TEST_F(SetupRows, GeometryRowsFollowTheObjectType) {
    Build();
    const int shapeRows[] = {kInnerSize,  kProportion, kProportion2, kHeight,      kSkew,      kCubature,
                             kZigZag,     kAmplitude,  kVertexCount, kSideHeight,  kBackHeight, kBase,
                             kBackBase,   kPeak1,      kPeak2,       kBevel,       kPerspective, kVertexNoise,
                             kNoiseFrequency, kRoseType2, kShowBackFaces};
    // Rows shown by all types from kObjCube upwards. The table below lists only what a type shows
    // beyond these, so kObjCube has an empty list and still shows four rows.
    const std::initializer_list<int> solid = {kPerspective, kVertexNoise, kNoiseFrequency, kShowBackFaces};
    const TTypeCase cases[] = {
        {kObjEllipse, {kProportion}},
        {kObjTorus, {kProportion, kInnerSize}},
        {kObjDroplet, {kProportion, kProportion2, kHeight, kSkew}},
        {kObjClam, {kProportion, kVertexCount, kCubature, kZigZag}},
        {kObjRose, {kProportion, kVertexCount, kAmplitude, kRoseType2}},
        {kObjCube, {}},
        {kObjCubeBevel, {kBevel}},
        {kObjPrism, {kBase, kPeak1, kPeak2, kBevel}},
        {kObjPrismMultiFacetBevel, {kVertexCount, kBase, kBackBase, kPeak1, kPeak2, kBevel}},
        {kObjDiamond, {kVertexCount, kSideHeight, kBackHeight, kBase, kBackBase, kPeak1, kPeak2, kBevel}},
        {kObjPyramidBack, {kBackHeight, kBackBase, kPeak1, kBevel}},
        {kObjPyramidMultiFacetAndBack, {kVertexCount, kBase, kBackBase, kPeak1}},
        {kObjStar, {kVertexCount, kBase, kPeak1, kBevel}},
        {kObjHexooctahedron, {kPeak1, kPeak2}},
        {kObjResolit, {kVertexCount, kSideHeight, kBase, kPeak1, kPeak2}},
        {kObj3DObject, {}},
    };
    for (const TTypeCase& c : cases) {
        Track(kObjectType).Value = c.type;
        // No refresh bit is set, yet the hidden flags must be up to date when the call returns.
        RefreshViews(kObjectType, 0);
        // This relies on the numbering of the types: the flat shapes come before kObjCube and the
        // solids from it onwards. A new type has to be placed on the right side of that border.
        const bool isSolid = c.type >= kObjCube;
        // Both directions are tested, shown and hidden. A prism shows its own 4 rows and the 4
        // solid ones, so the other 13 of the 21 must be hidden.
        for (int tag : shapeRows) {
            bool shown = false;
            for (int s : c.shown) shown |= s == tag;
            if (isSolid)
                for (int s : solid) shown |= s == tag;
            // Hidden reads the row's own flag, so it does not matter whether the group around the
            // row is open.
            EXPECT_EQ(Hidden(tag), !shown) << "type " << c.type << " row " << ParamInfo(tag).Name;
        }
        // These rows are not in the list above, yet they follow the same border: they show for
        // solids only. 10041 is the Facet Lighting group.
        for (int tag : std::initializer_list<int>{kDirectionY, kDirectionZ, kTransposition, 10041})
            EXPECT_EQ(Hidden(tag), !isSolid) << "type " << c.type << " tag " << tag;
    }
}

TEST_F(SetupRows, ChoosingEllipseAfterResolitInTheTreeHidesTheSolidRows) {
    Track(kObjectType).Value = kObjResolit;
    Build();
    // Geometry is opened so that its rows take up height and have visible windows, which the
    // checks at the end compare.
    OpenRow(1002);
    EXPECT_FALSE(Hidden(kSideHeight));
    EXPECT_FALSE(Hidden(10041));
    const int heightBefore = Tree().TotalHeight;

    // The choice is made with the mouse in the popup menu and no refresh is called here, so the
    // dialog's own handling of the choice is what gets tested. The item number doubles as the
    // type's value.
    Choose(Control(kObjectType, kRowChoiceId), kObjEllipse);
    EXPECT_EQ(Track(kObjectType).Value, kObjEllipse);
    for (int tag : std::initializer_list<int>{kDirectionY, kDirectionZ, kTransposition, 10041, kSideHeight, kVertexCount, kBase, kPeak1,
                    kPeak2, kPerspective, kVertexNoise, kNoiseFrequency, kShowBackFaces})
        EXPECT_TRUE(Hidden(tag)) << tag;
    EXPECT_FALSE(Hidden(kProportion));
    // Hidden rows must also leave the layout, not just carry the flag.
    EXPECT_LT(Tree().TotalHeight, heightBefore);
    EXPECT_FALSE(IsWindowVisible(RowWindow(kSideHeight)));
    EXPECT_TRUE(IsWindowVisible(RowWindow(kProportion)));
}

TEST_F(SetupRows, MirrorRowsFollowSourceThenMirrorModel) {
    Build();
    const std::initializer_list<int> mirror = {kMirrorModel, kTessellation, kOffsetX, kOffsetY, kSourceCurvature, kBlend};
    struct TCase {
        int source, model;
        bool screen, thickness;
    };
    // Source 0 overrules the model: {0, 3} shows nothing, though model 3 shows both blend rows in
    // {2, 3}. With a source set, model 1 shows the screen row, 2 the thickness row, 3 both and 0
    // neither.
    for (const TCase& c : {TCase{0, 1, false, false}, TCase{0, 3, false, false}, TCase{1, 0, false, false},
                           TCase{1, 1, true, false}, TCase{1, 2, false, true}, TCase{2, 3, true, true}}) {
        Track(kSource).Value = c.source;
        Track(kMirrorModel).Value = c.model;
        // The values were written straight into the tracks, past the controls, so the rows change
        // only once this is called.
        UpdateRowVisibility();
        for (int tag : mirror) EXPECT_EQ(Hidden(tag), c.source == 0) << c.source << "/" << c.model;
        EXPECT_EQ(Hidden(kBlendInScreenMode), !c.screen) << c.source << "/" << c.model;
        EXPECT_EQ(Hidden(kBlendDependingOnThickness), !c.thickness) << c.source << "/" << c.model;
    }
}

TEST_F(SetupRows, LightAndParticleSwitchesShowTheirRows) {
    Build();
    Track(kFacetLightType).Value = 0;
    Track(kParticles).Value = 0;
    UpdateRowVisibility();
    for (int tag : {kFacetLightColor, kFacetLightDirection, kFacetLightDeclination, kFacetLightIntensity})
        EXPECT_TRUE(Hidden(tag));
    for (int tag : {kDeclinationCorrection, kSizeCorrection, kShineCorrection, kHighlightType})
        EXPECT_TRUE(Hidden(tag)) << "never shown";
    for (int tag : std::initializer_list<int>{kZBuffer, kSeedOfRandom, kEmitterBehavior, kDensity, kBirthTime, 100601, 100602})
        EXPECT_TRUE(Hidden(tag)) << tag;
    // The switch itself has to stay visible, or the particle rows could not be brought back.
    EXPECT_FALSE(Hidden(kParticles));

    // Ticking Particles in the tree shows the particle rows at once.
    OpenRow(1006);
    HWindow check = Control(kParticles, kRowCheckId);
    // No refresh follows the click. The check box's own handling has to store 1.0 and show the
    // rows.
    HeadlessClick(check, {3, 3});
    EXPECT_EQ(Track(kParticles).Value, 1.0);
    for (int tag : std::initializer_list<int>{kZBuffer, kSeedOfRandom, kEmitterBehavior, kDensity, kBirthTime, 100601, 100602})
        EXPECT_FALSE(Hidden(tag)) << tag;
    Track(kFacetLightType).Value = 2;
    UpdateRowVisibility();
    EXPECT_FALSE(Hidden(kFacetLightIntensity));
}

TEST_F(SetupRows, RefreshBitsReachTheirViewsInOrder) {
    Build(true);
    SetupState().CurrentFrame = 30;
    struct TCase {
        int index, flags;
        std::vector<std::string> calls;
    };
    // 0x40 drops all frames, 0x20 those of the given parameter, 0x01 shows the current frame, 0x02
    // and 0x80 refresh the timeline in mode 0 and 1. In 0x7F the drop comes first, so the frame
    // shown is not one about to be dropped.
    const TCase cases[] = {
        {-1, 0x01, {"show 30"}},
        {-1, 0x40, {"drop all"}},
        {-1, 0x02, {"timeline 0"}},
        {kSize, 0x20, {"drop all"}}, // not keyframed: every frame
        {-1, 0x20, {}},              // no parameter: nothing to drop
        {-1, 0x7F, {"drop all", "show 30", "timeline 0"}},
        {-1, 0x80, {"timeline 1"}},
        {-1, 0x3F, {"show 30", "timeline 0"}},
    };
    for (const TCase& c : cases) {
        ViewCalls().clear();
        RefreshViews(c.index, c.flags);
        EXPECT_EQ(ViewCalls(), c.calls) << "flags " << c.flags;
    }
}

TEST_F(SetupRows, ChangedKeyframedParameterDropsOnlyTheFramesItAffects) {
    Build(true);
    TParamTrack& t = Track(kSize);
    // Without keyframing the same refresh bit drops every frame, as the test above expects for
    // this parameter.
    t.KeyframingOn = 1;
    // All keys hold the same value, because only their positions decide the range.
    for (int f : {0, 10, 50, 90}) SetTrackValue(t, 100, f);
    SetupState().CurrentFrame = 30;
    struct TCase {
        int interpolation;
        int frame;
        const char* expected;
    };
    // Linear reaches to the key on either side: 30 lies between 10 and 50. Hold affects nothing
    // earlier, so it starts at 30 itself. A spline reaches two keys each way, giving 0..90, or
    // fewer where keys run out, as 60 gives 10..90. Past the last key the range runs to the clip's
    // end, 100.
    for (const TCase& c : {TCase{kInterpLinear, 30, "drop 10..50"}, TCase{kInterpHold, 30, "drop 30..50"},
                           TCase{kInterpSpline, 30, "drop 0..90"}, TCase{kInterpSpline, 60, "drop 10..90"},
                           TCase{kInterpLinear, 95, "drop 90..100"}, TCase{kInterpLinear, 0, "drop 0..10"}}) {
        t.Interpolation = c.interpolation;
        SetupState().CurrentFrame = c.frame;
        ViewCalls().clear();
        RefreshViews(kSize, 0x20);
        EXPECT_EQ(ViewCalls(), std::vector<std::string>{c.expected}) << c.interpolation << " at " << c.frame;
    }
    // A value other than the three modes above drops nothing and does not fall back to dropping
    // all.
    t.Interpolation = 7;
    ViewCalls().clear();
    RefreshViews(kSize, 0x20);
    EXPECT_TRUE(ViewCalls().empty());
}

TEST_F(SetupRows, RowBitsRefreshTheValueControls) {
    Build();
    Track(kRefraction).Value = 42.5;
    RefreshViews(-1, 0x04); // the timeline's rows only: the dialog's row keeps its value
    EXPECT_NE(GetValueEditState(Control(kRefraction, kRowValueEditId))->Value, 42.5);
    RefreshViews(-1, 0x08);
    EXPECT_EQ(GetValueEditState(Control(kRefraction, kRowValueEditId))->Value, 42.5);
    // The exact 42.5 also shows that this slider takes fractions, since an integer slider would
    // round it.
    EXPECT_EQ(GetSliderState(Control(kRefraction, kRowSliderId))->Value, 42.5);
}

TEST_F(SetupRows, ScreenshotOfTheTreeWithOpenGroups) {
    Track(kObjectType).Value = kObjDiamond;
    Build();
    OpenRow(1001);
    OpenRow(kCenterX);
    OpenRow(kDirectionX);
    OpenRow(1003);
    // Each OpenRow may have scrolled the tree, so it is brought back to its first row for the
    // picture.
    ScrollTo(kPreviewQuality);
    PumpMessages();
    EXPECT_TRUE(SaveWindowPng(dialog_, std::string(VT_SCREENS_DIR) + "/tree-param-rows.png"));
}

} // namespace

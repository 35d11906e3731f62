// Value-mode rows: each control writes its parameter at the current frame as
// one undoable edit, driven with real mouse and key messages.
#include "tests/ui/setup_tree_fixture.h"

#include "params/tracks.h"

namespace {

using ParamRows = SetupTreeTest;

// Only the top-left corner is converted from screen to client coordinates. Width and height are
// carried over, since moving between the two systems shifts a rectangle without resizing it.
TGuiRect ClientRectIn(HWindow control, HWindow window) {
    TGuiRect r;
    GetWindowRect(control, &r);
    TPoint p{r.left, r.top};
    ScreenToClient(window, &p);
    return {p.x, p.y, p.x + r.Width(), p.y + r.Height()};
}

// A click that the window system cannot take for the second half of a double click.
void Click(HWindow w, TPoint p = {5, 5}) {
    // The clock moves before the press, so the gap also separates this click from an earlier one
    // made with plain HeadlessClick.
    HeadlessAdvanceClock(1000);
    HeadlessClick(w, p);
}

void Drag(HWindow w, TPoint from, TPoint to) {
    HeadlessMouseDown(w, from);
    // A halfway stop gives the control movement with the button held before the end point is
    // reached: from {10, 8} to {30, 8} it passes {20, 8}. The release repeats the end point, so it
    // adds no distance of its own.
    HeadlessMouseMove(w, {(from.x + to.x) / 2, (from.y + to.y) / 2});
    HeadlessMouseMove(w, to);
    HeadlessMouseUp(w, to);
}

// As the dialog's Undo and Redo commands: the history step, the visibility rules, every view.
bool Undo() {
    // The result is kept while rows and views are brought up to date, so a call with nothing left
    // to undo still refreshes and then returns false. Visibility follows the restored values, so
    // it has to come after the history step.
    const bool done = UndoEdit(*SetupState().History, *SetupState().Settings);
    UpdateRowVisibility();
    RefreshViews(-1, kRefreshAll);
    return done;
}

bool Redo() {
    const bool done = RedoEdit(*SetupState().History, *SetupState().Settings);
    UpdateRowVisibility();
    RefreshViews(-1, kRefreshAll);
    return done;
}

TEST_F(ParamRows, ControlsArePlacedByKind) {
    Build();
    // The value edit ends 64 pixels before the controls' right edge, so adding 64 to its right
    // side recovers that edge.
    const int a = ClientRectIn(Control(kRefraction, kRowValueEditId), RowWindow(kRefraction)).right + 64;
    TGuiRect client;
    GetClientRect(RowWindow(kRefraction), &client);
    EXPECT_EQ(a, client.right) << "value mode: the controls end at the row's right edge";
    struct TCase {
        int index, id;
        TGuiRect rect; // relative to a: left and right are offsets from the right edge
    };
    // Only left and right count from the right edge; top and bottom are plain row coordinates. In
    // a row 300 wide, {-118, 1, -64, 19} means x from 182 to 236.
    for (const TCase& c : {TCase{kRefraction, kRowValueEditId, {-118, 1, -64, 19}},
                           TCase{kRefraction, kRowKeyframingId, {-64, 2, -47, 17}},
                           TCase{kRefraction, kRowPreviousKeyId, {-47, 5, -40, 17}},
                           TCase{kRefraction, kRowAddDeleteKeyId, {-39, 4, -25, 17}},
                           TCase{kRefraction, kRowNextKeyId, {-25, 5, -18, 17}},
                           TCase{kRefraction, kRowInterpolationId, {-16, 3, -2, 17}},
                           TCase{kDirectionX, kRowRevolutionsEditId, {-153, 1, -123, 19}},
                           TCase{kObjectType, kRowChoiceId, {-118, 1, -2, 17}},
                           TCase{kObjectType, kRowLoadId, {-170, 1, -120, 18}},
                           TCase{kParticles, kRowCheckId, {-15, 3, -2, 15}},
                           TCase{kLensColor, kRowColorId, {-118, 1, -64, 19}}}) {
        TGuiRect row;
        GetClientRect(RowWindow(c.index), &row);
        const TGuiRect expected{row.right + c.rect.left, c.rect.top, row.right + c.rect.right, c.rect.bottom};
        EXPECT_EQ(ClientRectIn(Control(c.index, c.id), RowWindow(c.index)), expected) << c.index << "/" << c.id;
    }
    EXPECT_EQ(Control(kObjectType, kRowKeyframingId), nullptr) << "choices carry no keyframes";

    // The slider appears once the row opens to four row heights, the rotor likewise.
    EXPECT_FALSE(GetWindowStyle(Control(kRefraction, kRowSliderId)) & WS_VISIBLE);
    OpenRow(1003);
    OpenRow(kRefraction);
    EXPECT_TRUE(GetWindowStyle(Control(kRefraction, kRowSliderId)) & WS_VISIBLE);
    TGuiRect row;
    GetClientRect(RowWindow(kRefraction), &row);
    EXPECT_EQ(row.Height(), 79);
    // The slider starts at 20, just under the value edit that ends at 19, and its right side lines
    // up with that edit's, 64 pixels in.
    EXPECT_EQ(ClientRectIn(Control(kRefraction, kRowSliderId), RowWindow(kRefraction)),
              (TGuiRect{0, 20, row.right - 64, 34}));
}

TEST_F(ParamRows, TypedValueChangesTheTrackAndIsUndoable) {
    Build();
    OpenRow(1003);
    const double before = Track(kRefraction).Value;
    HWindow edit = Control(kRefraction, kRowValueEditId);
    HeadlessClick(edit, {20, 8});
    TValueEditState* state = GetValueEditState(edit);
    // The text box is used on the next line, so the test has to stop here if the click did not
    // start typing.
    ASSERT_EQ(state->State, kEditTyping);
    // Selecting from 0 to -1 marks the whole text, so the typed characters replace the old value
    // instead of being inserted into it.
    SendMessage(state->TextBox, EM_SETSEL, 0, -1);
    HeadlessType("12.5");
    HeadlessKey(VK_RETURN);
    // Exact comparison works because 12.5 has an exact binary representation.
    EXPECT_EQ(Track(kRefraction).Value, 12.5);
    EXPECT_EQ(SetupState().History->Position, 1);

    ASSERT_TRUE(Undo());
    EXPECT_EQ(Track(kRefraction).Value, before);
    EXPECT_EQ(GetValueEditState(edit)->Value, before) << "the row shows the restored value";
    ASSERT_TRUE(Redo());
    EXPECT_EQ(Track(kRefraction).Value, 12.5);
}

TEST_F(ParamRows, DraggedSliderWritesWhileMovingAsOneEdit) {
    Build();
    OpenRow(1003);
    OpenRow(kRefraction);
    HWindow slider = Control(kRefraction, kRowSliderId);
    TGuiRect r;
    GetClientRect(slider, &r);
    // A reference, so later reads see the track as it is at that moment; before, pressed and
    // moving are copies taken along the way.
    const TParamTrack& track = Track(kRefraction);
    const double before = track.Value;
    HeadlessMouseDown(slider, {r.right / 4, 7});
    const double pressed = track.Value;
    HeadlessMouseMove(slider, {r.right / 2, 7});
    const double moving = track.Value;
    // No move precedes this jump to the last pixel inside the slider, so reaching MaxValue shows
    // that the release position is applied too.
    HeadlessMouseUp(slider, {r.right - 1, 7});
    EXPECT_LT(pressed, moving) << "the track follows the thumb while it moves";
    EXPECT_EQ(track.Value, track.MaxValue);
    EXPECT_EQ(GetValueEditState(Control(kRefraction, kRowValueEditId))->Value, track.MaxValue);
    EXPECT_EQ(SetupState().History->Position, 1) << "press to release is one edit";
    ASSERT_TRUE(Undo());
    EXPECT_EQ(track.Value, before);
    // A second undo finds nothing, which rules out separate history entries for the press or the
    // move.
    EXPECT_FALSE(Undo());
}

TEST_F(ParamRows, AngleRowsCombineTurnsAndDegrees) {
    Build();
    OpenRow(1001);
    OpenRow(kDirectionX);
    // Both parts carry the sign: -400 is -1 turn and -40 degrees, not -2 turns and 320. The rotor
    // keeps the full angle.
    SetTrackValue(Track(kDirectionX), -400, 0);
    // The track was written directly, past the controls, so they must be refreshed before their
    // values are read.
    RefreshViews(-1, 0x08);
    EXPECT_EQ(GetValueEditState(Control(kDirectionX, kRowRevolutionsEditId))->Value, -1);
    EXPECT_EQ(GetValueEditState(Control(kDirectionX, kRowValueEditId))->Value, -40);
    EXPECT_EQ(GetRotorState(Control(kDirectionX, kRowRotorId))->Angle, -400);

    // Typing 2 turns keeps the degrees: 2 x 360 - 40.
    HWindow turns = Control(kDirectionX, kRowRevolutionsEditId);
    HeadlessClick(turns, {10, 8});
    SendMessage(GetValueEditState(turns)->TextBox, EM_SETSEL, 0, -1);
    HeadlessType("2");
    HeadlessKey(VK_RETURN);
    EXPECT_EQ(Track(kDirectionX).Value, 680);

    // A drag around the rotor sets the angle from the pointer.
    HWindow rotor = Control(kDirectionX, kRowRotorId);
    ASSERT_TRUE(IsWindowVisible(rotor));
    TGuiRect r;
    GetClientRect(rotor, &r);
    // The pointer goes from the right of the centre to a point above it. The result is compared
    // with the rotor's own angle rather than a fixed number, and with 680 to prove that it moved.
    Drag(rotor, {r.right / 2 + 10, r.bottom / 2 - 1}, {r.right / 2, 2});
    EXPECT_EQ(Track(kDirectionX).Value, GetRotorState(rotor)->Angle);
    EXPECT_NE(Track(kDirectionX).Value, 680);
    ASSERT_TRUE(Undo());
    // One undo removes the whole drag and leaves the typed turns in place.
    EXPECT_EQ(Track(kDirectionX).Value, 680);
}

// Three kinds of control make one edit each. Undo must return them in reverse order, and redo must
// bring back all three.
TEST_F(ParamRows, UndoAndRedoWalkBackAcrossEveryControl) {
    Build();
    OpenRow(1006);
    OpenRow(1005);
    OpenRow(1003);
    const double flag = Track(kParticles).Value;
    const double choice = Track(kObjectType).Value;
    const double number = Track(kRefraction).Value;

    ScrollTo(kParticles);
    HeadlessClick(Control(kParticles, kRowCheckId), {3, 3});
    ScrollTo(kObjectType);
    Choose(Control(kObjectType, kRowChoiceId), kObjDiamond);
    ScrollTo(kRefraction);
    HWindow edit = Control(kRefraction, kRowValueEditId);
    Drag(edit, {10, 8}, {30, 8}); // dragged sideways rather than clicked
    const double dragged = Track(kRefraction).Value;
    EXPECT_NE(dragged, number);
    // The flag holds 0 or 1, so 1 - flag is its opposite whichever value it started with.
    EXPECT_EQ(Track(kParticles).Value, 1 - flag);
    EXPECT_EQ(Track(kObjectType).Value, kObjDiamond);
    EXPECT_EQ(SetupState().History->Position, 3);

    ASSERT_TRUE(Undo());
    EXPECT_EQ(Track(kRefraction).Value, number);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Track(kObjectType).Value, choice);
    // Going back to the earlier object type hides this row again, which depends on the visibility
    // update inside Undo.
    EXPECT_TRUE(Hidden(kDirectionY));
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Track(kParticles).Value, flag);
    EXPECT_EQ(SendMessage(Control(kParticles, kRowCheckId), BM_GETCHECK), flag > 0 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_FALSE(Undo());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Redo());
    EXPECT_EQ(Track(kRefraction).Value, dragged);
    // The list position equals the stored object type, so the two can be compared directly.
    EXPECT_EQ(SendMessage(Control(kObjectType, kRowChoiceId), CB_GETCURSEL), kObjDiamond);
}

TEST_F(ParamRows, KeyframeButtonsEditKeysAtTheCurrentFrame) {
    Build(true);
    OpenRow(1003);
    TParamTrack& t = Track(kRefraction);
    // Set before keyframing is switched on, because the first key is placed at the current frame.
    SetupState().CurrentFrame = 20;
    HWindow keyframing = Control(kRefraction, kRowKeyframingId);
    HWindow addDelete = Control(kRefraction, kRowAddDeleteKeyId);
    EXPECT_FALSE(IsWindowEnabled(addDelete)) << "keyframing is off";

    // On, off, on again: exactly one key, at t, with the static value.
    Click(keyframing);
    Click(keyframing);
    EXPECT_EQ(t.KeyframingOn, 0);
    // Switching off removes the key made by the first click, so the third click starts from an
    // empty track.
    EXPECT_EQ(t.KeyCount, 0);
    // The log is emptied so that the comparison below sees the third click alone.
    ViewCalls().clear();
    Click(keyframing);
    ASSERT_EQ(t.KeyCount, 1);
    EXPECT_EQ(t.KeyTime[0], 20);
    EXPECT_EQ(t.KeyValue[0], t.Value);
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"drop all", "drop 0..100", "show 20", "timeline 0"})) << "refresh 127";
    EXPECT_TRUE(IsWindowEnabled(addDelete));

    // Add a key at 60 and step between them; the step buttons follow the keys around t.
    SetupState().CurrentFrame = 60;
    // Assigning CurrentFrame does not notify the row; the refresh updates its buttons for frame
    // 60.
    RefreshViews(-1, 0x08);
    // The same button adds or deletes depending on whether a key stands at the current frame.
    // There is none at 60 yet, so this click adds one.
    Click(addDelete, {5, 5});
    ASSERT_EQ(t.KeyCount, 2);
    EXPECT_TRUE(IsWindowEnabled(Control(kRefraction, kRowPreviousKeyId)));
    // Keys now stand at 20 and 60. From 60 there is one before and none after, so only the
    // previous button is enabled.
    EXPECT_FALSE(IsWindowEnabled(Control(kRefraction, kRowNextKeyId)));
    ViewCalls().clear();
    Click(Control(kRefraction, kRowPreviousKeyId), {3, 5});
    EXPECT_EQ(SetupState().CurrentFrame, 20);
    // No "drop" entries this time: stepping to a key changes the current frame but not the track.
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"show 20", "timeline 1"})) << "refresh 129";
    EXPECT_TRUE(IsWindowEnabled(Control(kRefraction, kRowNextKeyId)));
    Click(Control(kRefraction, kRowNextKeyId), {3, 5});
    EXPECT_EQ(SetupState().CurrentFrame, 60);
    Click(addDelete, {5, 5});
    EXPECT_EQ(t.KeyCount, 1) << "a key at t is deleted";

    Choose(Control(kRefraction, kRowInterpolationId), kInterpSpline);
    EXPECT_EQ(t.Interpolation, kInterpSpline);
    // One undo takes back the interpolation choice alone, the latest edit.
    ASSERT_TRUE(Undo());
    EXPECT_EQ(t.Interpolation, kInterpLinear);
}

TEST_F(ParamRows, DisabledRowDisablesItsControls) {
    Build();
    TParamRow& row = *ParamRowOf(RowWindow(kRefraction));
    // Clearing a single bit keeps the row's other flags. The change must reach both the custom
    // controls, which hold their own Enabled state, and the ordinary button windows.
    Tree().SetRowFlags(Tree().Items[Row(kRefraction)].Flags & ~kRowEnabled, Row(kRefraction));
    EXPECT_EQ(row.RowEnabled, 0);
    EXPECT_EQ(GetValueEditState(row.ValueEdit)->Enabled, 0);
    EXPECT_EQ(GetSliderState(row.Slider)->Enabled, 0);
    EXPECT_FALSE(IsWindowEnabled(row.KeyframingButton));
    // The flags are read again here because the call above changed them.
    Tree().SetRowFlags(Tree().Items[Row(kRefraction)].Flags | kRowEnabled, Row(kRefraction));
    EXPECT_EQ(GetValueEditState(row.ValueEdit)->Enabled, 1);
    EXPECT_TRUE(IsWindowEnabled(row.KeyframingButton));
}

TEST_F(ParamRows, LoadButtonAsksTheDialogWithTheParameterIndex) {
    Build();
    HeadlessClick(Control(kObjectType, kRowLoadId), {10, 8});
    // Checked with ASSERT because the next lines index the first command.
    ASSERT_EQ(setup_fixture::DialogCommands().size(), 1u);
    EXPECT_EQ(LoWord(setup_fixture::DialogCommands()[0]), kRowLoadId);
    // The high word, where a button's command normally carries its notification code, holds the
    // parameter index, so the dialog can tell which row asked.
    EXPECT_EQ(HiWord(setup_fixture::DialogCommands()[0]), kObjectType);
}

} // namespace

// The setup dialog driven through the filter entry with real clicks: OK,
// Cancel, Reset, Undo/Redo, presets, Help, About, tooltips and the window
// classes' lifetime.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "params/catalogue.h"
#include "params/history.h"
#include "params/presets.h"
#include "params/tracks.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"
#include "setup_script.h"
#include "ui/dialog/about_box.h"
#include "ui/dialog/controls/color_control.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_classes.h"
#include "ui/dialog/setup_dialog.h"
#include "ui/dialog/setup_help.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"
#include "ui/dialog/setup_view_hooks.h"
#include "ui/timeline/keyframe_line.h"
#include "ui/timeline/param_row.h"

namespace fs = std::filesystem;

namespace {

// Read from the shared state at each call, because the window exists just while RunSetup is
// running; afterwards this gives null.
HWindow Dialog() {
    return SetupState().Dialog;
}

TEST(SetupDialog, CancelPutsBackTheRecordByteForByte) {
    TSetupHost host;
    SetTrackValue(TrackAt(host.Settings(), kSize), 42, 0);
    // Copied after Size became 42, so Cancel has to bring back that value and not the parameter's
    // default.
    const auto before = std::make_unique<TLensSettings>(host.Settings());
    TSetupScript script({
        [&] {
            ASSERT_TRUE(Dialog());
            EXPECT_EQ(GetWindowText(Dialog()), "Orvanne Vitrelle");
            // The edit goes straight into the live record, then Reset rewrites it and the window
            // is moved. Cancel in the next step has to undo the lot.
            SetTrackValue(*SetupState().Tracks.Track[kSize], 7, 0);
            ClickDialogControl(Dialog(), kSetupResetId);
            TGuiRect r;
            GetWindowRect(Dialog(), &r);
            MoveWindow(Dialog(), r.left + 33, r.top + 21, r.Width(), r.Height());
        },
        [&] { ClickDialogControl(Dialog(), IDCANCEL); },
    });
    EXPECT_EQ(host.RunSetup(), 0);
    EXPECT_TRUE(script.Finished());
    // RunSetup returns 0 for OK and Cancel alike; this global tells them apart, 1 for OK and 0 for
    // Cancel.
    EXPECT_EQ(VitrelleSetupOutcome, 0);
    EXPECT_EQ(std::memcmp(&host.Settings(), before.get(), kSettingsSize), 0);
    EXPECT_FALSE(HostEntryState().DialogOpen);
}

TEST(SetupDialog, OkKeepsTheEditsAndStoresTheDialogPlace) {
    TSetupHost host;
    TGuiRect shown;
    TSetupScript script({
        [&] {
            SetTrackValue(*SetupState().Tracks.Track[kSize], 7, 0);
            EXPECT_TRUE(HostEntryState().DialogOpen);
            TGuiRect r;
            GetWindowRect(Dialog(), &r);
            MoveWindow(Dialog(), 120, 80, r.Width(), r.Height());
            // The rectangle is read back after the move, so the stored one is compared with where
            // the window really ended up.
            GetWindowRect(Dialog(), &shown);
        },
        [&] { ClickDialogControl(Dialog(), IDOK); },
    });
    EXPECT_EQ(host.RunSetup(), 0);
    EXPECT_EQ(VitrelleSetupOutcome, 1);
    EXPECT_EQ(TrackAt(host.Settings(), kSize).Value, 7);
    const TIntRect& stored = host.Settings().DialogRect;
    EXPECT_EQ((TGuiRect{stored.Left, stored.Top, stored.Right, stored.Bottom}), shown);
    EXPECT_FALSE(HostEntryState().DialogOpen);
}

TEST(SetupDialog, EnterConfirmsAndEscapeCancels) {
    for (const bool confirm : {true, false}) {
        TSetupHost host;
        TSetupScript script({
            [&] { SetTrackValue(*SetupState().Tracks.Track[kSize], 9, 0); },
            [&] { HeadlessKey(confirm ? VK_RETURN : VK_ESCAPE); },
        });
        EXPECT_EQ(host.RunSetup(), 0);
        EXPECT_EQ(VitrelleSetupOutcome, confirm ? 1 : 0);
        // The comparison is itself a bool: Size has to be 9 after Enter and anything else after
        // Escape.
        EXPECT_EQ(TrackAt(host.Settings(), kSize).Value == 9, confirm);
    }
}

TEST(SetupDialog, ResetKeepsTheModelTheZoomAndThePlayRange) {
    TSetupHost host;
    // A model trailer of one triangle behind the record.
    THandle grown = THostSession::NewHandle(std::int32_t(kSettingsSize + 3 * 12 + 12));
    std::memcpy(*grown, &host.Settings(), kSettingsSize);
    // The record is copied into the larger block before the session adopts it, and the reference
    // below is taken afterwards so that the edits land in the adopted block.
    host.Session.AdoptSettings(grown);
    TLensSettings& s = host.Settings();
    s.ModelLoaded = 1;
    s.ModelPointCount = 3;
    s.ModelFaceCount = 1;
    s.TimelineScale = 12.5; // within the zoom bar's range, which the timeline keeps it in
    s.PlayStart = 5;
    s.PlayEnd = 20;
    // Size and the object type get values other than their defaults, so the checks below can tell
    // that Reset really ran.
    SetTrackValue(TrackAt(s, kSize), 42, 0);
    SetTrackValue(TrackAt(s, kObjectType), 22, 0);
    TSetupScript script({
        [&] { ClickDialogControl(Dialog(), kSetupResetId); },
        [&] { ClickDialogControl(Dialog(), IDOK); },
    });
    host.RunSetup();
    const TLensSettings& after = host.Settings();
    EXPECT_EQ(TrackAt(after, kSize).Value, ParamInfo(kSize).Default);
    EXPECT_EQ(TrackAt(after, kObjectType).Value, 0);
    EXPECT_EQ(after.ModelLoaded, 1);
    EXPECT_EQ(after.ModelPointCount, 3);
    EXPECT_EQ(after.ModelFaceCount, 1);
    EXPECT_EQ(after.TimelineScale, 12.5);
    EXPECT_EQ(after.PlayStart, 5);
    EXPECT_EQ(after.PlayEnd, 20);
}

// The parameter tree's row of `tag`, opened with its group through their boxes
// as the user does and scrolled to the top of the tree.
HWindow ShowParamRow(int tag) {
    TMyTree& tree = *SetupState().ParamTree;
    const int item = tree.ItemFromTag(tag);
    // Scrolls by sending the tree the message its scroll bar sends during a thumb drag, with the
    // row's Top as the position.
    auto scrollTo = [&](int i) {
        SendMessage(tree.Window, WM_VSCROLL, MakeWParam(SB_THUMBTRACK, static_cast<unsigned>(tree.Items[i].Top)),
                    reinterpret_cast<LParam>(tree.ScrollBar));
    };
    // The parent comes first, since the row's own box can't be clicked while its group is closed.
    // Rows without a box and rows already open are skipped; a click on an open row's box would
    // close it.
    for (int i : {tree.Items[item].Parent, item}) {
        if (i <= 0 || !(tree.Items[i].Flags & kRowHasBox) || (tree.Items[i].Flags & kRowOpen)) continue;
        scrollTo(i);
        const TGuiRect& b = tree.Items[i].BoxRect;
        HeadlessAdvanceClock(1000); // no double click with the box clicked before
        HeadlessClick(tree.Window, {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    }
    // Opening a group or row changes the layout, so the row is brought to the top once more before
    // its window is returned.
    scrollTo(item);
    PumpMessages();
    return SetupState().ParamRows[tag];
}

// Finding the control also opens and scrolls to its row, so a caller can click it straight away.
// Calling it again for an open row leaves the row open.
HWindow RowControl(int tag, int id) {
    return GetDlgItem(ShowParamRow(tag), id);
}

// Value gestures left open, as the user holds them when OK or Cancel comes.
void DragSizeSlider() {
    const HWindow slider = RowControl(kSize, kRowSliderId);
    // No button release follows, here or in the other drags below, so the next script step meets
    // the control in the middle of its drag.
    HeadlessMouseDown(slider, {20, 7});
    HeadlessMouseMove(slider, {90, 7});
}

void DragSizeEdit() {
    const HWindow edit = RowControl(kSize, kRowValueEditId);
    // The 30 pixels of travel make this a value drag. A click without movement opens the same
    // field for typing, as in TypeIntoSizeEdit.
    HeadlessMouseDown(edit, {10, 9});
    HeadlessMouseMove(edit, {40, 9});
}

void TypeIntoSizeEdit() {
    const HWindow edit = RowControl(kSize, kRowValueEditId);
    // Keeps the click from joining an earlier one, such as the click on a box in ShowParamRow,
    // into a double click.
    HeadlessAdvanceClock(1000);
    HeadlessClick(edit, {27, 9});
    // A failed ASSERT leaves just this helper, not the test that called it; the failure is still
    // recorded and the script goes on.
    ASSERT_EQ(GetValueEditState(edit)->State, kEditTyping);
    HeadlessType("123");
}

void TurnDirectionDial() {
    const HWindow rotor = RowControl(kDirectionX, kRowRotorId);
    // Pressed to the right of the dial's centre and moved to above it, a quarter turn.
    HeadlessMouseDown(rotor, {50, 27});
    HeadlessMouseMove(rotor, {27, 3});
}

void PickLensColour() {
    const TColorControlState* colour = GetColorControlState(RowControl(kLensColor, kRowColorId));
    ASSERT_TRUE(colour);
    // The click is complete, with press and release, yet picking goes on until something ends it.
    // That makes this an open gesture without a held button.
    HeadlessClick(colour->Eyedropper, {5, 5});
    ASSERT_TRUE(colour->Picking);
    HeadlessMouseMove(Dialog(), {4, 4}); // the dialog's face
}

// Size's keyframe at frame 10 (see KeySize) dragged to frame 30 on the timeline's line.
void MoveSizeKeyInTimeline() {
    TSetupState& state = SetupState();
    TMyTree& tree = *state.TimelineTree;
    const int item = tree.ItemFromTag(kSize);
    // Opens the row and its ancestors by setting flags instead of clicking boxes. The walk ends at
    // index 0, which is not touched.
    for (int r = item; r > 0; r = tree.Items[r].Parent)
        if (!(tree.Items[r].Flags & kRowOpen)) tree.SetRowFlags(tree.Items[r].Flags | kRowOpen, r);
    SendMessage(tree.Window, WM_VSCROLL, MakeWParam(SB_THUMBTRACK, static_cast<unsigned>(tree.Items[item].Top)),
                reinterpret_cast<LParam>(tree.ScrollBar));
    PumpMessages();
    TParamRow& row = *ParamRowOf(state.TimelineRows[kSize]);
    // LineFrameToX gives a fractional position and the mouse needs whole pixels. It is asked after
    // the scroll and the message pump, when the row has its final layout.
    HeadlessMouseDown(row.Window, {static_cast<int>(std::lround(LineFrameToX(row, 10))), 12});
    // Without this check a press that missed the key would leave the record as it was, and the
    // cancel test would pass without testing a move.
    ASSERT_TRUE(row.MovingKey);
    HeadlessMouseMove(row.Window, {static_cast<int>(std::lround(LineFrameToX(row, 30))), 12});
}

void KeySize(TLensSettings& s) {
    TParamTrack& size = TrackAt(s, kSize);
    // Keyframing is switched on before the values are set, so that 300 and 600 become keys at
    // frames 10 and 60 and the gesture has one to move.
    size.KeyframingOn = 1;
    SetTrackValue(size, 300, 10);
    SetTrackValue(size, 600, 60);
}

void PressEscape() { HeadlessKey(VK_ESCAPE); }

void CloseDialogWindow() {
    // The close request goes through the message queue, as one from the window manager does, and
    // is pumped at once so that it takes effect within this script step.
    PostMessage(Dialog(), WM_CLOSE, 0, 0);
    PumpMessages();
}

TEST(SetupDialog, CancelDuringAnOpenGestureLeavesTheRecordAsOpened) {
    struct TCase {
        const char* Name;
        // These are plain function pointers, so lambdas in the table can't capture anything and
        // reach the dialog through SetupState.
        void (*Gesture)();
        void (*Cancel)();
        // The keyframe move uses -1 too, which skips the comparison in the middle of the gesture.
        int Param; // written while the gesture is open; -1 when typing (nothing is taken before Enter)
        void (*Prepare)(TLensSettings&) = nullptr;
    };
    // Typing and the eyedropper are not paired with Escape here, because there the key ends the
    // field's own action and leaves the dialog open; EscapeInTheTreeKeepsTheDialogAndTheEdits
    // covers that.
    const TCase cases[] = {
        {"slider drag, Escape", DragSizeSlider, PressEscape, kSize},
        {"slider drag, window closed", DragSizeSlider, CloseDialogWindow, kSize},
        {"value drag, Escape", DragSizeEdit, PressEscape, kSize},
        {"typing, window closed", TypeIntoSizeEdit, CloseDialogWindow, -1},
        {"typing, Cancel button", TypeIntoSizeEdit, [] { ClickDialogControl(Dialog(), IDCANCEL); }, -1},
        {"dial drag, Escape", TurnDirectionDial, PressEscape, kDirectionX},
        {"dial drag, window closed", TurnDirectionDial, CloseDialogWindow, kDirectionX},
        {"eyedropper pick, window closed", PickLensColour, CloseDialogWindow, kLensColor},
        {"keyframe move in the timeline, window closed", MoveSizeKeyInTimeline, CloseDialogWindow, -1, KeySize},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSetupHost host;
        if (c.Prepare) c.Prepare(host.Settings());
        // Copied after Prepare, so the keyframes it made are part of what Cancel has to leave in
        // place.
        const auto before = std::make_unique<TLensSettings>(host.Settings());
        TSetupScript script({
            [&] {
                c.Gesture();
                if (c.Param >= 0) {
                    // A drag writes to the host's record while it is still going on. Cancel
                    // therefore has to restore the old bytes, and also stop the control from
                    // writing its value again as it closes.
                    EXPECT_NE(TrackAt(host.Settings(), c.Param).Value, TrackAt(*before, c.Param).Value);
                }
            },
            [&] { c.Cancel(); },
        });
        host.RunSetup();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(VitrelleSetupOutcome, 0);
        EXPECT_EQ(std::memcmp(&host.Settings(), before.get(), kSettingsSize), 0);
        // The byte comparison just tells that something differs; this one shows Size's two values
        // when it fails.
        EXPECT_EQ(TrackAt(host.Settings(), kSize).Value, TrackAt(*before, kSize).Value);
    }
}

// OK keeps what an open gesture shows: a drag its last value, typed text as if
// the field had lost the focus (which a click on OK does anyway).
TEST(SetupDialog, OkDuringAnOpenGestureKeepsWhatItShows) {
    struct TCase {
        const char* Name;
        void (*Gesture)();
        void (*Confirm)();
    };
    // The last case sends the command without a click, so the focus stays in the field and OK
    // itself has to take the typed text.
    const TCase cases[] = {
        {"slider drag, Enter", DragSizeSlider, [] { HeadlessKey(VK_RETURN); }},
        {"typing, OK button", TypeIntoSizeEdit, [] { ClickDialogControl(Dialog(), IDOK); }},
        {"typing, OK command", TypeIntoSizeEdit, [] { SendMessage(Dialog(), WM_COMMAND, IDOK, 0); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSetupHost host;
        double shown = 0;
        TSetupScript script({
            c.Gesture,
            [&] {
                const TValueEditState* edit = GetValueEditState(RowControl(kSize, kRowValueEditId));
                // Typed text is not in Value until it is taken, so the expected number is the 123
                // that TypeIntoSizeEdit typed. For a drag, Value already holds what the field
                // shows.
                shown = edit->State == kEditTyping ? 123 : edit->Value;
                c.Confirm();
            },
        });
        host.RunSetup();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(VitrelleSetupOutcome, 1);
        // Guards against a gesture that did nothing: the default would then equal the stored value
        // and the last check would prove nothing.
        EXPECT_NE(shown, ParamInfo(kSize).Default);
        EXPECT_EQ(TrackAt(host.Settings(), kSize).Value, shown);
    }
}

// Escape with the focus in the parameter tree belongs there: it ends what the
// tree or a field is doing and the dialog stays open with the edits made.
TEST(SetupDialog, EscapeInTheTreeKeepsTheDialogAndTheEdits) {
    struct TCase {
        const char* Name;
        void (*Enter)();
        void (*Check)();
    };
    const TCase cases[] = {
        {"row edge resize",
         [] {
             TMyTree& tree = *SetupState().ParamTree;
             ShowParamRow(kSize);
             const TTreeRow& row = tree.Items[tree.ItemFromTag(kSize)];
             // Two pixels above the row's lower edge, where a press starts a resize. Adding
             // ScrollOffset turns the row's place in the tree into one in the window.
             const int edge = row.Top + tree.ScrollOffset + row.OwnHeight - 2;
             HeadlessMouseDown(tree.Window, {row.Indent + 30, edge});
             HeadlessMouseMove(tree.Window, {row.Indent + 30, edge + 40});
             ASSERT_EQ(tree.Resizing, 1);
         },
         [] {
             TMyTree& tree = *SetupState().ParamTree;
             // Escape ends the drag and gives up the mouse, but unlike a cancelled dialog it does
             // not put the old height back.
             EXPECT_EQ(tree.Resizing, 0);
             EXPECT_EQ(GetCapture(), nullptr);
             EXPECT_EQ(tree.Items[tree.ItemFromTag(kSize)].OwnHeight, 80) << "the height stays";
         }},
        {"row name clicked",
         [] { HeadlessClick(ShowParamRow(kSize), {5, 5}); },
         [] { EXPECT_EQ(GetFocus(), SetupState().ParamTree->Window); }},
        {"value being typed",
         TypeIntoSizeEdit,
         [] {
             // The field is idle and Size still has its default, so Escape dropped the text, where
             // Tab or OK would have taken it.
             EXPECT_EQ(GetValueEditState(RowControl(kSize, kRowValueEditId))->State, kEditIdle);
             EXPECT_EQ(SetupState().Tracks.Track[kSize]->Value, ParamInfo(kSize).Default) << "typing abandoned";
         }},
        {"eyedropper pick",
         PickLensColour,
         [] { EXPECT_EQ(SetupState().Tracks.Track[kLensColor]->Value, ParamInfo(kLensColor).Default); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSetupHost host;
        // Starts as false, so a script that stops early fails the check after RunSetup.
        bool openAfterEscape = false;
        TSetupScript script({
            [&] {
                // An edit to a parameter that the cases don't touch. It has to outlive Escape and
                // reach the host's record through the final OK.
                SetTrackValue(*SetupState().Tracks.Track[kInnerSize], 7, 0);
                c.Enter();
            },
            [&] { HeadlessKey(VK_ESCAPE); },
            [&] {
                // Read in a step of its own after Escape, before OK closes the dialog.
                openAfterEscape = SetupState().DialogOpen;
                c.Check();
                ClickDialogControl(Dialog(), IDOK);
            },
        });
        host.RunSetup();
        EXPECT_TRUE(script.Finished());
        EXPECT_TRUE(openAfterEscape);
        EXPECT_EQ(VitrelleSetupOutcome, 1);
        EXPECT_EQ(TrackAt(host.Settings(), kInnerSize).Value, 7);
    }
}

// What a toolbar button shows at one moment. The image is compared by handle with those in
// DrawResources, so it has to be the very same bitmap and not just a similar one.
struct TButtonState {
    bool Enabled;
    HBitmap Image;
};

TButtonState StateOf(int id) {
    HWindow b = GetDlgItem(Dialog(), id);
    return {IsWindowEnabled(b), reinterpret_cast<HBitmap>(SendMessage(b, BM_GETIMAGE, IMAGE_BITMAP))};
}

TEST(SetupDialog, UndoAndRedoButtonsFollowTheHistory) {
    TSetupHost host;
    TSetupScript script({[&] {
        const TDrawResources& r = DrawResources();
        TSetupState& setup = SetupState();
        ASSERT_TRUE(setup.History);
        // Checks both buttons together, since an edit, an undo or a redo can change either. Each
        // has to be enabled or disabled and carry the matching image.
        auto expect = [&](const char* when, bool undo, bool redo) {
            SCOPED_TRACE(when);
            const TButtonState u = StateOf(kSetupUndoId), d = StateOf(kSetupRedoId);
            EXPECT_EQ(u.Enabled, undo);
            EXPECT_EQ(u.Image, undo ? r.UndoImage : r.UndoDisabledImage);
            EXPECT_EQ(d.Enabled, redo);
            EXPECT_EQ(d.Image, redo ? r.RedoImage : r.RedoDisabledImage);
        };
        expect("at opening", false, false);

        TParamTrack& size = *setup.Tracks.Track[kSize];
        const double original = size.Value;
        // The two Record calls have to enclose the change and name the same parameter: the first
        // keeps the old value for Undo, the second the new one for Redo.
        RecordBefore(*setup.History, *setup.Settings, kSize);
        SetTrackValue(size, 77, 0);
        RecordAfter(*setup.History, *setup.Settings, kSize);
        // Setting the track directly bypasses the controls, so the buttons have to be told about
        // the new history entry.
        UpdateUndoRedoButtons();
        expect("after an edit", true, false);

        ClickDialogControl(Dialog(), kSetupUndoId);
        // With a single entry in the history, one undo leaves nothing more to undo and one step to
        // redo; the redo below turns that round.
        EXPECT_EQ(size.Value, original);
        expect("after undo", false, true);

        ClickDialogControl(Dialog(), kSetupRedoId);
        EXPECT_EQ(size.Value, 77);
        expect("after redo", true, false);
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

class SetupPresets : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder, which TearDown removes with its contents.
        dir_ = fs::temp_directory_path() / ("vt_setup_presets_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Types a path into the open file dialog with this title and confirms it.
void ChooseFile(const std::string& title, const std::string& path) {
    HWindow files = FindTopLevel(title);
    ASSERT_TRUE(files) << "no file dialog '" << title << "'";
    HWindow name = GetDlgItem(files, kFileNameId);
    ASSERT_TRUE(name);
    SetFocus(name);
    // Selects the whole name, so the typed path replaces what the dialog had filled in instead of
    // being added to it.
    SendMessage(name, EM_SETSEL, 0, -1);
    HeadlessType(path);
    HeadlessKey(VK_RETURN);
}

TEST_F(SetupPresets, SavedPresetLoadsBackAndADamagedOneChangesNothing) {
    TSetupHost host;
    // The first name has no extension on purpose: the save dialog has to add .vt3, which the file
    // size check below relies on.
    const std::string saved = (dir_ / "look").string(), damaged = (dir_ / "torn.vt3").string();
    {
        // The stream lives in its own block, so the file is written out and closed before the
        // dialog opens it.
        std::ofstream out(damaged, std::ios::binary);
        out << std::string(5000, '\x07');
    }
    std::unique_ptr<TLensSettings> beforeLoad;
    bool warned = false;
    TSetupScript script({
        [&] {
            SetTrackValue(*SetupState().Tracks.Track[kSize], 55, 0);
            // The file dialog opened here is handled by the next step; the steps below alternate
            // in the same way between the setup dialog and the window it has opened.
            ClickDialogControl(Dialog(), kSetupSaveId);
        },
        [&] { ChooseFile("Save Vitrelle 3.7 Parameters", saved); },
        [&] {
            EXPECT_EQ(fs::file_size(saved + ".vt3"), kPresetFileSize);
            EXPECT_TRUE(IsWindowEnabled(Dialog()));
            // Differs from the saved 55, so that the refused load can be seen to keep 11 and the
            // good one to bring 55 back.
            SetTrackValue(*SetupState().Tracks.Track[kSize], 11, 0);
            beforeLoad = std::make_unique<TLensSettings>(*SetupState().Settings);
            ClickDialogControl(Dialog(), kSetupLoadId);
        },
        [&] { ChooseFile("Load Vitrelle 3.7 Parameters", damaged); },
        [&] {
            // The refusal is shown; the record is untouched.
            warned = FindTopLevel("Load Vitrelle 3.7 Parameters") != nullptr;
            // Closes the refusal message, which has the same title as the file dialog.
            HeadlessKey(VK_RETURN);
        },
        [&] {
            EXPECT_EQ(std::memcmp(SetupState().Settings, beforeLoad.get(), kSettingsSize), 0);
            // The setup dialog has to be usable again after a refused load too, or the second try
            // could not start.
            EXPECT_TRUE(IsWindowEnabled(Dialog()));
            ClickDialogControl(Dialog(), kSetupLoadId);
        },
        [&] { ChooseFile("Load Vitrelle 3.7 Parameters", saved + ".vt3"); },
        [&] {
            EXPECT_EQ(SetupState().Tracks.Track[kSize]->Value, 55);
            ClickDialogControl(Dialog(), IDOK);
        },
    });
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(warned);
    EXPECT_EQ(TrackAt(host.Settings(), kSize).Value, 55);
}

TEST(SetupDialog, PresetFileDialogsAskAsSpecifiedForSaveAndLoad) {
    // The two descriptions are built without opening a dialog, so the fields can be read directly.
    const TOpenFileName save = PresetFileDialog(true, nullptr), load = PresetFileDialog(false, nullptr);
    EXPECT_EQ(save.title, "Save Vitrelle 3.7 Parameters");
    EXPECT_EQ(load.title, "Load Vitrelle 3.7 Parameters");
    for (const TOpenFileName* o : {&save, &load}) {
        ASSERT_EQ(o->filters.size(), 2u);
        EXPECT_EQ(o->filters[0].description, "Orvanne Vitrelle 3.7 (*.vt3)");
        EXPECT_EQ(o->filters[0].patterns, "*.vt3");
        EXPECT_EQ(o->filters[1].description, "All files");
        EXPECT_EQ(o->filters[1].patterns, "*.*");
        EXPECT_EQ(o->defExt, "vt3");
        EXPECT_EQ(o->file, "*.vt3");
        EXPECT_EQ(o->maxFile, 1024u);
        EXPECT_TRUE(o->initialDir.empty());
        EXPECT_TRUE(o->flags & OFN_PATHMUSTEXIST);
    }
    // Saving asks before it replaces a file, while loading accepts just files that exist.
    EXPECT_TRUE(save.flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(load.flags & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(load.flags & OFN_HIDEREADONLY);
}

TEST(SetupDialog, HelpAndAboutOpenTheGuideAndTheSite) {
    std::vector<std::string> opened;
    // The handler is shared by the whole process. The replacement refers to the local list, so the
    // old one is put back right after the dialog ends, before an ASSERT can leave the test.
    auto saved = ShellOpenHandler();
    ShellOpenHandler() = [&](const std::string& what) {
        opened.push_back(what);
        return true;
    };
    TSetupHost host;
    bool aboutShown = false;
    TSetupScript script({
        [&] { ClickDialogControl(Dialog(), kSetupHelpId); },
        [&] { ClickDialogControl(Dialog(), kSetupAboutId); },
        [&] {
            HWindow about = FindTopLevel("About Vitrelle");
            aboutShown = about != nullptr;
            ASSERT_TRUE(about);
            EXPECT_TRUE(SaveWindowPng(about, std::string(VT_SCREENS_DIR) + "/setup-about.png"));
            // The web button has to leave the box open, because the mouse release that closes it
            // comes after.
            ClickDialogControl(about, kAboutWebButtonId);
            // Releasing a mouse button anywhere on the picture closes the box.
            HeadlessMouseUp(about, {40, 40}, MOUSE_RIGHT);
        },
        [&] {
            EXPECT_FALSE(FindTopLevel("About Vitrelle"));
            ClickDialogControl(Dialog(), IDCANCEL);
        },
    });
    host.RunSetup();
    ShellOpenHandler() = saved;
    EXPECT_TRUE(aboutShown);
    // Checked first because the lines below index the list: the guide from Help comes first, then
    // the address from the About box.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(fs::path(opened[0]).filename(), "vitrellefx.html");
    EXPECT_TRUE(fs::exists(opened[0])) << opened[0];
    EXPECT_EQ(opened[1], kProductWebAddress);
}

// A 24-bit bitmap of w x h pixels in one colour.
void WriteFlatBitmap(const std::string& path, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Bitmap rows are padded to a multiple of four bytes: 8 pixels take 24 bytes and need no
    // padding, 5 pixels take 15 and are stored as 16.
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> bytes(54 + static_cast<std::size_t>(rowBytes * h), 0);
    // Writes a number with its lowest byte first, as the bitmap format wants it.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The headers take 54 bytes, 14 for the file and 40 for the picture, and the pixels start
    // right behind them. Fields not written here stay zero from the vector.
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(y * rowBytes + x * 3);
            // Pixels are stored as blue, green, red.
            bytes[at] = b;
            bytes[at + 1] = g;
            bytes[at + 2] = r;
        }
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(SetupDialog, TheSourceRowLoadsAGradientBitmapThroughTheChooser) {
    const fs::path bitmap = fs::temp_directory_path() / ("vt_sky_" + std::to_string(::getpid()) + ".bmp");
    WriteFlatBitmap(bitmap.string(), 8, 4, 90, 160, 250);
    TSetupHost host;
    const auto sourceBox = [] { return GetDlgItem(SetupState().ParamRows[kSource], kRowChoiceId); };
    const auto sourceText = [&] {
        std::string text;
        SendMessage(sourceBox(), CB_GETLBTEXT, static_cast<WParam>(SendMessage(sourceBox(), CB_GETCURSEL)),
                    reinterpret_cast<LParam>(&text));
        return text;
    };
    const auto pressLoad = [] {
        HWindow load = GetDlgItem(SetupState().ParamRows[kSource], kRowLoadId);
        ASSERT_TRUE(IsWindowVisible(load)) << "the Source row offers Load...";
        // The timeline's row is tested by its style bit, because IsWindowVisible would also say no
        // when a parent window is hidden.
        ASSERT_TRUE(GetWindowStyle(GetDlgItem(SetupState().TimelineRows[kSource], kRowLoadId)) & WS_VISIBLE);
        SendMessage(load, BM_CLICK, 0, 0);
    };
    TSetupScript script({
        [&] {
            // The Mirror group open, as the user would have it.
            TMyTree& tree = *SetupState().ParamTree;
            for (int r = tree.ItemFromTag(kSource); r > 0; r = tree.Items[r].Parent)
                if (!(tree.Items[r].Flags & kRowOpen)) tree.SetRowFlags(tree.Items[r].Flags | kRowOpen, r);
            PumpMessages();
            pressLoad();
        },
        [&] {
            // Found as the active window and not by title, so that the title itself can be
            // checked.
            HWindow chooser = GetActiveWindow();
            EXPECT_EQ(GetWindowText(chooser), "Open Gradient BitMap");
            HWindow name = GetDlgItem(chooser, kFileNameId);
            SetFocus(name);
            SendMessage(name, EM_SETSEL, 0, -1);
            HeadlessType(bitmap.string());
            HeadlessKey(VK_RETURN);
        },
        [&] {
            const TLensSettings& s = *SetupState().Settings;
            EXPECT_EQ(s.GradientLoaded, 1);
            EXPECT_EQ(std::string(s.GradientPath), bitmap.string());
            // Loading the picture also switches the Source choice to entry 2, whose text is
            // checked next.
            EXPECT_EQ(EvaluateTrack(TrackAt(s, kSource), SetupState().CurrentFrame), 2.0);
            EXPECT_EQ(sourceText(), "Gradient Bitmap");
            EXPECT_TRUE(SaveWindowPng(Dialog(), std::string(VT_SCREENS_DIR) + "/setup-source-gradient.png"));
            // This opens the chooser a second time; the next step leaves it with Escape, which
            // unloads the gradient instead of keeping the earlier one.
            pressLoad(); // and cancelled: the gradient is off
        },
        [&] { HeadlessKey(VK_ESCAPE); },
        [&] {
            EXPECT_EQ(SetupState().Settings->GradientLoaded, 0);
            ClickDialogControl(Dialog(), IDCANCEL);
        },
    });
    host.RunSetup();
    fs::remove(bitmap);
    EXPECT_TRUE(script.Finished());
}

TEST(SetupDialog, TabWalksTheShownRowsValueControlsAndTypesIntoFields) {
    TSetupHost host;
    TSetupScript script({[&] {
        TSetupState& state = SetupState();
        TMyTree& tree = *state.ParamTree;
        for (int r = tree.ItemFromTag(kSize); r > 0; r = tree.Items[r].Parent)
            if (!(tree.Items[r].Flags & kRowOpen)) tree.SetRowFlags(tree.Items[r].Flags | kRowOpen, r);
        PumpMessages();
        const auto control = [&](int index, int id) { return GetDlgItem(state.ParamRows[index], id); };
        // Tab starts from a known control, so the sequence below doesn't depend on where the focus
        // was at opening.
        SetFocus(control(kPreviewQuality, kRowChoiceId));
        // In the order the rows show; Position is closed, Geometry open with Size first.
        for (HWindow next : {control(kCutAlphaChannel, kRowCheckId), control(kObjectType, kRowChoiceId)}) {
            HeadlessKey(VK_TAB);
            EXPECT_EQ(GetFocus(), next);
        }
        HeadlessKey(VK_TAB);
        HWindow size = control(kSize, kRowValueEditId);
        // The focus may be on the field itself or on a child window inside it, and both count as
        // reached.
        ASSERT_TRUE(GetFocus() == size || IsChild(size, GetFocus())) << "Tab reaches Size's field";
        EXPECT_EQ(GetValueEditState(size)->State, kEditTyping) << "and opens it for typing";
        HeadlessType("300");
        HeadlessKey(VK_TAB); // takes the text and moves on
        // Read from the live record while the dialog is still open, since the Cancel below takes
        // the 300 back.
        EXPECT_EQ(EvaluateTrack(TrackAt(*state.Settings, kSize), state.CurrentFrame), 300.0);
        EXPECT_NE(GetFocus(), size);
        EXPECT_FALSE(IsChild(size, GetFocus()));
        ClickDialogControl(Dialog(), IDCANCEL);
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

TEST(SetupDialog, HelpWithoutAnyViewerSaysWhereTheGuideIs) {
    auto saved = ShellOpenHandler();
    // Reports that nothing could open the guide, which makes Help show its message box.
    ShellOpenHandler() = [](const std::string&) { return false; };
    TSetupHost host;
    std::string said;
    TSetupScript script({
        [&] { ClickDialogControl(Dialog(), kSetupHelpId); },
        [&] {
            HWindow box = FindTopLevel("Vitrelle Help");
            ASSERT_TRUE(box);
            // The text of a message box is the control with id -1.
            said = GetWindowText(GetDlgItem(box, -1));
            EXPECT_TRUE(SaveWindowPng(box, std::string(VT_SCREENS_DIR) + "/setup-help-fallback.png"));
            ClickDialogControl(box, IDOK);
        },
        [&] { ClickDialogControl(Dialog(), IDCANCEL); },
    });
    host.RunSetup();
    ShellOpenHandler() = saved;
    EXPECT_TRUE(script.Finished());
    // The path is looked for within the message, so the wording around it may change.
    EXPECT_NE(said.find(UserGuidePath()), std::string::npos) << said;
}

TEST(SetupDialog, ClassesResourcesAndTooltipsLiveForOneSetupCall) {
    TSetupHost host;
    TSetupScript script({[&] {
        for (const TSetupClass& c : SetupClasses()) {
            // Looked up while the dialog is open; after RunSetup the same names must no longer be
            // registered.
            TWindowClass info;
            ASSERT_TRUE(GetWindowClassInfo(c.Name, &info)) << c.Name;
            EXPECT_EQ(info.style, CS_SAVEBITS | CS_CLASSDC | CS_DBLCLKS);
        }
        EXPECT_TRUE(DrawResources().RowFont);
        EXPECT_TRUE(DrawResources().UndoDisabledImage);
        ASSERT_TRUE(SetupState().ToolTip);
        EXPECT_EQ(SendMessage(SetupState().ToolTip, TTM_GETTOOLCOUNT), 5);
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
    const std::vector<std::string> order = {"Frame Ruler",    "Adobe Color",  "Adobe Slider",   "Adobe Edit",
                                            "Adobe Rotor",    "Scale TrackBar", "My ScrollBar", "Adobe ComboBox",
                                            "My Player",      "TimeLine",     "My Tree",        "TimeLineItems"};
    // An ASSERT, because the loop uses the length of the expected list to index the class table.
    ASSERT_EQ(SetupClasses().size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(SetupClasses()[i].Name, order[i]);
        EXPECT_FALSE(GetWindowClassInfo(order[i], nullptr)) << order[i] << " still registered";
    }
    // The pointers have to be null as well as their objects released, since the next setup call
    // starts from the same shared state.
    EXPECT_FALSE(DrawResources().RowFont);
    EXPECT_FALSE(DrawResources().SaveImage);
    EXPECT_FALSE(SetupState().Dialog);
    EXPECT_FALSE(SetupState().CancelCopy);
}

TEST(SetupDialog, DroppedNearThePlayerItSnaps) {
    TSetupHost host;
    TSetupScript script({[&] {
        // A stand-in player window; the window manager's moves arrive as they do on a display.
        HWindow player = CreateWindowEx(0, kStaticClass, "player", WS_POPUP | WS_VISIBLE, 400, 100, 300, 300, nullptr);
        SetupState().PlayerWindow = player;
        TGuiRect d;
        GetWindowRect(Dialog(), &d);
        const int w = d.Width(), h = d.Height();
        // The player covers x 400 to 700 and y 100 to 400. A left edge at 709 is 9 pixels from the
        // player's right side and snaps to 700, while 710 is 10 away and stays. The last drop
        // snaps both ways, from 5 to the screen edge at 0 and from 404 to the player's bottom at
        // 400.
        struct {
            int Left, Top;
            TPoint Expected;
        } const drops[] = {{709, 250, {700, 250}}, {710, 250, {710, 250}}, {5, 100 + 300 + 4, {0, 400}}};
        for (const auto& drop : drops) {
            NotifyNativeWindowRect(Dialog(), {drop.Left, drop.Top, drop.Left + w, drop.Top + h});
            GetWindowRect(Dialog(), &d);
            EXPECT_EQ((TPoint{d.left, d.top}), drop.Expected) << "dropped at " << drop.Left << "," << drop.Top;
            // Snapping moves the dialog without changing its width.
            EXPECT_EQ(d.Width(), w);
        }
        // Cleared before the window is destroyed, so the dialog, which is still open, does not
        // keep a dead handle.
        SetupState().PlayerWindow = nullptr;
        DestroyWindow(player);
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

TEST(SetupDialog, SystemColourChangeRemakesPensAndBrushes) {
    TSetupHost host;
    // System colours are shared by the whole process, so the old one is kept and put back at the
    // end of the step.
    const TColor face = GetSysColor(COLOR_BTNFACE);
    TSetupScript script({[&] {
        const int index = COLOR_BTNFACE;
        const TColor red = RGBColor(200, 0, 0);
        SetSysColors(1, &index, &red);
        EXPECT_EQ(DrawResources().FaceColor, red);
        // The light colour lies halfway to white, rounded down: (200 + 255) / 2 is 227 and (0 +
        // 255) / 2 is 127.
        EXPECT_EQ(DrawResources().LightFaceColor, RGBColor(227, 127, 127));
        // The brush is checked besides the colour value, because a brush keeps the colour it was
        // made with and has to be made anew.
        EXPECT_EQ(DrawResources().LightFaceBrush->color, RGBColor(227, 127, 127));
        SetSysColors(1, &index, &face);
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

} // namespace

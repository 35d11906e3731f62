// "TimeLineItems": what the row's controls do to the parameter. Every change
// is one edit gesture of the history, followed by a refresh of the views.
#include <cmath>
#include <mutex>

#include "params/catalogue.h"
#include "params/history.h"
#include "params/tracks.h"
#include "platform/gui/controls.h"
#include "ui/dialog/controls/choice_box.h"
#include "ui/dialog/controls/color_control.h"
#include "ui/dialog/controls/rotor.h"
#include "ui/dialog/controls/slider.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"
#include "ui/timeline/param_row.h"
#include "params/refresh_flags.h"

namespace {


} // namespace

// Turns the messages of a row's controls into changes of the record, each framed by a "before" and
// an "after" image in the history. Single clicks and selections go through Edit in one go, while
// slider, rotor, edit and colour drags open the gesture on one message, write on the following
// ones and close it on the last. GestureOpen ties the two ends together: a second begin is
// ignored, so the first "before" image survives. Values go in at the current frame under the
// render lock, and the views are refreshed afterwards.
void BeginRowGesture(TParamRow& row) {
    TSetupState& state = SetupState();
    if (row.GestureOpen || !state.History || !state.Settings) return;
    RecordBefore(*state.History, *state.Settings, row.ParamIndex);
    row.GestureOpen = 1;
}

void EndRowGesture(TParamRow& row) {
    TSetupState& state = SetupState();
    // An end without a beginning would overwrite the previous edit's "after" image.
    if (!row.GestureOpen) return;
    // Cleared even if the history or settings are gone, so that the row can begin another gesture.
    row.GestureOpen = 0;
    if (state.History && state.Settings) RecordAfter(*state.History, *state.Settings, row.ParamIndex);
}

namespace {

// The player's worker may be rendering from the record: writes wait for the render lock.
void WriteValue(TParamRow& row, double v) {
    // Edit runs its change with this lock already held and may call in here, so the lock must be
    // one the same thread can take twice.
    std::lock_guard lock(HostEntryState().RenderLock);
    if (TParamTrack* track = RowTrack(row)) SetTrackValue(*track, v, SetupState().CurrentFrame);
}

// The value a numeric control of the row now shows.
double ControlValue(const TParamRow& row, HWindow control) {
    // Slider and rotor report their own value. A message from either edit of an angle row needs
    // both fields: 2 turns and 30 degrees give 750.
    if (control == row.Slider) {
        const TSliderState* s = GetSliderState(control);
        return s ? s->Value : 0.0;
    }
    if (control == row.Rotor) {
        const TRotorState* s = GetRotorState(control);
        return s ? s->Angle : 0.0;
    }
    const TValueEditState* value = GetValueEditState(row.ValueEdit);
    // Only angle rows have this edit, so without it the value field is the whole value.
    if (!row.RevolutionsEdit) return value ? value->Value : 0.0;
    const TValueEditState* turns = GetValueEditState(row.RevolutionsEdit);
    return (turns ? turns->Value : 0.0) * 360.0 + (value ? value->Value : 0.0);
}

// A whole gesture at once: before image, change, after image, refresh.
template <typename TChange>
void Edit(TParamRow& row, int refresh, TChange change) {
    // Must come before the change, or the "before" image would already hold the new value. The
    // lock covers the change alone and is released before the views are refreshed, so redrawing
    // does not hold up the worker.
    BeginRowGesture(row);
    {
        std::lock_guard lock(HostEntryState().RenderLock);
        change();
    }
    EndRowGesture(row);
    RefreshViews(row.ParamIndex, refresh);
}

// Falls back on the owner of the tree the row sits in; the result may be null, and the Load
// command is then dropped.
HWindow SetupDialogOf(const TParamRow& row) {
    if (HWindow dialog = SetupState().Dialog) return dialog;
    const TMyTree* tree = TreeOf(GetParent(row.Window));
    return tree ? tree->Owner : nullptr;
}

} // namespace

void OnRowScroll(TParamRow& row, HWindow control, unsigned code) {
    // Once the dialog is closing the record is being kept or restored, so late notifications must
    // not write to it.
    if (!RowTrack(row) || !control || SetupState().Closing) return;
    if (control != row.Slider && control != row.Rotor && control != row.ValueEdit && control != row.RevolutionsEdit)
        return;
    switch (code) {
    // In these controls this code marks the start of a gesture, unlike an ordinary scroll bar,
    // where it reports the end of a thumb drag.
    case SB_THUMBPOSITION: BeginRowGesture(row); break;
    case SB_THUMBTRACK:
        // Each step is written so the views follow the drag, but the history gets nothing until
        // the end.
        WriteValue(row, ControlValue(row, control));
        RefreshViews(row.ParamIndex, kRefreshValue);
        break;
    case SB_ENDSCROLL:
        // The last value has to be in the record before EndRowGesture takes the "after" image.
        WriteValue(row, ControlValue(row, control));
        EndRowGesture(row);
        RefreshViews(row.ParamIndex, kRefreshValue);
        break;
    default: break;
    }
}

void OnRowCommand(TParamRow& row, int id, unsigned code, HWindow control) {
    TParamTrack* track = RowTrack(row);
    if (!track || SetupState().Closing) return;
    const int t = SetupState().CurrentFrame;
    switch (id) {
    // An automatic check box has already switched when the click arrives, so its state is the new
    // value.
    case kRowCheckId:
        if (code == BN_CLICKED)
            Edit(row, kRefreshValue, [&] { WriteValue(row, SendMessage(control, BM_GETCHECK) == BST_CHECKED ? 1 : 0); });
        break;
    case kRowChoiceId:
        if (code == CBN_SELENDOK)
            Edit(row, kRefreshValue, [&] { WriteValue(row, static_cast<double>(SendMessage(control, CB_GETCURSEL))); });
        break;
    case kRowInterpolationId:
        if (code == CBN_SELENDOK)
            Edit(row, kRefreshAll,
                 [&] { track->Interpolation = static_cast<std::int32_t>(SendMessage(control, CB_GETCURSEL)); });
        break;
    case kRowColorId: {
        const TColorControlState* color = GetColorControlState(control);
        if (!color) break;
        // The same three stages as in OnRowScroll: open the gesture, write while the colour
        // changes, write once more and close.
        if (code == kColorStarted) {
            BeginRowGesture(row);
        } else if (code == kColorChanging) {
            WriteValue(row, color->Color);
            RefreshViews(row.ParamIndex, kRefreshValue);
        } else if (code == kColorFinished) {
            WriteValue(row, color->Color);
            EndRowGesture(row);
            RefreshViews(row.ParamIndex, kRefreshValue);
        }
        break;
    }
    case kRowLoadId:
        if (code == BN_CLICKED)
            if (HWindow dialog = SetupDialogOf(row))
                SendMessage(dialog, WM_COMMAND, MakeWParam(kRowLoadId, static_cast<unsigned>(row.ParamIndex)),
                            reinterpret_cast<LParam>(control));
        break;
    case kRowKeyframingId:
        if (code == BN_CLICKED)
            Edit(row, kRefreshAll, [&] {
                track->KeyframingOn = track->KeyframingOn ? 0 : 1;
                // The constant value becomes the first key, at the current frame, so the parameter
                // keeps its value when keyframing is switched on.
                if (track->KeyframingOn) SetTrackValue(*track, track->Value, t);
                else ClearKeys(*track);
            });
        break;
    case kRowAddDeleteKeyId:
        if (code == BN_CLICKED)
            Edit(row, kRefreshValue, [&] {
                // One button does both jobs, depending on whether a key sits at the current frame.
                // Adding one stores the value the curve already has there.
                if (HasKeyAt(*track, t)) DeleteKeyAt(*track, t);
                else SetTrackValue(*track, EvaluateTrack(*track, t), t);
            });
        break;
    case kRowPreviousKeyId:
    case kRowNextKeyId:
        if (code == BN_CLICKED) {
            // Only the current frame moves and the record stays as it is, so no gesture is opened.
            SetCurrentFrame(id == kRowPreviousKeyId ? PreviousKeyTime(*track, t) : NextKeyTime(*track, t));
            RefreshViews(row.ParamIndex, kRefreshTimelineFull | kRefreshShowFrame);
        }
        break;
    default: break;
    }
}

// The context menu of a keyframe line.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "params/tracks.h"
#include "platform/gui/controls.h"
#include "platform/gui/menu.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"
#include "ui/timeline/keyframe_line.h"
#include "params/refresh_flags.h"

namespace {

// Builds the popup menu for a keyframe line, waits for a choice and carries it out. A hit test
// first settles which frame the menu is about, and the state of the track decides which items are
// grayed. Some choices are passed on as clicks of the row's own buttons; the others edit the
// record here, as one gesture. The three interpolation ids must stay consecutive and in this
// order, since the stored number is the id minus kMenuLinear.
enum : unsigned {
    kMenuEditValue = 1,
    kMenuKeyframing,
    kMenuAddDelete,
    kMenuPrevious,
    kMenuNext,
    kMenuLinear = 10,
    kMenuHold,
    kMenuSpline,
};


// Sends the message a real click would cause, so ParamRowProc passes it to OnRowCommand, which
// does the history and refresh work.
void PressButton(TParamRow& row, int id, HWindow button) {
    SendMessage(row.Window, WM_COMMAND, MakeWParam(static_cast<unsigned>(id), BN_CLICKED), reinterpret_cast<LParam>(button));
}

} // namespace

void ShowKeyframeMenu(TParamRow& row, TPoint p) {
    TParamTrack* track = RowTrack(row);
    if (!track || track->Kind == kKindChoice || track->Kind == kKindFlag) return;
    TSetupState& state = SetupState();
    const int d = std::max(0, static_cast<int>(state.ClipLength));
    int e = static_cast<int>(std::clamp(RoundValue(LineXToFrame(row, p.x)), 0.0, double(d)));
    // The marker strip is tried first; the curve is tested only when that misses.
    const bool hit = HitKeyframe(row, p, false, kHitTolerance, true) || HitKeyframe(row, p, true, kHitTolerance, true);
    // A hit moved t onto the keyframe: the menu's actions then mean that keyframe.
    if (hit) e = state.CurrentFrame;
    const bool on = track->KeyframingOn != 0;
    const int t = state.CurrentFrame;
    const int count = ValidKeyCount(*track);
    const bool animatable = track->Animatable != 0;

    HMenu menu = CreatePopupMenu();
    // Without keyframing there is one value to edit anywhere on the line; with it, the pointer
    // must be on a key.
    AppendMenu(menu, MF_STRING | ((hit || !on) ? 0 : MF_GRAYED), kMenuEditValue, "Edit Value");
    if (animatable) {
        AppendMenu(menu, MF_SEPARATOR, 0, "");
        AppendMenu(menu, MF_STRING | (on ? MF_CHECKED : 0), kMenuKeyframing, "Enable Keyframing");
        AppendMenu(menu, MF_STRING | (on ? 0 : MF_GRAYED), kMenuAddDelete, hit ? "Delete Keyframe" : "Add Keyframe");
        AppendMenu(menu, MF_STRING | (on && count > 0 && track->KeyTime[0] < t ? 0 : MF_GRAYED), kMenuPrevious,
                   "Previous Keyframe");
        AppendMenu(menu, MF_STRING | (on && count > 0 && track->KeyTime[count - 1] > t ? 0 : MF_GRAYED), kMenuNext,
                   "Next Keyframe");
        AppendMenu(menu, MF_SEPARATOR, 0, "");
        HMenu kinds = CreatePopupMenu();
        AppendMenu(kinds, MF_STRING, kMenuLinear, "Linear");
        AppendMenu(kinds, MF_STRING, kMenuHold, "Hold");
        AppendMenu(kinds, MF_STRING, kMenuSpline, "Spline");
        // The clamp keeps the radio mark within the three items: a stored 7 would mark Spline.
        CheckMenuRadioItem(kinds, kMenuLinear, kMenuSpline, kMenuLinear + static_cast<unsigned>(std::clamp(track->Interpolation, 0, 2)));
        AppendMenu(menu, MF_POPUP | (on ? 0 : MF_GRAYED), reinterpret_cast<std::uintptr_t>(kinds), "Keyframe Interpolation");
    }
    // Shows the frame the hit moved to before the menu opens; -1 is passed as no parameter has
    // changed.
    if (hit) RefreshViews(-1, kRefreshValue);

    TPoint screen = p;
    ClientToScreen(row.Window, &screen);
    // The choice comes back as the return value, and 0 for a dismissed menu falls through to the
    // default case.
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, row.Window);
    DestroyMenu(menu);
    // Messages are handled while the menu is open, so the track is looked up again instead of
    // trusting the old pointer.
    track = RowTrack(row);
    if (!track) return;

    switch (chosen) {
    case kMenuEditValue: {
        BeginRowGesture(row);
        const bool ok = EditValue(row, e);
        // Also runs when the dialog wrote nothing, so the gesture never stays open.
        EndRowGesture(row);
        SetCurrentFrame(e);
        RefreshViews(ok ? row.ParamIndex : -1, kRefreshValue);
        break;
    }
    case kMenuKeyframing: PressButton(row, kRowKeyframingId, row.KeyframingButton); break;
    case kMenuAddDelete:
        BeginRowGesture(row);
        {
            std::lock_guard lock(HostEntryState().RenderLock); // the player's worker renders from the record
            // Works at e, the frame under the pointer, whereas the row's button works at the
            // current frame. A new key takes the value the curve already has there.
            if (hit) DeleteKeyAt(*track, e);
            else SetTrackValue(*track, EvaluateTrack(*track, e), e);
        }
        EndRowGesture(row);
        RefreshViews(row.ParamIndex, kRefreshValue);
        break;
    case kMenuPrevious: PressButton(row, kRowPreviousKeyId, row.PreviousKeyButton); break;
    case kMenuNext: PressButton(row, kRowNextKeyId, row.NextKeyButton); break;
    case kMenuLinear:
    case kMenuHold:
    case kMenuSpline:
        // One undo step like the interpolation box, and every view shows the new curve.
        BeginRowGesture(row);
        {
            std::lock_guard lock(HostEntryState().RenderLock);
            track->Interpolation = static_cast<std::int32_t>(chosen - kMenuLinear);
        }
        EndRowGesture(row);
        RefreshViews(row.ParamIndex, kRefreshAll);
        break;
    default: break;
    }
}

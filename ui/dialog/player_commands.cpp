// The player's commands: frame steps, play and stop, display style, source
// frame, Auto Update and Update, and the frame edit and slider.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "params/settings.h"
#include "platform/gui/controls.h"
#include "ui/dialog/controls/choice_box.h"
#include "ui/dialog/controls/slider.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/player.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"
#include "params/refresh_flags.h"

namespace {

// Shared by the four step buttons. The frame is set first because the layout, the views and
// ShowCurrentFrame all work from the setup's current frame.
void StepTo(TPlayerState& p, int id) {
    const TSetupState& setup = SetupState();
    SetCurrentFrame(SteppedFrame(id, setup.CurrentFrame, setup.ClipLength));
    LayoutPlayer(p);
    RefreshViews(-1, kRefreshTimelineFull);
    ShowCurrentFrame(p);
    RefreshViews(-1, kRefreshTimelineView);
}

// Any frame, as the buttons step: the views follow and the frame shows.
void GoTo(TPlayerState& p, std::int32_t frame) {
    const TSetupState& setup = SetupState();
    // Unlike SteppedFrame this stops at the ends: with a clip length of 100, frame 101 becomes 100
    // and -1 becomes 0. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp requires.
    SetCurrentFrame(std::clamp(frame, 0, std::max(0, setup.ClipLength)));
    LayoutPlayer(p);
    RefreshViews(-1, kRefreshTimelineFull);
    ShowCurrentFrame(p);
    RefreshViews(-1, kRefreshTimelineView);
}

// Switches the duration label and the frame edit between frame numbers and time code. Selection 1
// is "Frames", by the order in which CreateChildren adds the items; without box state, time code
// is used.
void ChooseDisplayStyle(TPlayerState& p) {
    TSetupState& setup = SetupState();
    const TChoiceBoxState* box = GetChoiceBoxState(p.StyleBox);
    const bool frames = box && box->Selection == 1;
    if (setup.Settings) {
        // The lock covers only the change of the setting and ends with this block, before the
        // views refresh and a frame may be rendered.
        std::lock_guard lock(HostEntryState().RenderLock);
        setup.Settings->FramesDisplay = frames ? 1 : 0;
    }
    SetWindowText(p.DurationLabel, FormatDuration(setup.ClipLength, frames));
    SetEditMode(p.FrameEdit, frames ? kEditModeInteger : kEditModeTimeCode);
    RefreshViews(-1, kRefreshTimelineView);
    ShowCurrentFrame(p);
}

bool Checked(HWindow box) { return SendMessage(box, BM_GETCHECK) == BST_CHECKED; }

} // namespace

// Stepping wraps around, and clipLength itself is a valid frame. With a length of 100, Previous at
// 0 gives 100 and Next at 100 gives 0. An id that is no step button leaves the frame as it is.
std::int32_t SteppedFrame(int id, std::int32_t current, std::int32_t clipLength) {
    switch (id) {
    case kPlayerFirstId: return 0;
    case kPlayerPreviousId: return current <= 0 ? clipLength : current - 1;
    case kPlayerNextId: return current >= clipLength ? 0 : current + 1;
    case kPlayerLastId: return clipLength;
    default: return current;
    }
}

// Handles the child controls' notifications, and also the calls OnPlayerKey and the window
// procedure make with BN_CLICKED to act as if a button had been pressed.
void OnPlayerCommand(TPlayerState& p, int id, unsigned code) {
    TSetupState& setup = SetupState();
    switch (id) {
    case kPlayerFirstId:
    case kPlayerPreviousId:
    case kPlayerNextId:
    case kPlayerLastId:
        if (code == BN_CLICKED) StepTo(p, id);
        break;
    case kPlayerPlayId:
        // The Playing checks here and under Stop make a repeated Play or a Stop at rest do
        // nothing.
        if (code == BN_CLICKED && !p.Playing) StartPlaying(p);
        break;
    case kPlayerStopId:
        if (code == BN_CLICKED && p.Playing) {
            StopPlaying(p);
            DisplayFrame(p);
            // The keyboard goes back to the player window, whose procedure passes keys to
            // OnPlayerKey.
            SetFocus(p.Window);
        }
        break;
    case kPlayerStyleId:
        if (code == CBN_SELENDOK) ChooseDisplayStyle(p);
        break;
    case kPlayerSourceId:
        if (code == BN_CLICKED) {
            // The button is an automatic check box, so its state has already flipped when the
            // click arrives.
            p.Mode = Checked(p.SourceButton) ? kPlayerSource : kPlayerRendered;
            DisplayFrame(p);
        }
        break;
    case kPlayerAutoUpdateId:
        if (code == BN_CLICKED) {
            const bool on = Checked(p.AutoUpdateBox);
            if (setup.Settings) {
                std::lock_guard lock(HostEntryState().RenderLock);
                setup.Settings->AutoUpdate = on ? 1 : 0;
            }
            // Switching Auto Update on brings the picture up to the current frame at once;
            // switching it off leaves what is shown.
            if (on) {
                DisplayFrame(p);
                RefreshViews(-1, kRefreshTimelineView);
            }
        }
        break;
    case kPlayerUpdateId:
        if (code == BN_CLICKED) {
            DisplayFrame(p);
            RefreshViews(-1, kRefreshTimelineView);
        }
        break;
    default: break;
    }
}

// Takes the new frame from whichever control sent the scroll message; other senders, or a control
// without state, change nothing.
void OnPlayerScroll(TPlayerState& p, HWindow control) {
    double value = 0;
    if (control == p.FrameSlider) {
        const TSliderState* s = GetSliderState(control);
        if (!s) return;
        value = s->Value;
    } else if (control == p.FrameEdit) {
        const TValueEditState* e = GetValueEditState(control);
        if (!e) return;
        value = e->Value;
    } else {
        return;
    }
    const std::int32_t length = SetupState().ClipLength;
    // Clamping comes before the conversion, since converting a double outside the integer's range
    // is undefined. The fraction is then cut off, so 12.9 gives frame 12.
    value = std::clamp(value, 0.0, double(std::max(0, length)));
    SetCurrentFrame(std::int32_t(std::trunc(value)));
    RefreshViews(-1, kRefreshTimelineFull);
    ShowCurrentFrame(p);
}

// True means the key was used. Space toggles between Play and Stop.
bool OnPlayerKey(TPlayerState& p, unsigned key) {
    const TSetupState& setup = SetupState();
    const TLensSettings* s = setup.Settings;
    const std::int32_t t = setup.CurrentFrame;
    switch (key) {
    case VK_SPACE:
        OnPlayerCommand(p, p.Playing ? kPlayerStopId : kPlayerPlayId, BN_CLICKED);
        return true;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: {
        // Moving the current frame by hand ends playing, as a click on Stop would.
        if (p.Playing) OnPlayerCommand(p, kPlayerStopId, BN_CLICKED);
        const std::int32_t start = s ? s->PlayStart : 0, end = s ? s->PlayEnd : setup.ClipLength;
        // Home and End go to the ends of the play range, not of the clip as the First and Last
        // buttons do. Left and Right may give -1 or one past the end, which GoTo clamps.
        GoTo(p, key == VK_HOME ? start : key == VK_END ? end : key == VK_LEFT ? t - 1 : t + 1);
        return true;
    }
    default: return false;
    }
}

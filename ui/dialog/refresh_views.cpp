// RefreshViews: the one refresh operation every view calls after a change.
#include <algorithm>

#include "params/catalogue.h"
#include "params/tracks.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_links.h"
#include "ui/dialog/setup_views.h"
#include "ui/timeline/param_row.h"
#include "params/refresh_flags.h"

namespace {

// RDW_UPDATENOW makes the tree paint before this returns; RDW_NOCHILDREN leaves its child windows
// out.
void RepaintTimelineTree() {
    if (TMyTree* tree = SetupState().TimelineTree)
        RedrawWindow(tree->Window, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
}

// Slots whose window has no row behind it are skipped, so a partly filled array is fine.
void RefreshRows(HWindow (&rows)[kSetupParamCount]) {
    for (HWindow window : rows)
        if (TParamRow* row = ParamRowOf(window)) RefreshRow(*row);
}

// Drops the cached frames that a change of `index` at the current frame can affect.
void DropAffectedFrames(TPlayerState& player, int index) {
    const TSetupState& state = SetupState();
    const TSetupViewLinks& links = SetupViewLinks();
    const TParamTrack& track = TrackAt(*state.Settings, index);
    const int t = state.CurrentFrame;
    const int length = state.ClipLength;
    // Without active keyframes one value holds for the whole clip, so no cached frame can be kept.
    if (!(track.Animatable && track.KeyframingOn)) {
        if (links.DropAllFrames) links.DropAllFrames(player);
        return;
    }
    const auto before = [&](int f) { return PreviousKeyTime(track, f); };
    const auto after = [&](int f) { return NextKeyTime(track, f); };
    int first = 0;
    int last = 0;
    // A neighbour that is not strictly beyond t counts as no key on that side, and the range runs
    // to the clip's edge. If t is 20, before(t) 10 and after(t) 30, linear drops 10 to 30 and hold
    // drops 20 to 30, since a held value only acts forwards.
    switch (track.Interpolation) {
    case kInterpLinear:
        first = before(t) < t ? before(t) : 0;
        last = t < after(t) ? after(t) : length;
        break;
    case kInterpHold:
        first = t;
        last = t < after(t) ? after(t) : length;
        break;
    // A spline segment also bends with the keys next to its ends, so the range reaches two keys
    // out each way.
    case kInterpSpline:
        first = before(before(t)) < t ? before(before(t)) : 0;
        last = t < after(after(t)) ? after(after(t)) : length;
        break;
    default: return;
    }
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    first = std::clamp(first, 0, std::max(0, length));
    last = std::clamp(last, 0, std::max(0, length));
    if (links.DropFrames) links.DropFrames(player, first, last);
}

} // namespace

// Pass -1 as index when no single parameter changed. Cached frames are dropped before the frame is
// shown, so the player is not asked to show a stale picture.
void RefreshViews(int index, int flags) {
    TSetupState& state = SetupState();
    const TSetupViewLinks& links = SetupViewLinks();
    const bool validIndex = index >= 0 && index < kParamCount;
    if (validIndex) {
        const int kind = ParamInfo(index).Kind;
        // Runs whatever the flags say, because choices and flags can decide which rows exist for
        // the user.
        if (kind == kKindChoice || kind == kKindFlag) UpdateRowVisibility();
    }
    if ((flags & kRefreshDropAll) && state.Player && links.DropAllFrames) links.DropAllFrames(*state.Player);
    if ((flags & kRefreshDropAffected) && validIndex && state.Player && state.Settings)
        DropAffectedFrames(*state.Player, index);
    if ((flags & kRefreshShowFrame) && state.Player && links.ShowFrame) links.ShowFrame(*state.Player, state.CurrentFrame);
    if (flags & kRefreshTimelineView) {
        if (state.Timeline && links.RefreshTimeline) links.RefreshTimeline(*state.Timeline, 0);
        RepaintTimelineTree();
    }
    if (flags & kRefreshTimelineFull) {
        if (state.Timeline && links.RefreshTimeline) links.RefreshTimeline(*state.Timeline, 1);
        RepaintTimelineTree();
        // The nested call passes -1, so it skips the visibility update and the per-parameter drop.
        RefreshViews(-1, kRefreshRows);
    }
    if (flags & kRefreshParamRows) RefreshRows(state.ParamRows);
    if (flags & kRefreshTimelineRows) {
        RefreshRows(state.TimelineRows);
        RepaintTimelineTree();
    }
    if (flags & kRefreshUndoRedo) UpdateUndoRedoButtons();
}

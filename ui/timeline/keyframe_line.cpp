// The keyframe line of a keyframe-mode row: mappings, HitKeyframe and the
// mouse gestures (moving a keyframe, dragging its value, moving the current
// frame, double click). Every change is one edit gesture of the history.
#include "ui/timeline/keyframe_line.h"
#include "ui/timeline/pixel_coord.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "params/tracks.h"
#include "platform/gui/controls.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_links.h"
#include "ui/dialog/setup_views.h"
#include "params/refresh_flags.h"

namespace {

constexpr double kValueDragLimit = 9999999.0;
constexpr int kMarkerMiddle = 12;

double ViewStart() {
    const TSetupState& state = SetupState();
    const TSetupViewLinks& links = SetupViewLinks();
    return state.Timeline && links.TimelineViewStart ? links.TimelineViewStart(*state.Timeline) : 0.0;
}

double Scale() {
    const TSetupState& state = SetupState();
    const double s = state.Settings ? state.Settings->TimelineScale : 10.0;
    return s > 0 && std::isfinite(s) ? s : 10.0;
}

int Duration() { return std::max(0, static_cast<int>(SetupState().ClipLength)); }

int RowHeight(const TParamRow& row) {
    TGuiRect c;
    GetClientRect(row.Window, &c);
    return c.Height();
}

// The frame under the mouse as a whole frame, clamped.
int FrameUnder(const TParamRow& row, int x) {
    return static_cast<int>(std::clamp(RoundValue(LineXToFrame(row, x)), 0.0, double(Duration())));
}

int TruncFrameUnder(const TParamRow& row, int x) { return static_cast<int>(std::trunc(LineXToFrame(row, x))); }

void MoveCursor(int frame) {
    SetCurrentFrame(frame);
    RefreshViews(-1, kRefreshValue);
}

// The player's worker may be rendering from the record: every write to the
// track waits for the render lock (never held across a refresh).
template <typename TChange>
void WriteTrack(TChange change) {
    std::lock_guard lock(HostEntryState().RenderLock);
    change();
}

bool Keyframable(const TParamTrack& track) { return track.Animatable != 0; }

void Press(TParamRow& row, TParamTrack& track, TPoint p) {
    TSetupState& state = SetupState();
    SetCapture(row.Window);
    if (!Keyframable(track)) {
        MoveCursor(FrameUnder(row, p.x));
        return;
    }
    SetCurrentFrame(TruncFrameUnder(row, p.x));
    if (!track.KeyframingOn) {
        // Only the current frame moved: no value changed, so the player keeps its frames.
        RefreshViews(-1, kRefreshValue);
    } else if (HitKeyframe(row, p, false, kHitTolerance, true)) {
        BeginRowGesture(row);
        row.MovingKey = 1;
        row.MoveAnchorX = p.x;
        row.MoveAnchorFrame = state.CurrentFrame;
        row.MovingValue = EvaluateTrack(track, state.CurrentFrame);
        WriteTrack([&] { DeleteKeyAt(track, state.CurrentFrame); });
        row.TrackCopy = track;
        RefreshViews(row.ParamIndex, kRefreshValue);
    } else if (track.Kind != kKindColour && HitKeyframe(row, p, true, kHitTolerance, true)) {
        BeginRowGesture(row);
        row.DraggingValue = 1;
        RefreshViews(-1, kRefreshValue);
    } else {
        MoveCursor(TruncFrameUnder(row, p.x));
    }
}

void Drag(TParamRow& row, TParamTrack& track, TPoint p, bool leftHeld) {
    TSetupState& state = SetupState();
    if (row.MovingKey) {
        // The key follows the pointer by whole frames from where it was grabbed, so a
        // click without motion (or a stray move event) leaves it where it was.
        const double moved = (p.x - row.MoveAnchorX) / Scale();
        SetCurrentFrame(static_cast<int>(std::clamp(RoundValue(row.MoveAnchorFrame + moved), 0.0, double(Duration()))));
        // Shown at its new frame to the other views; the line paints it from MovingValue.
        WriteTrack([&] { SetTrackValue(track, row.MovingValue, state.CurrentFrame); });
        RefreshViews(row.ParamIndex, kRefreshValue);
        WriteTrack([&] { track = row.TrackCopy; });
        InvalidateRect(row.Window, nullptr, false);
    } else if (row.DraggingValue) {
        const double v = std::clamp(LineYToValue(row, track, p.y, RowHeight(row)), -kValueDragLimit, kValueDragLimit);
        WriteTrack([&] { SetTrackValue(track, v, state.CurrentFrame); });
        RefreshViews(row.ParamIndex, kRefreshValue);
    } else if (leftHeld && GetCapture() == row.Window && p.x >= row.LineLeft) {
        const int f = FrameUnder(row, p.x);
        if (f != state.CurrentFrame) MoveCursor(f);
    }
}

void Release(TParamRow& row, TParamTrack& track, TPoint p) {
    TSetupState& state = SetupState();
    const bool captured = GetCapture() == row.Window;
    if (track.KeyframingOn || !Keyframable(track)) {
        if (row.DraggingValue) {
            row.DraggingValue = 0;
            EndRowGesture(row);
            RefreshViews(row.ParamIndex, kRefreshValue);
        } else if (row.MovingKey) {
            row.MovingKey = 0;
            // A keyframe already at that frame takes the moved value.
            WriteTrack([&] { SetTrackValue(track, row.MovingValue, state.CurrentFrame); });
            EndRowGesture(row);
            RefreshViews(row.ParamIndex, kRefreshValue);
        } else if (captured) {
            RefreshViews(-1, kRefreshValue);
        }
    } else if (captured) {
        MoveCursor(static_cast<int>(std::clamp(std::trunc(LineXToFrame(row, p.x)), 0.0, double(Duration()))));
    }
    // Last, so that the capture change finds the gesture already ended.
    if (captured) ReleaseCapture();
}

void DoubleClick(TParamRow& row, TParamTrack& track, TPoint p) {
    if (!row.RowEnabled || row.MovingKey || row.DraggingValue) return;
    if (!Keyframable(track)) {
        MoveCursor(FrameUnder(row, p.x));
        return;
    }
    if (track.KeyframingOn && !HitKeyframe(row, p, false, kHitTolerance, true)) {
        if (p.y >= kMarkerStrip) return;
        SetCurrentFrame(FrameUnder(row, p.x));
        BeginRowGesture(row);
        const int t = SetupState().CurrentFrame;
        WriteTrack([&] { SetTrackValue(track, EvaluateTrack(track, t), t); });
        EndRowGesture(row);
        RefreshViews(row.ParamIndex, kRefreshValue);
    } else if (track.Kind != kKindChoice && track.Kind != kKindFlag) {
        BeginRowGesture(row);
        if (EditValue(row, SetupState().CurrentFrame)) RefreshViews(row.ParamIndex, kRefreshValue);
        EndRowGesture(row);
    }
}

} // namespace

double LineFrameToX(const TParamRow& row, double frame) {
    return (frame - ViewStart()) * Scale() + row.LineLeft + kLineInset;
}

double LineXToFrame(const TParamRow& row, double x) {
    const double f = (x - row.LineLeft - kLineInset) / Scale() + ViewStart();
    return f <= 0 ? 0.0 : std::min(f, double(Duration()));
}

double LineValueToY(const TParamRow& row, const TParamTrack& track, double v, int h) {
    const double m = row.ValueMargin;
    const double span = track.MaxValue - track.MinValue;
    const double f = span != 0 ? (v - track.MinValue) / span : 0.5;
    return h - (m + f * (h - kMarkerStrip - 2 * m));
}

double LineYToValue(const TParamRow& row, const TParamTrack& track, double y, int h) {
    const double m = row.ValueMargin;
    const double area = std::max(1.0, h - kMarkerStrip - 2 * m);
    // The exact inverse of LineValueToY, so a value drag does not jump by the margin.
    const double v = track.MinValue + (1 - (y - kMarkerStrip - m) / area) * (track.MaxValue - track.MinValue);
    if (track.Kind == kKindAngle) return v;
    return std::clamp(v, std::min(track.MinValue, track.MaxValue), std::max(track.MinValue, track.MaxValue));
}

bool HitKeyframe(TParamRow& row, TPoint point, bool checkValue, int tolerance, bool moveCursor) {
    const TParamTrack* track = RowTrack(row);
    if (!track || !track->KeyframingOn || !row.RowEnabled || ValidKeyCount(*track) == 0) return false;
    // The nearest marker as drawn, within the same reach on either side of it.
    int k = 0;
    double nearest = tolerance + 1.0;
    for (int i = 0; i < ValidKeyCount(*track); ++i) {
        const double d = std::abs(double(PixelCoord(LineFrameToX(row, track->KeyTime[i]))) - point.x);
        if (d < nearest) {
            nearest = d;
            k = track->KeyTime[i];
        }
    }
    if (nearest > tolerance) return false;
    const double y = checkValue ? LineValueToY(row, *track, EvaluateTrack(*track, k), RowHeight(row)) : kMarkerMiddle;
    if (std::abs(point.y - y) > tolerance) return false;
    if (moveCursor) SetCurrentFrame(k);
    return true;
}

bool KeyframeLineMouse(TParamRow& row, unsigned msg, WParam wp, TPoint p) {
    TParamTrack* track = RowTrack(row);
    if (!row.KeyframeMode || !track) return false;
    const bool onLine = p.x >= row.LineLeft && p.x < row.LineRight;
    const bool gesture = GetCapture() == row.Window;
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (!onLine) return false;
        Press(row, *track, p);
        return true;
    case WM_MOUSEMOVE:
        if (!gesture) return false;
        Drag(row, *track, p, (wp & MK_LBUTTON) != 0);
        return true;
    case WM_LBUTTONUP:
        if (!gesture && !onLine) return false;
        Release(row, *track, p);
        return true;
    case WM_LBUTTONDBLCLK:
        if (!onLine) return false;
        DoubleClick(row, *track, p);
        return true;
    case WM_RBUTTONUP:
        if (!onLine) return false;
        if (track->Kind != kKindChoice && track->Kind != kKindFlag) ShowKeyframeMenu(row, p);
        return true;
    case WM_CAPTURECHANGED:
        // Losing the mouse ends a gesture as a release would.
        if (row.MovingKey || row.DraggingValue) Release(row, *track, p);
        return true;
    default: return false;
    }
}

// Painting of a row's keyframe line: background, value curve (or colour band),
// keyframe markers shaped by the interpolation, value dots and the current frame.
#include <algorithm>
#include <cmath>

#include "params/tracks.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_state.h"
#include "ui/timeline/keyframe_line.h"
#include "ui/timeline/pixel_coord.h"

namespace {

// Draws a row's keyframe line in layers, back to front: background, value curve or colour band,
// keyframe markers, then the current frame. The drawing works from a local copy of the track, so a
// key being dragged can be shown at the current frame without touching the record. LineFrameToX
// and LineXToFrame convert between frames and columns, and EvaluateTrack supplies the values in
// between. The clip set near the start must be put back at the end, so leave early only before it
// is set.
constexpr int kMarkerTop = 5, kMarkerBottom = 15, kMarkerHalf = 5;

// Anything but hold and spline gets the diamond, so an unexpected number still draws a marker. For
// x = 100 the diamond's tips are at 95 and 105, with its middle at y = 10.
void Marker(TCanvas& c, int x, int interpolation) {
    switch (interpolation) {
    case kInterpHold: c.Rectangle(x - kMarkerHalf, kMarkerTop, x + kMarkerHalf + 1, kMarkerBottom + 1); break;
    case kInterpSpline: c.Ellipse(x - kMarkerHalf, kMarkerTop, x + kMarkerHalf + 1, kMarkerBottom + 1); break;
    default: {
        const int mid = (kMarkerTop + kMarkerBottom) / 2;
        const TPoint pts[4] = {{x, kMarkerTop}, {x + kMarkerHalf, mid}, {x, kMarkerBottom}, {x - kMarkerHalf, mid}};
        c.Polygon(pts, 4);
        break;
    }
    }
}

int Px(double x) { return PixelCoord(x); }

} // namespace

void PaintKeyframeLine(const TParamRow& row, TCanvas& canvas, int h) {
    const TParamTrack* stored = RowTrack(row);
    if (!stored || row.LineRight <= row.LineLeft) return;
    // While a keyframe moves the record holds it without that key; show it where it would land.
    TParamTrack track = *stored;
    if (row.MovingKey) SetTrackValue(track, row.MovingValue, SetupState().CurrentFrame);

    const TDrawResources& res = DrawResources();
    const int left = row.LineLeft, right = row.LineRight;
    const int d = std::max(0, static_cast<int>(SetupState().ClipLength));
    // The extra column keeps the last frame inside the loops, which stop before clipEnd: a last
    // frame at x = 300 gives 301.
    const int clipEnd = std::min(right, Px(LineFrameToX(row, d)) + 1);
    const int clipStart = std::max(left, Px(LineFrameToX(row, 0)));
    // With the default margin of 4 the value area needs 29 pixels, the same height at which
    // LayoutRowControls shows the slider.
    const bool valueArea = h > 2 * row.ValueMargin + kMarkerStrip;
    const TGuiRect previousClip = canvas.IntersectClip({left, 0, right, h});
    canvas.FillRect({left, 0, right, h}, res.FaceBrush);
    canvas.FillRect({clipStart, 0, clipEnd, kMarkerStrip}, res.VeryLightBlueBrush);
    if (valueArea) canvas.FillRect({clipStart, kMarkerStrip, clipEnd, h}, res.WhiteBrush);
    canvas.SelectPen(res.GrayTextPen);
    canvas.MoveTo(left, 0);
    canvas.LineTo(left, h);
    if (valueArea) {
        canvas.MoveTo(left, kMarkerStrip);
        canvas.LineTo(right, kMarkerStrip);
    }

    // Keyframing that is on but has no valid key is drawn as a constant.
    const bool keyed = track.KeyframingOn && ValidKeyCount(track) > 0;
    if (valueArea) {
        if (track.Kind == kKindColour) {
            // A colour has no height: its band shows the colours over time.
            for (int x = clipStart; x < clipEnd; ++x) {
                const double v = EvaluateTrack(track, LineXToFrame(row, x));
                // Clamped before the cast, because a value outside the integer type's range has no
                // defined conversion.
                const auto c = static_cast<TColor>(std::clamp(v, 0.0, 16777215.0));
                for (int y = kMarkerStrip + 1 + row.ValueMargin; y < h - row.ValueMargin; ++y) canvas.SetPixel(x, y, c);
            }
        } else {
            canvas.SelectPen(row.RowEnabled ? res.DarkBluePen : res.GrayTextPen);
            if (!keyed) {
                const int y = Px(LineValueToY(row, track, track.Value, h));
                canvas.MoveTo(clipStart, y);
                canvas.LineTo(clipEnd, y);
            } else {
                bool first = true;
                for (int x = clipStart; x < clipEnd; ++x) {
                    const int y = Px(LineValueToY(row, track, EvaluateTrack(track, LineXToFrame(row, x)), h));
                    // The first point only moves the pen; otherwise a stray line would run in from
                    // the end of the separator.
                    if (first) canvas.MoveTo(x, y);
                    else canvas.LineTo(x, y);
                    first = false;
                }
            }
        }
    }

    if (keyed) {
        canvas.SelectPen(row.RowEnabled ? res.ButtonTextPen : res.GrayTextPen);
        for (int i = 0; i < ValidKeyCount(track); ++i) {
            const double kx = LineFrameToX(row, track.KeyTime[i]);
            // Markers up to half a width outside are still drawn, and the clip cuts them at the
            // edge.
            if (kx < left - kMarkerHalf || kx > right + kMarkerHalf) continue;
            const int x = Px(kx);
            canvas.SelectBrush(row.RowEnabled ? res.LightBlueBrush : res.FaceBrush);
            Marker(canvas, x, track.Interpolation);
            if (valueArea && track.Kind != kKindColour) {
                // Evaluating the track at the key's own time puts the dot exactly on the drawn
                // curve.
                const int y = Px(LineValueToY(row, track, EvaluateTrack(track, track.KeyTime[i]), h));
                canvas.SelectBrush(row.RowEnabled ? res.LightBlueBrush : res.FaceBrush);
                canvas.Ellipse(x - 2, y - 2, x + 3, y + 3);
            }
        }
    }

    const double tx = LineFrameToX(row, SetupState().CurrentFrame);
    if (tx >= left && tx < right) {
        canvas.SelectPen(GetStockPen(TStockPen::Black));
        canvas.MoveTo(Px(tx), 0);
        canvas.LineTo(Px(tx), h);
    }
    canvas.SetClip(previousClip);
}

// "TimeLineItems": the row's own drawing (name, range labels) and the
// pictures of its keyframe buttons.
#include <algorithm>
#include <cstdio>
#include <string>

#include "params/catalogue.h"
#include "params/tracks.h"
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_state.h"
#include "ui/timeline/keyframe_line.h"
#include "ui/timeline/param_row.h"

namespace {

// Draws a parameter row and its small keyframe buttons from the row's state and its track.
// PaintParamRow composes background, name, range labels and keyframe line in an off-screen bitmap
// and copies it to the target in one step. NameRight tells it how much room the name has, and
// RangeLabel formats the limits. DrawRowButton works separately, painting straight into the canvas
// of a draw item and choosing the picture by control identifier. Both look the track up anew
// through RowTrack and cope with a row that has none.
std::string RangeLabel(const TParamTrack& track, double v) {
    char text[64];
    // An integer track rounds first, because the cast alone would cut 2.9 down to 2. A text longer
    // than the buffer is cut at 63 characters.
    if (track.Kind == kKindInteger) std::snprintf(text, sizeof text, "%d", static_cast<int>(RoundValue(v)));
    else std::snprintf(text, sizeof text, "%0.2f", v);
    return text;
}

// Left edge of the first control after the name.
int NameRight(const TParamRow& row) {
    // With no visible control on the first line, the name may run up to ControlsRight.
    int right = row.ControlsRight;
    for (HWindow control : {row.ValueEdit, row.RevolutionsEdit, row.Choice, row.LoadButton, row.Check, row.Color,
                            row.KeyframingButton}) {
        // Controls that were not created or are hidden take no room from the name.
        if (!control || !(GetWindowStyle(control) & WS_VISIBLE)) continue;
        TGuiRect r;
        GetWindowRect(control, &r);
        // Window rectangles are in screen coordinates, so the corner is converted before it is
        // compared with positions in the row.
        TPoint p{r.left, r.top};
        ScreenToClient(row.Window, &p);
        // Only controls starting in the top 20 pixels share the line with the name. In a tall row,
        // those placed lower do not shorten it.
        if (p.y < 20) right = std::min(right, p.x);
    }
    return right;
}

} // namespace

void PaintParamRow(TParamRow& row, TCanvas& target) {
    const TDrawResources& res = DrawResources();
    TGuiRect client;
    GetClientRect(row.Window, &client);
    // A collapsed row can have an empty client area, so the bitmap gets at least one pixel each
    // way.
    TBitmap buffer(std::max(1, client.Width()), std::max(1, client.Height()));
    TCanvas canvas(&buffer);
    canvas.FillRect(client, res.LightFaceBrush);
    const TParamTrack* track = RowTrack(row);
    // A row without a track still gets its background, so no old pixels stay on screen.
    if (track) {
        const int a = row.ControlsRight;
        const int h = client.Height();
        canvas.SelectFont(res.RowFont);
        canvas.SetBkMode(TRANSPARENT);
        canvas.SetTextColor(GetSysColor(row.RowEnabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        const unsigned line = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        canvas.DrawText(ParamInfo(row.ParamIndex).Name, {2, 0, NameRight(row) - 2, 20}, DT_LEFT | DT_END_ELLIPSIS | line);
        if (track->Kind == kKindAngle) canvas.DrawText("x", {a - 123, 1, a - 118, 19}, DT_CENTER | line);
        const bool ranged = track->Kind == kKindNumber || track->Kind == kKindInteger || track->Kind == kKindAngle;
        // The limits are written below the 20 pixel control line. With h = 100 the maximum takes y
        // 20 to 40 and the minimum 80 to 100.
        if (ranged && h > 28) {
            canvas.DrawText(RangeLabel(*track, track->MaxValue), {a - 64, 20, a - 2, 40}, DT_RIGHT | line);
            canvas.DrawText(RangeLabel(*track, track->MinValue), {a - 64, h - 20, a - 2, h}, DT_RIGHT | line);
        }
        // Goes into the same buffer after the background fill, which would otherwise wipe it out.
        if (row.KeyframeMode) PaintKeyframeLine(row, canvas, h);
    }
    target.DrawBitmap(0, 0, buffer);
}

void DrawRowButton(const TParamRow& row, const TDrawItemStruct& item) {
    if (!item.hdc) return;
    const TDrawResources& res = DrawResources();
    TCanvas& c = *item.hdc;
    const TGuiRect r = item.rcItem;
    const TParamTrack* track = RowTrack(row);
    const bool enabled = !(item.itemState & ODS_DISABLED);
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    // A pressed button moves its picture one pixel right and down; cx and cy carry this shift into
    // every shape below.
    const int shift = pressed ? 1 : 0;
    c.FillRect(r, res.LightFaceBrush);
    HPen ink = enabled ? res.ButtonTextPen : res.GrayTextPen;
    c.SelectPen(ink);
    const int cx = (r.left + r.right) / 2 + shift;
    const int cy = (r.top + r.bottom) / 2 + shift;

    switch (item.ctlId) {
    case kRowKeyframingId: {
        // A stopwatch, its face tinted while keyframing is on.
        const bool on = track && track->KeyframingOn;
        // In a 20 x 20 button d is min(20, 18) - 2 = 16, so the unpressed face starts at y = 3 and
        // leaves room above for the knob.
        const int d = std::min(r.Width(), r.Height() - 2) - 2;
        const int left = cx - d / 2, top = r.bottom - d - 1 + shift;
        c.SelectBrush(on && enabled ? res.LightBlueBrush : res.WhiteBrush);
        c.Ellipse(left, top, left + d, top + d);
        c.MoveTo(cx - 1, top - 2);
        c.LineTo(cx + 2, top - 2);
        c.MoveTo(cx, top - 1);
        c.LineTo(cx, top + 1);
        const int mid = top + d / 2;
        // Two hands from the centre, one pointing up and one to the right.
        c.MoveTo(cx, mid);
        c.LineTo(cx, top + 2);
        c.MoveTo(cx, mid);
        c.LineTo(cx + d / 2 - 2, mid);
        break;
    }
    case kRowPreviousKeyId:
    case kRowNextKeyId: {
        const bool next = item.ctlId == kRowNextKeyId;
        // Half the arrow's height, and also its whole length from base to tip. In a 20 x 20 button
        // it is 10, so a right arrow runs from x = 5 to x = 15.
        const int half = std::min(r.Width() - 2, r.Height() / 2);
        const int tip = next ? cx + half / 2 : cx - half / 2;
        const int base = next ? cx - half / 2 : cx + half / 2;
        const TPoint pts[3] = {{base, cy - half}, {base, cy + half}, {tip, cy}};
        c.SelectBrush(enabled ? res.LightBlueBrush : res.LightFaceBrush);
        c.Polygon(pts, 3);
        break;
    }
    case kRowAddDeleteKeyId: {
        // A diamond, filled when a key sits at the current frame.
        const bool atKey = track && HasKeyAt(*track, SetupState().CurrentFrame);
        // The diamond's reach from its centre, one pixel short of the edge: 9 in a 20 x 20 button.
        const int s = std::min(r.Width(), r.Height()) / 2 - 1;
        const TPoint pts[4] = {{cx, cy - s}, {cx + s, cy}, {cx, cy + s}, {cx - s, cy}};
        c.SelectBrush(atKey && enabled ? res.LightBlueBrush : res.WhiteBrush);
        c.Polygon(pts, 4);
        break;
    }
    default: break;
    }
    // Drawn last so that the picture cannot cover the sunken edge.
    if (pressed) c.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT);
}

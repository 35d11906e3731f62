// "Scale TrackBar": zoom-out button, slider, zoom-in button.
#include "ui/timeline/zoom_bar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/draw_resources.h"

namespace {

// Draws and runs a slider with a button at either end that picks a zoom scale. ZoomBarProc turns
// mouse input into a linear position between ScaleMin and ScaleMax, and SetPosition stores it,
// repaints and notifies the parent. ZoomScaleAt and ZoomPositionOf convert between that position
// and the scale. The state is allocated in WM_CREATE, hangs on the window's user data and is freed
// in WM_NCDESTROY; painting and hit testing both take their layout from Geometry.
constexpr int kThumbWidth = 9;

// Client pixels. TrackLeft and TrackRight bound the centre of the thumb, not its edges.
struct TZoomGeometry {
    int ButtonWidth, TrackLeft, TrackRight, Height;
};

TZoomGeometry Geometry(HWindow hwnd) {
    TGuiRect c;
    GetClientRect(hwnd, &c);
    const int bw = static_cast<int>(1.61 * c.Height());
    // Half a thumb plus two pixels stays free beside each button. A 200 by 20 bar gets 32 pixel
    // buttons and a track from 38 to 162.
    return {bw, bw + kThumbWidth / 2 + 2, c.Width() - bw - kThumbWidth / 2 - 2, c.Height()};
}

int ThumbX(const TZoomBarState& bar, const TZoomGeometry& g) {
    const double span = bar.ScaleMax - bar.ScaleMin;
    // An empty range puts the thumb at the left end instead of dividing by zero.
    const double f = span > 0 ? (bar.ScalePos - bar.ScaleMin) / span : 0.0;
    return g.TrackLeft + static_cast<int>(std::lround(f * (g.TrackRight - g.TrackLeft)));
}

// User input changes the position through here. The new value is stored before the parent is
// notified, so a handler that calls ZoomBarScale sees it. Pushing on at either end changes nothing
// and sends nothing.
void SetPosition(TZoomBarState& bar, double p) {
    p = std::clamp(p, bar.ScaleMin, bar.ScaleMax);
    if (p == bar.ScalePos) return;
    bar.ScalePos = p;
    InvalidateRect(bar.Window, nullptr, false);
    NotifyParent(bar.Window, kZoomChanged);
}

void PositionFromX(TZoomBarState& bar, int x) {
    const TZoomGeometry g = Geometry(bar.Window);
    // At least 1, so a bar too narrow for a track cannot cause a division by zero. An x outside
    // the track is clamped by SetPosition.
    const int w = std::max(1, g.TrackRight - g.TrackLeft);
    SetPosition(bar, bar.ScaleMin + (bar.ScaleMax - bar.ScaleMin) * double(x - g.TrackLeft) / w);
}

void AddTip(HWindow bar, HWindow tooltip, const TGuiRect& area, std::uintptr_t id, const char* text) {
    TToolInfo info;
    // TTF_SUBCLASS lets the tooltip watch the bar's mouse messages itself, so ZoomBarProc need not
    // relay them.
    info.flags = TTF_SUBCLASS;
    info.hwnd = bar;
    info.id = id;
    info.rect = area;
    info.text = text;
    SendMessage(tooltip, TTM_ADDTOOL, 0, reinterpret_cast<LParam>(&info));
}

void DrawButton(TCanvas& c, const TGuiRect& r, bool zoomIn, bool pressed, bool enabled) {
    const TDrawResources& res = DrawResources();
    c.FillRect(r, res.FaceBrush);
    c.DrawEdge(r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const int s = pressed ? 1 : 0;
    const int cx = (r.left + r.right) / 2 + s, cy = (r.top + r.bottom) / 2 + s;
    c.SelectPen(enabled ? res.ButtonTextPen : res.GrayTextPen);
    c.MoveTo(cx - 3, cy);
    c.LineTo(cx + 4, cy);
    if (zoomIn) {
        c.MoveTo(cx, cy - 3);
        c.LineTo(cx, cy + 4);
    }
}

void Paint(TZoomBarState& bar, TCanvas& target) {
    const TDrawResources& res = DrawResources();
    TGuiRect c;
    GetClientRect(bar.Window, &c);
    // Everything is drawn off screen and copied in one go, which together with the handled
    // WM_ERASEBKGND avoids flicker. The bitmap is at least 1 by 1 even for an empty client area.
    TBitmap buffer(std::max(1, c.Width()), std::max(1, c.Height()));
    TCanvas canvas(&buffer);
    const TZoomGeometry g = Geometry(bar.Window);
    const bool enabled = bar.ScaleMax > bar.ScaleMin;
    canvas.FillRect(c, res.FaceBrush);
    DrawButton(canvas, {0, 0, g.ButtonWidth, g.Height}, false, bar.Pressed == 1, enabled);
    DrawButton(canvas, {c.right - g.ButtonWidth, 0, c.right, g.Height}, true, bar.Pressed == 2, enabled);
    const int mid = g.Height / 2;
    TGuiRect groove{g.TrackLeft - 2, mid - 2, g.TrackRight + 2, mid + 2};
    canvas.DrawEdge(groove, EDGE_SUNKEN, BF_RECT);
    const int x = ThumbX(bar, g);
    // The right edge is exclusive: x - 4 to x + 5 makes the nine pixels of kThumbWidth.
    TGuiRect thumb{x - kThumbWidth / 2, 1, x + kThumbWidth / 2 + 1, g.Height - 1};
    canvas.FillRect(thumb, enabled ? res.FaceBrush : res.LightFaceBrush);
    canvas.DrawEdge(thumb, EDGE_RAISED, BF_RECT);
    target.DrawBitmap(0, 0, buffer);
}

} // namespace

// Equal steps of the position multiply the scale by equal factors. For 1 to 16, the middle
// position 8.5 gives 16^0.5 = 4.
double ZoomScaleAt(double p, double scaleMin, double scaleMax) {
    // Written as negations so that NaN limits are caught too; the power and the logarithm need a
    // positive minimum.
    if (!(scaleMax > scaleMin) || !(scaleMin > 0)) return scaleMin;
    const double s = scaleMin * std::pow(scaleMax / scaleMin, (p - scaleMin) / (scaleMax - scaleMin));
    // Rounding in pow could land just outside the range.
    return std::clamp(s, scaleMin, scaleMax);
}

double ZoomPositionOf(double scale, double scaleMin, double scaleMax) {
    if (!(scaleMax > scaleMin) || !(scaleMin > 0)) return scaleMin;
    scale = std::clamp(scale, scaleMin, scaleMax);
    // For 1 to 16, scale 4 gives 1 + 15 * log 4 / log 16 = 8.5.
    const double p = scaleMin + (scaleMax - scaleMin) * std::log(scale / scaleMin) / std::log(scaleMax / scaleMin);
    return std::clamp(p, scaleMin, scaleMax);
}

TZoomBarState* ZoomBarOf(HWindow window) {
    // The class check guards the cast, since other window classes may keep something else in their
    // user data.
    if (!window || GetWindowClassName(window) != kZoomBarClass) return nullptr;
    return reinterpret_cast<TZoomBarState*>(GetWindowUserData(window));
}

// Does not notify the parent, unlike a change by the user. The clamped scale is returned even if
// the window is no zoom bar. A maximum below the minimum collapses the range to the minimum.
double SetZoomRange(HWindow window, double scaleMin, double scaleMax, double scale) {
    const double clamped = std::clamp(scale, scaleMin, std::max(scaleMin, scaleMax));
    if (TZoomBarState* bar = ZoomBarOf(window)) {
        bar->ScaleMin = scaleMin;
        bar->ScaleMax = std::max(scaleMin, scaleMax);
        bar->ScalePos = ZoomPositionOf(clamped, bar->ScaleMin, bar->ScaleMax);
        InvalidateRect(window, nullptr, false);
    }
    return clamped;
}

double ZoomBarScale(const TZoomBarState& bar) {
    // ScalePos shares the limits of the scale but is not a scale itself, so outside users need
    // this conversion.
    return ZoomScaleAt(bar.ScalePos, bar.ScaleMin, bar.ScaleMax);
}

void SetZoomBarToolTips(HWindow bar, HWindow tooltip) {
    if (!IsWindow(bar) || !IsWindow(tooltip)) return;
    SendMessage(tooltip, TTM_DELTOOL, 0, reinterpret_cast<LParam>(bar));
    const TZoomGeometry g = Geometry(bar);
    TGuiRect c;
    GetClientRect(bar, &c);
    AddTip(bar, tooltip, {0, 0, g.ButtonWidth, c.bottom}, 1, "Zoom Out Keyframe Line");
    AddTip(bar, tooltip, {g.ButtonWidth, 0, c.right - g.ButtonWidth, c.bottom}, 2, "Zoom Keyframe Line");
    AddTip(bar, tooltip, {c.right - g.ButtonWidth, 0, c.right, c.bottom}, 3, "Zoom In Keyframe Line");
}

LResult ZoomBarProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_CREATE) {
        // If the allocation fails, the window still opens, and later messages fall through to
        // DefWindowProc.
        auto* bar = new (std::nothrow) TZoomBarState;
        if (bar) bar->Window = hwnd;
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(bar));
        return 0;
    }
    auto* bar = reinterpret_cast<TZoomBarState*>(GetWindowUserData(hwnd));
    if (msg == WM_NCDESTROY) {
        // Cleared before the delete so that ZoomBarOf cannot return a freed state.
        SetWindowUserData(hwnd, 0);
        delete bar;
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    if (!bar) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        TPaintStruct ps;
        if (HCanvas dc = BeginPaint(hwnd, &ps)) Paint(*bar, *dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // The second press of a fast double click arrives as this message, so it counts as a further
    // step.
    case WM_LBUTTONDBLCLK: {
        const TPoint p = LParamToPoint(lp);
        const TZoomGeometry g = Geometry(hwnd);
        TGuiRect c;
        GetClientRect(hwnd, &c);
        // A fifth of the range in position is a constant factor in scale: for 1 to 32, each click
        // doubles or halves it.
        const double step = (bar->ScaleMax - bar->ScaleMin) * 0.2;
        // Capture keeps moves and the button release coming when the pointer leaves the bar.
        SetCapture(hwnd);
        if (p.x < g.ButtonWidth) {
            bar->Pressed = 1;
            SetPosition(*bar, bar->ScalePos - step);
        } else if (p.x >= c.right - g.ButtonWidth) {
            bar->Pressed = 2;
            SetPosition(*bar, bar->ScalePos + step);
        } else {
            bar->Pressed = 3;
            const int thumb = ThumbX(*bar, g);
            // Grabbing the thumb keeps the distance to its centre, so it doesn't jump: pressed at
            // 103 with the centre at 100, a move to 110 puts it at 107. A press elsewhere on the
            // track centres the thumb there.
            bar->DragOffset = std::abs(p.x - thumb) <= kThumbWidth / 2 ? p.x - thumb : 0;
            PositionFromX(*bar, p.x - bar->DragOffset);
        }
        // The pressed look must be drawn even when SetPosition found nothing to change.
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (bar->Pressed == 3 && GetCapture() == hwnd) PositionFromX(*bar, LParamToPoint(lp).x - bar->DragOffset);
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (bar->Pressed) {
            // Reset before ReleaseCapture, whose WM_CAPTURECHANGED re-enters this case and then
            // finds nothing to do. Losing the capture to another window ends the press the same
            // way.
            bar->Pressed = 0;
            InvalidateRect(hwnd, nullptr, false);
        }
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

// "My ScrollBar": arrows that repeat while held, a thumb with a grip at each
// end, and the start and end times written on the thumb.
#include "ui/timeline/range_scroll_bar.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "params/timecode.h"
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_state.h"

namespace {

// Runs a scroll bar whose thumb covers a range of frames rather than a single position. Geometry
// turns the stored range and the client size into pixels, and painting, hit testing and dragging
// all work from it. Press decides which part was hit and stores that in Dragging with an offset;
// Drag and the repeat timer then act on it until EndDrag resets it. Changes made by the user are
// stored first and then reported to the parent, while SetRangeScroll changes the range without a
// report.
constexpr int kGripWidth = 10;
constexpr std::uintptr_t kRepeatTimer = 1;

// Kept as a plain int in TRangeScrollState::Dragging, whose initial 0 has to remain kNone.
enum { kNone, kLeftArrow, kRightArrow, kThumb, kLeftGrip, kRightGrip };

// Computed afresh for each use and not stored, since the window size, the duration and the range
// can change in between.
struct TBarGeometry {
    int A, Width, T;
    double Left, Right; ///< thumb ends
};

// Both ends move over the same travel T, and MinThumb is added to the right one, so even a very
// short range leaves a thumb wide enough to grab. Example: 520 x 20 pixels with MinThumb 100 gives
// T = 520 - 40 - 100 = 380. For a duration of 380, the range 38 to 190 puts Left at 58 and Right
// at 310, and an end of 380 puts Right at 500, where the right arrow starts.
TBarGeometry Geometry(const TRangeScrollState& s) {
    TGuiRect c;
    GetClientRect(s.Window, &c);
    TBarGeometry g{};
    g.A = c.Height();
    g.Width = c.Width();
    // At least 1, because Drag divides by it even when the window is too narrow for arrows and
    // thumb.
    g.T = std::max(1, g.Width - 2 * g.A - s.MinThumb);
    const double d = std::max(1, s.Duration);
    g.Left = g.A + s.BarStart * g.T / d;
    g.Right = g.A + s.MinThumb + s.BarEnd * g.T / d;
    return g;
}

// The new range must already be in the state, since the timeline's handler reads BarStart and
// BarEnd from there.
void Notify(TRangeScrollState& s, unsigned code) {
    InvalidateRect(s.Window, nullptr, false);
    NotifyParent(s.Window, code);
}

// One frame left or right, keeping the length.
void Shift(TRangeScrollState& s, int by) {
    const int length = s.BarEnd - s.BarStart;
    // The last possible start leaves room for the whole length. With duration 100 and range 80 to
    // 95, a step of 15 gives 85 to 100, and a further step changes nothing and sends no report.
    const int start = std::clamp(s.BarStart + by, 0, std::max(0, s.Duration - length));
    if (start == s.BarStart) return;
    s.BarStart = start;
    s.BarEnd = start + length;
    Notify(s, kRangeMoved);
}

// Reverses the formula of Geometry, with DragOffset keeping the grabbed point under the mouse.
// Example: A = 20, T = 380 and duration 760. A thumb starting at frame 100 has its left end at 70;
// grabbed at 75 (offset 5) and moved to 85, it starts at (85 - 5 - 20) * 760 / 380 = 120.
void Drag(TRangeScrollState& s, int x) {
    const TBarGeometry g = Geometry(s);
    const double d = s.Duration;
    switch (s.Dragging) {
    case kThumb: {
        const int length = s.BarEnd - s.BarStart;
        int start = std::max(0, static_cast<int>(std::trunc((x - s.DragOffset - g.A) * d / g.T)));
        start = std::min(start, std::max(0, s.Duration - length));
        if (start == s.BarStart) return;
        s.BarStart = start;
        s.BarEnd = start + length;
        Notify(s, kRangeMoved);
        break;
    }
    case kLeftGrip: {
        // The start stays at least one frame before the end, and the end does not move.
        const int start = std::clamp(static_cast<int>(std::trunc((x - s.DragOffset - g.A) * d / g.T)), 0,
                                     std::max(0, s.BarEnd - 1));
        if (start == s.BarStart) return;
        s.BarStart = start;
        Notify(s, kRangeResized);
        break;
    }
    case kRightGrip: {
        // MinThumb comes off here because Geometry added it to the right end. The upper bound is
        // raised to BarStart + 1 when needed, as std::clamp requires ordered bounds.
        const int end = std::clamp(static_cast<int>(std::trunc((x - s.DragOffset - g.A - s.MinThumb) * d / g.T)),
                                   s.BarStart + 1, std::max(s.BarStart + 1, s.Duration));
        if (end == s.BarEnd) return;
        s.BarEnd = end;
        Notify(s, kRangeResized);
        break;
    }
    default: break;
    }
}

void Press(TRangeScrollState& s, TPoint p) {
    const TBarGeometry g = Geometry(s);
    // With the capture, moves and the button release still arrive when the mouse leaves the bar.
    SetCapture(s.Window);
    if (p.x < g.A || p.x >= g.Width - g.A) {
        s.Dragging = p.x < g.A ? kLeftArrow : kRightArrow;
        // The first step happens at once; the timer adds more after the longer delay if the arrow
        // is still held.
        Shift(s, s.Dragging == kLeftArrow ? -1 : 1);
        SetTimer(s.Window, kRepeatTimer, kArrowRepeatDelay);
    } else if (p.x >= g.Left && p.x < g.Left + kGripWidth) {
        s.Dragging = kLeftGrip;
        s.DragOffset = static_cast<int>(p.x - g.Left);
    } else if (p.x > g.Right - kGripWidth && p.x <= g.Right) {
        s.Dragging = kRightGrip;
        // Zero or negative, since the grip lies to the left of the thumb's right end.
        s.DragOffset = static_cast<int>(p.x - g.Right);
    } else if (p.x >= g.Left && p.x <= g.Right) {
        // Tested after the grips, because the thumb's span contains them too.
        s.Dragging = kThumb;
        s.DragOffset = static_cast<int>(p.x - g.Left);
    } else {
        // The track beside the thumb pages by the shown length.
        const int length = std::max(1, s.BarEnd - s.BarStart);
        // Dragging is not set here, so moving the mouse after a page step does not drag the thumb.
        Shift(s, p.x < g.Left ? -length : length);
    }
    InvalidateRect(s.Window, nullptr, false);
}

// Can run twice for one release: once through WM_CAPTURECHANGED and once from the button handler.
// A second run changes nothing.
void EndDrag(TRangeScrollState& s) {
    KillTimer(s.Window, kRepeatTimer);
    s.Dragging = kNone;
    InvalidateRect(s.Window, nullptr, false);
}

std::string TimeText(int frame) {
    const TSetupState& state = SetupState();
    // A rate is a fraction, such as 30000 / 1001 for about 29.97 frames per second. Without a
    // valid sample size it is 0.
    const double fps = state.RateSampleSize > 0 ? double(state.RateScale) / state.RateSampleSize : 0.0;
    if (state.Settings && state.Settings->FramesDisplay == 1) return std::to_string(frame);
    return FormatTimecode(frame, fps, kTimecodeHMSF);
}

void DrawArrow(TCanvas& c, const TGuiRect& r, bool right, bool pressed, bool enabled) {
    const TDrawResources& res = DrawResources();
    c.FillRect(r, res.FaceBrush);
    c.DrawEdge(r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const int s = pressed ? 1 : 0;
    const int cx = (r.left + r.right) / 2 + s, cy = (r.top + r.bottom) / 2 + s;
    const TPoint pts[3] = {{right ? cx - 2 : cx + 2, cy - 4}, {right ? cx - 2 : cx + 2, cy + 4}, {right ? cx + 2 : cx - 2, cy}};
    c.SelectPen(enabled ? res.ButtonTextPen : res.GrayTextPen);
    c.SelectBrush(enabled ? GetStockBrush(TStockBrush::Black) : res.FaceBrush);
    c.Polygon(pts, 3);
}

void Paint(TRangeScrollState& s, TCanvas& target) {
    const TDrawResources& res = DrawResources();
    TGuiRect c;
    GetClientRect(s.Window, &c);
    TBitmap buffer(std::max(1, c.Width()), std::max(1, c.Height()));
    TCanvas canvas(&buffer);
    const TBarGeometry g = Geometry(s);
    canvas.FillRect(c, res.LightFaceBrush);
    DrawArrow(canvas, {0, 0, g.A, c.bottom}, false, s.Dragging == kLeftArrow, s.BarStart > 0);
    DrawArrow(canvas, {c.right - g.A, 0, c.right, c.bottom}, true, s.Dragging == kRightArrow, s.BarEnd < s.Duration);
    // The right side of a rectangle is exclusive, so one is added to include the pixel at Right,
    // which Press also counts as thumb.
    const TGuiRect thumb{static_cast<int>(g.Left), 0, static_cast<int>(g.Right) + 1, c.bottom};
    canvas.FillRect(thumb, res.FaceBrush);
    canvas.DrawEdge(thumb, s.Dragging == kThumb ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // Grips: a few raised lines at each end.
    canvas.SelectPen(res.GrayTextPen);
    // Mirrored positions: the lines lie 3 and 6 pixels in from the first and from the last pixel
    // of the thumb.
    for (int x : {thumb.left + 3, thumb.left + 6, thumb.right - 7, thumb.right - 4}) {
        canvas.MoveTo(x, 4);
        canvas.LineTo(x, c.bottom - 4);
    }
    canvas.SelectFont(res.RowFont);
    canvas.SetBkMode(TRANSPARENT);
    canvas.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    const unsigned line = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    const TGuiRect text{thumb.left + kGripWidth, 0, thumb.right - kGripWidth, c.bottom};
    canvas.DrawText(TimeText(s.BarStart), text, DT_LEFT | line);
    canvas.DrawText(TimeText(s.BarEnd), text, DT_RIGHT | line);
    target.DrawBitmap(0, 0, buffer);
}

} // namespace

TRangeScrollState* RangeScrollOf(HWindow window) {
    // The user data is a TRangeScrollState only for this window class, so the class is checked
    // before the cast. The result can still be null if the state could not be allocated.
    if (!window || GetWindowClassName(window) != kRangeScrollBarClass) return nullptr;
    return reinterpret_cast<TRangeScrollState*>(GetWindowUserData(window));
}

void SetRangeScroll(HWindow window, int duration, double seconds, int barStart, int barEnd) {
    TRangeScrollState* s = RangeScrollOf(window);
    if (!s) return;
    // Each value bounds the next, so the order matters. With duration 100, a range of 50 to 30
    // becomes 50 to 50.
    s->Duration = std::max(1, duration);
    s->MinThumb = seconds >= 60 ? 150 : 100;
    s->BarStart = std::clamp(barStart, 0, s->Duration);
    s->BarEnd = std::clamp(barEnd, s->BarStart, s->Duration);
    // Only repaints. The parent calls this while handling the bar's own reports, and a report from
    // here would lead back into that handler.
    InvalidateRect(window, nullptr, false);
}

LResult RangeScrollProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_CREATE) {
        auto* s = new (std::nothrow) TRangeScrollState;
        if (s) s->Window = hwnd;
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(s));
        // Creation succeeds even without a state; the window then leaves its messages to
        // DefWindowProc.
        return 0;
    }
    auto* s = reinterpret_cast<TRangeScrollState*>(GetWindowUserData(hwnd));
    if (msg == WM_NCDESTROY) {
        // The pointer is cleared before the state is freed, so a later message cannot find it.
        SetWindowUserData(hwnd, 0);
        delete s;
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    if (!s) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    // Paint fills the whole client area from its buffer, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        TPaintStruct ps;
        if (HCanvas dc = BeginPaint(hwnd, &ps)) Paint(*s, *dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so fast clicking on an arrow does not lose steps.
    case WM_LBUTTONDBLCLK: Press(*s, LParamToPoint(lp)); return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) Drag(*s, LParamToPoint(lp).x);
        return 0;
    case WM_TIMER:
        if (wp == kRepeatTimer && (s->Dragging == kLeftArrow || s->Dragging == kRightArrow)) {
            // Setting the same timer again replaces the first long delay with the short repeat
            // interval.
            SetTimer(hwnd, kRepeatTimer, kArrowRepeatInterval);
            Shift(*s, s->Dragging == kLeftArrow ? -1 : 1);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        EndDrag(*s);
        return 0;
    // Also ends the drag when another window takes the capture and no button release arrives here.
    case WM_CAPTURECHANGED: EndDrag(*s); return 0;
    case WM_SETCURSOR: {
        TPoint p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        const TBarGeometry g = Geometry(*s);
        // The same zones as in Press, so the cursor shows exactly where a grip can be caught.
        const bool grip = (p.x >= g.Left && p.x < g.Left + kGripWidth) || (p.x > g.Right - kGripWidth && p.x <= g.Right);
        if (grip && DrawResources().EditCursor) {
            SetCursor(DrawResources().EditCursor);
            return 1;
        }
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

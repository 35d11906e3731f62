/*
 * Turns mouse positions into a value within a range and draws that value as a triangular thumb
 * over a track. One heap-allocated state hangs on the window's user data from WM_CREATE to
 * WM_NCDESTROY, and the setters reach it through GetSliderState. A drag goes from the window
 * procedure to SetFromPointer, which stores the value, normalises it, lays out the rectangles and
 * asks for a repaint; the parent is told afterwards, so it reads the new value. Paint relies on
 * rectangles left by LayoutSlider, so a change of value, range, marks or size must run the layout
 * before the next paint.
 */
#include "ui/dialog/controls/slider.h"

#include "params/round_value.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/controls/control_paint.h"
#include "ui/dialog/draw_resources.h"

#include <algorithm>
#include <new>

namespace {

// Position of `v` in the range as a fraction; an empty range puts everything at the start.
double Fraction(const TSliderState& s, double v) {
    const double span = s.Maximum - s.Minimum;
    return span != 0 ? (v - s.Minimum) / span : 0.0;
}

// Reflects a rectangle top to bottom inside `height`. The old bottom becomes the new top, so top
// stays above bottom: at height 20, rows 15 to 16 become 4 to 5.
TGuiRect MirrorRect(const TGuiRect& r, int height) { return {r.left, height - r.bottom, r.right, height - r.top}; }

// The limits are ordered first because std::clamp requires its lower bound not to exceed the
// upper. The second clamp holds the rounded value to the rounded limits.
void Normalise(TSliderState& s) {
    if (s.Minimum > s.Maximum) std::swap(s.Minimum, s.Maximum);
    s.Value = std::clamp(s.Value, s.Minimum, s.Maximum);
    if (!s.RealValued) {
        s.Minimum = RoundValue(s.Minimum);
        s.Maximum = RoundValue(s.Maximum);
        s.Value = std::clamp(RoundValue(s.Value), s.Minimum, s.Maximum);
    }
}

// Must agree with the thumb size in LayoutSlider, or the thumb would not sit centred under the
// pointer. At a height of 20 it is 20 pixels, or 10 + 5 = 15 with a marked range.
int ThumbWidth(const TSliderState& s) {
    const int bottom = s.Client.bottom;
    return s.ShowMarkedRange ? bottom / 2 + bottom / 4 : bottom;
}

void SetFromPointer(TSliderState& s, int x) {
    const int w = ThumbWidth(s);
    // One pixel shorter than the travel LayoutSlider uses, so its truncation puts the thumb back
    // on the pointer. In a 122 by 20 client without marks, travel is 100; x = 60 gives p = 50 and
    // ratio 0.5, and the layout turns 0.5 * 101 into 50.
    const int travel = s.Client.right - w - 2;
    // The pointer holds the thumb by its middle. A window narrower than the thumb makes travel
    // negative; the inner max keeps the clamp bounds ordered, and the ratio then stays 0, giving
    // the minimum.
    const int p = std::clamp(x - w / 2, 0, std::max(0, travel));
    const double ratio = travel > 0 ? std::clamp(double(p) / travel, 0.0, 1.0) : 0.0;
    s.Value = s.Minimum + ratio * (s.Maximum - s.Minimum);
    Normalise(s);
    LayoutSlider(s);
    InvalidateRect(s.Window, nullptr, false);
}

void Paint(TSliderState& s, TCanvas& c, const TGuiRect& client) {
    const TDrawResources& res = DrawResources();
    HBrush background = BrushOr(s.BackgroundBrush, COLOR_BTNFACE);
    HBrush fill = BrushOr(s.FillBrush, COLOR_BTNFACE);
    c.FillRect(client, background);
    c.SelectPen(s.Enabled ? ButtonTextPen() : GrayTextPen());
    c.SelectBrush(s.Enabled ? fill : background);
    c.Rectangle(s.TrackRect.left, s.TrackRect.top, s.TrackRect.right, s.TrackRect.bottom);
    if (s.ShowMarkedRange) {
        // Fallbacks for when the shared resources lack this pen or brush; being static, they are
        // built once and reused by every slider.
        static TPen darkBlue{PS_SOLID, 1, RGBColor(0, 0, 128), true};
        static TBrush veryLightBlue{RGBColor(240, 240, 255), false, true};
        c.SelectPen(res.DarkBluePen ? res.DarkBluePen : &darkBlue);
        c.SelectBrush(res.VeryLightBlueBrush ? res.VeryLightBlueBrush : &veryLightBlue);
        c.Rectangle(s.MarkRect.left, s.MarkRect.top, s.MarkRect.right, s.MarkRect.bottom);
        // The thumb's exact place across the track.
        const int cx = (s.ThumbRect.left + s.ThumbRect.right) / 2;
        c.SelectPen(s.Enabled ? ButtonTextPen() : GrayTextPen());
        c.MoveTo(cx, s.TrackRect.top);
        c.LineTo(cx, s.TrackRect.bottom);
    }
    const int glyph = s.ThumbGlyph == 1 ? kGlyphUp : kGlyphDown;
    if (s.Enabled) DrawTriangleGlyph(c, s.ThumbRect, glyph, ButtonTextPen(), fill, true);
    else DrawTriangleGlyph(c, s.ThumbRect, glyph, GrayTextPen(), background, false);
    if (GetFocus() == s.Window) c.DrawFocusRect(client);
}

void Repaint(TSliderState& s) {
    LayoutSlider(s);
    InvalidateRect(s.Window, nullptr, false);
}

} // namespace

void LayoutSlider(TSliderState& s) {
    const TGuiRect& c = s.Client;
    const int bottom = c.bottom;
    if (!s.ShowMarkedRange) {
        // The thumb's right edge stops one pixel short of the client at the maximum. For a 200 by
        // 20 client and 25 in 0..100, left is 0.25 * 179 cut to 44, the thumb spans 44 to 64, and
        // the track runs from 10 to 190 at row 15, one pixel thick.
        const int left = static_cast<int>(Fraction(s, s.Value) * (c.right - bottom - 1));
        s.ThumbRect = {left, 0, left + bottom, bottom};
        const int top = bottom - (bottom - c.top) / 4;
        const int thick = bottom < 32 ? 1 : bottom / 16;
        s.TrackRect = {bottom / 2, top, c.right - bottom / 2, top + thick};
        s.MarkRect = {};
    } else {
        const int d = bottom / 2 + bottom / 4;
        const int left = static_cast<int>(Fraction(s, s.Value) * (c.right - d - 1));
        s.ThumbRect = {left, 0, left + d, d};
        s.TrackRect = {d / 2, d - (d - c.top) / 4, c.right - d / 2, bottom};
        // Adding half a thumb lines the marks up with the thumb's centre instead of its left edge.
        // At 200 by 20, d is 15, so a mark at 25 in 0..100 lands at 46 + 7 = 53.
        const int from = static_cast<int>(Fraction(s, s.MarkStart) * (c.right - d)) + d / 2;
        const int to = static_cast<int>(Fraction(s, s.MarkEnd) * (c.right - d)) + d / 2;
        s.MarkRect = {from, s.TrackRect.top, to, s.TrackRect.bottom};
    }
    // Mirroring comes last so both layouts above can be worked out for the downward thumb alone.
    if (s.ThumbGlyph == 1) {
        s.ThumbRect = MirrorRect(s.ThumbRect, bottom);
        s.TrackRect = MirrorRect(s.TrackRect, bottom);
        s.MarkRect = MirrorRect(s.MarkRect, bottom);
    }
}

// The class name is checked before the cast because another class may keep something else in its
// user data. The window owns the state, so the pointer is good only until WM_NCDESTROY.
TSliderState* GetSliderState(HWindow slider) {
    if (!IsWindow(slider) || GetWindowClassName(slider) != kSliderClass) return nullptr;
    return reinterpret_cast<TSliderState*>(GetWindowUserData(slider));
}

void SetSliderValue(HWindow slider, double value, double minimum, double maximum, bool realValued) {
    TSliderState* s = GetSliderState(slider);
    if (!s) return;
    s->Value = value;
    s->Minimum = minimum;
    s->Maximum = maximum;
    s->RealValued = realValued ? 1 : 0;
    Normalise(*s);
    Repaint(*s);
}

void SetSliderMarkedRange(HWindow slider, bool show, double start, double end) {
    TSliderState* s = GetSliderState(slider);
    if (!s) return;
    // Uses the range in force now, so set the range first. In 0..100, a start of 120 and an end of
    // 30 become 100 and 30, then swap to 30..100.
    start = std::clamp(start, s->Minimum, s->Maximum);
    end = std::clamp(end, s->Minimum, s->Maximum);
    if (start > end) std::swap(start, end);
    s->MarkStart = start;
    s->MarkEnd = end;
    s->ShowMarkedRange = show ? 1 : 0;
    Repaint(*s);
}

void SetSliderEnabled(HWindow slider, bool enabled) {
    TSliderState* s = GetSliderState(slider);
    if (!s) return;
    s->Enabled = enabled ? 1 : 0;
    Repaint(*s);
}

void SetSliderThumbGlyph(HWindow slider, int glyph) {
    TSliderState* s = GetSliderState(slider);
    if (!s) return;
    s->ThumbGlyph = glyph == 1 ? 1 : 3;
    Repaint(*s);
}

LResult SliderWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    auto* s = reinterpret_cast<TSliderState*>(GetWindowUserData(hwnd));
    if (msg == WM_CREATE) {
        s = new (std::nothrow) TSliderState();
        // Creation still succeeds without a state; later messages then take the default procedure
        // and GetSliderState returns null.
        if (!s) {
            MessageBeep(MB_ICONINFORMATION);
            return 0;
        }
        s->Window = hwnd;
        GetClientRect(hwnd, &s->Client);
        s->Width = s->Client.Width();
        s->Height = s->Client.Height();
        s->FillBrush = DrawResources().LightFaceBrush;
        s->BackgroundBrush = DrawResources().FaceBrush;
        LayoutSlider(*s);
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(s));
        return 0;
    }
    if (!s) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCDESTROY:
        // Cleared before the delete so that a later lookup finds null, not a dangling pointer.
        SetWindowUserData(hwnd, 0);
        delete s;
        return 0;
    case WM_SIZE:
        GetClientRect(hwnd, &s->Client);
        s->Width = s->Client.Width();
        s->Height = s->Client.Height();
        Repaint(*s);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done; Paint fills the whole client itself, which avoids flicker.
        return 1;
    case WM_PAINT:
        PaintBuffered(hwnd, [s](TCanvas& c, const TGuiRect& r) { Paint(*s, c, r); });
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvertFocusRect(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // the classes take double clicks; a quick second press is a press
        if (!s->Enabled) break;
        SetFocus(hwnd);
        // Capture keeps the moves and the release coming when the pointer leaves the window.
        SetCapture(hwnd);
        s->Dragging = 1;
        SetFromPointer(*s, XOfLParam(lp));
        NotifyScrollCode(hwnd, SB_THUMBPOSITION);
        return 0;
    case WM_MOUSEMOVE:
        if (!s->Enabled || !s->Dragging) break;
        SetFromPointer(*s, XOfLParam(lp));
        NotifyScrollCode(hwnd, SB_THUMBTRACK);
        return 0;
    case WM_LBUTTONUP:
        if (!s->Enabled || !s->Dragging) break;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with the flag
        // still set, that case would report a second SB_ENDSCROLL.
        s->Dragging = 0;
        ReleaseCapture();
        SetFromPointer(*s, XOfLParam(lp));
        NotifyScrollCode(hwnd, SB_ENDSCROLL);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken away mid-drag (a popup, another window): the drag is over.
        if (s->Dragging && GetCapture() != hwnd) {
            s->Dragging = 0;
            NotifyScrollCode(hwnd, SB_ENDSCROLL);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

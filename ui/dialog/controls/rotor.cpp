/*
 * Runs a dial that sets an angle by dragging. A press notifies the parent with code 1, captures
 * the mouse and takes the angle under the pointer; moves follow it, and release or loss of the
 * capture ends the drag. The angle is kept in degrees and is not reduced to one turn, so dragging
 * round the dial counts whole revolutions. Each change is painted before the parent hears of it
 * through a scroll message: position on the press, track on moves, end at the finish.
 */
#include "ui/dialog/controls/rotor.h"

#include "params/round_value.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/controls/control_paint.h"
#include "ui/dialog/draw_resources.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

void Paint(const TRotorState& s, TCanvas& c, const TGuiRect& client) {
    const TDrawResources& res = DrawResources();
    HBrush background = BrushOr(s.BackgroundBrush, COLOR_BTNFACE);
    HBrush face = BrushOr(res.FaceBrush, COLOR_BTNFACE);
    static TPen lightFace{PS_SOLID, 1, RGBColor(255, 255, 255), true};
    const int w = s.Width, h = s.Height;
    c.FillRect(client, background);
    c.SelectPen(res.LightFacePen ? res.LightFacePen : &lightFace);
    c.SelectBrush(face);
    c.Ellipse(0, 0, w - 1, h - 1);
    c.SelectPen(s.Enabled ? ButtonTextPen() : GrayTextPen());
    c.SelectBrush(s.Enabled ? (res.WhiteBrush ? res.WhiteBrush : GetStockBrush(TStockBrush::White)) : background);
    c.Ellipse(1, 1, w - 2, h - 2);
    const int cx = w / 2, cy = h / 2;
    c.SelectBrush(face);
    c.Ellipse(cx - 5, cy - 5, cx + 5, cy + 5);
    // The needle stops five pixels short of the half size. On a 41 x 41 dial the centre is (20,
    // 20) and the reach 15, so 90 degrees points to (20, 5) in the mathematical orientation, where
    // 0 is right and angles grow anticlockwise, and to (35, 20) in the other, where 0 is up and
    // they grow clockwise.
    const double rx = w / 2 - 5, ry = h / 2 - 5;
    const double a = s.Angle * kDegree;
    int x, y;
    if (s.Orientation == kRotorMathematical) {
        x = cx + static_cast<int>(RoundValue(std::cos(a) * rx));
        y = cy - static_cast<int>(RoundValue(std::sin(a) * ry));
    } else {
        x = cx + static_cast<int>(RoundValue(std::sin(a) * rx));
        y = cy - static_cast<int>(RoundValue(std::cos(a) * ry));
    }
    c.MoveTo(cx, cy);
    c.LineTo(x, y);
    // InvertFocusRect toggles this same rectangle on focus changes, so both have to use the full
    // client area.
    if (s.Dragging || GetFocus() == s.Window) c.DrawFocusRect(client);
}

// UpdateWindow paints at once, so the needle has moved before the parent starts on the
// notification that follows.
void Repaint(HWindow hwnd) {
    InvalidateRect(hwnd, nullptr, false);
    UpdateWindow(hwnd);
}

void TakeAngle(TRotorState& s, LParam lp) { s.Angle = RotorAngleFromPointer(s, LParamToPoint(lp), s.Angle); }

} // namespace

// Finds the pointer's direction and adds the whole turns that bring it closest to the old angle.
// From 350 a pointer at 10 degrees differs by 340, which rounds to one turn and gives 370 instead
// of a jump back.
double RotorAngleFromPointer(const TRotorState& s, TPoint pointer, double oldAngle) {
    const double dx = pointer.x - s.Width / 2;
    // Window y grows downwards, so the difference is reversed to make up positive.
    const double dy = s.Height / 2 - pointer.y;
    // Swapping the arguments of atan2 measures from the top clockwise instead of from the right
    // anticlockwise. The result lies between -180 and 180, and a pointer exactly on the centre
    // gives 0.
    const double a = (s.Orientation == kRotorMathematical ? std::atan2(dy, dx) : std::atan2(dx, dy)) / kDegree;
    const double d = oldAngle - a;
    // An old angle that is infinite or not a number has no turns to keep, so the bare direction is
    // used.
    if (!std::isfinite(d)) return a;
    const double n = RoundValue(d / 360);
    return RoundValue(std::fabs(d) / 360) >= 1 ? n * 360 + a : a;
}

TRotorState* GetRotorState(HWindow rotor) {
    if (!IsWindow(rotor) || GetWindowClassName(rotor) != kRotorClass) return nullptr;
    return reinterpret_cast<TRotorState*>(GetWindowUserData(rotor));
}

void SetRotorAngle(HWindow rotor, double degrees) {
    TRotorState* s = GetRotorState(rotor);
    if (!s) return;
    // Stored as given: 725 stays 725, and the next drag continues from those two turns.
    s->Angle = degrees;
    InvalidateRect(rotor, nullptr, false);
}

void SetRotorEnabled(HWindow rotor, bool enabled) {
    TRotorState* s = GetRotorState(rotor);
    if (!s || s->Enabled == (enabled ? 1 : 0)) return;
    s->Enabled = enabled ? 1 : 0;
    InvalidateRect(rotor, nullptr, false);
}

LResult RotorWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    auto* s = reinterpret_cast<TRotorState*>(GetWindowUserData(hwnd));
    if (msg == WM_CREATE) {
        s = new (std::nothrow) TRotorState();
        if (!s) {
            MessageBeep(MB_ICONINFORMATION);
            return 0;
        }
        s->Window = hwnd;
        GetClientRect(hwnd, &s->Client);
        s->Width = s->Client.Width();
        s->Height = s->Client.Height();
        s->BackgroundBrush = DrawResources().LightFaceBrush;
        s->AlternativeBrush = DrawResources().FaceBrush;
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(s));
        return 0;
    }
    if (!s) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCDESTROY:
        SetWindowUserData(hwnd, 0);
        delete s;
        return 0;
    case WM_SIZE:
        GetClientRect(hwnd, &s->Client);
        s->Width = s->Client.Width();
        s->Height = s->Client.Height();
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintBuffered(hwnd, [s](TCanvas& c, const TGuiRect& r) { Paint(*s, c, r); });
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // While dragging the rectangle is drawn anyway.
        if (!s->Dragging) InvertFocusRect(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // the classes take double clicks; a quick second press is a press
        if (!s->Enabled) break;
        SetFocus(hwnd);
        Repaint(hwnd);
        // Sent before the angle moves, so the parent can still read the old value in its handler.
        NotifyCommandCode(hwnd, 1);
        if (!IsWindow(hwnd)) return 0;
        s->Dragging = 1;
        SetCapture(hwnd);
        TakeAngle(*s, lp);
        Repaint(hwnd);
        NotifyScrollCode(hwnd, SB_THUMBPOSITION);
        return 0;
    case WM_MOUSEMOVE:
        // The comparison is exact: with Shift or Ctrl also held, wp has further bits and the
        // needle does not follow.
        if (!s->Enabled || !s->Dragging || wp != MK_LBUTTON) break;
        TakeAngle(*s, lp);
        Repaint(hwnd);
        NotifyScrollCode(hwnd, SB_THUMBTRACK);
        return 0;
    case WM_LBUTTONUP:
        if (!s->Enabled || !s->Dragging) break;
        // Cleared before the capture is released, because the WM_CAPTURECHANGED this raises would
        // otherwise send a second SB_ENDSCROLL.
        s->Dragging = 0;
        ReleaseCapture();
        Repaint(hwnd);
        NotifyScrollCode(hwnd, SB_ENDSCROLL);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the drag ends at the angle reached, and the old one is
        // not restored.
        if (s->Dragging && GetCapture() != hwnd) {
            s->Dragging = 0;
            Repaint(hwnd);
            NotifyScrollCode(hwnd, SB_ENDSCROLL);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

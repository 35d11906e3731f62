// Static text: one line or wrapped, left, centred or right, optionally
// vertically centred and cut with an ellipsis: the "STATIC" class.
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

namespace {

LResult StaticProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        TGuiRect r;
        GetClientRect(hwnd, &r);
        // Covers the whole client area, since WM_ERASEBKGND reports the erasing as done without
        // drawing.
        c->FillRect(r, ParentBackground(hwnd));
        auto font = reinterpret_cast<HFont>(GetWindowExtra(hwnd, 0));
        c->SelectFont(font ? font : GetDefaultGuiFont());
        c->SetBkMode(TRANSPARENT);
        c->SetTextColor(GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        std::uint32_t style = GetWindowStyle(hwnd);
        unsigned flags = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        // The low two style bits are one value, not separate flags, so they are compared as a
        // whole; a value that is neither centre nor right draws left-aligned.
        flags |= (style & 0x3) == SS_CENTER ? DT_CENTER : (style & 0x3) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
        // DT_VCENTER works only together with DT_SINGLELINE, so vertically centred text gives up
        // wrapping.
        if (style & SS_CENTERIMAGE) flags |= DT_SINGLELINE | DT_VCENTER;
        else flags |= DT_WORDBREAK;
        // Adds the single-line flag even where word breaking was chosen above, so text with an
        // ellipsis stays on one line.
        if (style & SS_ENDELLIPSIS) flags |= DT_END_ELLIPSIS | DT_SINGLELINE;
        c->DrawText(GetWindowText(hwnd), r, flags);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        SetWindowExtra(hwnd, 0, static_cast<LParam>(wp));
        // A non-zero lp is the sender's request to redraw at once.
        if (lp) InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_GETFONT:
        return GetWindowExtra(hwnd, 0);
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default handling goes first so that the repaint sees the new text or enabled state.
        LResult r = DefWindowProc(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, false);
        return r;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEWHEEL:
        return DefWindowProc(hwnd, msg, wp, lp);
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterStaticClass() {
    TWindowClass cls;
    cls.name = kStaticClass;
    cls.proc = StaticProc;
    cls.windowExtra = sizeof(LParam);
    cls.background = GetSysColorBrush(COLOR_BTNFACE);
    RegisterWindowClass(cls);
}

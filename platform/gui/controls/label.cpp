// Label: a caption on a panel, one line, left-aligned, never taking input
// (the "Label" class; clicks go to the window under it).
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

namespace {

// Needs no allocated state: slot 0 holds the font handle itself and the caption lives in the
// window text, so there is nothing to create or free.
LResult LabelProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        TGuiRect r;
        GetClientRect(hwnd, &r);
        // Filling with the parent's background makes the label look transparent, and covers the
        // whole client area in place of WM_ERASEBKGND.
        c->FillRect(r, ParentBackground(hwnd));
        auto font = reinterpret_cast<HFont>(GetWindowExtra(hwnd, 0));
        c->SelectFont(font ? font : GetDefaultGuiFont());
        c->SetBkMode(TRANSPARENT);
        c->SetTextColor(GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        c->DrawText(GetWindowText(hwnd), r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        // The handle is only stored, so the font must outlive its use here; zero selects the
        // default font when painting.
        SetWindowExtra(hwnd, 0, static_cast<LParam>(wp));
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_GETFONT:
        return GetWindowExtra(hwnd, 0);
    case WM_SETTEXT: {
        // The default handler stores the new text first; the repaint then picks it up through
        // GetWindowText.
        LResult r = DefWindowProc(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, false);
        return r;
    }
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterLabelClass() {
    TWindowClass cls;
    cls.name = kLabelClass;
    cls.proc = LabelProc;
    // Reserves slot 0 for the font handle.
    cls.windowExtra = sizeof(LParam);
    cls.background = GetSysColorBrush(COLOR_BTNFACE);
    RegisterWindowClass(cls);
}

// Panel: a face-coloured area with a raised or lowered bevel that groups
// other controls; its caption, if any, is centred (the "Panel" class).
// Commands and notifications of its children are passed on to its parent.
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

namespace {

// The only state beyond the window's text and style is the font handle in the extra slot. The
// panel borrows that font and does not delete it.
LResult PanelProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        TGuiRect r;
        GetClientRect(hwnd, &r);
        c->FillRect(r, GetSysColorBrush(COLOR_BTNFACE));
        std::uint32_t style = GetWindowStyle(hwnd);
        // The two style bits are tested separately; with neither set the panel is a flat area
        // without an edge.
        if (style & PNS_RAISED) c->DrawEdge(r, BDR_RAISEDINNER, BF_RECT);
        if (style & PNS_LOWERED) c->DrawEdge(r, BDR_SUNKENOUTER, BF_RECT);
        std::string text = GetWindowText(hwnd);
        if (!text.empty()) {
            auto font = reinterpret_cast<HFont>(GetWindowExtra(hwnd, 0));
            // The slot is zero until WM_SETFONT arrives, and the default GUI font stands in for
            // it.
            c->SelectFont(font ? font : GetDefaultGuiFont());
            c->SetBkMode(TRANSPARENT);
            c->SetTextColor(GetSysColor(COLOR_BTNTEXT));
            c->DrawText(text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        SetWindowExtra(hwnd, 0, static_cast<LParam>(wp));
        return 0;
    case WM_GETFONT:
        return GetWindowExtra(hwnd, 0);
    case WM_SETTEXT: {
        // The default procedure has to store the new text first, because the repaint reads the
        // caption back with GetWindowText.
        LResult r = DefWindowProc(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, false);
        return r;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
        // Sent synchronously with its parameters unchanged, so the parent sees the child as the
        // source and its answer goes back to the child. This lets a dialog handle controls on a
        // panel as if they were its own children.
        return SendMessage(GetParent(hwnd), msg, wp, lp);
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterPanelClass() {
    TWindowClass cls;
    cls.name = kPanelClass;
    cls.proc = PanelProc;
    // Room for the font handle that WM_SETFONT stores at offset 0.
    cls.windowExtra = sizeof(LParam);
    cls.background = GetSysColorBrush(COLOR_BTNFACE);
    RegisterWindowClass(cls);
}

// Drop-down list combo box: a field showing the selected item and an arrow
// button; a click opens the list as a drop-down below it (the "COMBOBOX" class).
#include "platform/gui/controls.h"
#include "platform/gui/menu.h"
#include "platform/gui/syscolors.h"

#include <algorithm>

namespace {

// Per-window state of one combo box. WM_CREATE allocates it, slot 0 of the window's extra storage
// holds the pointer, and WM_NCDESTROY deletes it, so the window is its sole owner.
struct TCombo {
    std::vector<std::string> items;
    // Index into items, or -1 when nothing is selected. CB_RESETCONTENT and an out-of-range
    // CB_SETCURSEL bring it back to -1.
    int selection = -1;
    // Borrowed from whoever sent WM_SETFONT and not deleted here; null makes Paint use the default
    // GUI font.
    HFont font = nullptr;
    bool open = false;
};

TCombo* Get(HWindow hwnd) { return reinterpret_cast<TCombo*>(GetWindowExtra(hwnd, 0)); }

// Does nothing when the index is already selected, so repainting and CBN_SELCHANGE happen on real
// changes only. User actions pass notify as true, while CB_SETCURSEL passes false so that a parent
// setting the value does not hear its own change. The index is not range-checked here.
void Select(HWindow hwnd, TCombo* c, int index, bool notify) {
    if (index == c->selection) return;
    c->selection = index;
    InvalidateRect(hwnd, nullptr, false);
    if (notify) NotifyParent(hwnd, CBN_SELCHANGE);
}

// Shows the items as a popup menu and waits for the choice. An empty list has nothing to show, and
// the open flag stops a second menu from starting while one is up.
void DropDown(HWindow hwnd, TCombo* c) {
    if (c->items.empty() || c->open) return;
    HMenu menu = CreatePopupMenu();
    // Command ids are the index plus one, because TrackPopupMenu returns 0 when the menu is
    // dismissed. Item 0 gets id 1, and a returned 1 becomes index 0 again below.
    for (std::size_t i = 0; i < c->items.size(); ++i)
        AppendMenu(menu, MF_STRING | (static_cast<int>(i) == c->selection ? MF_CHECKED : 0), i + 1, c->items[i]);
    TGuiRect wr;
    GetWindowRect(hwnd, &wr);
    // The flag must be set and the window painted before tracking starts, because TrackPopupMenu
    // does not return until the menu closes and the field has to show its open look meanwhile.
    c->open = true;
    InvalidateRect(hwnd, nullptr, false);
    UpdateWindow(hwnd);
    int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_DROPDOWN, wr.left, wr.bottom, hwnd, wr.Width(), &wr);
    DestroyMenu(menu);
    // Messages are handled while the menu is up, so the window may have been destroyed by now.
    // WM_NCDESTROY has then deleted c, and it must not be touched.
    if (!IsWindow(hwnd)) return;
    c->open = false;
    InvalidateRect(hwnd, nullptr, false);
    // Picking the item that is already selected sends CBN_SELENDOK without CBN_SELCHANGE;
    // dismissing the menu sends neither.
    if (chosen > 0) {
        Select(hwnd, c, chosen - 1, true);
        NotifyParent(hwnd, CBN_SELENDOK);
    }
}

void Paint(HWindow hwnd, TCombo* c, TCanvas& dc) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd);
    bool focused = GetFocus() == hwnd;
    dc.FillRect(r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    TBrush frame{c->open ? GetSysColor(COLOR_HIGHLIGHT) : RGBColor(160, 160, 160)};
    dc.FrameRect(r, &frame);
    // The button is at most 18 pixels wide and narrows with a lower control. In a 100 by 22 client
    // area bw is 18, the button spans x 82 to 99 and y 1 to 21, its centre is (90, 11), and the
    // arrow points are (86, 9), (94, 9) and (90, 13).
    int bw = std::min(r.Height(), 18);
    TGuiRect button{r.right - bw, r.top + 1, r.right - 1, r.bottom - 1};
    TBrush face{c->open ? RGBColor(218, 234, 252) : RGBColor(240, 240, 240)};
    dc.FillRect(button, &face);
    TBrush divider{RGBColor(210, 210, 210)};
    dc.FillRect({button.left, button.top, button.left + 1, button.bottom}, &divider);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    TPoint tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    TColor ink = enabled ? RGBColor(64, 64, 64) : GetSysColor(COLOR_GRAYTEXT);
    TPen pen{PS_SOLID, 1, ink};
    TBrush fill{ink};
    HPen op = dc.SelectPen(&pen);
    HBrush ob = dc.SelectBrush(&fill);
    dc.Polygon(tri, 3);
    // The old pen and brush go back before pen and fill, which are locals, leave scope.
    dc.SelectPen(op);
    dc.SelectBrush(ob);
    TGuiRect text{r.left + 4, r.top + 2, button.left - 2, r.bottom - 2};
    dc.SelectFont(c->font ? c->font : GetDefaultGuiFont());
    dc.SetBkMode(TRANSPARENT);
    // The highlight marks keyboard focus, and is left out while the list is open.
    if (focused && !c->open) {
        dc.FillRect(text, GetSysColorBrush(COLOR_HIGHLIGHT));
        dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        dc.SetTextColor(GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    // Covers both -1 and an index beyond the list; the field then stays blank.
    if (c->selection >= 0 && c->selection < static_cast<int>(c->items.size()))
        dc.DrawText(c->items[static_cast<std::size_t>(c->selection)], text.Offset(2, 0),
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

LResult ComboProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TCombo* c = Get(hwnd);
    switch (msg) {
    case WM_CREATE:
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(new TCombo()));
        return 0;
    case WM_NCDESTROY:
        delete c;
        SetWindowExtra(hwnd, 0, 0);
        return 0;
    default:
        break;
    }
    // Messages can arrive before WM_CREATE has stored the state or after WM_NCDESTROY has cleared
    // it; everything below relies on c being non-null.
    if (!c) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, c, *dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        c->font = reinterpret_cast<HFont>(wp);
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LResult>(c->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        DropDown(hwnd, c);
        return 0;
    case WM_KEYDOWN:
        // Steps to the next item, or opens the list when Ctrl is held. On the last item the key is
        // consumed without any change.
        if (wp == VK_DOWN || wp == VK_RIGHT) {
            if (IsKeyDown(VK_CONTROL) || wp == VK_F1 + 3) DropDown(hwnd, c);
            else if (c->selection + 1 < static_cast<int>(c->items.size())) Select(hwnd, c, c->selection + 1, true);
            return 0;
        }
        if (wp == VK_UP || wp == VK_LEFT) {
            if (c->selection > 0) Select(hwnd, c, c->selection - 1, true);
            return 0;
        }
        // Function key codes are consecutive, so this is F4.
        if (wp == VK_F1 + 3) {
            DropDown(hwnd, c);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wp, lp);
    case CB_ADDSTRING:
        c->items.emplace_back(lp ? reinterpret_cast<const char*>(lp) : "");
        InvalidateRect(hwnd, nullptr, false);
        return static_cast<LResult>(c->items.size() - 1);
    case CB_RESETCONTENT:
        c->items.clear();
        c->selection = -1;
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case CB_GETCOUNT:
        return static_cast<LResult>(c->items.size());
    case CB_GETCURSEL:
        return c->selection;
    case CB_SETCURSEL: {
        // Going through the signed type lets a caller's -1 arrive as -1, which clears the
        // selection below.
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= static_cast<int>(c->items.size())) {
            Select(hwnd, c, -1, false);
            return -1;
        }
        Select(hwnd, c, i, false);
        return i;
    }
    // Here lp points to a std::string that receives the text, not to a character buffer. The
    // result is the length in bytes, or -1 for a bad index or null pointer.
    case CB_GETLBTEXT: {
        auto i = static_cast<std::size_t>(wp);
        if (i >= c->items.size() || !lp) return -1;
        *reinterpret_cast<std::string*>(lp) = c->items[i];
        return static_cast<LResult>(c->items[i].size());
    }
    case CB_SHOWDROPDOWN:
        // The sender waits here until the list has closed, since DropDown tracks the menu to its
        // end.
        if (wp) DropDown(hwnd, c);
        return 1;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterComboBoxClass() {
    TWindowClass cls;
    cls.name = kComboBoxClass;
    cls.style = CS_DBLCLKS;
    cls.proc = ComboProc;
    // Room for the TCombo pointer that Get reads from slot 0.
    cls.windowExtra = sizeof(LParam);
    RegisterWindowClass(cls);
}

// List box: a scrolling list of text items with one selection, used by the
// file dialogs (the "LISTBOX" class). Items can carry a number.
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

#include <algorithm>

namespace {

// One row of the list. data is the number that callers attach with LB_SETITEMDATA; it stays 0
// until they do, and the control itself does not interpret it.
struct TItem {
    std::string text;
    LParam data = 0;
};

// State of one list box window, created in WM_CREATE, kept in the window's extra slot and deleted
// in WM_NCDESTROY. selection is -1 when nothing is selected. top is kept within the scrollable
// range by UpdateBar, so code that changes top must call it afterwards. font may be null, in which
// case the default GUI font is used; the list does not delete it.
struct TListBox {
    std::vector<TItem> items;
    int selection = -1;
    int top = 0; // first visible item
    HFont font = nullptr;
    HWindow bar = nullptr;
};

constexpr int kBarWidth = 17;

TListBox* Get(HWindow hwnd) { return reinterpret_cast<TListBox*>(GetWindowExtra(hwnd, 0)); }

// Measures the font on a throwaway 1x1 canvas, so the height is available outside painting, and
// adds 4 pixels of padding. Painting, clicks and scrolling all use this value and therefore agree
// on where the rows lie.
int ItemHeight(const TListBox* l) {
    TBitmap scratch(1, 1);
    TCanvas c(&scratch);
    c.SelectFont(l->font ? l->font : GetDefaultGuiFont());
    return c.GetTextMetrics().height + 4;
}

// Counts whole rows only: a client height of 100 with 18-pixel rows gives 5, although painting
// also shows part of a sixth. The minimum of 1 keeps paging and the scroll page usable in a very
// small window.
int VisibleRows(HWindow hwnd, const TListBox* l) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    return std::max(1, r.Height() / ItemHeight(l));
}

// Brings top, the scroll bar and the picture back in line. It has to run after a change to the
// items, the font, the window size or top.
void UpdateBar(HWindow hwnd, TListBox* l) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    int rows = VisibleRows(hwnd, l);
    int n = static_cast<int>(l->items.size());
    bool need = n > rows;
    // The last page stays full: with 20 items and 5 visible rows, top ends at 15. A shorter list
    // than the window gives 0.
    l->top = std::clamp(l->top, 0, std::max(0, n - rows));
    ShowWindow(l->bar, need ? SW_SHOWNA : SW_HIDE);
    MoveWindow(l->bar, r.right - kBarWidth, 0, kBarWidth, r.Height(), true);
    TScrollInfo si;
    si.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.min = 0;
    // The range covers item indexes and the page covers visible rows. For 20 items and 5 rows that
    // is 0 to 19 with page 5, so the bar's own highest position is 15, the same limit as the clamp
    // on top.
    si.max = std::max(0, n - 1);
    si.page = static_cast<unsigned>(rows);
    si.pos = l->top;
    SetScrollInfo(l->bar, si);
    InvalidateRect(hwnd, nullptr, false);
}

// Scrolls by the least amount that shows the item. With 5 rows and top 0, index 7 moves top to 3,
// which makes it the last whole row.
void EnsureVisible(HWindow hwnd, TListBox* l, int index) {
    int rows = VisibleRows(hwnd, l);
    if (index < l->top) l->top = index;
    if (index >= l->top + rows) l->top = index - rows + 1;
    UpdateBar(hwnd, l);
}

// Changes the selection for both mouse or keyboard input and LB_SETCURSEL; notify is false for the
// latter, so a program setting the selection hears no echo. Out-of-range indexes are clamped: -1
// clears the selection, and a value past the end picks the last item. The notification comes last,
// when the new selection can already be queried.
void Select(HWindow hwnd, TListBox* l, int index, bool notify) {
    index = std::clamp(index, -1, static_cast<int>(l->items.size()) - 1);
    if (index == l->selection) return;
    l->selection = index;
    if (index >= 0) EnsureVisible(hwnd, l, index);
    InvalidateRect(hwnd, nullptr, false);
    if (notify && (GetWindowStyle(hwnd) & LBS_NOTIFY)) NotifyParent(hwnd, LBN_SELCHANGE);
}

LResult ListProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TListBox* l = Get(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto* st = new TListBox();
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(st));
        // The bar is a child of the list, so its WM_VSCROLL messages arrive in this procedure. It
        // starts hidden, and UpdateBar shows it when the items do not fit.
        st->bar = CreateWindowEx(0, kScrollBarClass, "", WS_CHILD | SBS_VERT, 0, 0, kBarWidth, 10, hwnd, 0xFFFF);
        return 0;
    }
    case WM_NCDESTROY:
        delete l;
        SetWindowExtra(hwnd, 0, 0);
        return 0;
    default:
        break;
    }
    // Messages can arrive before WM_CREATE has stored the state or after WM_NCDESTROY has cleared
    // it; the cases below rely on a valid pointer.
    if (!l) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_SIZE:
        UpdateBar(hwnd, l);
        return 0;
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        TGuiRect r;
        GetClientRect(hwnd, &r);
        c->FillRect(r, GetSysColorBrush(COLOR_WINDOW));
        c->SelectFont(l->font ? l->font : GetDefaultGuiFont());
        c->SetBkMode(TRANSPARENT);
        int h = ItemHeight(l);
        int right = IsWindowVisible(l->bar) ? r.right - kBarWidth : r.right;
        bool focused = GetFocus() == hwnd;
        // Starts at the first visible item and continues while a row begins inside the client
        // area, so a partly visible last row is drawn too.
        for (int i = l->top, y = 0; i < static_cast<int>(l->items.size()) && y < r.bottom; ++i, y += h) {
            TGuiRect row{0, y, right, y + h};
            bool sel = i == l->selection;
            if (sel) c->FillRect(row, focused ? GetSysColorBrush(COLOR_HIGHLIGHT) : GetSysColorBrush(COLOR_BTNFACE));
            c->SetTextColor(GetSysColor(sel && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            c->DrawText(l->items[static_cast<std::size_t>(i)].text, {row.left + 4, row.top, row.right - 2, row.bottom},
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // WM_PAINT fills the whole client area, so erasing first would only add flicker.
        return 1;
    case WM_SETFONT:
        l->font = reinterpret_cast<HFont>(wp);
        // Row height depends on the font, so the number of visible rows and the scroll limits must
        // be worked out again.
        UpdateBar(hwnd, l);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LResult>(l->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        int i = l->top + LParamToPoint(lp).y / ItemHeight(l);
        // A click below the last item takes the focus but leaves the selection as it is.
        if (i < static_cast<int>(l->items.size())) {
            Select(hwnd, l, i, true);
            // The first press of a double click has normally selected the row already, so Select
            // returns early and the parent gets LBN_DBLCLK without a second LBN_SELCHANGE.
            if (msg == WM_LBUTTONDBLCLK && (GetWindowStyle(hwnd) & LBS_NOTIFY)) NotifyParent(hwnd, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        int n = static_cast<int>(l->items.size());
        if (n == 0) return 0;
        int rows = VisibleRows(hwnd, l);
        switch (wp) {
        // With no selection (-1), Down gives 0 and so does Up, so either key starts at the first
        // item. Moves stop at the ends instead of wrapping.
        case VK_DOWN: Select(hwnd, l, std::min(n - 1, l->selection + 1), true); break;
        case VK_UP: Select(hwnd, l, std::max(0, l->selection - 1), true); break;
        case VK_HOME: Select(hwnd, l, 0, true); break;
        case VK_END: Select(hwnd, l, n - 1, true); break;
        case VK_NEXT: Select(hwnd, l, std::min(n - 1, l->selection + rows), true); break;
        case VK_PRIOR: Select(hwnd, l, std::max(0, l->selection - rows), true); break;
        default: return DefWindowProc(hwnd, msg, wp, lp);
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        int notches = static_cast<std::int16_t>(HiWord(wp)) / WHEEL_DELTA;
        // Three rows per notch: a delta of 240 is two notches and lowers top by 6. UpdateBar
        // corrects a value beyond either end.
        l->top -= notches * 3;
        UpdateBar(hwnd, l);
        return 0;
    }
    case WM_VSCROLL: {
        int rows = VisibleRows(hwnd, l);
        switch (LoWord(wp)) {
        case SB_LINEUP: l->top -= 1; break;
        case SB_LINEDOWN: l->top += 1; break;
        case SB_PAGEUP: l->top -= rows; break;
        case SB_PAGEDOWN: l->top += rows; break;
        case SB_THUMBTRACK:
        // The bar does not move its own position; storing it in top and calling UpdateBar below
        // sends it back to the bar.
        case SB_THUMBPOSITION: l->top = HiWord(wp); break;
        default: return 0;
        }
        UpdateBar(hwnd, l);
        return 0;
    }
    case LB_ADDSTRING:
        l->items.push_back({lp ? reinterpret_cast<const char*>(lp) : "", 0});
        UpdateBar(hwnd, l);
        return static_cast<LResult>(l->items.size() - 1);
    case LB_RESETCONTENT:
        l->items.clear();
        l->selection = -1;
        l->top = 0;
        UpdateBar(hwnd, l);
        return 0;
    case LB_SETCURSEL:
        Select(hwnd, l, static_cast<int>(static_cast<std::intptr_t>(wp)), false);
        return l->selection;
    case LB_GETCURSEL:
        return l->selection;
    case LB_GETCOUNT:
        return static_cast<LResult>(l->items.size());
    case LB_GETTEXT: {
        // A negative index becomes a very large unsigned value here, so the one comparison with
        // the size rejects it as well.
        auto i = static_cast<std::size_t>(wp);
        // lp must point to a std::string, not to a character buffer, and the result is the text
        // length or -1.
        if (i >= l->items.size() || !lp) return -1;
        *reinterpret_cast<std::string*>(lp) = l->items[i].text;
        return static_cast<LResult>(l->items[i].text.size());
    }
    case LB_GETITEMDATA: {
        auto i = static_cast<std::size_t>(wp);
        // An invalid index gives -1, which a caller cannot tell from a stored value of -1.
        return i < l->items.size() ? l->items[i].data : -1;
    }
    case LB_SETITEMDATA: {
        auto i = static_cast<std::size_t>(wp);
        if (i >= l->items.size()) return -1;
        l->items[i].data = lp;
        return 0;
    }
    case LB_GETITEMHEIGHT:
        return ItemHeight(l);
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterListBoxClass() {
    TWindowClass cls;
    cls.name = kListBoxClass;
    // CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK, and so what makes LBN_DBLCLK
    // possible.
    cls.style = CS_DBLCLKS;
    cls.proc = ListProc;
    cls.windowExtra = sizeof(LParam);
    RegisterWindowClass(cls);
}

// Scroll box: a sunken area whose child controls scroll vertically behind a
// scroll bar that appears when they do not fit (the "ScrollBox" class).
// Commands of the children are passed on to the box's parent.
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

#include <algorithm>

namespace {

constexpr int kBarWidth = 17;
constexpr int kBarId = 0xFFFF;
constexpr int kLine = 20;

struct TScrollBox {
    HWindow bar = nullptr;
    int offset = 0;  // pixels scrolled
    int content = 0; // height of the children at offset 0
};

// The window's extra slot 0 holds the state pointer. It is set in WM_CREATE and cleared in
// WM_NCDESTROY, so messages outside that span must cope with null.
TScrollBox* Get(HWindow hwnd) { return reinterpret_cast<TScrollBox*>(GetWindowExtra(hwnd, 0)); }

// Measures the children afresh, pulls the offset back into range and then lays out the bar.
// Children really are moved when scrolling, so their current position already includes the scroll.
void Update(HWindow hwnd, TScrollBox* s) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    int bottom = 0;
    for (HWindow c : GetChildren(hwnd)) {
        if (c == s->bar) continue;
        TGuiRect wr;
        GetWindowRect(c, &wr);
        TPoint p{wr.left, wr.bottom};
        ScreenToClient(hwnd, &p);
        // Adding the offset undoes the scroll: at offset 40, a child whose bottom is now at 260
        // counts as 300, and content becomes 302.
        bottom = std::max(bottom, p.y + s->offset);
    }
    s->content = bottom + 2;
    bool need = s->content > r.Height();
    int maxOffset = std::max(0, s->content - r.Height());
    int clamped = std::clamp(s->offset, 0, maxOffset);
    // The offset can be too large after the box grew or children shrank. With content 302, height
    // 250 and offset 100, the limit is 52, so the children move down by 48.
    if (clamped != s->offset) {
        int delta = s->offset - clamped;
        s->offset = clamped;
        for (HWindow c : GetChildren(hwnd)) {
            if (c == s->bar) continue;
            TGuiRect wr;
            GetWindowRect(c, &wr);
            TPoint p{wr.left, wr.top};
            ScreenToClient(hwnd, &p);
            MoveWindow(c, p.x, p.y + delta, wr.Width(), wr.Height(), true);
        }
    }
    MoveWindow(s->bar, r.right - kBarWidth, 0, kBarWidth, r.Height(), true);
    ShowWindow(s->bar, need ? SW_SHOWNA : SW_HIDE);
    TScrollInfo si;
    si.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.min = 0;
    // The range includes its last value, hence the - 1. With content 302 and a page of 250, the
    // last reachable position is 301 - 250 + 1 = 52, the same as maxOffset.
    si.max = std::max(0, s->content - 1);
    si.page = static_cast<unsigned>(std::max(0, r.Height()));
    si.pos = s->offset;
    SetScrollInfo(s->bar, si);
}

// Clamps against the content height found by the last Update, so children added or resized since
// then need an SBXM_UPDATE first. A target equal to the current offset moves and repaints nothing.
void ScrollTo(HWindow hwnd, TScrollBox* s, int offset) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    offset = std::clamp(offset, 0, std::max(0, s->content - r.Height()));
    int delta = s->offset - offset;
    if (delta == 0) return;
    // Must be stored before Update runs, because Update adds it to the children's new positions to
    // recover the content height.
    s->offset = offset;
    for (HWindow c : GetChildren(hwnd)) {
        if (c == s->bar) continue;
        TGuiRect wr;
        GetWindowRect(c, &wr);
        TPoint p{wr.left, wr.top};
        ScreenToClient(hwnd, &p);
        MoveWindow(c, p.x, p.y + delta, wr.Width(), wr.Height(), true);
    }
    Update(hwnd, s);
    InvalidateRect(hwnd, nullptr, true);
}

LResult ScrollBoxProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TScrollBox* s = Get(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto* st = new TScrollBox();
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(st));
        // The bar is itself a child of the box, which is why each loop over the children skips it.
        // It starts without WS_VISIBLE and with a provisional height; Update sizes and shows it.
        st->bar = CreateWindowEx(0, kScrollBarClass, "", WS_CHILD | SBS_VERT, 0, 0, kBarWidth, 10, hwnd, kBarId);
        return 0;
    }
    case WM_NCDESTROY:
        delete s;
        SetWindowExtra(hwnd, 0, 0);
        return 0;
    default:
        break;
    }
    if (!s) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_SIZE:
    case SBXM_UPDATE:
        Update(hwnd, s);
        return 0;
    case SBXM_GETOFFSET:
        return s->offset;
    case WM_VSCROLL: {
        // A scroll message from some other control's bar is not about this box's offset, so it
        // goes to the parent.
        if (reinterpret_cast<HWindow>(lp) != s->bar) return SendMessage(GetParent(hwnd), msg, wp, lp);
        TGuiRect r;
        GetClientRect(hwnd, &r);
        switch (LoWord(wp)) {
        case SB_LINEUP: ScrollTo(hwnd, s, s->offset - kLine); break;
        case SB_LINEDOWN: ScrollTo(hwnd, s, s->offset + kLine); break;
        case SB_PAGEUP: ScrollTo(hwnd, s, s->offset - r.Height()); break;
        case SB_PAGEDOWN: ScrollTo(hwnd, s, s->offset + r.Height()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollTo(hwnd, s, HiWord(wp)); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // The high word is signed: two notches towards the user give -240, so -240 / 120 * 20 =
        // -40 and the offset grows by 40.
        ScrollTo(hwnd, s, s->offset - static_cast<std::int16_t>(HiWord(wp)) / WHEEL_DELTA * kLine);
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_HSCROLL:
        return SendMessage(GetParent(hwnd), msg, wp, lp);
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterScrollBoxClass() {
    TWindowClass cls;
    cls.name = kScrollBoxClass;
    cls.proc = ScrollBoxProc;
    cls.windowExtra = sizeof(LParam);
    cls.background = GetSysColorBrush(COLOR_WINDOW);
    RegisterWindowClass(cls);
}

// Scroll bar: arrows at both ends, a page area and a thumb sized by the page.
// It reports to its parent (WM_VSCROLL / WM_HSCROLL, lParam = the bar) and
// leaves moving the position to the parent, as the classic control does; held
// arrows and page areas repeat on a timer.
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

#include <algorithm>

namespace {

enum class TPart { None, ArrowLow, PageLow, Thumb, PageHigh, ArrowHigh };

// State of one bar, owned by its window. pressed is None when no mouse action is under way.
// trackPos and grabOffset have meaning only while tracking is true, that is, during a thumb drag;
// repeating tells whether the first timer delay has passed.
struct TScrollBar {
    TScrollInfo info;
    bool arrowsDisabled = false;
    TPart pressed = TPart::None;
    bool tracking = false;
    int trackPos = 0;
    int grabOffset = 0;
    bool repeating = false;
};

constexpr std::uintptr_t kRepeatTimer = 1;

TScrollBar* Get(HWindow hwnd) { return reinterpret_cast<TScrollBar*>(GetWindowExtra(hwnd, 0)); }
bool Vertical(HWindow hwnd) { return (GetWindowStyle(hwnd) & SBS_VERT) != 0; }

// Measures along the bar's own axis, so the same arithmetic serves vertical and horizontal bars.
struct TGeometry {
    int length = 0;    // along the bar
    int thickness = 0; // across
    int arrow = 0;
    int trackStart = 0, trackEnd = 0;
    int thumbStart = 0, thumbLen = 0;
};

// The highest position at which a full page still fits: a range of 0 to 19 with page 5 gives 15.
// Page 0 leaves the whole range, and a page larger than the range gives min, which Scrollable
// reads as nothing to scroll.
int MaxPos(const TScrollInfo& i) {
    int m = i.max - std::max(0, static_cast<int>(i.page) - 1);
    return std::max(i.min, m);
}

// Works out where the arrows, track and thumb lie for a given position. Painting, hit testing and
// dragging all go through it, so what is drawn is also what can be clicked.
TGeometry Layout(HWindow hwnd, const TScrollBar* s, int pos) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    TGeometry g;
    bool v = Vertical(hwnd);
    g.length = v ? r.Height() : r.Width();
    g.thickness = v ? r.Width() : r.Height();
    // Arrows are square unless the bar is too short: at thickness 17 and length 20 they shrink to
    // 10 each and leave no track.
    g.arrow = std::min(g.thickness, g.length / 2);
    g.trackStart = g.arrow;
    g.trackEnd = g.length - g.arrow;
    int track = std::max(0, g.trackEnd - g.trackStart);
    int range = s->info.max - s->info.min + 1;
    // The thumb takes the page's share of the track, but at least 10 pixels where they fit. A bar
    // 200 long and 17 thick has a track of 166, so page 5 of 20 gives a thumb of 41. Without a
    // page, the bar's thickness sets the length.
    if (s->info.page > 0 && range > 0)
        g.thumbLen = std::max(std::min(track, 10), static_cast<int>(static_cast<long long>(track) * s->info.page / range));
    else
        g.thumbLen = std::min(track, std::max(10, g.thickness));
    g.thumbLen = std::min(g.thumbLen, track);
    int span = MaxPos(s->info) - s->info.min;
    int room = track - g.thumbLen;
    // Spreads the positions over the free part of the track. Continuing the example, room is 125
    // and position 6 of 15 puts the thumb at 17 + 50 = 67.
    g.thumbStart = g.trackStart + (span > 0 ? static_cast<int>(static_cast<long long>(room) * (std::clamp(pos, s->info.min, MaxPos(s->info)) - s->info.min) / span) : 0);
    return g;
}

bool Scrollable(const TScrollBar* s, HWindow hwnd) {
    return IsWindowEnabled(hwnd) && !s->arrowsDisabled && MaxPos(s->info) > s->info.min;
}

TPart HitTest(HWindow hwnd, const TScrollBar* s, TPoint p) {
    TGeometry g = Layout(hwnd, s, s->info.pos);
    int a = Vertical(hwnd) ? p.y : p.x;
    // The arrows are tested first, then the areas before and after the thumb, so whatever remains
    // must be the thumb.
    if (a < g.arrow) return TPart::ArrowLow;
    if (a >= g.length - g.arrow) return TPart::ArrowHigh;
    if (a < g.thumbStart) return TPart::PageLow;
    if (a >= g.thumbStart + g.thumbLen) return TPart::PageHigh;
    return TPart::Thumb;
}

// Sends synchronously, so a parent that answers by setting a new position has done so when this
// returns. The position travels in the high word of wParam and is therefore limited to 16 bits.
void Notify(HWindow hwnd, unsigned code, int pos = 0) {
    HWindow parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MakeWParam(code, static_cast<unsigned>(pos)),
                    reinterpret_cast<LParam>(hwnd));
}

void Act(HWindow hwnd, TScrollBar* s, TPart part) {
    switch (part) {
    case TPart::ArrowLow: Notify(hwnd, SB_LINEUP); break;
    case TPart::ArrowHigh: Notify(hwnd, SB_LINEDOWN); break;
    case TPart::PageLow: Notify(hwnd, SB_PAGEUP); break;
    case TPart::PageHigh: Notify(hwnd, SB_PAGEDOWN); break;
    default: break;
    }
    (void)s;
}

// The reverse of the thumb placement in Layout. Adding half of room rounds to the nearest
// position: with room 125 and span 15, an offset of 50 gives (750 + 62) / 125 = 6. With no room or
// nothing to scroll, the answer is min.
int PosFromPointer(HWindow hwnd, const TScrollBar* s, TPoint p) {
    TGeometry g = Layout(hwnd, s, s->info.pos);
    int a = (Vertical(hwnd) ? p.y : p.x) - s->grabOffset;
    int room = g.trackEnd - g.trackStart - g.thumbLen;
    int span = MaxPos(s->info) - s->info.min;
    if (room <= 0 || span <= 0) return s->info.min;
    int off = std::clamp(a - g.trackStart, 0, room);
    return s->info.min + static_cast<int>((static_cast<long long>(off) * span + room / 2) / room);
}

void DrawArrow(TCanvas& c, TGuiRect box, int direction, bool enabled) {
    // direction: 0 up, 1 down, 2 left, 3 right
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // A quarter of the shorter side, but at least 2, so the arrow can still be seen in a narrow
    // box.
    int s = std::max(2, std::min(box.Width(), box.Height()) / 4);
    TPoint pts[3];
    switch (direction) {
    case 0: pts[0] = {cx - s, cy + s / 2}; pts[1] = {cx + s, cy + s / 2}; pts[2] = {cx, cy - s / 2 - 1}; break;
    case 1: pts[0] = {cx - s, cy - s / 2}; pts[1] = {cx + s, cy - s / 2}; pts[2] = {cx, cy + s / 2 + 1}; break;
    case 2: pts[0] = {cx + s / 2, cy - s}; pts[1] = {cx + s / 2, cy + s}; pts[2] = {cx - s / 2 - 1, cy}; break;
    default: pts[0] = {cx - s / 2, cy - s}; pts[1] = {cx - s / 2, cy + s}; pts[2] = {cx + s / 2 + 1, cy}; break;
    }
    TColor ink = enabled ? RGBColor(96, 96, 96) : RGBColor(190, 190, 190);
    TPen pen{PS_SOLID, 1, ink};
    TBrush fill{ink};
    HPen op = c.SelectPen(&pen);
    HBrush ob = c.SelectBrush(&fill);
    c.Polygon(pts, 3);
    c.SelectPen(op);
    c.SelectBrush(ob);
}

void Paint(HWindow hwnd, TScrollBar* s, TCanvas& c) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    bool v = Vertical(hwnd);
    TBrush trough{RGBColor(240, 240, 240)};
    c.FillRect(r, &trough);
    bool enabled = Scrollable(s, hwnd);
    // During a drag the thumb follows the pointer, even if the parent has not yet set the position
    // or ignores SB_THUMBTRACK.
    TGeometry g = Layout(hwnd, s, s->tracking ? s->trackPos : s->info.pos);
    auto box = [&](int a0, int a1) { return v ? TGuiRect{0, a0, r.right, a1} : TGuiRect{a0, 0, a1, r.bottom}; };
    TGuiRect low = box(0, g.arrow), high = box(g.length - g.arrow, g.length);
    TBrush pressedFill{RGBColor(200, 200, 200)};
    if (s->pressed == TPart::ArrowLow) c.FillRect(low, &pressedFill);
    if (s->pressed == TPart::ArrowHigh) c.FillRect(high, &pressedFill);
    if (s->pressed == TPart::PageLow) c.FillRect(box(g.trackStart, g.thumbStart), &pressedFill);
    if (s->pressed == TPart::PageHigh) c.FillRect(box(g.thumbStart + g.thumbLen, g.trackEnd), &pressedFill);
    DrawArrow(c, low, v ? 0 : 2, enabled);
    DrawArrow(c, high, v ? 1 : 3, enabled);
    // A bar with nothing to scroll shows no thumb, just the trough and pale arrows.
    if (enabled && g.thumbLen > 0) {
        TGuiRect thumb = box(g.thumbStart, g.thumbStart + g.thumbLen);
        thumb = v ? thumb.Inflate(-3, -1) : thumb.Inflate(-1, -3);
        TColor col = s->tracking ? RGBColor(120, 120, 120) : RGBColor(170, 170, 170);
        TBrush fill{col};
        TPen pen{PS_SOLID, 1, col};
        HPen op = c.SelectPen(&pen);
        HBrush ob = c.SelectBrush(&fill);
        c.RoundRect(thumb.left, thumb.top, thumb.right, thumb.bottom, 6, 6);
        c.SelectPen(op);
        c.SelectBrush(ob);
    }
}

LResult ScrollBarProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TScrollBar* s = Get(hwnd);
    switch (msg) {
    case WM_CREATE:
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(new TScrollBar()));
        return 0;
    case WM_NCDESTROY:
        delete s;
        SetWindowExtra(hwnd, 0, 0);
        return 0;
    default:
        break;
    }
    if (!s) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        Paint(hwnd, s, *c);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!Scrollable(s, hwnd)) return 0;
        TPoint p = LParamToPoint(lp);
        TPart part = HitTest(hwnd, s, p);
        // With the capture, moves and the release still arrive here when the pointer leaves the
        // bar.
        SetCapture(hwnd);
        s->pressed = part;
        if (part == TPart::Thumb) {
            TGeometry g = Layout(hwnd, s, s->info.pos);
            s->tracking = true;
            s->trackPos = s->info.pos;
            // Remembers where on the thumb it was grabbed, so it does not jump at the first move:
            // a press at 80 on a thumb starting at 67 stores 13.
            s->grabOffset = (Vertical(hwnd) ? p.y : p.x) - g.thumbStart;
        } else {
            Act(hwnd, s, part);
            if (IsWindow(hwnd)) SetTimer(hwnd, kRepeatTimer, kScrollRepeatDelay);
            s->repeating = false;
        }
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    }
    case WM_TIMER:
        if (wp == kRepeatTimer && s->pressed != TPart::None && !s->tracking) {
            // The first tick comes after the longer delay. Setting the same timer id again
            // replaces it with the shorter repeat interval.
            if (!s->repeating) {
                s->repeating = true;
                SetTimer(hwnd, kRepeatTimer, kScrollRepeatInterval);
            }
            // Page areas repeat only while the pointer stays over the same area.
            TPoint p;
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            // The thumb moves as the parent scrolls, so paging stops once it arrives under the
            // pointer. The press itself stays active, and repeating resumes if the pointer returns
            // to the same area.
            if (HitTest(hwnd, s, p) == s->pressed) Act(hwnd, s, s->pressed);
            InvalidateRect(hwnd, nullptr, false);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            int pos = PosFromPointer(hwnd, s, LParamToPoint(lp));
            // Reports changes of position rather than every mouse move. trackPos is stored before
            // the parent is told, so a SIF_TRACKPOS query from its handler gets the new value.
            if (pos != s->trackPos) {
                s->trackPos = pos;
                InvalidateRect(hwnd, nullptr, false);
                Notify(hwnd, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        // Releasing the capture below brings WM_CAPTURECHANGED back into this case. pressed is
        // already None by then, so the action ends once and the parent is not told twice.
        if (s->pressed == TPart::None) return 0;
        bool wasTracking = s->tracking;
        int pos = s->trackPos;
        s->pressed = TPart::None;
        s->tracking = false;
        KillTimer(hwnd, kRepeatTimer);
        if (msg == WM_LBUTTONUP) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, false);
        // The final position goes out before SB_ENDSCROLL, and also when a drag ends through loss
        // of the capture. It comes from the copy taken before the state was reset.
        if (wasTracking) Notify(hwnd, SB_THUMBPOSITION, pos);
        Notify(hwnd, SB_ENDSCROLL);
        return 0;
    }
    case SBM_SETSCROLLINFO: {
        const auto* in = reinterpret_cast<const TScrollInfo*>(lp);
        if (!in) return s->info.pos;
        if (in->mask & SIF_RANGE) {
            s->info.min = in->min;
            // Keeps max from falling below min, which the clamps rely on.
            s->info.max = std::max(in->min, in->max);
        }
        if (in->mask & SIF_PAGE) s->info.page = in->page;
        if (in->mask & SIF_POS) s->info.pos = in->pos;
        // Done after the masked fields are in place, since a new range or page can lower the
        // highest position even when the caller sent no position.
        s->info.pos = std::clamp(s->info.pos, s->info.min, MaxPos(s->info));
        if (wp) InvalidateRect(hwnd, nullptr, false);
        return s->info.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<TScrollInfo*>(lp);
        if (!out) return 0;
        unsigned mask = out->mask;
        if (mask & SIF_RANGE) {
            out->min = s->info.min;
            out->max = s->info.max;
        }
        if (mask & SIF_PAGE) out->page = s->info.page;
        if (mask & SIF_POS) out->pos = s->info.pos;
        // Outside a drag there is no tracked position, so the current one is given instead.
        if (mask & SIF_TRACKPOS) out->trackPos = s->tracking ? s->trackPos : s->info.pos;
        return 1;
    }
    case SBM_ENABLE_ARROWS:
        // Disabling both arrows switches off the whole bar through Scrollable, including the
        // thumb; any other value enables it again.
        s->arrowsDisabled = wp == ESB_DISABLE_BOTH;
        InvalidateRect(hwnd, nullptr, false);
        return 1;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

// Returns the position after clamping, which may differ from the one requested.
int SetScrollInfo(HWindow bar, const TScrollInfo& info, bool redraw) {
    return static_cast<int>(SendMessage(bar, SBM_SETSCROLLINFO, redraw ? 1 : 0, reinterpret_cast<LParam>(&info)));
}

// The caller must set info->mask first; fields not named in it are left untouched.
bool GetScrollInfo(HWindow bar, TScrollInfo* info) {
    return SendMessage(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LParam>(info)) != 0;
}

bool EnableScrollBar(HWindow bar, unsigned arrows) { return SendMessage(bar, SBM_ENABLE_ARROWS, arrows, 0) != 0; }

void RegisterScrollBarClass() {
    TWindowClass cls;
    cls.name = kScrollBarClass;
    // Double clicks are handled like ordinary presses, so fast clicking on an arrow scrolls once
    // for each click.
    cls.style = CS_DBLCLKS;
    cls.proc = ScrollBarProc;
    cls.windowExtra = sizeof(LParam);
    RegisterWindowClass(cls);
}

// Status bar: a strip along the bottom of its parent, divided into parts that
// each show a text, with an optional size grip (the "msctls_statusbar32" class).
// It places itself again whenever it receives WM_SIZE (parents pass theirs on).
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

#include <algorithm>

namespace {

// The two vectors run in parallel and must keep the same length, as painting indexes texts by the
// position in edges. An edge is the x of a part's right side in client coordinates; a negative one
// means the right end of the bar. A new bar has one such part with an empty text.
struct TStatusBar {
    std::vector<int> edges{-1};
    std::vector<std::string> texts{std::string()};
    HFont font = nullptr;
};

TStatusBar* Get(HWindow hwnd) { return reinterpret_cast<TStatusBar*>(GetWindowExtra(hwnd, 0)); }

// Works out the strip in the parent's client coordinates and moves the window only if it is not
// there yet. A move brings another WM_SIZE, which calls this again; the comparison ends that
// cycle.
void Place(HWindow hwnd) {
    HWindow parent = GetParent(hwnd);
    TGuiRect pc;
    if (!GetClientRect(parent, &pc)) return;
    TGuiRect want{0, pc.bottom - kStatusBarHeight, pc.right, pc.bottom};
    TGuiRect now;
    GetWindowRect(hwnd, &now);
    TPoint tl{now.left, now.top};
    ScreenToClient(parent, &tl);
    if (tl.x != want.left || tl.y != want.top || now.Width() != want.Width() || now.Height() != want.Height())
        MoveWindow(hwnd, want.left, want.top, want.Width(), want.Height(), true);
}

// The part must be a valid index into edges. With edges 100, 200, -1 and a width of 300, part 1
// spans 102 to 200 and part 2 spans 202 to 300; the 2 pixels keep neighbours apart.
TGuiRect PartRect(HWindow hwnd, TStatusBar* s, int part) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    int left = part == 0 ? 0 : s->edges[static_cast<std::size_t>(part - 1)] + 2;
    int right = s->edges[static_cast<std::size_t>(part)];
    if (right < 0 || right > r.right) right = r.right;
    // The part before already reaches the right end, so nothing is left for this one. Without
    // this, an edge of -1 would give a left of 1 and the part would cover its predecessors.
    if (part > 0 && s->edges[static_cast<std::size_t>(part - 1)] < 0) left = r.right;
    return {left, 2, right, r.bottom};
}

LResult StatusProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TStatusBar* s = Get(hwnd);
    switch (msg) {
    case WM_CREATE:
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(new TStatusBar()));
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
    case WM_SIZE:
        Place(hwnd);
        // Needed even when Place moves nothing, because a part that runs to the right end changes
        // with the bar's width.
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        TGuiRect r;
        GetClientRect(hwnd, &r);
        c->FillRect(r, GetSysColorBrush(COLOR_BTNFACE));
        TBrush line{GetSysColor(COLOR_BTNSHADOW)};
        c->FillRect({0, 0, r.right, 1}, &line);
        c->SelectFont(s->font ? s->font : GetDefaultGuiFont());
        c->SetBkMode(TRANSPARENT);
        c->SetTextColor(GetSysColor(COLOR_BTNTEXT));
        bool grip = (GetWindowStyle(hwnd) & SBARS_SIZEGRIP) != 0;
        for (std::size_t i = 0; i < s->edges.size(); ++i) {
            TGuiRect pr = PartRect(hwnd, s, static_cast<int>(i));
            // The last part gives up the 14 pixels at the right so that its text does not run
            // under the grip.
            if (grip && i + 1 == s->edges.size()) pr.right = std::min(pr.right, r.right - 14);
            if (pr.IsEmpty()) continue;
            // A thin divider at the right of each part but the last.
            if (i + 1 < s->edges.size()) c->FillRect({pr.right - 1, 4, pr.right, r.bottom - 3}, &line);
            c->DrawText(s->texts[i], {pr.left + 3, pr.top, pr.right - 2, pr.bottom},
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (grip) {
            TBrush dark{GetSysColor(COLOR_BTNSHADOW)}, light{GetSysColor(COLOR_BTNHIGHLIGHT)};
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col <= row; ++col) {
                    // Six dots form a triangle in the bottom right corner. Each row is a diagonal:
                    // row 2 puts its dots 4, 8 and 12 pixels from the right and 12, 8 and 4 from
                    // the bottom.
                    int x = r.right - 4 - col * 4, y = r.bottom - 4 - (row - col) * 4;
                    c->FillRect({x - 1, y - 1, x + 1, y + 1}, &light);
                    // Drawn after the light square and one pixel up and left of it, so the light
                    // one shows only as a lower right edge.
                    c->FillRect({x - 2, y - 2, x, y}, &dark);
                }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFont>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LResult>(s->font);
    case SB_SETPARTS: {
        // Keeps at least one part, and no more than the 256 that the one-byte index of SB_SETTEXT
        // can reach. The caller's array must hold this many ints; a count of 0 still reads one.
        int n = std::clamp(static_cast<int>(wp), 1, 256);
        const int* edges = reinterpret_cast<const int*>(lp);
        if (!edges) return 0;
        s->edges.assign(edges, edges + n);
        // Keeps the texts of the parts that remain, drops those beyond the new count and gives
        // added parts an empty text.
        s->texts.resize(static_cast<std::size_t>(n));
        InvalidateRect(hwnd, nullptr, false);
        return 1;
    }
    case SB_GETPARTS:
        return static_cast<LResult>(s->edges.size());
    case SB_SETTEXT: {
        // Only the low byte is the index: 0x0102 addresses part 2, and the higher bits are
        // ignored.
        std::size_t part = wp & 0xFF;
        if (part >= s->texts.size()) return 0;
        s->texts[part] = lp ? reinterpret_cast<const char*>(lp) : "";
        InvalidateRect(hwnd, nullptr, false);
        return 1;
    }
    // Here lp points to a std::string, not to a character buffer. The result is the text's length,
    // so 0 can mean an empty text as well as a bad index.
    case SB_GETTEXT: {
        std::size_t part = wp & 0xFF;
        if (part >= s->texts.size() || !lp) return 0;
        *reinterpret_cast<std::string*>(lp) = s->texts[part];
        return static_cast<LResult>(s->texts[part].size());
    }
    case SB_GETRECT: {
        int part = static_cast<int>(wp);
        if (part < 0 || part >= static_cast<int>(s->edges.size()) || !lp) return 0;
        *reinterpret_cast<TGuiRect*>(lp) = PartRect(hwnd, s, part);
        return 1;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
        return SendMessage(GetParent(hwnd), msg, wp, lp);
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterStatusBarClass() {
    TWindowClass cls;
    cls.name = kStatusBarClass;
    cls.proc = StatusProc;
    cls.windowExtra = sizeof(LParam);
    cls.background = GetSysColorBrush(COLOR_BTNFACE);
    RegisterWindowClass(cls);
}

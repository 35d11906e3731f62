// Tooltips: a small topmost popup that shows a tool's text when the pointer
// rests over the tool (the "tooltips_class32" class). With TTF_SUBCLASS the
// tooltip watches the tool window's mouse messages itself.
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

#include <algorithm>
#include <map>

namespace {

struct TTool {
    TToolInfo info;
};

struct TToolTip {
    std::vector<TTool> tools;
    // Index into tools of the one under the pointer, or -1 for none. It goes stale when tools are
    // erased, so TTM_DELTOOL resets it.
    int current = -1;
    bool suppressed = false; // after a click, until the pointer leaves the tool
    bool active = true;
    HFont font = nullptr;
};

// What a watched tool window needs: the tooltip its mouse messages are relayed to, and the
// procedure that SubclassProc replaced and still calls.
struct TSubclass {
    HWindow tooltip = nullptr;
    TWndProc original = nullptr;
};

// One map for all tooltips, keyed by the tool window, so a window is watched by at most one
// tooltip at a time.
std::map<HWindow, TSubclass>& Subclassed() {
    static std::map<HWindow, TSubclass> m;
    return m;
}

constexpr std::uintptr_t kShowTimer = 1;

TToolTip* Get(HWindow hwnd) { return reinterpret_cast<TToolTip*>(GetWindowExtra(hwnd, 0)); }

// With TTF_IDISHWND the id is itself the handle of the tool's window; otherwise the tool is a
// rectangle inside hwnd.
HWindow ToolWindow(const TToolInfo& t) {
    return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWindow>(t.id) : t.hwnd;
}

// Tools are tried in the order they were added and the first match wins. A tool that is a whole
// window matches at any point; the others need the point, in client coordinates, inside their
// rectangle.
int FindTool(TToolTip* s, HWindow hwnd, TPoint client) {
    for (std::size_t i = 0; i < s->tools.size(); ++i) {
        const TToolInfo& t = s->tools[i].info;
        if (ToolWindow(t) != hwnd) continue;
        if ((t.flags & TTF_IDISHWND) || t.rect.Contains(client)) return static_cast<int>(i);
    }
    return -1;
}

// Also cancels a pending show, so a tip that is still waiting does not appear later. It leaves
// current and suppressed to the caller.
void Hide(HWindow tip, TToolTip* s) {
    KillTimer(tip, kShowTimer);
    if (IsWindowVisible(tip)) ShowWindow(tip, SW_HIDE);
    (void)s;
}

// Tracks which tool the pointer is on. Only a change of tool starts the timer, so the delay counts
// from entering the tool, and moves within it neither restart it nor lift the suppression after a
// click.
void Relay(HWindow tip, TToolTip* s, const TMsg& m) {
    switch (m.message) {
    case WM_MOUSEMOVE: {
        int tool = FindTool(s, m.hwnd, LParamToPoint(m.lParam));
        if (tool != s->current) {
            Hide(tip, s);
            s->current = tool;
            s->suppressed = false;
            if (tool >= 0 && s->active) SetTimer(tip, kShowTimer, kToolTipDelay);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        Hide(tip, s);
        s->suppressed = true;
        break;
    case WM_MOUSELEAVE:
        Hide(tip, s);
        // Forgetting the tool makes the next move over it count as a new entry, which starts the
        // timer again.
        s->current = -1;
        s->suppressed = false;
        break;
    default:
        break;
    }
}

// Runs when the delay has passed and checks the state again, since a click or deactivation may
// have come in between.
void Show(HWindow tip, TToolTip* s) {
    if (s->current < 0 || s->suppressed || !s->active) return;
    const TToolInfo& t = s->tools[static_cast<std::size_t>(s->current)].info;
    HWindow tool = ToolWindow(t);
    // Unless TTS_ALWAYSTIP is set, a tip appears only for a tool whose top-level window is the
    // active one.
    if (!(GetWindowStyle(tip) & TTS_ALWAYSTIP) && GetTopLevel(tool) != GetActiveWindow()) return;
    SetWindowText(tip, t.text);
    // This one-pixel bitmap is never shown; it only gives the canvas something to stand on while
    // the text is measured.
    TBitmap scratch(1, 1);
    TCanvas c(&scratch);
    c.SelectFont(s->font ? s->font : GetDefaultGuiFont());
    TSize ext = c.GetTextExtent(t.text);
    TPoint at;
    GetCursorPos(&at);
    TSize screen = GetScreenSize();
    int w = ext.cx + 10, h = ext.cy + 6;
    // Keeps the tip on the screen: 200 wide on an 800 pixel screen with the pointer at 700, it
    // starts at 600.
    int x = std::clamp(at.x, 0, std::max(0, screen.cx - w));
    int y = at.y + 20;
    // No room below the pointer, so the tip goes above it. With a height of 20, a screen of 600
    // and the pointer at 590, y becomes 566.
    if (y + h > screen.cy) y = at.y - h - 4;
    SetWindowPos(tip, HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

LResult SubclassProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    auto it = Subclassed().find(hwnd);
    if (it == Subclassed().end()) return DefWindowProc(hwnd, msg, wp, lp);
    // A copy, because the entry is erased in WM_NCDESTROY below while the original procedure is
    // still needed for the final call.
    TSubclass sc = it->second;
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSELEAVE: {
        TMsg m{hwnd, msg, wp, lp, GetMessageTime(), {}};
        // The message lives on the stack; that is enough because SendMessage returns only after
        // the tooltip has handled it.
        SendMessage(sc.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LParam>(&m));
        break;
    }
    case WM_NCDESTROY:
        // Unhooks the window before its handle becomes invalid, then has the tooltip drop its
        // tools. The tooltip may have gone first, hence the IsWindow check. The original procedure
        // still receives WM_NCDESTROY at the end.
        Subclassed().erase(hwnd);
        SetWindowProc(hwnd, sc.original);
        if (IsWindow(sc.tooltip)) SendMessage(sc.tooltip, TTM_DELTOOL, 0, reinterpret_cast<LParam>(hwnd));
        break;
    default:
        break;
    }
    return CallWindowProc(sc.original, hwnd, msg, wp, lp);
}

LResult ToolTipProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TToolTip* s = Get(hwnd);
    switch (msg) {
    case WM_CREATE:
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(new TToolTip()));
        return 0;
    case WM_NCDESTROY:
        if (s) {
            // Gives the windows watched by this tooltip their own procedures back, as they would
            // otherwise go on relaying to a destroyed window. erase returns the next entry, so the
            // loop advances by itself only when nothing was erased.
            for (auto it = Subclassed().begin(); it != Subclassed().end();) {
                if (it->second.tooltip == hwnd) {
                    SetWindowProc(it->first, it->second.original);
                    it = Subclassed().erase(it);
                } else {
                    ++it;
                }
            }
        }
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
        TGuiRect r;
        GetClientRect(hwnd, &r);
        c->FillRect(r, GetSysColorBrush(COLOR_INFOBK));
        TBrush border{RGBColor(118, 118, 118)};
        c->FrameRect(r, &border);
        c->SelectFont(s->font ? s->font : GetDefaultGuiFont());
        c->SetBkMode(TRANSPARENT);
        c->SetTextColor(GetSysColor(COLOR_INFOTEXT));
        unsigned prefix = (GetWindowStyle(hwnd) & TTS_NOPREFIX) ? DT_NOPREFIX : 0;
        c->DrawText(GetWindowText(hwnd), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER:
        if (wp == kShowTimer) {
            // A timer repeats until it is killed; this makes it one attempt per entry into a tool.
            KillTimer(hwnd, kShowTimer);
            Show(hwnd, s);
        }
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFont>(wp);
        return 0;
    case TTM_ACTIVATE:
        // Moves are still tracked while inactive. After switching on again, a tip therefore waits
        // until the pointer enters another tool or comes back to this one.
        s->active = wp != 0;
        if (!s->active) Hide(hwnd, s);
        return 0;
    case TTM_ADDTOOL: {
        const auto* info = reinterpret_cast<const TToolInfo*>(lp);
        if (!info) return 0;
        HWindow tool = ToolWindow(*info);
        if (!IsWindow(tool)) return 0;
        s->tools.push_back({*info});
        // Several rectangles in one window share a single hook. Hooking twice would record
        // SubclassProc as the original, and it would then call itself without end.
        if ((info->flags & TTF_SUBCLASS) && !Subclassed().count(tool)) {
            TWndProc original = SetWindowProc(tool, SubclassProc);
            Subclassed()[tool] = {hwnd, original};
        }
        return 1;
    }
    // Here lp is the tool's window handle, not a TToolInfo, and every tool belonging to that
    // window is removed.
    case TTM_DELTOOL: {
        auto tool = reinterpret_cast<HWindow>(lp);
        std::erase_if(s->tools, [&](const TTool& t) { return ToolWindow(t.info) == tool; });
        s->current = -1;
        Hide(hwnd, s);
        return 0;
    }
    case TTM_UPDATETIPTEXT: {
        const auto* info = reinterpret_cast<const TToolInfo*>(lp);
        if (!info) return 0;
        for (TTool& t : s->tools)
            if (ToolWindow(t.info) == ToolWindow(*info) && t.info.id == info->id) t.info.text = info->text;
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LResult>(s->tools.size());
    case TTM_RELAYEVENT:
        if (lp) Relay(hwnd, s, *reinterpret_cast<const TMsg*>(lp));
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterToolTipClass() {
    TWindowClass cls;
    cls.name = kToolTipClass;
    cls.style = CS_SAVEBITS;
    cls.proc = ToolTipProc;
    cls.windowExtra = sizeof(LParam);
    RegisterWindowClass(cls);
}

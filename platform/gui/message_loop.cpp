/*
 * Turns raw input, posted messages, paint requests and timers into one stream of messages and
 * delivers it to windows. The Inject functions route input to a window and mostly queue it;
 * NextMessage picks the next message, and the loops built on it pass that through a filter or
 * dialog handling, then TranslateMessage and DispatchMessage. The state is shared through Gui()
 * and belongs to the GUI thread; only the queue is guarded by a mutex, so that other threads can
 * post to it.
 */
#include "platform/gui/controls.h"
#include "platform/gui/font_engine.h"
#include "platform/gui/syscolors.h"
#include "platform/gui/window_internal.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Keys currently held, updated by InjectKey as input arrives, not when the key message is
// dispatched.
std::set<unsigned> gKeysDown;

constexpr int kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;
constexpr int kGripSize = 12;
constexpr int kCloseBox = 18;

std::uint32_t Now() { return GuiBackend().Now(); }

unsigned KeyFlags() {
    unsigned f = Gui().buttons;
    if (gKeysDown.count(VK_SHIFT)) f |= MK_SHIFT;
    if (gKeysDown.count(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

// May run on any thread. Another thread doesn't read the cursor position but marks the message
// foreign, and NextMessage fills in the point when it takes the message out.
void Enqueue(HWindow hwnd, unsigned msg, WParam wp, LParam lp, bool front = false) {
    TGuiState& g = Gui();
    ++g.activity;
    const bool foreign = std::this_thread::get_id() != g.guiThread;
    const TQueuedMsg m{{hwnd, msg, wp, lp, Now(), foreign ? TPoint{} : g.cursorPos}, foreign};
    {
        std::lock_guard<std::mutex> lock(g.queueMutex);
        if (front) g.queue.push_front(m);
        else g.queue.push_back(m);
    }
    // The GUI thread may be blocked in the backend's Wait and must be woken to see the message. A
    // post from the GUI thread itself needs no wake, since NextMessage looks at the queue before
    // it waits.
    if (foreign && g.backend) g.backend->Wake();
}

// Sources are tried in a fixed order: queued messages, quit, painting, timers. Only when all are
// empty are windows presented and, with `wait`, the thread put to sleep. False means nothing was
// pending, or that the backend's wait failed.
bool NextMessage(TMsg* msg, bool wait) {
    TGuiState& g = Gui();
    for (;;) {
        FreeGraveyard();
        for (;;) {
            TMsg m;
            {
                std::lock_guard<std::mutex> lock(g.queueMutex);
                if (g.queue.empty()) break;
                m = g.queue.front().msg;
                if (g.queue.front().foreign) m.pt = g.cursorPos;
                g.queue.pop_front();
            }
            if (m.hwnd && !Live(m.hwnd)) continue;
            if (!m.hwnd && m.message == WM_QUIT) {
                // Posted from another thread, where PostQuitMessage may not be called:
                // from here on it ends every loop as PostQuitMessage does.
                PostQuitMessage(static_cast<int>(m.wParam));
                continue;
            }
            *msg = m;
            g.messageTime = m.time;
            return true;
        }
        // Quit is looked at only once the queue is empty, so messages posted before it are still
        // delivered. The flag stays set here; GetMessage and PeekMessage clear it.
        if (g.quit) {
            *msg = TMsg{nullptr, WM_QUIT, static_cast<WParam>(g.quitCode), 0, Now(), g.cursorPos};
            return true;
        }
        // Paint messages are made on demand and never queued, so they come after all posted
        // messages. The window has to be validated afterwards or it would be offered again;
        // DispatchMessage sees to that.
        if (HWindow p = NextWindowToPaint()) {
            *msg = TMsg{p, WM_PAINT, 0, 0, Now(), g.cursorPos};
            return true;
        }
        std::uint32_t now = Now();
        for (TTimer& t : g.timers) {
            // The signed difference keeps working when the millisecond clock wraps: due 0xFFFFFFF0
            // and now 0x10 give 32, so the timer is due.
            if (static_cast<std::int32_t>(now - t.due) >= 0) {
                // The next due time counts from now, so missed periods are not made up: a 100 ms
                // timer due at 1000 but reached at 1350 fires once and is next due at 1450.
                t.due = now + t.interval;
                // Round-robin: a timer that fired goes to the back.
                TTimer fired = t;
                // Erasing invalidates `t` and the loop's iterators, which is why a copy is used
                // from here on and the function returns without going on with the loop.
                g.timers.erase(std::find_if(g.timers.begin(), g.timers.end(),
                                            [&](const TTimer& x) { return x.hwnd == fired.hwnd && x.id == fired.id; }));
                g.timers.push_back(fired);
                *msg = TMsg{fired.hwnd, WM_TIMER, fired.id, 0, now, g.cursorPos};
                g.messageTime = now;
                return true;
            }
        }
        PresentDirtyWindows();
        if (!wait) return false;
        // Stays -1 when there are no timers; otherwise it becomes the shortest remaining time,
        // never below 0. Timers with 40 and 15 ms left give 15.
        int timeout = -1;
        for (const TTimer& t : g.timers) {
            int left = static_cast<int>(static_cast<std::int32_t>(t.due - now));
            if (timeout < 0 || left < timeout) timeout = std::max(0, left);
        }
        if (!GuiBackend().Wait(timeout)) return false;
        // Let the caller look at its exit condition again: whatever woke us may have ended it.
        *msg = TMsg{nullptr, WM_NULL, 0, 0, Now(), g.cursorPos};
        return true;
    }
}

// A window that holds the capture gets the mouse wherever the pointer is, even outside that
// window.
HWindow MouseTarget(TPoint screen) {
    TGuiState& g = Gui();
    if (Live(g.capture)) return g.capture;
    return WindowFromPoint(screen);
}

TPoint ToClient(HWindow w, TPoint screen) {
    ScreenToClient(w, &screen);
    return screen;
}

// The leave message is queued rather than sent, so it arrives in order with mouse messages already
// waiting for the old window. A null target also ends the hover.
void UpdateHover(HWindow target) {
    TGuiState& g = Gui();
    if (g.hover == target) return;
    if (Live(g.hover)) Enqueue(g.hover, WM_MOUSELEAVE, 0, 0);
    g.hover = target;
}

// Frame handling for windows whose frames the window system draws itself.
enum class TFrameHit { Client, Caption, Grip, Close, Border };

// Anything other than Client is possible only for a top-level window whose frame the backend has
// drawn here; for children and natively framed windows the whole area counts as client.
TFrameHit FrameHitTest(HWindow top, TPoint screen) {
    TWindow* w = Live(top);
    if (!w || w->IsChild() || !GuiBackend().DrawsFrames()) return TFrameHit::Client;
    TGuiRect in = Insets(w);
    TGuiRect client{w->rect.left + in.left, w->rect.top + in.top, w->rect.right - in.right, w->rect.bottom - in.bottom};
    // Tested before the client area because the 12-pixel grip square can overlap it: with a right
    // edge at 300, it starts at x = 288.
    if ((w->style & WS_THICKFRAME) && screen.x >= w->rect.right - kGripSize && screen.y >= w->rect.bottom - kGripSize)
        return TFrameHit::Grip;
    if (client.Contains(screen)) return TFrameHit::Client;
    // The left inset serves as the border thickness at the top, so the strip above the caption
    // counts as Border. With client.right at 296, the close box spans x = 276 to 293.
    if ((w->style & WS_CAPTION) == WS_CAPTION && screen.y < client.top && screen.y >= w->rect.top + in.left) {
        if ((w->style & WS_SYSMENU) && screen.x >= client.right - kCloseBox - 2 && screen.x < client.right - 2)
            return TFrameHit::Close;
        return TFrameHit::Caption;
    }
    return TFrameHit::Border;
}

} // namespace

bool IsKeyDown(unsigned vk) { return gKeysDown.count(vk) != 0; }

// True means only that the message was queued. A null window is accepted, and a post from another
// thread succeeds even if the window no longer exists.
bool PostMessage(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    // From another thread the window cannot be checked here; a message for a window
    // that is gone by then is dropped when it is taken from the queue.
    if (std::this_thread::get_id() == Gui().guiThread && hwnd && !Live(hwnd)) return false;
    Enqueue(hwnd, msg, wp, lp);
    return true;
}

// Only sets a flag, without a lock, so it belongs on the GUI thread. Another thread posts WM_QUIT
// to a null window instead, which NextMessage turns into this call.
void PostQuitMessage(int code) {
    Gui().quit = true;
    Gui().quitCode = code;
}

void RemoveWindowFromQueues(HWindow hwnd) {
    TGuiState& g = Gui();
    {
        std::lock_guard<std::mutex> lock(g.queueMutex);
        g.queue.erase(std::remove_if(g.queue.begin(), g.queue.end(), [&](const TQueuedMsg& q) { return q.msg.hwnd == hwnd; }),
                      g.queue.end());
    }
    g.timers.erase(std::remove_if(g.timers.begin(), g.timers.end(), [&](const TTimer& t) { return t.hwnd == hwnd; }),
                   g.timers.end());
}

// Clearing the flag as the quit is handed out lets a later loop run normally. False also comes
// back when waiting failed, so `msg` need not hold WM_QUIT then.
bool GetMessage(TMsg* msg) {
    if (!NextMessage(msg, true)) return false;
    if (msg->message == WM_QUIT) {
        Gui().quit = false;
        return false;
    }
    return true;
}

// Takes the message out of the queue. Unlike GetMessage it returns true for WM_QUIT, so the caller
// has to check for it.
bool PeekMessage(TMsg* msg) {
    if (!NextMessage(msg, false)) return false;
    if (msg->message == WM_QUIT) Gui().quit = false;
    return true;
}

void TranslateMessage(const TMsg& msg) {
    if (msg.message != WM_KEYDOWN) return;
    unsigned vk = static_cast<unsigned>(msg.wParam);
    unsigned ch = 0;
    switch (vk) {
    case VK_RETURN: ch = '\r'; break;
    case VK_ESCAPE: ch = 0x1B; break;
    case VK_BACK: ch = 0x08; break;
    case VK_TAB: ch = '\t'; break;
    case VK_SPACE: ch = ' '; break;
    default:
        // Letters arrive as uppercase key codes; adding 32 gives lowercase, as in 'Q' 81 to 'q'
        // 113. Keys not covered here leave `ch` at 0 and produce no character.
        if (vk >= '0' && vk <= '9') ch = vk;
        else if (vk >= 'A' && vk <= 'Z') ch = IsKeyDown(VK_SHIFT) ? vk : vk + 32;
    }
    // Put at the front so that the character directly follows its key press: with A and B both
    // queued, the 'a' is handled before B's WM_KEYDOWN.
    if (ch && !IsKeyDown(VK_CONTROL)) Enqueue(msg.hwnd, WM_CHAR, ch, 1, true);
}

LResult DispatchMessage(const TMsg& msg) {
    if (!Live(msg.hwnd)) return 0;
    TGuiState& g = Gui();
    g.messageTime = msg.time;
    LResult r = SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // Stops a handler that did not validate its window from being sent WM_PAINT endlessly. The
    // handler may also have destroyed the window, hence the second Live check.
    if (msg.message == WM_PAINT && Live(msg.hwnd)) ValidateRect(msg.hwnd, nullptr);
    FreeGraveyard();
    return r;
}

// Walks depth first in child order, which becomes the Tab order. A hidden or disabled container is
// skipped together with everything inside it.
static void CollectTabStops(HWindow w, std::vector<HWindow>& out) {
    for (HWindow c : GetChildren(w)) {
        if (!IsWindowVisible(c) || !IsWindowEnabled(c)) continue;
        if (GetWindowStyle(c) & WS_TABSTOP) out.push_back(c);
        if (GetWindowExStyle(c) & WS_EX_CONTROLPARENT) CollectTabStops(c, out);
    }
}

// True means the message is used up and must be neither translated nor dispatched. The control
// that would receive the key is asked first, through WM_GETDLGCODE, whether it wants the key for
// itself.
bool IsDialogMessage(HWindow dialog, const TMsg& msg) {
    if (!Live(dialog) || !msg.hwnd || (msg.hwnd != dialog && !IsChild(dialog, msg.hwnd))) return false;
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
    unsigned key = static_cast<unsigned>(msg.wParam);
    unsigned code = static_cast<unsigned>(SendMessage(msg.hwnd, WM_GETDLGCODE, key, reinterpret_cast<LParam>(&msg)));
    if (msg.message == WM_CHAR) {
        // These characters belong to keys that the dialog handles itself, so they are swallowed
        // unless the control asks for characters.
        if ((key == '\r' || key == 0x1B || key == '\t') && !(code & (DLGC_WANTALLKEYS | DLGC_WANTCHARS))) return true;
        return false;
    }
    if (code & DLGC_WANTALLKEYS) return false;
    if (key == VK_TAB && !(code & DLGC_WANTTAB)) {
        std::vector<HWindow> stops;
        CollectTabStops(dialog, stops);
        if (stops.empty()) return true;
        // The stop that has the focus, or holds it (a field's own text box while typing).
        HWindow focus = GetFocus();
        auto it = std::find_if(stops.begin(), stops.end(), [&](HWindow s) { return s == focus || IsChild(s, focus); });
        std::ptrdiff_t i = it == stops.end() ? -1 : it - stops.begin();
        std::ptrdiff_t n = static_cast<std::ptrdiff_t>(stops.size());
        // Wraps at both ends: with three stops, Tab goes from 2 to 0 and Shift+Tab from 0 to 2. If
        // no stop has the focus, i is -1 and the first or last stop is taken.
        i = IsKeyDown(VK_SHIFT) ? (i <= 0 ? n - 1 : i - 1) : (i + 1) % n;
        HWindow next = stops[static_cast<std::size_t>(i)];
        SetFocus(next);
        // As the classic dialog manager does: a field reached with Tab gets all its text selected.
        if (Live(next) && (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) SendMessage(next, EM_SETSEL, 0, -1);
        return true;
    }
    if (key == VK_RETURN) {
        int id = IDOK;
        HWindow focus = GetFocus();
        unsigned fcode = focus ? static_cast<unsigned>(SendMessage(focus, WM_GETDLGCODE, 0, 0)) : 0;
        // A focused push button takes Return ahead of the dialog's default button.
        if (focus && (fcode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            id = GetDlgCtrlID(focus);
        } else {
            LResult def = SendMessage(dialog, DM_GETDEFID, 0, 0);
            // The low word counts as an id only when the high word carries this marker; otherwise
            // IDOK stays.
            if (HiWord(static_cast<std::uintptr_t>(def)) == 0x534B) id = LoWord(static_cast<std::uintptr_t>(def));
        }
        HWindow button = GetDlgItem(dialog, id);
        // A disabled button still uses up the key but triggers no command.
        if (button && !IsWindowEnabled(button)) return true;
        SendMessage(dialog, WM_COMMAND, MakeWParam(static_cast<unsigned>(id), 0), reinterpret_cast<LParam>(button));
        return true;
    }
    if (key == VK_ESCAPE) {
        HWindow button = GetDlgItem(dialog, IDCANCEL);
        if (button && !IsWindowEnabled(button)) return true;
        // The command goes out even if there is no Cancel button, with a null button handle.
        // MessageBoxProc relies on this to answer Escape in boxes without Cancel.
        SendMessage(dialog, WM_COMMAND, MakeWParam(IDCANCEL, 0), reinterpret_cast<LParam>(button));
        return true;
    }
    return false;
}

// Handles everything pending without waiting for more and returns how many messages were handled.
// It may be called inside a modal loop, so it applies the innermost filter and dialog itself.
int PumpMessages() {
    int count = 0;
    TMsg msg;
    while (NextMessage(&msg, false)) {
        // The quit flag is left set here, so the enclosing loop still sees the quit.
        if (msg.message == WM_QUIT) break;
        if (msg.message == WM_NULL && !msg.hwnd) continue;
        auto& filters = Gui().filters;
        if (!filters.empty()) {
            // A copy, because the filter may start a nested filtered loop, and growing the vector
            // could move or destroy the function while it runs.
            auto filter = filters.back();
            if (filter(msg)) {
                ++count;
                continue;
            }
        }
        auto& modal = Gui().modalDialogs;
        if (!modal.empty() && IsDialogMessage(modal.back(), msg)) {
            ++count;
            continue;
        }
        TranslateMessage(msg);
        DispatchMessage(msg);
        ++count;
    }
    PresentDirtyWindows();
    return count;
}

// Returns true once `done` holds and false on quit or a failed wait. The quit flag is not cleared,
// so each enclosing loop ends in turn.
bool RunModalLoop(const std::function<bool()>& done, HWindow dialog) {
    TGuiState& g = Gui();
    PresentDirtyWindows();
    const std::size_t depth = g.modalDialogs.size();
    // Registered so that PumpMessages, when called from a handler during this loop, gives the
    // dialog its keys too.
    if (dialog) g.modalDialogs.push_back(dialog);
    // Restores the stack to its earlier depth on every way out, including an exception thrown by a
    // handler.
    struct TPop {
        std::vector<HWindow>& stack;
        std::size_t size;
        ~TPop() { stack.resize(size); }
    } pop{g.modalDialogs, depth};
    // `done` is checked before each message. NextMessage returns WM_NULL after a wait so that a
    // change made during the wait is noticed here.
    while (!done()) {
        TMsg msg;
        if (!NextMessage(&msg, true) || msg.message == WM_QUIT) return false;
        if (dialog && IsDialogMessage(dialog, msg)) continue;
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    return true;
}

// Works like RunModalLoop, but the filter sees each message first, WM_NULL included; when it
// returns true the message goes no further.
bool RunModalLoopFiltered(const std::function<bool()>& done, const std::function<bool(const TMsg&)>& filter) {
    TGuiState& g = Gui();
    PresentDirtyWindows();
    const std::size_t depth = g.filters.size();
    g.filters.push_back(filter);
    struct TPop {
        std::vector<std::function<bool(const TMsg&)>>& stack;
        std::size_t size;
        ~TPop() { stack.resize(size); }
    } pop{g.filters, depth};
    while (!done()) {
        TMsg msg;
        if (!NextMessage(&msg, true) || msg.message == WM_QUIT) return false;
        if (filter && filter(msg)) continue;
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    return true;
}

int RunMessageLoop() {
    TMsg msg;
    while (GetMessage(&msg)) {
        if (msg.message == WM_NULL && !msg.hwnd) continue;
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

// ---------------------------------------------------------------------------
// Timers.

std::uintptr_t SetTimer(HWindow hwnd, std::uintptr_t id, unsigned elapseMs) {
    if (!Live(hwnd)) return 0;
    TGuiState& g = Gui();
    // Setting an existing timer again replaces it and restarts its period, since each window and
    // id pair has one entry at most.
    KillTimer(hwnd, id);
    // At least 1 ms, because a zero interval would make the timer due on every pass.
    g.timers.push_back({hwnd, id, std::max(1u, elapseMs), Now() + std::max(1u, elapseMs)});
    return id;
}

bool KillTimer(HWindow hwnd, std::uintptr_t id) {
    TGuiState& g = Gui();
    auto it = std::find_if(g.timers.begin(), g.timers.end(), [&](const TTimer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == g.timers.end()) return false;
    g.timers.erase(it);
    // A WM_TIMER already queued for it is dropped too.
    std::lock_guard<std::mutex> lock(g.queueMutex);
    g.queue.erase(std::remove_if(g.queue.begin(), g.queue.end(),
                                 [&](const TQueuedMsg& q) {
                                     return q.msg.hwnd == hwnd && q.msg.message == WM_TIMER && q.msg.wParam == id;
                                 }),
                  g.queue.end());
    return true;
}

std::uint32_t GetMessageTime() { return Gui().messageTime; }
std::uint32_t GetGuiTime() { return Now(); }
void GuiSleep(unsigned ms) { GuiBackend().Sleep(ms); }

// ---------------------------------------------------------------------------
// Input.

void InjectMouseMove(TPoint screen) {
    TGuiState& g = Gui();
    g.cursorPos = screen;
    // While a frame is dragged, movement only moves or sizes the window and no mouse messages are
    // made. Offsets are taken from the starting point and rectangle, so they don't add up: a drag
    // from x = 100 to 130 puts a left edge that began at 50 at 80, however many steps it took.
    if (Live(g.frameDrag)) {
        TWindow* w = g.frameDrag;
        int dx = screen.x - g.frameDragStart.x, dy = screen.y - g.frameDragStart.y;
        TGuiRect r = g.frameDragRect;
        if (g.frameSizing) MoveWindow(w, r.left, r.top, r.Width() + dx, r.Height() + dy, true);
        else MoveWindow(w, r.left + dx, r.top + dy, r.Width(), r.Height(), true);
        return;
    }
    HWindow target = MouseTarget(screen);
    UpdateHover(target);
    if (!target) return;
    if (!Live(g.capture) && FrameHitTest(GetTopLevel(target), screen) != TFrameHit::Client &&
        GetTopLevel(target) == target) {
        SetCursor(LoadStandardCursor(FrameHitTest(target, screen) == TFrameHit::Grip ? TStandardCursor::SizeNWSE
                                                                                      : TStandardCursor::Arrow));
        return;
    }
    // The cursor is set at once by a direct send, while the move itself waits in the queue. A
    // handler may therefore see WM_SETCURSOR before earlier mouse messages.
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WParam>(target), MakeLParam(1, WM_MOUSEMOVE));
    Enqueue(target, WM_MOUSEMOVE, KeyFlags(), PointToLParam(ToClient(target, screen)));
}

void InjectMouseButton(int button, bool down, TPoint screen) {
    TGuiState& g = Gui();
    g.cursorPos = screen;
    static const unsigned downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const unsigned upMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const unsigned dblMsg[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    static const unsigned flag[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    if (button < 0 || button > 2) return;
    // Updated before the message is built, so KeyFlags includes the button on its own press and no
    // longer on its release.
    if (down) g.buttons |= flag[button];
    else g.buttons &= ~flag[button];
    if (!down && Live(g.frameDrag)) {
        HWindow w = g.frameDrag;
        // Cleared before the send so that a handler of WM_EXITSIZEMOVE no longer finds a drag in
        // progress.
        g.frameDrag = nullptr;
        SendMessage(w, WM_EXITSIZEMOVE, 0, 0);
        return;
    }
    HWindow target = MouseTarget(screen);
    UpdateHover(target);
    if (!target) return;
    HWindow top = GetTopLevel(target);
    // With a capture, the checks for a disabled window, activation and the frame are all skipped
    // and the button goes straight to the capturing window.
    if (!Live(g.capture)) {
        if (!IsWindowEnabled(top)) {
            if (down) GuiBackend().Beep(0);
            return;
        }
        if (down && top != g.active && !(GetWindowExStyle(top) & WS_EX_NOACTIVATE)) SetActiveWindow(top);
        // Activation runs window handlers, which may have destroyed the target.
        if (!Live(target)) return;
        if (target == top) {
            TFrameHit hit = FrameHitTest(top, screen);
            if (hit != TFrameHit::Client) {
                if (down && button == MOUSE_LEFT && (hit == TFrameHit::Caption || hit == TFrameHit::Grip)) {
                    g.frameDrag = top;
                    g.frameSizing = hit == TFrameHit::Grip;
                    g.frameDragStart = screen;
                    GetWindowRect(top, &g.frameDragRect);
                    SendMessage(top, WM_ENTERSIZEMOVE, 0, 0);
                } else if (!down && button == MOUSE_LEFT && hit == TFrameHit::Close) {
                    PostMessage(top, WM_CLOSE, 0, 0);
                }
                return;
            }
        }
    }
    unsigned msg = down ? downMsg[button] : upMsg[button];
    TPoint client = ToClient(target, screen);
    if (down) {
        TWindowClass cls;
        GetWindowClassInfo(GetWindowClassName(target), &cls);
        std::uint32_t now = Now();
        // A double click needs the same window and button, at most 500 ms and at most 4 pixels on
        // each axis. Clearing the window afterwards makes a third press a single click: presses at
        // 1000, 1400 and 1700 give single, double, single.
        bool dbl = (cls.style & CS_DBLCLKS) && g.lastClickWindow == target && g.lastClickButton == button &&
                   static_cast<std::int32_t>(now - g.lastClickTime) <= kDoubleClickMs &&
                   std::abs(screen.x - g.lastClickPoint.x) <= kDoubleClickSlop &&
                   std::abs(screen.y - g.lastClickPoint.y) <= kDoubleClickSlop;
        if (dbl) {
            msg = dblMsg[button];
            g.lastClickWindow = nullptr;
        } else {
            g.lastClickWindow = target;
            g.lastClickButton = button;
            g.lastClickTime = now;
            g.lastClickPoint = screen;
        }
    }
    Enqueue(target, msg, KeyFlags(), PointToLParam(client));
}

void InjectMouseWheel(TPoint screen, int delta) {
    TGuiState& g = Gui();
    g.cursorPos = screen;
    // The wheel follows the keyboard focus and uses the window under the pointer only if nothing
    // has the focus.
    HWindow target = GetFocus();
    if (!target) target = MouseTarget(screen);
    if (!target || !IsWindowEnabled(GetTopLevel(target))) return;
    // The mask keeps a negative delta in 16 bits: -120 becomes 0xFF88. The point stays in screen
    // coordinates, unlike that of the other mouse messages.
    Enqueue(target, WM_MOUSEWHEEL, MakeWParam(KeyFlags(), static_cast<unsigned>(delta & 0xFFFF)), PointToLParam(screen));
}

// Falls back to the active window when no live window has the focus; null means that the key is
// dropped.
static HWindow KeyTarget() {
    TGuiState& g = Gui();
    if (Live(g.focus)) return g.focus;
    return Live(g.active);
}

void InjectKey(unsigned vk, bool down) {
    // The held state is recorded even when no window can take the key, so a release is never
    // missed.
    if (down) gKeysDown.insert(vk);
    else gKeysDown.erase(vk);
    HWindow target = KeyTarget();
    if (target) Enqueue(target, down ? WM_KEYDOWN : WM_KEYUP, vk, 1);
}

void InjectChar(unsigned ch) {
    HWindow target = KeyTarget();
    if (target) Enqueue(target, WM_CHAR, ch, 1);
}

void InjectText(const std::string& text) {
    // Each code point becomes one WM_CHAR with no key messages around it, so key handling such as
    // Tab navigation is not triggered.
    for (char32_t c : DecodeUtf8(text)) InjectChar(static_cast<unsigned>(c));
}

// ---------------------------------------------------------------------------
// Default handling.

LResult DefWindowProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TWindow* w = Live(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        TPaintStruct ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBrush bg = w->cls->cls.background;
        // Returning 0 reports that nothing was erased.
        if (!bg) return 0;
        auto* dc = reinterpret_cast<HCanvas>(wp);
        TGuiRect r;
        GetClientRect(hwnd, &r);
        dc->FillRect(r, bg);
        return 1;
    }
    case WM_SETTEXT:
        w->text = lp ? reinterpret_cast<const char*>(lp) : "";
        // For a child only the text is stored; marking for redraw and telling the backend about
        // the title apply to top-level windows.
        if (!w->IsChild()) {
            MarkDirty(w);
            GuiBackend().WindowTitleChanged(w);
        }
        return 1;
    case WM_GETTEXTLENGTH:
        return static_cast<LResult>(w->text.size());
    case WM_GETTEXT: {
        if (wp == 0 || !lp) return 0;
        // `wp` is the buffer size including the terminator: with 5 and the text "Hello!", four
        // characters and a NUL are written and 4 is returned.
        std::size_t n = std::min<std::size_t>(wp - 1, w->text.size());
        std::memcpy(reinterpret_cast<char*>(lp), w->text.data(), n);
        reinterpret_cast<char*>(lp)[n] = '\0';
        return static_cast<LResult>(n);
    }
    case WM_SETCURSOR: {
        HCursor c = w->cls->cls.cursor;
        SetCursor(c ? c : LoadStandardCursor(TStandardCursor::Arrow));
        return 1;
    }
    case WM_MOUSEWHEEL:
        // An unhandled wheel message climbs from parent to parent until a window handles it, and
        // ends with 0 at the top level.
        if (w->IsChild()) return SendMessage(w->parent, msg, wp, lp);
        return 0;
    case WM_ACTIVATE:
        MarkDirty(w);
        return 0;
    default:
        return 0;
    }
}

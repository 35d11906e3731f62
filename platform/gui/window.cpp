/*
 * Implements the window tree: classes, creation and destruction, message sending, geometry,
 * stacking order, activation, focus and capture. All of it works on the single state returned by
 * Gui, where topLevels runs from bottom to top and live holds each handle that has not been freed.
 * Messages call the window procedure directly, and that procedure may destroy any window, so the
 * code checks Live again after sending. Destroyed windows wait in a graveyard until no procedure
 * is running.
 */
#include "platform/gui/window_internal.h"

#include <utility>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Only its address matters. It is never entered in the live set, so Live rejects it as a window.
TWindow gTopmostSentinel;
} // namespace

HWindow const HWND_TOPMOST = &gTopmostSentinel;

TGuiState& Gui() {
    static TGuiState state;
    return state;
}

// The first call picks the backend and records the calling thread as the GUI thread; later calls
// return the same one until ShutdownGui resets it.
TGuiBackend& GuiBackend() {
    TGuiState& g = Gui();
    if (!g.backend) {
        const char* choice = std::getenv("VITRELLE_GUI");
        const char* display = std::getenv("DISPLAY");
        // The variable, when set, decides alone: "x11" asks for X11 and any other value means
        // headless, even if DISPLAY is set. Without it, a non-empty DISPLAY asks for X11.
        bool wantX11 = choice ? std::strcmp(choice, "x11") == 0 : (display && *display);
        if (wantX11) g.backend = CreateX11Backend(display);
        // Also reached when the X11 backend could not be created, so there is always a backend to
        // return.
        if (!g.backend) g.backend = CreateHeadlessBackend();
        g.guiThread = std::this_thread::get_id();
    }
    return *g.backend;
}

std::uint64_t GuiActivityCount() { return Gui().activity; }

const char* GuiBackendName() { return GuiBackend().Name(); }
bool UsesFixedFonts() { return GuiBackend().FixedFonts(); }

// Windows go first, while the backend still exists to be told about them, and the backend goes
// last. Registered classes are kept, and the next GuiBackend call chooses a backend afresh.
void ShutdownGui() {
    TGuiState& g = Gui();
    while (!g.topLevels.empty()) DestroyWindow(g.topLevels.back());
    FreeGraveyard();
    {
        std::lock_guard<std::mutex> lock(g.queueMutex);
        g.queue.clear();
    }
    g.timers.clear();
    g.focus = g.active = g.capture = g.hover = nullptr;
    g.quit = false;
    g.buttons = 0;
    g.lastClickWindow = nullptr;
    g.frameDrag = nullptr;
    g.cursor = nullptr;
    g.backend.reset();
}

// Turns a handle into a usable pointer, or null. A window in the graveyard counts as dead although
// its memory still exists.
TWindow* Live(HWindow hwnd) {
    if (!hwnd) return nullptr;
    TGuiState& g = Gui();
    // The set is consulted before the pointer is followed, so a handle whose window has been freed
    // is not dereferenced.
    if (!g.live.count(hwnd)) return nullptr;
    return hwnd->destroyed ? nullptr : hwnd;
}

void FreeGraveyard() {
    TGuiState& g = Gui();
    // A procedure further up the call stack may still be using a destroyed window, so nothing is
    // freed until the outermost one has returned.
    if (g.dispatchDepth > 0) return;
    for (HWindow w : g.graveyard) {
        g.live.erase(w);
        delete w;
    }
    g.graveyard.clear();
}

// ---------------------------------------------------------------------------
// Classes.

bool RegisterWindowClass(const TWindowClass& cls) {
    TGuiState& g = Gui();
    // A name can be registered once; a second registration fails and leaves the first in place.
    if (cls.name.empty() || !cls.proc || g.classes.count(cls.name)) return false;
    auto entry = std::make_shared<TWindowClassEntry>();
    entry->cls = cls;
    g.classes[cls.name] = entry;
    return true;
}

bool UnregisterWindowClass(const std::string& name) {
    TGuiState& g = Gui();
    auto it = g.classes.find(name);
    // Windows count themselves in liveWindows, so a class cannot be removed while one of its
    // windows is undestroyed.
    if (it == g.classes.end() || it->second->liveWindows > 0) return false;
    g.classes.erase(it);
    return true;
}

bool GetWindowClassInfo(const std::string& name, TWindowClass* out) {
    TGuiState& g = Gui();
    auto it = g.classes.find(name);
    if (it == g.classes.end()) return false;
    if (out) *out = it->second->cls;
    return true;
}

std::string GetWindowClassName(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    return w ? w->cls->cls.name : std::string();
}

// Registers the built-in classes (controls, dialogs) the first time a window is made.
void RegisterBuiltinClasses();

// ---------------------------------------------------------------------------
// Creation and destruction.

TGuiRect Insets(const TWindow* w) {
    TGuiRect in;
    if (!w->IsChild()) {
        // A native frame lies outside the window rectangle, so that rectangle and the client area
        // are then the same.
        if (!GuiBackend().DrawsFrames()) return in;
        int b = 0;
        // For a top-level window the widest matching border wins and nothing is added up:
        // WS_THICKFRAME with WS_CAPTION gives 4, not 4 + 3.
        if (w->style & WS_THICKFRAME) b = 4;
        else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) b = 3;
        else if (w->style & WS_BORDER) b = 1;
        in = {b, b, b, b};
        if ((w->style & WS_CAPTION) == WS_CAPTION) in.top += kCaptionHeight;
        return in;
    }
    // A child's borders do add up: WS_EX_CLIENTEDGE with WS_BORDER gives 2 + 1 = 3 on each side.
    int b = 0;
    if (w->exStyle & WS_EX_CLIENTEDGE) b += 2;
    if (w->exStyle & WS_EX_STATICEDGE) b += 1;
    if (w->style & WS_BORDER) b += 1;
    return {b, b, b, b};
}

TGuiRect GetNonClientInsets(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    return w ? Insets(w) : TGuiRect{};
}

// Adds up offsets to the top-level window, as a child's rectangle is relative to its parent's
// client area. A window at x 100 with inset 4, holding a child at x 10 with inset 2, puts the
// child's client origin at 116.
TPoint ClientOrigin(const TWindow* w) {
    TGuiRect in = Insets(w);
    TPoint p{w->rect.left + in.left, w->rect.top + in.top};
    if (w->IsChild() && w->parent) {
        TPoint o = ClientOrigin(w->parent);
        p.x += o.x;
        p.y += o.y;
    }
    return p;
}

static void ResizeSurface(TWindow* w) {
    TGuiRect in = Insets(w);
    // Insets wider than the window give an empty surface, not a negative size.
    int cw = std::max(0, w->rect.Width() - in.left - in.right);
    int ch = std::max(0, w->rect.Height() - in.top - in.bottom);
    if (cw != w->surface.width || ch != w->surface.height) {
        TColor bg = w->cls->cls.background ? w->cls->cls.background->color : RGBColor(255, 255, 255);
        w->surface.Resize(cw, ch, ColorToPixel(bg));
    }
}

HWindow CreateWindowEx(std::uint32_t exStyle, const std::string& className, const std::string& text, std::uint32_t style,
                       int x, int y, int width, int height, HWindow parent, int id, LParam param) {
    // Must precede the class lookup, or the built-in class names would not be found.
    RegisterBuiltinClasses();
    TGuiState& g = Gui();
    GuiBackend();
    auto it = g.classes.find(className);
    if (it == g.classes.end()) return nullptr;
    // A child needs a live parent, whereas for other windows parent only names an owner and may be
    // null.
    if ((style & WS_CHILD) && !Live(parent)) return nullptr;
    auto* w = new TWindow();
    w->cls = it->second;
    w->cls->liveWindows++;
    w->text = text;
    // The window starts hidden. ShowWindow at the end makes it visible, so the show messages and
    // activation follow the normal path.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->proc = w->cls->cls.proc;
    w->extra.assign(static_cast<std::size_t>(std::max(0, w->cls->cls.windowExtra)), 0);
    w->enabled = !(style & WS_DISABLED);
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = id;
    } else {
        // The owner is raised to its top-level window, so naming a control as owner still links
        // two top-level windows.
        w->owner = Live(parent) ? GetTopLevel(parent) : nullptr;
    }
    if (x == CW_USEDEFAULT) {
        static int cascade = 0;
        // Successive windows step by 24 pixels from 40 up to 208, and the ninth starts again at
        // 40.
        x = 40 + 24 * (cascade % 8);
        y = 40 + 24 * (cascade % 8);
        ++cascade;
    }
    if (width == CW_USEDEFAULT) {
        // A default width replaces the height too, whatever height was passed.
        width = 400;
        height = 300;
    }
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    // Has to come before the first message, because SendMessage ignores handles that are not in
    // the live set.
    g.live.insert(w);
    if (w->IsChild()) {
        parent->children.push_back(w);
    } else {
        if (w->owner == nullptr || !(w->exStyle & WS_EX_TOPMOST)) g.topLevels.push_back(w);
        else g.topLevels.push_back(w);
        TMinMaxInfo mmi{{0, 0}, {100000, 100000}};
        SendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&mmi));
    }
    // The surface gets its size before WM_CREATE, so a handler that asks for the client rectangle
    // or creates children sees real numbers.
    ResizeSurface(w);
    if (!w->IsChild()) GuiBackend().WindowCreated(w);
    TCreateStruct cs{param, parent, id, x, y, width, height, style, exStyle, text, className};
    if (SendMessage(w, WM_CREATE, 0, reinterpret_cast<LParam>(&cs)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window without returning -1.
    if (!Live(w)) return nullptr;
    w->created = true;
    SendMessage(w, WM_SIZE, SIZE_RESTORED, MakeLParam(w->surface.width, w->surface.height));
    TGuiRect in = Insets(w);
    SendMessage(w, WM_MOVE, 0, MakeLParam(w->rect.left + in.left, w->rect.top + in.top));
    InvalidateRect(w, nullptr, true);
    if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    return Live(w) ? w : nullptr;
}

// First pass of destruction: WM_DESTROY reaches a parent before its children, while the whole
// subtree is still live and can be queried.
static void SendDestroy(TWindow* w) {
    SendMessage(w, WM_DESTROY, 0, 0);
    std::vector<HWindow> kids = w->children;
    for (HWindow c : kids)
        if (Live(c)) {
            // Makes a DestroyWindow call on this child from inside a handler return false instead
            // of starting a second destruction.
            c->destroying = true;
            SendDestroy(c);
        }
}

// Second pass, children first: sends WM_NCDESTROY while the handle still works, then removes each
// reference the shared state holds and moves the window to the graveyard.
static void FinishDestroy(TWindow* w) {
    TGuiState& g = Gui();
    std::vector<HWindow> kids = w->children;
    for (HWindow c : kids)
        if (Live(c)) FinishDestroy(c);
    SendMessage(w, WM_NCDESTROY, 0, 0);
    // Comes after WM_NCDESTROY so that anything the handler queued for this window is removed as
    // well.
    RemoveWindowFromQueues(w);
    if (g.focus == w) g.focus = nullptr;
    if (g.capture == w) g.capture = nullptr;
    if (g.hover == w) g.hover = nullptr;
    if (g.lastClickWindow == w) g.lastClickWindow = nullptr;
    if (g.frameDrag == w) g.frameDrag = nullptr;
    if (w->IsChild()) {
        if (Live(w->parent)) {
            auto& sib = w->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        }
    } else {
        g.topLevels.erase(std::remove(g.topLevels.begin(), g.topLevels.end(), w), g.topLevels.end());
        for (HWindow t : g.topLevels)
            if (t->lastFocus == w) t->lastFocus = nullptr;
        if (g.backend) g.backend->WindowDestroyed(w);
    }
    // A child can be remembered as the last focus too, so this search runs for every kind of
    // window.
    for (HWindow t : g.topLevels)
        if (t->lastFocus && (t->lastFocus == w)) t->lastFocus = nullptr;
    // From here on Live returns null for the window and messages to it are dropped.
    w->destroyed = true;
    w->cls->liveWindows--;
    g.graveyard.push_back(w);
}

bool DestroyWindow(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    // The destroying flag stops a handler that destroys its own window again from recursing.
    if (!w || w->destroying) return false;
    TGuiState& g = Gui();
    w->destroying = true;
    // Owned windows go first.
    if (!w->IsChild()) {
        // Collected first, because each DestroyWindow call changes topLevels.
        std::vector<HWindow> owned;
        for (HWindow t : g.topLevels)
            if (t->owner == w) owned.push_back(t);
        for (HWindow t : owned) DestroyWindow(t);
    }
    if (g.capture && (g.capture == w || IsChild(w, g.capture))) ReleaseCapture();
    if (g.focus && (g.focus == w || IsChild(w, g.focus))) {
        HWindow old = g.focus;
        // Cleared before the message, so the handler already finds no focus and cannot see the
        // dying window as the focused one.
        g.focus = nullptr;
        SendMessage(old, WM_KILLFOCUS, 0, 0);
    }
    if (w->visible) {
        w->visible = false;
        if (w->IsChild()) {
            // The parent is repainted with its background, since the area under the child becomes
            // visible.
            if (Live(w->parent)) InvalidateRect(w->parent, nullptr, true), MarkDirty(w->parent);
        } else if (g.backend) {
            g.backend->WindowShown(w, false);
        }
    }
    // Remembered now because g.active is cleared before the window is torn down, and the choice of
    // a successor comes after that.
    bool wasActive = g.active == w;
    if (wasActive) {
        g.active = nullptr;
        SendMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    SendDestroy(w);
    FinishDestroy(w);
    if (wasActive) {
        // Activation passes to the owner, else to the topmost remaining window.
        HWindow next = Live(w->owner) && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner) ? w->owner : nullptr;
        // Without a usable owner the list is searched from its end, which is the top of the
        // stacking order. Hidden, disabled and WS_EX_NOACTIVATE windows are passed over.
        if (!next)
            for (auto it = g.topLevels.rbegin(); it != g.topLevels.rend(); ++it)
                if ((*it)->visible && (*it)->enabled && !((*it)->exStyle & WS_EX_NOACTIVATE)) {
                    next = *it;
                    break;
                }
        if (next) SetActiveWindow(next);
    }
    // Must stay last: the owner is read from the window after its destruction, so its memory has
    // to survive until here.
    FreeGraveyard();
    return true;
}

bool IsWindow(HWindow hwnd) { return Live(hwnd) != nullptr; }

LResult CallWindowProc(TWndProc proc, HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    // A dead window answers 0, the same as a procedure that returns 0.
    if (!proc || !Live(hwnd)) return 0;
    // Kept balanced even when a procedure throws (a reader's error caught further out).
    struct TDepth {
        int& depth;
        explicit TDepth(int& d) : depth(d) { ++depth; }
        ~TDepth() { --depth; }
    } guard(Gui().dispatchDepth);
    return proc(hwnd, msg, wp, lp);
}

// Calls the procedure directly and returns its result, on the caller's stack and without the
// queue. The window may be gone when it returns.
LResult SendMessage(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TWindow* w = Live(hwnd);
    if (!w) return 0;
    if (msg == WM_SETREDRAW) {
        // Handled for every class so that procedures need not pass it on.
        w->redraw = wp != 0;
    }
    return CallWindowProc(w->proc, hwnd, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Data.

LParam GetWindowUserData(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    return w ? w->userData : 0;
}
LParam SetWindowUserData(HWindow hwnd, LParam value) {
    TWindow* w = Live(hwnd);
    if (!w) return 0;
    // Returns the previous value, so 0 can mean either a dead window or that nothing was stored
    // before.
    return std::exchange(w->userData, value);
}
TWndProc GetWindowProc(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    return w ? w->proc : nullptr;
}
// Returns the previous procedure, which the new one can pass messages on to through
// CallWindowProc.
TWndProc SetWindowProc(HWindow hwnd, TWndProc proc) {
    TWindow* w = Live(hwnd);
    if (!w || !proc) return nullptr;
    return std::exchange(w->proc, proc);
}
LParam GetWindowExtra(HWindow hwnd, int offset) {
    TWindow* w = Live(hwnd);
    // The offset counts bytes and the whole value must fit: with 16 extra bytes and an 8-byte
    // LParam, offsets 0 to 8 are accepted.
    if (!w || offset < 0 || static_cast<std::size_t>(offset) + sizeof(LParam) > w->extra.size()) return 0;
    LParam v;
    // Copied bytewise because the offset need not be aligned for an LParam.
    std::memcpy(&v, w->extra.data() + offset, sizeof v);
    return v;
}
LParam SetWindowExtra(HWindow hwnd, int offset, LParam value) {
    TWindow* w = Live(hwnd);
    if (!w || offset < 0 || static_cast<std::size_t>(offset) + sizeof(LParam) > w->extra.size()) return 0;
    LParam old;
    std::memcpy(&old, w->extra.data() + offset, sizeof old);
    std::memcpy(w->extra.data() + offset, &value, sizeof value);
    return old;
}
std::uint32_t GetWindowStyle(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    return w ? (w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED)) : 0;
}
void SetWindowStyle(HWindow hwnd, std::uint32_t style) {
    TWindow* w = Live(hwnd);
    if (!w) return;
    // Visibility and enabling are left to ShowWindow and EnableWindow, which send the messages
    // that go with them. An existing WS_CHILD stays, since the window sits in its parent's child
    // list and not in topLevels.
    w->style = (style & ~(WS_VISIBLE | WS_DISABLED)) | (w->style & WS_CHILD);
}
std::uint32_t GetWindowExStyle(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    return w ? w->exStyle : 0;
}
void SetWindowExStyle(HWindow hwnd, std::uint32_t exStyle) {
    TWindow* w = Live(hwnd);
    if (w) w->exStyle = exStyle;
}
int GetDlgCtrlID(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    return w ? w->id : 0;
}
// Searches direct children only; with duplicate ids the earliest in the child list wins.
HWindow GetDlgItem(HWindow parent, int id) {
    TWindow* p = Live(parent);
    if (!p) return nullptr;
    for (HWindow c : p->children)
        if (c->id == id && !c->destroyed) return c;
    return nullptr;
}
HWindow GetParent(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    if (!w) return nullptr;
    // For a top-level window this is the owner, which may be null; GetOwner tells the two
    // relations apart.
    return w->IsChild() ? w->parent : w->owner;
}
HWindow GetOwner(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    return w && !w->IsChild() ? w->owner : nullptr;
}
HWindow GetTopLevel(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    while (w && w->IsChild()) w = w->parent;
    return w;
}
HWindow SetParent(HWindow child, HWindow newParent) {
    TWindow* w = Live(child);
    TWindow* p = Live(newParent);
    // Refusing the window itself and its descendants as new parent prevents a cycle, in which the
    // upward walks would never end.
    if (!w || !w->IsChild() || !p || p == w || IsChild(w, p)) return nullptr;
    HWindow old = w->parent;
    auto& sib = old->children;
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    w->parent = p;
    // Appended, so it lies above its new siblings. Its rectangle is unchanged and now counts from
    // the new parent's client area.
    p->children.push_back(w);
    MarkDirty(old);
    MarkDirty(p);
    return old;
}
// True at any depth, but a window is not its own child. The climb ends at a top-level window, so
// owned windows do not count.
bool IsChild(HWindow parent, HWindow hwnd) {
    TWindow* w = Live(hwnd);
    if (!Live(parent) || !w) return false;
    while (w && w->IsChild()) {
        w = w->parent;
        if (w == parent) return true;
    }
    return false;
}
std::vector<HWindow> GetChildren(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    if (!w) return {};
    std::vector<HWindow> out;
    for (HWindow c : w->children)
        if (!c->destroyed) out.push_back(c);
    return out;
}
// Returns a copy, so callers can send messages that create or destroy windows while they loop over
// it.
std::vector<HWindow> TopLevelWindows() {
    std::vector<HWindow> out;
    for (HWindow t : Gui().topLevels)
        if (!t->destroyed) out.push_back(t);
    return out;
}

void SetWindowText(HWindow hwnd, const std::string& text) {
    TWindow* w = Live(hwnd);
    if (!w) return;
    // Goes through a message so that the procedure can react to the text or keep it elsewhere.
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LParam>(text.c_str()));
}
std::string GetWindowText(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    if (!w) return {};
    LResult n = SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
    // One more than the reported length, to leave room for a terminating zero.
    std::string buffer(static_cast<std::size_t>(std::max<LResult>(0, n)) + 1, '\0');
    LResult got = SendMessage(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LParam>(buffer.data()));
    // Trimmed to the count the procedure returned, clamped so that a negative or oversized answer
    // cannot stretch the string.
    buffer.resize(static_cast<std::size_t>(std::clamp<LResult>(got, 0, static_cast<LResult>(buffer.size()))));
    return buffer;
}

// ---------------------------------------------------------------------------
// Geometry.

bool GetWindowRect(HWindow hwnd, TGuiRect* rect) {
    TWindow* w = Live(hwnd);
    if (!w || !rect) return false;
    if (w->IsChild()) {
        TPoint o = ClientOrigin(w->parent);
        *rect = w->rect.Offset(o.x, o.y);
    } else {
        *rect = w->rect;
    }
    return true;
}
bool GetClientRect(HWindow hwnd, TGuiRect* rect) {
    TWindow* w = Live(hwnd);
    if (!w || !rect) return false;
    *rect = {0, 0, w->surface.width, w->surface.height};
    return true;
}
bool ClientToScreen(HWindow hwnd, TPoint* point) {
    TWindow* w = Live(hwnd);
    if (!w || !point) return false;
    TPoint o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return true;
}
bool ScreenToClient(HWindow hwnd, TPoint* point) {
    TWindow* w = Live(hwnd);
    if (!w || !point) return false;
    TPoint o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return true;
}
// Converts by way of screen coordinates; a null window on either side stands for the screen
// itself.
void MapWindowPoints(HWindow from, HWindow to, TPoint* points, int count) {
    for (int i = 0; i < count; ++i) {
        if (from) ClientToScreen(from, &points[i]);
        if (to) ScreenToClient(to, &points[i]);
    }
}

TSize GetScreenSize() { return GuiBackend().ScreenSize(); }

// The shared path for moves and resizes, whether asked for by the program or reported by the
// native system. It stores the rectangle first and sends WM_MOVE and then WM_SIZE, so handlers
// already read the new geometry.
static void ApplyRect(TWindow* w, TGuiRect r, bool repaint, bool fromNative = false) {
    TGuiRect old = w->rect;
    if (!w->IsChild()) {
        TMinMaxInfo mmi{{0, 0}, {100000, 100000}};
        SendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&mmi));
        if (!Live(w)) return;
        // The upper bound is raised to at least the minimum, because std::clamp is undefined when
        // its bounds cross. With a minimum of 300 and a maximum of 200 the width becomes 300.
        int width = std::clamp(r.Width(), mmi.minTrackSize.x, std::max(mmi.minTrackSize.x, mmi.maxTrackSize.x));
        int height = std::clamp(r.Height(), mmi.minTrackSize.y, std::max(mmi.minTrackSize.y, mmi.maxTrackSize.y));
        r.right = r.left + width;
        r.bottom = r.top + height;
    }
    // An unchanged rectangle sends no move or size messages, which ends loops where a handler sets
    // the same position again.
    if (r == old) return;
    w->rect = r;
    bool sized = r.Width() != old.Width() || r.Height() != old.Height();
    bool moved = r.left != old.left || r.top != old.top;
    if (sized) {
        ResizeSurface(w);
        InvalidateRect(w, nullptr, true);
    }
    if (w->IsChild()) {
        // Moving a child leaves its surface valid; its parent's window only needs composing again.
        if (w->visible && Live(w->parent)) MarkDirty(w->parent);
    } else {
        MarkDirty(w);
        // A change that came from the native window is not sent back to it.
        if (!fromNative) GuiBackend().WindowMoved(w);
    }
    (void)repaint;
    if (moved) {
        TGuiRect in = Insets(w);
        SendMessage(w, WM_MOVE, 0, MakeLParam(r.left + in.left, r.top + in.top));
    }
    // The WM_MOVE handler may have destroyed the window.
    if (sized && Live(w)) SendMessage(w, WM_SIZE, SIZE_RESTORED, MakeLParam(w->surface.width, w->surface.height));
}

bool MoveWindow(HWindow hwnd, int x, int y, int width, int height, bool repaint) {
    TWindow* w = Live(hwnd);
    if (!w) return false;
    ApplyRect(w, {x, y, x + std::max(0, width), y + std::max(0, height)}, repaint);
    return true;
}

void BringToTop(HWindow top) {
    TGuiState& g = Gui();
    auto& v = g.topLevels;
    auto it = std::find(v.begin(), v.end(), top);
    if (it == v.end()) return;
    v.erase(it);
    // Topmost windows stay above the others; owned windows above their owners.
    auto pos = v.end();
    // With order A, B, T, where T is topmost, raising A gives B, A, T. A topmost window goes to
    // the very end.
    if (!(top->exStyle & WS_EX_TOPMOST))
        pos = std::find_if(v.begin(), v.end(), [](HWindow t) { return (t->exStyle & WS_EX_TOPMOST) != 0; });
    v.insert(pos, top);
    std::vector<HWindow> owned;
    for (HWindow t : v)
        if (t->owner == top && t != top) owned.push_back(t);
    // Raised after their owner so that they end up above it, recursively for windows they own. The
    // separate list is needed because each call reorders v.
    for (HWindow t : owned) BringToTop(t);
}

bool SetWindowPos(HWindow hwnd, HWindow insertAfter, int x, int y, int width, int height, unsigned flags) {
    TWindow* w = Live(hwnd);
    if (!w) return false;
    TGuiRect r = w->rect;
    // Offsets the rectangle so the old size is kept, ready for SWP_NOSIZE to leave it alone.
    if (!(flags & SWP_NOMOVE)) r = r.Offset(x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, width);
        r.bottom = r.top + std::max(0, height);
    }
    ApplyRect(w, r, !(flags & SWP_NOREDRAW));
    if (!Live(w)) return false;
    if (!(flags & SWP_NOZORDER) && !w->IsChild()) {
        // Must be set before BringToTop, which reads the bit to choose the position.
        if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        BringToTop(w);
        MarkDirty(w);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(w, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(w, SW_HIDE);
    return true;
}

void NotifyNativeWindowRect(HWindow top, const TGuiRect& windowRect) {
    TWindow* w = Live(top);
    // A report that matches the stored rectangle is ignored, so the native echo of the program's
    // own move does nothing.
    if (!w || w->IsChild() || windowRect == w->rect) return;
    SendMessage(w, WM_ENTERSIZEMOVE, 0, 0);
    if (Live(w)) ApplyRect(w, windowRect, true, true);
    if (Live(w)) SendMessage(w, WM_EXITSIZEMOVE, 0, 0);
}

void NotifyNativeClose(HWindow top) {
    // Posted, not sent, so the close handler runs from the message queue and not inside the
    // backend's call.
    if (Live(top)) PostMessage(top, WM_CLOSE, 0, 0);
}

void NotifyNativeExpose(HWindow top) {
    // No WM_PAINT is needed, since the surfaces keep their pixels and only have to be composed
    // again.
    if (TWindow* w = Live(top)) MarkDirty(w);
}

static HWindow ChildFromPoint(TWindow* w, TPoint screen) {
    // Runs backwards because later children are drawn on top, and the uppermost hit has to win.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        TWindow* c = *it;
        if (c->destroyed || !c->visible) continue;
        TGuiRect r;
        GetWindowRect(c, &r);
        if (!r.Contains(screen)) continue;
        if (!c->enabled) return w; // a disabled child lets its parent take the mouse
        return ChildFromPoint(c, screen);
    }
    return w;
}

HWindow WindowFromPoint(TPoint screen) {
    TGuiState& g = Gui();
    for (auto it = g.topLevels.rbegin(); it != g.topLevels.rend(); ++it) {
        TWindow* t = *it;
        // Tests the full window rectangle, so a point on the frame or caption finds the window
        // too.
        if (t->destroyed || !t->visible || !t->rect.Contains(screen)) continue;
        return ChildFromPoint(t, screen);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Visibility, enabling, activation, focus, capture.

bool IsWindowVisible(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    while (w) {
        // One hidden ancestor makes the window invisible, even when its own flag is set.
        if (!w->visible) return false;
        if (!w->IsChild()) return true;
        w = w->parent;
    }
    return false;
}

bool ShowWindow(HWindow hwnd, int command) {
    TWindow* w = Live(hwnd);
    if (!w) return false;
    TGuiState& g = Gui();
    bool wasVisible = w->visible;
    bool show = command != SW_HIDE;
    // Asking for the state a window already has does nothing: showing a visible window neither
    // raises nor activates it. The return value is the earlier visibility, not success.
    if (show == wasVisible) return wasVisible;
    // Sent before the flag changes, so the handler still sees the old visibility.
    SendMessage(w, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (!Live(w)) return wasVisible;
    w->visible = show;
    if (w->IsChild()) {
        if (Live(w->parent)) MarkDirty(w->parent);
        if (show) InvalidateRect(w, nullptr, true);
        else if (g.focus && (g.focus == w || IsChild(w, g.focus))) SetFocus(w->parent);
    } else {
        GuiBackend().WindowShown(w, show);
        if (show) {
            BringToTop(w);
            MarkDirty(w);
            InvalidateRect(w, nullptr, true);
            // Activation needs all three: a command other than SW_SHOWNA, no WS_EX_NOACTIVATE and
            // an enabled window.
            bool activate = command != SW_SHOWNA && !(w->exStyle & WS_EX_NOACTIVATE) && w->enabled;
            if (activate) SetActiveWindow(w);
        } else if (g.active == w) {
            // Hiding the active window hands activation to a visible owner; otherwise no window is
            // active and the focus is dropped.
            HWindow next = Live(w->owner) && w->owner->visible ? w->owner : nullptr;
            if (next) SetActiveWindow(next);
            else {
                g.active = nullptr;
                SendMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
                if (g.focus && (g.focus == w || IsChild(w, g.focus))) SetFocus(nullptr);
            }
        }
    }
    return wasVisible;
}

bool EnableWindow(HWindow hwnd, bool enable) {
    TWindow* w = Live(hwnd);
    if (!w) return false;
    bool wasDisabled = !w->enabled;
    if (w->enabled == enable) return wasDisabled;
    TGuiState& g = Gui();
    w->enabled = enable;
    if (!enable) {
        // Input state must not stay in a disabled subtree, so focus and capture are given up
        // whether the window or a descendant holds them.
        if (g.focus && (g.focus == w || IsChild(w, g.focus))) SetFocus(nullptr);
        if (g.capture && (g.capture == w || IsChild(w, g.capture))) ReleaseCapture();
    }
    SendMessage(w, WM_ENABLE, enable ? 1 : 0, 0);
    if (Live(w)) InvalidateRect(w, nullptr, true);
    return wasDisabled;
}

bool IsWindowEnabled(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    // Looks at the window's own flag only; a disabled parent is not considered.
    return w && w->enabled;
}

HWindow GetActiveWindow() { return Gui().active; }

HWindow SetActiveWindow(HWindow hwnd) {
    TGuiState& g = Gui();
    // A child stands for its top-level window, and null or a dead handle leaves no window active.
    TWindow* w = Live(GetTopLevel(hwnd));
    HWindow old = g.active;
    if (w == old) return old;
    if (Live(old)) {
        // No window is active while the old one handles its deactivation, so GetActiveWindow
        // returns null there.
        g.active = nullptr;
        SendMessage(old, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 0), reinterpret_cast<LParam>(w));
        MarkDirty(old);
        if (g.focus && Live(old) && (g.focus == old || IsChild(old, g.focus))) {
            // Remembered so that reactivating this window can return the focus to the same
            // control.
            old->lastFocus = g.focus;
            HWindow f = g.focus;
            g.focus = nullptr;
            SendMessage(f, WM_KILLFOCUS, 0, 0);
        }
    }
    g.active = w;
    if (w) {
        BringToTop(w);
        MarkDirty(w);
        SendMessage(w, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), reinterpret_cast<LParam>(Live(old) ? old : nullptr));
        // The handler may have activated another window or set the focus itself, and either choice
        // is respected.
        if (Live(w) && g.active == w && !g.focus) {
            // The remembered control must still be live and inside this window; otherwise the
            // window itself takes the focus.
            HWindow target = Live(w->lastFocus) && IsChild(w, w->lastFocus) ? w->lastFocus : w;
            SetFocus(target);
        }
    }
    return Live(old) ? old : nullptr;
}

HWindow GetFocus() { return Live(Gui().focus); }

HWindow SetFocus(HWindow hwnd) {
    TGuiState& g = Gui();
    HWindow old = Live(g.focus);
    // A dead handle changes nothing, while null is a valid request to take the focus away.
    if (hwnd && !Live(hwnd)) return old;
    if (hwnd == old) return old;
    if (hwnd) {
        HWindow top = GetTopLevel(hwnd);
        // The focus cannot enter a disabled top-level window, such as one held behind a modal
        // dialog.
        if (!IsWindowEnabled(top)) return old;
    }
    g.focus = hwnd;
    if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WParam>(hwnd), 0);
    // The handler for WM_KILLFOCUS may have moved the focus or destroyed the target, and then
    // WM_SETFOCUS must not follow.
    if (hwnd && Live(hwnd) && g.focus == hwnd) {
        HWindow top = GetTopLevel(hwnd);
        if (g.active != top) {
            // Activating changes the focus itself; keep the one asked for.
            g.focus = nullptr;
            // SetActiveWindow restores lastFocus when no focus is set, so storing the target here
            // makes activation give it the focus.
            top->lastFocus = hwnd;
            SetActiveWindow(top);
            // Reached when activation left the focus elsewhere; the requested window then takes it
            // over with its own pair of messages.
            if (g.focus != hwnd && Live(hwnd)) {
                HWindow f = g.focus;
                g.focus = hwnd;
                if (f) SendMessage(f, WM_KILLFOCUS, reinterpret_cast<WParam>(hwnd), 0);
                SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WParam>(old), 0);
            }
            return old;
        }
        top->lastFocus = hwnd;
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WParam>(old), 0);
    }
    return old;
}

HWindow GetCapture() { return Live(Gui().capture); }

HWindow SetCapture(HWindow hwnd) {
    TGuiState& g = Gui();
    HWindow old = Live(g.capture);
    if (!Live(hwnd)) return old;
    g.capture = hwnd;
    // The new holder is stored before this message, so the handler already sees it through
    // GetCapture.
    if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LParam>(hwnd));
    GuiBackend().CaptureChanged(GetTopLevel(hwnd));
    return old;
}

bool ReleaseCapture() {
    TGuiState& g = Gui();
    HWindow old = Live(g.capture);
    // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to
    // release and the calls end.
    g.capture = nullptr;
    if (old) {
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
        // Uses the existing backend directly, because GuiBackend would create one just to report a
        // release.
        if (g.backend) g.backend->CaptureChanged(nullptr);
    }
    return true;
}

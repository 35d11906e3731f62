// The Xlib backend: one X window per top-level window showing its composed
// picture, real mouse and keyboard input, cursors, the pointer grab for mouse
// capture, and waiting on the display connection for timers and modal loops.
#include "platform/gui/backend.h"
#include "platform/gui/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// Owns the display connection and all server objects made through it. Window system calls come in
// through the overrides and become Xlib requests; events travel the other way, from Wait through
// Handle to the Inject and Notify functions.
class TX11Backend final : public TGuiBackend {
public:
    explicit TX11Backend(Display* display) : dpy_(display) {
        screen_ = DefaultScreen(dpy_);
        root_ = RootWindow(dpy_, screen_);
        gc_ = DefaultGC(dpy_, screen_);
        wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
        start_ = std::chrono::steady_clock::now();
        // The pipe lets another thread interrupt the poll in Wait. If it cannot be made, both ends
        // stay -1: Wake then does nothing and Wait polls the display alone.
        if (pipe(wakeFds_) != 0) wakeFds_[0] = wakeFds_[1] = -1;
        // Both ends must not block: the drain loop in Wait has to stop at an empty pipe, and Wake
        // must not hang on a full one.
        for (int fd : wakeFds_)
            if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    ~TX11Backend() override {
        // Windows and cursors are released while the connection is still open, because these calls
        // need a live display.
        for (auto& [hwnd, win] : windows_) XDestroyWindow(dpy_, win);
        for (auto& [shape, cursor] : standardCursors_) XFreeCursor(dpy_, cursor);
        for (auto& [handle, cursor] : customCursors_) XFreeCursor(dpy_, cursor);
        XCloseDisplay(dpy_);
        for (int fd : wakeFds_)
            if (fd >= 0) close(fd);
    }

    const char* Name() const override { return "x11"; }
    bool DrawsFrames() const override { return false; }
    bool FixedFonts() const override { return false; }

    void WindowCreated(HWindow top) override {
        TGuiRect r;
        GetWindowRect(top, &r);
        std::uint32_t style = GetWindowStyle(top);
        XSetWindowAttributes attrs{};
        attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                           KeyReleaseMask | StructureNotifyMask | LeaveWindowMask;
        // With no background the server does not clear exposed areas first, which avoids a flash
        // before the next Present.
        attrs.background_pixmap = None;
        // Popups without a caption (menus, tooltips, drop-downs) are placed by us alone.
        attrs.override_redirect = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION ? True : False;
        // X rejects a window of zero width or height with an error, so an empty rectangle becomes
        // 1 × 1.
        Window win = XCreateWindow(dpy_, root_, r.left, r.top, static_cast<unsigned>(std::max(1, r.Width())),
                                   static_cast<unsigned>(std::max(1, r.Height())), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWEventMask | CWBackPixmap | CWOverrideRedirect, &attrs);
        // Without this the window manager would cut the connection on close; with it, a
        // ClientMessage arrives that Handle turns into a close request.
        XSetWMProtocols(dpy_, win, &wmDelete_, 1);
        XSizeHints hints{};
        hints.flags = PPosition | USPosition;
        hints.x = r.left;
        hints.y = r.top;
        XSetWMNormalHints(dpy_, win, &hints);
        // The hint keeps an owned window above its owner. It needs the owner's X window, so an
        // owner not in the map is passed over.
        if (HWindow owner = GetOwner(top))
            if (auto it = windows_.find(owner); it != windows_.end()) XSetTransientForHint(dpy_, win, it->second);
        // The maps must be filled before the title is set, because WindowTitleChanged looks the
        // window up in them.
        windows_[top] = win;
        handles_[win] = top;
        WindowTitleChanged(top);
    }

    // The grab is given up while its window still exists. Once the map entries are gone, events
    // still queued for this window are dropped by Handle.
    void WindowDestroyed(HWindow top) override {
        auto it = windows_.find(top);
        if (it == windows_.end()) return;
        if (grabbed_ == top) Ungrab();
        handles_.erase(it->second);
        XDestroyWindow(dpy_, it->second);
        windows_.erase(it);
        XFlush(dpy_);
    }

    void WindowShown(HWindow top, bool shown) override {
        if (Window w = Find(top)) {
            if (shown) XMapRaised(dpy_, w);
            else XUnmapWindow(dpy_, w);
            XFlush(dpy_);
        }
    }

    // When the geometry really changes, the server reports it with a ConfigureNotify, which Handle
    // feeds back as the window's rectangle.
    void WindowMoved(HWindow top) override {
        if (Window w = Find(top)) {
            TGuiRect r;
            GetWindowRect(top, &r);
            XMoveResizeWindow(dpy_, w, r.left, r.top, static_cast<unsigned>(std::max(1, r.Width())),
                              static_cast<unsigned>(std::max(1, r.Height())));
        }
    }

    void WindowTitleChanged(HWindow top) override {
        if (Window w = Find(top)) XStoreName(dpy_, w, GetWindowText(top).c_str());
    }

    void Present(HWindow top, const TBitmap& image) override {
        Window w = Find(top);
        if (!w || image.width <= 0 || image.height <= 0) return;
        Visual* visual = DefaultVisual(dpy_, screen_);
        int depth = DefaultDepth(dpy_, screen_);
        // Our pixels are 0x00RRGGBB words, the layout of a 24-bit true-colour visual.
        XImage* img = XCreateImage(dpy_, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                   reinterpret_cast<char*>(const_cast<std::uint32_t*>(image.pixels.data())),
                                   static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), 32,
                                   image.width * 4);
        if (!img) return;
        XPutImage(dpy_, w, gc_, img, 0, 0, 0, 0, static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
        img->data = nullptr; // the pixels are not Xlib's to free
        XDestroyImage(img);
        XFlush(dpy_);
    }

    void CursorChanged(HCursor cursor) override {
        Cursor c = XCursorFor(cursor);
        for (auto& [hwnd, win] : windows_) XDefineCursor(dpy_, win, c);
        XFlush(dpy_);
    }

    // Custom cursors are cached by handle. A stale entry would show the old picture if a later
    // cursor got the same address.
    void CursorDestroyed(HCursor cursor) override {
        auto it = customCursors_.find(cursor);
        if (it == customCursors_.end()) return;
        XFreeCursor(dpy_, it->second);
        customCursors_.erase(it);
    }

    // A null window ends the capture. Passing True for owner events means that motion over another
    // of our windows is reported relative to that window, which fits the per-window conversion in
    // ScreenPoint; elsewhere it is reported relative to the capturing window.
    void CaptureChanged(HWindow top) override {
        if (!top) {
            Ungrab();
            return;
        }
        Window w = Find(top);
        if (!w) return;
        XGrabPointer(dpy_, w, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        grabbed_ = top;
        XFlush(dpy_);
    }

    // A steady clock keeps timers unaffected by changes to the system time. The 32-bit count wraps
    // to 0 after about 49.7 days.
    std::uint32_t Now() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        return static_cast<std::uint32_t>(ms.count());
    }

    bool Wait(int timeoutMs) override {
        // Buffered requests must reach the server before the thread sleeps, or finished drawing
        // would stay invisible.
        XFlush(dpy_);
        // Events that Xlib has already read no longer make the socket readable, so polling without
        // this check could sleep while input is waiting.
        if (!XPending(dpy_)) {
            pollfd pfd[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
            // An unlimited wait is cut into slices of one second; the result is true all the same,
            // so the caller simply waits again.
            poll(pfd, wakeFds_[0] >= 0 ? 2 : 1, timeoutMs < 0 ? 1000 : timeoutMs);
            // Without a pipe the second entry is not polled and its revents keeps the 0 from the
            // initialiser.
            if (pfd[1].revents & POLLIN) {
                char drain[64];
                // Emptying the pipe merges any number of Wake calls into one wakeup.
                while (read(wakeFds_[0], drain, sizeof drain) > 0) {
                }
            }
        }
        // Input goes in one event at a time: the window a button or key message is for
        // depends on what the messages before it did (a press that takes the capture
        // makes the release the capturing window's even when the pointer has left it),
        // so the rest stays in Xlib's queue until the queue here has been dispatched.
        while (XPending(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            if (ev.type == MotionNotify) {
                // Only the latest position of a run of motions matters.
                XEvent next;
                // Peeking leaves the next event in the queue. The run ends at another event type
                // or another window, so a press is not overtaken by motions that came after it.
                while (XPending(dpy_) && (XPeekEvent(dpy_, &next), next.type == MotionNotify) &&
                       next.xany.window == ev.xany.window)
                    XNextEvent(dpy_, &ev);
            }
            Handle(ev);
            // Exposes, moves and close requests do not end the loop, so those queued ahead of the
            // next input are handled in the same call.
            if (IsInput(ev.type)) break;
        }
        return true;
    }

    // Runs on other threads, so it touches the pipe and no Xlib call. A failed write on a full
    // pipe does no harm, since unread bytes already wake the poll.
    void Wake() override {
        if (wakeFds_[1] >= 0) {
            char one = 1;
            [[maybe_unused]] ssize_t n = write(wakeFds_[1], &one, 1);
        }
    }

    void Sleep(unsigned ms) override {
        XFlush(dpy_);
        usleep(static_cast<useconds_t>(ms) * 1000);
    }

    void Beep(unsigned) override {
        XBell(dpy_, 0);
        XFlush(dpy_);
    }

    TColor ScreenPixel(TPoint p) override {
        TSize s = ScreenSize();
        // XGetImage on a point outside the root window is an X error, which ends the program under
        // Xlib's default handler.
        if (p.x < 0 || p.y < 0 || p.x >= s.cx || p.y >= s.cy) return 0;
        XImage* img = XGetImage(dpy_, root_, p.x, p.y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return 0;
        unsigned long px = XGetPixel(img, 0, 0);
        // Scales a channel of any width to 0..255. For a green mask of 0x07E0 the shift is 5 and
        // the maximum 63, so a value of 31 gives 31 × 255 / 63 = 125.
        auto channel = [&](unsigned long mask) {
            if (!mask) return 0;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            unsigned long v = (px & mask) >> shift, max = mask >> shift;
            return static_cast<int>(v * 255 / max);
        };
        TColor c = RGBColor(channel(img->red_mask), channel(img->green_mask), channel(img->blue_mask));
        XDestroyImage(img);
        return c;
    }

    TSize ScreenSize() override { return {DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)}; }

private:
    static bool IsInput(int type) {
        return type == ButtonPress || type == ButtonRelease || type == MotionNotify || type == KeyPress ||
               type == KeyRelease;
    }

    Window Find(HWindow top) const {
        auto it = windows_.find(top);
        return it == windows_.end() ? 0 : it->second;
    }

    // May be called without a grab, in which case no request is sent.
    void Ungrab() {
        if (!grabbed_) return;
        grabbed_ = nullptr;
        XUngrabPointer(dpy_, CurrentTime);
        XFlush(dpy_);
    }

    // Returns a cursor from one of two caches, creating it on first use. Standard cursors are
    // shared by shape and live as long as the backend; custom ones last until CursorDestroyed.
    Cursor XCursorFor(HCursor cursor) {
        // None makes an X window show its parent's cursor.
        if (!cursor) return None;
        if (cursor->standard != TStandardCursor::Custom) {
            // The arrow serves for every standard cursor that has no case below.
            unsigned shape = XC_left_ptr;
            switch (cursor->standard) {
            case TStandardCursor::IBeam: shape = XC_xterm; break;
            case TStandardCursor::Wait: shape = XC_watch; break;
            case TStandardCursor::Cross: shape = XC_crosshair; break;
            case TStandardCursor::SizeWE: shape = XC_sb_h_double_arrow; break;
            case TStandardCursor::SizeNS: shape = XC_sb_v_double_arrow; break;
            case TStandardCursor::SizeNWSE: shape = XC_bottom_right_corner; break;
            case TStandardCursor::Hand: shape = XC_hand2; break;
            default: break;
            }
            auto it = standardCursors_.find(shape);
            if (it != standardCursors_.end()) return it->second;
            return standardCursors_[shape] = XCreateFontCursor(dpy_, shape);
        }
        auto it = customCursors_.find(cursor);
        if (it != customCursors_.end()) return it->second;
        const int w = cursor->image.width, h = cursor->image.height;
        // Bitmap rows are padded to whole bytes: 32 pixels take 4 bytes, 33 take 5.
        const int stride = (w + 7) / 8;
        // A set mask bit makes the pixel visible; a set source bit then picks the foreground
        // colour over the background. Pixels skipped below stay 0 in both and are transparent.
        std::vector<char> source(static_cast<std::size_t>(stride) * h, 0), mask(source.size(), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::size_t bit = static_cast<std::size_t>(y) * stride + x / 8;
                if (!cursor->mask[static_cast<std::size_t>(y) * w + x]) continue;
                // X bitmap data puts the leftmost pixel in the lowest bit, so x = 10 sets bit 2 of
                // byte 1.
                mask[bit] = static_cast<char>(mask[bit] | (1 << (x % 8)));
                std::uint32_t p = cursor->image.At(x, y);
                // The cursor has two colours, so each pixel is reduced to black or white by the
                // sum of its channels, 0 to 765. A grey of 0x808080 sums to exactly 384 and
                // becomes white.
                int lum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
                if (lum < 384) source[bit] = static_cast<char>(source[bit] | (1 << (x % 8)));
            }
        Pixmap src = XCreateBitmapFromData(dpy_, root_, source.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        Pixmap msk = XCreateBitmapFromData(dpy_, root_, mask.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        XColor black{}, white{};
        white.red = white.green = white.blue = 0xFFFF;
        black.flags = white.flags = DoRed | DoGreen | DoBlue;
        Cursor c = XCreatePixmapCursor(dpy_, src, msk, &black, &white, static_cast<unsigned>(cursor->hotspot.x),
                                       static_cast<unsigned>(cursor->hotspot.y));
        // The server keeps what the cursor needs, so the pixmaps can go at once.
        XFreePixmap(dpy_, src);
        XFreePixmap(dpy_, msk);
        customCursors_[cursor] = c;
        return c;
    }

    // Maps a key symbol to a key code, or to 0 when there is none; Handle then falls back to the
    // typed character. Both cases of a letter give the capital's code, so 'q' and 'Q' are the same
    // key.
    static unsigned VirtualKey(KeySym sym) {
        switch (sym) {
        case XK_Return: case XK_KP_Enter: return VK_RETURN;
        case XK_Escape: return VK_ESCAPE;
        case XK_BackSpace: return VK_BACK;
        case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
        case XK_space: return VK_SPACE;
        case XK_Left: return VK_LEFT;
        case XK_Right: return VK_RIGHT;
        case XK_Up: return VK_UP;
        case XK_Down: return VK_DOWN;
        case XK_Home: return VK_HOME;
        case XK_End: return VK_END;
        case XK_Prior: return VK_PRIOR;
        case XK_Next: return VK_NEXT;
        case XK_Delete: return VK_DELETE;
        case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
        case XK_Control_L: case XK_Control_R: return VK_CONTROL;
        default: break;
        }
        if (sym >= XK_a && sym <= XK_z) return static_cast<unsigned>('A' + (sym - XK_a));
        if (sym >= XK_A && sym <= XK_Z) return static_cast<unsigned>('A' + (sym - XK_A));
        if (sym >= XK_0 && sym <= XK_9) return static_cast<unsigned>('0' + (sym - XK_0));
        if (sym >= XK_F1 && sym <= XK_F12) return static_cast<unsigned>(VK_F1 + (sym - XK_F1));
        return 0;
    }

    // Event coordinates count from the window's corner. The result is right as long as the window
    // system's rectangle is current, which the ConfigureNotify case takes care of.
    TPoint ScreenPoint(HWindow top, int x, int y) {
        TGuiRect r;
        GetWindowRect(top, &r);
        return {r.left + x, r.top + y};
    }

    void Handle(XEvent& ev) {
        auto it = handles_.find(ev.xany.window);
        if (it == handles_.end()) return;
        HWindow top = it->second;
        switch (ev.type) {
        case Expose:
            // The count tells how many exposes of the same series still follow, so a series leads
            // to one repaint, at its last event.
            if (ev.xexpose.count == 0) NotifyNativeExpose(top);
            break;
        case ButtonPress:
        case ButtonRelease: {
            TPoint p = ScreenPoint(top, ev.xbutton.x, ev.xbutton.y);
            unsigned b = ev.xbutton.button;
            // X reports a wheel notch as a press and release of button 4 (up) or 5 (down).
            // Counting the press alone gives one step per notch.
            if (b == Button4 || b == Button5) {
                if (ev.type == ButtonPress) InjectMouseWheel(p, b == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
                break;
            }
            // X numbers the middle button 2 and the right one 3. Other buttons map to -1 and are
            // ignored.
            int button = b == Button1 ? MOUSE_LEFT : b == Button3 ? MOUSE_RIGHT : b == Button2 ? MOUSE_MIDDLE : -1;
            if (button < 0) break;
            // The pointer position is brought up to date before the button, as the last motion
            // event may lie elsewhere.
            InjectMouseMove(p);
            InjectMouseButton(button, ev.type == ButtonPress, p);
            break;
        }
        case MotionNotify:
            InjectMouseMove(ScreenPoint(top, ev.xmotion.x, ev.xmotion.y));
            break;
        case KeyPress:
        case KeyRelease: {
            char text[8] = {};
            KeySym sym = NoSymbol;
            int n = XLookupString(&ev.xkey, text, sizeof text - 1, &sym, nullptr);
            unsigned vk = VirtualKey(sym);
            if (vk) InjectKey(vk, ev.type == KeyPress);
            // Characters that no virtual key types arrive as characters.
            if (ev.type == KeyPress && !vk && n == 1 && static_cast<unsigned char>(text[0]) >= 0x20)
                InjectChar(static_cast<unsigned char>(text[0]));
            break;
        }
        case ConfigureNotify: {
            Window child = 0;
            int x = 0, y = 0;
            // The event's own x and y are relative to the parent, which is the window manager's
            // frame once it has reparented the window. Translating the window's corner to the root
            // gives true screen coordinates.
            XTranslateCoordinates(dpy_, ev.xconfigure.window, root_, 0, 0, &x, &y, &child);
            NotifyNativeWindowRect(top, {x, y, x + ev.xconfigure.width, y + ev.xconfigure.height});
            break;
        }
        case ClientMessage:
            if (ev.xclient.message_type == wmProtocols_ && static_cast<Atom>(ev.xclient.data.l[0]) == wmDelete_)
                NotifyNativeClose(top);
            break;
        default:
            break;
        }
    }

    Display* dpy_;
    int screen_ = 0;
    Window root_ = 0;
    GC gc_ = nullptr;
    Atom wmProtocols_ = 0;
    Atom wmDelete_ = 0;
    std::chrono::steady_clock::time_point start_;
    // windows_ and handles_ are inverses of each other and must gain and lose entries together.
    std::map<HWindow, Window> windows_;
    std::map<Window, HWindow> handles_;
    std::map<unsigned, Cursor> standardCursors_;
    std::map<HCursor, Cursor> customCursors_;
    HWindow grabbed_ = nullptr;
    // Index 0 is the end Wait reads, index 1 the end Wake writes.
    int wakeFds_[2] = {-1, -1};
};

} // namespace

std::unique_ptr<TGuiBackend> CreateX11Backend(const char* display) {
    // A null name makes Xlib use the DISPLAY variable. On success the connection passes to the
    // backend, whose destructor closes it.
    Display* dpy = XOpenDisplay(display);
    if (!dpy) return nullptr;
    return std::make_unique<TX11Backend>(dpy);
}

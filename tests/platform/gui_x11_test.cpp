// The Xlib backend on a private Xvfb server: a real window shows the composed
// picture, synthetic X input reaches the controls, timers and modal loops run
// on the real clock, and closing is clean.
#include "platform/gui/backend.h"
#include "platform/gui/controls.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/window.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tries each colon-separated PATH entry in turn and returns the first executable Xvfb. An empty
// result means there is none, which the test turns into a skip rather than a failure.
std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Starts Xvfb on a free display (it reports the number through -displayfd).
class TXvfb {
public:
    // Forks a child that runs the server and reads the display number it writes to the inherited
    // pipe. False means no number came: the pipe or fork failed, the binary did not start, or the
    // server stayed silent.
    bool Start(const std::string& binary) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit leaves without running the exit handlers or
            // flushing the stdio buffers copied from the test process.
            _exit(127);
        }
        // The parent must drop its own write end. Otherwise the read below would not see end of
        // file when the child dies without reporting a number.
        close(fds[1]);
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        // The ten seconds apply to each byte, not to the whole number. The newline ends it, so
        // "99\n" gives the display name ":99".
        while (poll(&pfd, 1, 10000) > 0) {
            char ch;
            if (read(fds[0], &ch, 1) != 1 || ch == '\n') break;
            number.push_back(ch);
        }
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    ~TXvfb() {
        // The check matters because kill with a pid of -1, the value before Start or after a
        // failed fork, would signal every process the user may signal. waitpid then reaps the
        // child.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Log written by ParentProc and read by the test, which looks only at the last entry, so earlier
// events do not disturb a check.
std::vector<std::string> gEvents;

// Records the messages of interest, then passes each one on to DefWindowProc. Returning early on
// WM_CLOSE would leave the window alive and fail the last part of the test. For a click the low
// word of wp is the control id, so button 7 logs "clicked 7".
LResult ParentProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_COMMAND && HiWord(wp) == BN_CLICKED) gEvents.push_back("clicked " + std::to_string(LoWord(wp)));
    if (msg == WM_TIMER) gEvents.push_back("timer");
    if (msg == WM_CLOSE) gEvents.push_back("close");
    return DefWindowProc(hwnd, msg, wp, lp);
}

// Pumps real events until `done` holds or two seconds pass.
bool PumpUntil(const std::function<bool()>& done) {
    // The steady clock keeps changes of the system time out of the limit. The condition is tested
    // before the deadline, so a result that arrives in the last round still counts.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        PumpMessages();
        GuiBackend().Wait(10);
    }
    return true;
}

// Finds a viewable window by its exact size, because the probing connection does not know the id
// the backend was given. Only direct children of the root are searched, which suffices while no
// window manager reparents the window. Returns 0 if nothing matches; with several matches the last
// one, highest in the stacking order, wins.
Window FindMapped(Display* dpy, int width, int height) {
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(dpy, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.width == width &&
                a.height == height)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

// Sends one press or release of the left button, with x and y relative to the window. The flush is
// needed because Xlib holds requests in a client-side buffer and the probe may make no further
// call that would send them.
void SendButton(Display* dpy, Window w, int x, int y, bool press) {
    XEvent ev{};
    ev.xbutton.type = press ? ButtonPress : ButtonRelease;
    ev.xbutton.window = w;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = True;
    XSendEvent(dpy, w, True, press ? ButtonPressMask : ButtonReleaseMask, &ev);
    XFlush(dpy);
}

// Sends a press and a release for one key. No modifier state is set, so only symbols that the
// keyboard map yields without Shift come out as asked.
void SendKey(Display* dpy, Window w, KeySym sym) {
    for (bool press : {true, false}) {
        XEvent ev{};
        ev.xkey.type = press ? KeyPress : KeyRelease;
        ev.xkey.window = w;
        ev.xkey.keycode = XKeysymToKeycode(dpy, sym);
        ev.xkey.same_screen = True;
        XSendEvent(dpy, w, True, press ? KeyPressMask : KeyReleaseMask, &ev);
    }
    XFlush(dpy);
}

TEST(GuiX11, RealWindowInputTimersModalLoopAndCleanClose) {
    std::string xvfb = FindXvfb();
    if (xvfb.empty()) GTEST_SKIP() << "no Xvfb on this machine";
    TXvfb server;
    ASSERT_TRUE(server.Start(xvfb));
    // The environment has to be in place before the GUI starts. ShutdownGui drops a backend that
    // an earlier test may have left running, so that the choice is made anew from these variables.
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("VITRELLE_GUI", "x11", 1);
    ShutdownGui();
    ASSERT_STREQ(GuiBackendName(), "x11");

    TWindowClass cls;
    cls.name = "X11 Parent";
    cls.proc = ParentProc;
    ASSERT_TRUE(RegisterWindowClass(cls));
    HWindow top = CreateWindowEx(0, "X11 Parent", "Vitrelle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 320, 200, nullptr);
    HWindow button = CreateWindowEx(0, kButtonClass, "Press", WS_CHILD | WS_VISIBLE, 20, 20, 100, 28, top, 7);
    HWindow edit = CreateWindowEx(WS_EX_CLIENTEDGE, kEditClass, "", WS_CHILD | WS_VISIBLE, 20, 70, 150, 24, top, 8);
    ASSERT_TRUE(top && button && edit);
    HCursor cursor = CreateCursorFromArt({"XXXX", "XooX", "XooX", "XXXX"}, {1, 1});
    SetCursor(cursor);

    // A second, independent connection: it sees what the server really holds, not what the backend
    // believes it has drawn.
    Display* probe = XOpenDisplay(server.Display().c_str());
    ASSERT_TRUE(probe);
    Window win = 0;
    // The lambda also stores the id in win, which the input and close events below are sent to.
    ASSERT_TRUE(PumpUntil([&] { return (win = FindMapped(probe, 320, 200)) != 0; })) << "a real X window";

    // The screen shows the composed picture.
    TBitmap shot = CaptureWindowImage(top);
    // The point (60, 10) lies above both child controls, whose tops are at 20 and 70, so it
    // samples the parent's own surface. With the window at (40, 30) it is screen point (100, 40).
    TColor expected = PixelToColor(shot.At(60, 10));
    // Polled because a window can be viewable before its first picture has reached the server.
    ASSERT_TRUE(PumpUntil([&] {
        XImage* img = XGetImage(probe, DefaultRootWindow(probe), 40 + 60, 30 + 10, 1, 1, AllPlanes, ZPixmap);
        unsigned long px = img ? XGetPixel(img, 0, 0) : 0;
        if (img) XDestroyImage(img);
        // The screen was started with 24-bit colour, so red is in bits 16 to 23, green in 8 to 15
        // and blue in 0 to 7. Going through RGBColor keeps the comparison independent of how
        // TColor orders its channels.
        return RGBColor(static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF),
                        static_cast<int>(px & 0xFF)) == expected;
    }));
    EXPECT_EQ(GetScreenPixel({40 + 60, 30 + 10}), expected);

    // Synthetic mouse and keyboard input.
    SendButton(probe, win, 50, 30, true);
    // The button was placed at (20, 20) with size 100 by 28, so (50, 30) falls inside it for both
    // press and release, which together make the click.
    SendButton(probe, win, 50, 30, false);
    EXPECT_TRUE(PumpUntil([] { return !gEvents.empty() && gEvents.back() == "clicked 7"; }));
    // The keys are sent to the top-level X window, so the toolkit's focus decides which control
    // receives them.
    SetFocus(edit);
    SendKey(probe, win, XK_a);
    SendKey(probe, win, XK_b);
    SendKey(probe, win, XK_period);
    EXPECT_TRUE(PumpUntil([&] { return GetWindowText(edit) == "ab."; })) << GetWindowText(edit);

    // Timers run on the real clock; a modal loop ends from a timer.
    SetTimer(top, 1, 30);
    EXPECT_TRUE(PumpUntil([] { return !gEvents.empty() && gEvents.back() == "timer"; }));
    // Stops the ticks so that they do not go on filling the log while the dialog runs.
    KillTimer(top, 1);
    TDialogTemplate t;
    t.caption = "Modal";
    t.cx = 100;
    t.cy = 40;
    // The call blocks in its own message loop until EndDialog, whose value it returns. The timer
    // armed at initialisation is the only thing here that ends it, so a loop that did not serve
    // timers would hang.
    LResult r = DialogBoxIndirectParam(t, top, [](HWindow d, unsigned m, WParam, LParam) -> LResult {
        if (m == WM_INITDIALOG) SetTimer(d, 5, 40);
        if (m == WM_TIMER) EndDialog(d, 42);
        return 0;
    });
    EXPECT_EQ(r, 42);

    // The window manager's close request arrives as WM_CLOSE and destroys the window.
    XEvent close{};
    // A close request is a format 32 client message of type WM_PROTOCOLS whose first value names
    // WM_DELETE_WINDOW. With an empty event mask the server delivers it to the client that created
    // the window.
    close.xclient.type = ClientMessage;
    close.xclient.window = win;
    close.xclient.message_type = XInternAtom(probe, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(probe, "WM_DELETE_WINDOW", False));
    XSendEvent(probe, win, False, NoEventMask, &close);
    XFlush(probe);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(top); }));
    // IsWindow covers only the toolkit's record; this asks the server whether the real window went
    // too.
    EXPECT_TRUE(PumpUntil([&] { return FindMapped(probe, 320, 200) == 0; })) << "the X window is gone";

    DestroyCursor(cursor);
    XCloseDisplay(probe);
    // The backend has to disconnect before server goes out of scope and stops Xvfb, since Xlib by
    // default ends the process when it finds its connection broken.
    ShutdownGui();
    EXPECT_TRUE(UnregisterWindowClass("X11 Parent"));
    // Later tests in this process must not try the display, whose server is about to stop.
    setenv("VITRELLE_GUI", "headless", 1);
}

} // namespace

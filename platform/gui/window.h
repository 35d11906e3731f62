#pragma once
// The window system: window classes registered by name, windows with
// procedures and a user-data slot, sent and posted messages, timers, focus,
// mouse capture, painting into per-window memory bitmaps, and the modal loops
// that dialogs and menus run.
#include "platform/gui/canvas.h"
#include "platform/gui/cursor.h"
#include "platform/gui/messages.h"
#include "platform/gui/types.h"

#include <functional>
#include <string>
#include <vector>

using TWndProc = LResult (*)(HWindow, unsigned, WParam, LParam);

struct TWindowClass {
    std::string name;
    std::uint32_t style = 0;          ///< CS_* flags
    TWndProc proc = nullptr;
    int classExtra = 0;               ///< bytes of class data (kept, readable with GetClassExtra)
    int windowExtra = 0;              ///< bytes of per-window data (GetWindowExtra / SetWindowExtra)
    HCursor cursor = nullptr;         ///< null: the arrow
    HBrush background = nullptr;      ///< null: WM_ERASEBKGND leaves the surface as it is
};

/// Registers a class; false when the name is taken or there is no procedure.
bool RegisterWindowClass(const TWindowClass& cls);
/// Unregisters a class; false when it is unknown or windows of it still exist.
bool UnregisterWindowClass(const std::string& name);
bool GetWindowClassInfo(const std::string& name, TWindowClass* out);
std::string GetWindowClassName(HWindow hwnd);

/// Passed with WM_CREATE (lParam points at it).
struct TCreateStruct {
    LParam createParams = 0;
    HWindow parent = nullptr;
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::string name;
    std::string className;
};

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

/// Creates a window. For WS_CHILD windows `parent` is the parent and `id` the child id;
/// otherwise `parent` is the owner. Null when the class is unknown or WM_CREATE returns -1.
HWindow CreateWindowEx(std::uint32_t exStyle, const std::string& className, const std::string& text, std::uint32_t style,
                       int x, int y, int width, int height, HWindow parent, int id = 0, LParam param = 0);
bool DestroyWindow(HWindow hwnd);
bool IsWindow(HWindow hwnd);

LResult DefWindowProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);
LResult CallWindowProc(TWndProc proc, HWindow hwnd, unsigned msg, WParam wp, LParam lp);
/// Calls the window procedure at once; 0 for a window that does not exist.
LResult SendMessage(HWindow hwnd, unsigned msg, WParam wp = 0, LParam lp = 0);
/// Queues a message; a null window queues a thread message. The one call that other
/// threads may make (a worker asks the window thread to repaint this way). A
/// thread message WM_QUIT acts as PostQuitMessage once the window thread takes it.
bool PostMessage(HWindow hwnd, unsigned msg, WParam wp = 0, LParam lp = 0);
void PostQuitMessage(int code);

struct TMsg {
    HWindow hwnd = nullptr;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    std::uint32_t time = 0;
    TPoint pt;
};
/// Waits for the next message (queued input and posts, then paints, then timers).
/// False on WM_QUIT, or when the headless backend has nothing more to deliver.
bool GetMessage(TMsg* msg);
/// Takes the next message if there is one, without waiting.
bool PeekMessage(TMsg* msg);
/// Posts WM_CHAR for keys that type a character (Enter, Escape, Backspace, Tab, space).
void TranslateMessage(const TMsg& msg);
LResult DispatchMessage(const TMsg& msg);
/// Handles Enter, Escape and Tab for a dialog; true when the message was used.
bool IsDialogMessage(HWindow dialog, const TMsg& msg);
/// Handles every pending message, paint and due timer without waiting; returns the count.
int PumpMessages();
/// Runs messages until `done()` holds; false if the loop ended because nothing more can
/// happen (headless) or WM_QUIT arrived (it is posted again for the outer loop).
bool RunModalLoop(const std::function<bool()>& done, HWindow dialog = nullptr);
/// As RunModalLoop, with a filter that sees every message first and returns true
/// for those it consumed (menus read the keyboard this way without taking the focus).
bool RunModalLoopFiltered(const std::function<bool()>& done, const std::function<bool(const TMsg&)>& filter);
/// Runs the application loop until WM_QUIT; returns its exit code.
int RunMessageLoop();

// Window data.
LParam GetWindowUserData(HWindow hwnd);
LParam SetWindowUserData(HWindow hwnd, LParam value);
TWndProc GetWindowProc(HWindow hwnd);
/// Replaces the procedure (subclassing); returns the previous one for CallWindowProc.
TWndProc SetWindowProc(HWindow hwnd, TWndProc proc);
/// Per-window extra bytes, read and written as pointer-sized words at byte offsets.
LParam GetWindowExtra(HWindow hwnd, int offset);
LParam SetWindowExtra(HWindow hwnd, int offset, LParam value);
std::uint32_t GetWindowStyle(HWindow hwnd);
void SetWindowStyle(HWindow hwnd, std::uint32_t style);
std::uint32_t GetWindowExStyle(HWindow hwnd);
void SetWindowExStyle(HWindow hwnd, std::uint32_t exStyle);
int GetDlgCtrlID(HWindow hwnd);
HWindow GetDlgItem(HWindow parent, int id);
/// Parent of a child window, owner of a top-level window.
HWindow GetParent(HWindow hwnd);
HWindow GetOwner(HWindow hwnd);
/// The top-level window that contains `hwnd` (itself when it is top-level).
HWindow GetTopLevel(HWindow hwnd);
HWindow SetParent(HWindow child, HWindow newParent);
bool IsChild(HWindow parent, HWindow hwnd);
std::vector<HWindow> GetChildren(HWindow hwnd);
/// Top-level windows, bottom of the stacking order first.
std::vector<HWindow> TopLevelWindows();

void SetWindowText(HWindow hwnd, const std::string& text);
std::string GetWindowText(HWindow hwnd);

// Geometry.
bool GetWindowRect(HWindow hwnd, TGuiRect* rect); ///< screen coordinates
bool GetClientRect(HWindow hwnd, TGuiRect* rect); ///< (0, 0, width, height)
bool ClientToScreen(HWindow hwnd, TPoint* point);
bool ScreenToClient(HWindow hwnd, TPoint* point);
/// Maps points from one window's client coordinates to another's (null = screen).
void MapWindowPoints(HWindow from, HWindow to, TPoint* points, int count);
/// Moves and sizes a window; x, y are in the parent's client coordinates for a child, screen otherwise.
bool MoveWindow(HWindow hwnd, int x, int y, int width, int height, bool repaint = true);
inline HWindow const HWND_TOP = nullptr;
extern HWindow const HWND_TOPMOST;
bool SetWindowPos(HWindow hwnd, HWindow insertAfter, int x, int y, int width, int height, unsigned flags);
HWindow WindowFromPoint(TPoint screen);
TSize GetScreenSize();

struct TMinMaxInfo {
    TPoint minTrackSize;
    TPoint maxTrackSize;
};

// Visibility, enabling, activation, focus, capture.
bool ShowWindow(HWindow hwnd, int command);
bool IsWindowVisible(HWindow hwnd); ///< true when it and all its parents are shown
bool EnableWindow(HWindow hwnd, bool enable);
bool IsWindowEnabled(HWindow hwnd);
HWindow SetActiveWindow(HWindow hwnd);
HWindow GetActiveWindow();
/// Gives the keyboard focus; returns the window that had it.
HWindow SetFocus(HWindow hwnd);
HWindow GetFocus();
HWindow SetCapture(HWindow hwnd);
bool ReleaseCapture();
HWindow GetCapture();

// Timers: WM_TIMER with wParam = id, after `elapseMs` and then every `elapseMs`.
std::uintptr_t SetTimer(HWindow hwnd, std::uintptr_t id, unsigned elapseMs);
bool KillTimer(HWindow hwnd, std::uintptr_t id);
std::uint32_t GetMessageTime();
/// Milliseconds on the window system's clock (virtual in headless mode).
std::uint32_t GetGuiTime();
/// Pauses the calling code, as for a pressed look shown for a moment; in headless
/// mode the virtual clock moves on instead, so tests stay fast and deterministic.
void GuiSleep(unsigned ms);

// Painting. Every window paints into its own memory bitmap; top-level windows
// show the composition of their tree.
struct TPaintStruct {
    HCanvas hdc = nullptr;
    TGuiRect rcPaint;
    bool erase = false;
};
bool InvalidateRect(HWindow hwnd, const TGuiRect* rect, bool erase);
bool ValidateRect(HWindow hwnd, const TGuiRect* rect);
bool GetUpdateRect(HWindow hwnd, TGuiRect* rect);
/// Sends WM_PAINT now if the window has something to paint, and shows the result.
bool UpdateWindow(HWindow hwnd);
bool RedrawWindow(HWindow hwnd, const TGuiRect* rect, unsigned flags);
HCanvas BeginPaint(HWindow hwnd, TPaintStruct* ps);
void EndPaint(HWindow hwnd, const TPaintStruct* ps);
/// A canvas over the window's client area (drawing shows at the next present);
/// GetDC(nullptr) gives a screen canvas whose drawing is inverted over everything
/// (only inverting operations make sense on it).
HCanvas GetDC(HWindow hwnd);
void ReleaseDC(HWindow hwnd, HCanvas dc);
/// The picture of a top-level window as shown (frame included) or of the whole screen.
TBitmap CaptureWindowImage(HWindow hwnd);
TBitmap CaptureScreenImage();
/// Saves CaptureWindowImage / CaptureScreenImage as a PNG; false on failure.
bool SaveWindowPng(HWindow hwnd, const std::string& path);
bool SaveScreenPng(const std::string& path);

// Input as the backends and tests deliver it (queued, like real input).
constexpr int MOUSE_LEFT = 0;
constexpr int MOUSE_RIGHT = 1;
constexpr int MOUSE_MIDDLE = 2;
void InjectMouseMove(TPoint screen);
void InjectMouseButton(int button, bool down, TPoint screen);
void InjectMouseWheel(TPoint screen, int delta);
void InjectKey(unsigned vk, bool down);
void InjectChar(unsigned ch);
/// Types each character of a UTF-8 text as WM_CHAR messages.
void InjectText(const std::string& text);
/// True while the key is held (Shift and Control matter to the controls).
bool IsKeyDown(unsigned vk);
/// Called by backends when the window manager moved or resized a top-level window.
void NotifyNativeWindowRect(HWindow top, const TGuiRect& windowRect);
/// Called by backends when the user asks a top-level window to close.
void NotifyNativeClose(HWindow top);
/// Called by backends when a top-level window needs to be shown again (exposed).
void NotifyNativeExpose(HWindow top);
/// Screen rectangle of the client area and the frame insets of a top-level window.
TGuiRect GetNonClientInsets(HWindow hwnd);

/// Names and sizes used by the window system's own frames.
constexpr int kCaptionHeight = 22;

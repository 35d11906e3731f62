#pragma once
// State shared by the units of the window system (not part of the public API).
#include "platform/gui/backend.h"
#include "platform/gui/window.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

struct TWindowClassEntry {
    TWindowClass cls;
    int liveWindows = 0;
};

struct TWindow {
    std::shared_ptr<TWindowClassEntry> cls;
    std::string text;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    HWindow parent = nullptr; // children
    HWindow owner = nullptr;  // top-level windows
    std::vector<HWindow> children; // painting order: later ones on top
    int id = 0;
    TGuiRect rect; // window rectangle: parent's client coordinates for children, screen otherwise
    TWndProc proc = nullptr;
    LParam userData = 0;
    std::vector<std::uint8_t> extra;
    bool visible = false;
    bool enabled = true;
    bool redraw = true;
    bool destroying = false;
    bool destroyed = false;
    bool created = false;
    TBitmap surface; // client area
    TGuiRect invalid;   // client coordinates; empty when valid
    bool erase = false;
    bool dirty = true; // top-level: composition must be presented again
    HWindow lastFocus = nullptr; // top-level: focus to restore on activation

    bool IsChild() const { return (style & WS_CHILD) != 0; }
};

struct TTimer {
    HWindow hwnd = nullptr;
    std::uintptr_t id = 0;
    unsigned interval = 0;
    std::uint32_t due = 0;
};

/// A queued message. The cursor position belongs to the window thread, so a
/// message posted from another thread gets it when it is taken from the queue.
struct TQueuedMsg {
    TMsg msg;
    bool foreign = false;
};

struct TGuiState {
    std::unique_ptr<TGuiBackend> backend;
    std::map<std::string, std::shared_ptr<TWindowClassEntry>> classes;
    std::set<HWindow> live;
    std::vector<HWindow> topLevels; // bottom first
    std::vector<HWindow> graveyard; // destroyed, freed when no message is being dispatched
    std::mutex queueMutex; // the queue alone may be reached from other threads (PostMessage)
    std::deque<TQueuedMsg> queue;
    std::thread::id guiThread; // the thread that runs the window system
    std::vector<TTimer> timers;
    HWindow focus = nullptr;
    HWindow active = nullptr;
    HWindow capture = nullptr;
    HWindow hover = nullptr;
    HCursor cursor = nullptr;
    TPoint cursorPos{-1, -1};
    std::uint32_t messageTime = 0;
    int dispatchDepth = 0;
    std::atomic<std::uint64_t> activity{0}; // messages queued so far
    bool quit = false;
    int quitCode = 0;
    unsigned buttons = 0; // MK_* of the buttons held
    // Double-click detection.
    HWindow lastClickWindow = nullptr;
    int lastClickButton = -1;
    std::uint32_t lastClickTime = 0;
    TPoint lastClickPoint;
    // Frame dragging of windows whose frames the window system draws.
    HWindow frameDrag = nullptr;
    bool frameSizing = false;
    TPoint frameDragStart;
    TGuiRect frameDragRect;
    std::vector<HWindow> modalDialogs; // innermost last
    std::vector<std::function<bool(const TMsg&)>> filters; // innermost last
    TBitmap screenOverlay; // inverted over everything (GetDC(nullptr))
};

TGuiState& Gui();
TWindow* Live(HWindow hwnd); // null when not a live window
void FreeGraveyard();
/// Composes and presents every top-level window whose picture changed.
void PresentDirtyWindows();
/// Composes the picture of a top-level window (frame, client, children).
TBitmap ComposeWindow(HWindow top);
void MarkDirty(HWindow hwnd);
/// The next window that needs WM_PAINT, or null.
HWindow NextWindowToPaint();
/// Offsets from the window rectangle to the client area (left, top, right, bottom insets).
TGuiRect Insets(const TWindow* w);
/// Screen position of the client area's origin.
TPoint ClientOrigin(const TWindow* w);
void RemoveWindowFromQueues(HWindow hwnd);
/// Draws the frame (caption, border, close box) of a top-level window into its picture.
void DrawWindowFrame(const TWindow* w, TCanvas& canvas, bool active);
void DrawChildBorder(const TWindow* w, TCanvas& canvas, TGuiRect windowRect);
void BringToTop(HWindow top);

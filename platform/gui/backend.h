#pragma once
// The narrow interface between the window system and a display backend.
// The window system owns windows, messages, painting and composition; a
// backend shows the composed picture of each top-level window and feeds input
// back through the Inject* functions of window.h.
#include "platform/gui/canvas.h"
#include "platform/gui/cursor.h"
#include "platform/gui/types.h"

#include <cstdint>
#include <memory>

class TGuiBackend {
public:
    virtual ~TGuiBackend() = default;
    virtual const char* Name() const = 0;
    /// True when the window system draws captions and frames itself (no window manager).
    virtual bool DrawsFrames() const = 0;
    /// True when text uses the fixed DejaVu faces whatever fontconfig offers.
    virtual bool FixedFonts() const = 0;
    virtual void WindowCreated(HWindow top) = 0;
    virtual void WindowDestroyed(HWindow top) = 0;
    virtual void WindowShown(HWindow top, bool shown) = 0;
    /// The window rectangle of `top` (screen coordinates) changed.
    virtual void WindowMoved(HWindow top) = 0;
    virtual void WindowTitleChanged(HWindow top) = 0;
    virtual void Present(HWindow top, const TBitmap& image) = 0;
    virtual void CursorChanged(HCursor cursor) = 0;
    virtual void CaptureChanged(HWindow top) { (void)top; }
    virtual void CursorDestroyed(HCursor cursor) { (void)cursor; }
    /// Milliseconds on the clock that drives timers and double clicks.
    virtual std::uint32_t Now() = 0;
    /// Waits at most `timeoutMs` (< 0: no limit) for outside events and injects them.
    /// Returns false when nothing can ever arrive (a headless test has nothing more to do).
    virtual bool Wait(int timeoutMs) = 0;
    /// Ends a Wait early; called from other threads after they posted a message.
    virtual void Wake() {}
    /// Lets `ms` milliseconds pass (headless: on the virtual clock, at once).
    virtual void Sleep(unsigned ms) = 0;
    virtual void Beep(unsigned type) = 0;
    /// Colour of the screen pixel at `p`.
    virtual TColor ScreenPixel(TPoint p) = 0;
    virtual TSize ScreenSize() = 0;
};

/// The backend in use, chosen on first use by VITRELLE_GUI (headless | x11; default
/// x11 when DISPLAY is set, else headless). Falls back to headless when the display
/// cannot be opened.
TGuiBackend& GuiBackend();
const char* GuiBackendName();
bool UsesFixedFonts();
/// Count of messages queued so far (a backend can tell whether a wait brought anything).
std::uint64_t GuiActivityCount();
/// Destroys every window and closes the backend; the next use starts afresh.
void ShutdownGui();

std::unique_ptr<TGuiBackend> CreateHeadlessBackend();
/// Null when the display cannot be opened.
std::unique_ptr<TGuiBackend> CreateX11Backend(const char* display);

/*
 * Simulates a display for tests with a virtual clock, a beep counter and a driver callback, all
 * held in one static record that the backend object and the free functions share. Time passes only
 * through Sleep and HeadlessAdvanceClock. A loop that waits for input reaches Wait, which runs the
 * driver once per call and reports whether waiting further makes sense. The input helpers turn
 * client points into screen points, inject the events and then pump messages.
 */
#include "platform/gui/backends/headless/headless.h"

#include "platform/gui/backend.h"

#include <atomic>

namespace {

struct THeadlessState {
    std::atomic<std::uint32_t> clock{0};
    int beeps = 0;
    std::function<void()> driver;
    // Counts Wait calls in a row in which neither the message count nor the clock moved. The input
    // helpers reset it too, since they are progress in themselves.
    int idleTurns = 0;
};

THeadlessState& State() {
    static THeadlessState s;
    return s;
}

class THeadlessBackend final : public TGuiBackend {
public:
    const char* Name() const override { return "headless"; }
    bool DrawsFrames() const override { return true; }
    bool FixedFonts() const override { return true; }
    void WindowCreated(HWindow) override {}
    void WindowDestroyed(HWindow) override {}
    void WindowShown(HWindow, bool) override {}
    void WindowMoved(HWindow) override {}
    void WindowTitleChanged(HWindow) override {}
    void Present(HWindow, const TBitmap&) override {}
    void CursorChanged(HCursor) override {}
    std::uint32_t Now() override { return State().clock; }
    bool Wait(int) override {
        THeadlessState& s = State();
        if (!s.driver) return false;
        // A driver that keeps finding nothing to do would spin for ever.
        if (++s.idleTurns > 200) {
            // The 201st idle turn in a row gives up. Starting again from 0 grants the next loop
            // its own 200 turns.
            s.idleTurns = 0;
            return false;
        }
        // Progress is judged by comparing the message count and the clock from before the driver
        // ran with those after it.
        std::uint64_t before = GuiActivityCount();
        std::uint32_t clock = s.clock.load();
        auto driver = s.driver; // it may replace itself
        driver();
        if (GuiActivityCount() != before || s.clock != clock) s.idleTurns = 0;
        return true;
    }
    void Beep(unsigned) override { State().beeps++; }
    void Sleep(unsigned ms) override { State().clock += ms; }
    TColor ScreenPixel(TPoint p) override {
        TBitmap screen = CaptureScreenImage();
        if (p.x < 0 || p.y < 0 || p.x >= screen.width || p.y >= screen.height) return 0;
        return PixelToColor(screen.At(p.x, p.y));
    }
    TSize ScreenSize() override { return {1280, 1024}; }
};

} // namespace

std::unique_ptr<TGuiBackend> CreateHeadlessBackend() { return std::make_unique<THeadlessBackend>(); }

void HeadlessAdvanceClock(std::uint32_t ms) {
    State().clock += ms;
    State().idleTurns = 0;
}
std::uint32_t HeadlessClock() { return State().clock; }
int HeadlessBeepCount() { return State().beeps; }
void SetHeadlessDriver(std::function<void()> driver) {
    State().driver = std::move(driver);
    State().idleTurns = 0;
}

static TPoint ToScreen(HWindow hwnd, TPoint client) {
    ClientToScreen(hwnd, &client);
    return client;
}

void HeadlessMouseMove(HWindow hwnd, TPoint client) {
    State().idleTurns = 0;
    InjectMouseMove(ToScreen(hwnd, client));
    PumpMessages();
}
void HeadlessMouseDown(HWindow hwnd, TPoint client, int button) {
    State().idleTurns = 0;
    TPoint p = ToScreen(hwnd, client);
    InjectMouseMove(p);
    InjectMouseButton(button, true, p);
    PumpMessages();
}
void HeadlessMouseUp(HWindow hwnd, TPoint client, int button) {
    State().idleTurns = 0;
    TPoint p = ToScreen(hwnd, client);
    InjectMouseMove(p);
    InjectMouseButton(button, false, p);
    PumpMessages();
}
void HeadlessClick(HWindow hwnd, TPoint client, int button) {
    // The screen point is fixed before the press, so the release lands on the same spot even if
    // handling the press moves or destroys the window.
    TPoint p = ToScreen(hwnd, client);
    HeadlessMouseDown(hwnd, client, button);
    State().idleTurns = 0;
    InjectMouseButton(button, false, p);
    PumpMessages();
}
// The clicks follow each other without a clock step in between, which keeps them within the
// double-click time.
void HeadlessDoubleClick(HWindow hwnd, TPoint client) {
    HeadlessClick(hwnd, client);
    HeadlessClick(hwnd, client);
}
void HeadlessKey(unsigned vk) {
    State().idleTurns = 0;
    InjectKey(vk, true);
    InjectKey(vk, false);
    PumpMessages();
}
void HeadlessType(const std::string& text) {
    State().idleTurns = 0;
    InjectText(text);
    PumpMessages();
}

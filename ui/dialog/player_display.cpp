// The player's frames: rendering through the preview path into the cache,
// showing the current frame, and dropping cached frames.
#include "params/settings.h"
#include "pipeline/preview_frame.h"
#include "platform/gui/controls.h"
#include "platform/sys/system.h"
#include "ui/dialog/controls/slider.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/player.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_links.h"

namespace {

// In percent of memory load, compared with "greater than": 91 makes RelieveMemory drop frames, 90
// does not.
constexpr int kMemoryShort = 90;

// What the preview path hands over goes to the cache slot of the frame rendered.
struct TTakeContext {
    TPlayerState* Player;
    std::int32_t Frame;
};

// Runs as a callback inside RenderPreviewFrameAt. The rendered flag decides between the numbered
// slot and the single source picture; the cache copies the pixels, so the host's buffer is not
// held on to.
void TakeFrame(void* context, const std::uint8_t* pixels, int width, int height, int rowBytes, bool rendered) {
    auto& c = *static_cast<TTakeContext*>(context);
    if (rendered)
        c.Player->Cache.StoreRendered(c.Frame, pixels, width, height, rowBytes, TickCount64());
    else
        c.Player->Cache.StoreSource(pixels, width, height, rowBytes);
}

// True also when the focus is on a window inside the control.
bool HasFocus(HWindow control) {
    HWindow focus = GetFocus();
    return focus && (focus == control || IsChild(control, focus));
}

} // namespace

// Renders the current frame at the display size into the cache without painting it; that is left
// to DisplayFrame. A display size of zero, which LayoutPlayer sets when the window has no room,
// yields false.
bool RenderPlayerFrame(TPlayerState& p) {
    TSetupState& setup = SetupState();
    if (!setup.HostRecord || p.DisplayWidth <= 0 || p.DisplayHeight <= 0) return false;
    SendMessage(p.ProgressBar, PBM_SETPOS, 0);
    // Lives on the stack and is reached through the link, so it holds only for the duration of the
    // render call below. The frame number is fixed here for the slot TakeFrame fills.
    TTakeContext context{&p, setup.CurrentFrame};
    TPreviewPlayerLink link;
    link.Player = &context;
    link.TakeFrame = TakeFrame;
    link.ShowEffect = p.Mode != kPlayerSource;
    const bool done = RenderPreviewFrameAt(setup.HostRecord, setup.CurrentFrame, p.DisplayWidth, p.DisplayHeight, link);
    SendMessage(p.ProgressBar, PBM_SETPOS, 0);
    return done;
}

void SetFrameControls(TPlayerState& p) {
    const TSetupState& setup = SetupState();
    // A control the user is working in keeps its value; the other one follows the current frame.
    if (!HasFocus(p.FrameEdit)) {
        const TValueEditState* edit = GetValueEditState(p.FrameEdit);
        SetEditValue(p.FrameEdit, setup.CurrentFrame, 0, setup.ClipLength, 1, edit ? edit->Mode : kEditModeInteger);
    }
    if (!HasFocus(p.FrameSlider)) SetSliderValue(p.FrameSlider, setup.CurrentFrame, 0, setup.ClipLength, false);
    if (setup.Settings) SetSliderMarkedRange(p.FrameSlider, true, setup.Settings->PlayStart, setup.Settings->PlayEnd);
}

// Makes sure the picture exists, then paints it at once. Rendered mode renders only on a cache
// miss, while source mode renders each time because drawing gives the source picture up.
void DisplayFrame(TPlayerState& p) {
    if (p.Busy) return;
    const std::int32_t frame = SetupState().CurrentFrame;
    bool repaint = true;
    // After a failed render the repaint still happens for a command, but not when a paint asked
    // for the render, as that would paint the same gap again.
    if (p.Mode == kPlayerRendered && !p.Cache.Has(frame)) repaint = RenderPlayerFrame(p) || !p.PaintRendering;
    else if (p.Mode == kPlayerSource) repaint = RenderPlayerFrame(p) || !p.PaintRendering;
    if (repaint) {
        // A paint that found nothing asked for this render: draw what came without asking again.
        const bool wasRendering = p.PaintRendering;
        // UpdateWindow sends WM_PAINT before it returns, so the flag is set while PaintPlayer runs
        // and keeps it from calling back here.
        p.PaintRendering = true;
        InvalidateRect(p.Window, &p.View, false);
        UpdateWindow(p.Window);
        p.PaintRendering = wasRendering;
    }
    SetFrameControls(p);
}

void ShowCurrentFrame(TPlayerState& p) {
    const TLensSettings* s = SetupState().Settings;
    // With Auto Update off, a frame change moves only the edit and the slider, unless the source
    // is shown.
    if ((s && s->AutoUpdate == 1) || p.Mode == kPlayerSource) DisplayFrame(p);
    else SetFrameControls(p);
}

void DropAllFrames(TPlayerState& p) { p.Cache.DropAll(); }

void DropFrames(TPlayerState& p, int first, int last) { p.Cache.DropRange(first, last, SetupState().ClipLength); }

// The load is read again after each drop, so no more frames go than needed. The current frame
// stays, and the loop ends when no other slot is filled.
void RelieveMemory(TPlayerState& p) {
    const std::int32_t keep = SetupState().CurrentFrame;
    while ((p.MemoryLoad ? p.MemoryLoad() : MemoryLoadPercent()) > kMemoryShort)
        if (!p.Cache.DropOldest(keep)) break;
}

void InstallPlayerLinks() {
    TSetupViewLinks& links = SetupViewLinks();
    links.CreatePlayer = CreatePlayer;
    links.DropAllFrames = DropAllFrames;
    links.DropFrames = DropFrames;
    links.PlayerKey = OnPlayerKey;
    links.ShowFrame = [](TPlayerState& p, int) {
        // The first show comes when the setup has built every window.
        p.Busy = 0;
        ShowCurrentFrame(p);
    };
}

#pragma once
// The filter's entry point and the process-wide state it shares with the
// setup dialog and its preview player.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pipeline/render_frame.h"
#include "platform/host/selectors.h"
#include "platform/host/video_record.h"

struct TLensSettings;

/// Process-wide state of the entry point (one per loaded library).
struct THostEntryState {
    void* ModuleHandle = nullptr;             ///< base address of the loaded library
    bool DialogOpen = false;                  ///< frames are rendered for the dialog's player
    std::int32_t CurrentFrame = 0;            ///< t: written by execute while the dialog is closed
    std::int32_t ClipLength = 0;              ///< D: written by execute while the dialog is closed
    std::int32_t RateScale = 0;               ///< time base from the host, every execute
    std::int32_t RateSampleSize = 0;          ///< host time units per frame
    TVideoHandle DialogVideoRecord = nullptr; ///< record of the open setup dialog
    std::uint16_t FieldToggle = 0;            ///< counts execute calls modulo 2
    /// Frame the preview path renders instead of CurrentFrame (-1: none). The
    /// player's worker renders ahead this way without moving the dialog's frame.
    std::int32_t PreviewFrame = -1;
    TRenderContext Render;                    ///< render state and random generator of every host frame
    /// Execute calls the host may make at once (kFramesAtOnceSymbol). Above 1 a host frame
    /// renders outside RenderLock with a context from IdleContexts; the dialog's frames and
    /// every frame while the dialog is open keep Render and the lock.
    int FramesAtOnce = 1;
    std::vector<std::unique_ptr<TRenderContext>> IdleContexts;
    /// Serializes renders: the preview player's worker and host calls never overlap.
    std::recursive_mutex RenderLock;
};

/// The state of this library instance.
THostEntryState& HostEntryState();

extern "C" {
/// The entry point: selector and the host's video record handle; see platform/host/selectors.h.
__attribute__((visibility("default"))) std::int32_t xFilter(std::int16_t selector, TVideoHandle record);
/// Threads every later frame is rendered on (kRenderThreadsSymbol); 0: one per processor core.
__attribute__((visibility("default"))) void VitrelleSetRenderThreads(std::int32_t threads);
/// Execute calls the host may make at once (kFramesAtOnceSymbol); values below 1 count as 1.
__attribute__((visibility("default"))) void VitrelleSetFramesAtOnce(std::int32_t frames);
}

/// Selector 0: renders the host's frame. Returns 0.
std::int32_t ExecuteFilter(TVideoHandle record);

/// Selector 6: the pixel-format query. Returns 0 after writing "bgra", 1 when
/// the queried index is past the one format.
std::int32_t QueryPixelFormat(TVideoRecord& record);

/// Creates a defaulted settings handle for a dialog opened without settings:
/// stores it in the record and writes `dialogRect` into DialogRect before
/// defaulting. Returns the record, nullptr when the host gives no memory.
TLensSettings* CreateSettingsForDialog(TVideoHandle record, const TRect& dialogRect);

/*
 * Renders one preview picture by replacing the record's pixel buffers with ones of the requested
 * size, having the host fill the source, running the filter if the effect is shown, and passing
 * the result to the player. Both entry points share the host entry state and hold its lock
 * throughout, because the frame number and the record's buffers change during a render.
 */
#include "pipeline/preview_frame.h"

#include <mutex>

#include "pipeline/host_entry.h"

bool RenderPreviewFrame(TVideoHandle handle, int width, int height, const TPreviewPlayerLink& player) {
    if (!handle || !*handle || width <= 0 || height <= 0) return false;
    THostEntryState& state = HostEntryState();
    // The player's worker thread renders through here too; one render at a time.
    std::lock_guard lock(state.RenderLock);
    TVideoRecord& record = **handle;
    if (!record.Suites || !record.Suites->Pixels) return false;
    TPixelSuite& pixels = *record.Suites->Pixels;

    // 1. Fresh buffers at the player's size.
    if (record.Source) pixels.DisposePixelBuffer(record.Source);
    if (record.Destination) pixels.DisposePixelBuffer(record.Destination);
    // Cleared before allocating, so that a failed allocation does not leave a disposed buffer for
    // the next call to dispose again.
    record.Source = nullptr;
    record.Destination = nullptr;
    const TRect bounds{0, 0, width, height};
    record.Source = pixels.NewPixelBuffer(&bounds);
    record.Destination = pixels.NewPixelBuffer(&bounds);
    if (!record.Source || !record.Destination) return false;

    // 2. The host fills the source with the clip frame at t.
    if (record.GetFrame)
        record.GetFrame(std::int32_t(std::int64_t(state.PreviewFrame >= 0 ? state.PreviewFrame : state.CurrentFrame) *
                                    state.RateSampleSize), record.Source,
                        &bounds, record.CallbackData);

    // 3.
    record.PreviewFlag = 0;
    if (player.Notify) player.Notify(player.Player, kPlayerPrepareMessage);

    // 4. Render (the dialog's t and D, no field mode, preview quality) or show the source.
    TPixelBuffer* shown = record.Source;
    // The plain source view skips the filter entirely.
    if (player.ShowEffect) {
        ExecuteFilter(handle);
        shown = record.Destination;
    }
    if (player.TakeFrame) {
        TRect shownBounds{};
        pixels.GetBounds(shown, &shownBounds);
        player.TakeFrame(player.Player, reinterpret_cast<const std::uint8_t*>(pixels.GetPixels(shown)),
                         shownBounds.Right - shownBounds.Left, shownBounds.Bottom - shownBounds.Top,
                         pixels.GetRowBytes(shown), player.ShowEffect);
    }

    // 5.
    if (player.Notify) player.Notify(player.Player, kPlayerPrepareMessage);
    return true;
}

bool RenderPreviewFrameAt(TVideoHandle record, std::int32_t frame, int width, int height,
                          const TPreviewPlayerLink& player) {
    THostEntryState& state = HostEntryState();
    // RenderPreviewFrame takes the same lock again on this thread, so RenderLock has to be
    // recursive.
    std::lock_guard lock(state.RenderLock);
    const std::int32_t before = state.PreviewFrame;
    // The override is visible to anything reading the shared state, so it is restored before the
    // lock is released. A negative frame falls back to the dialog's current one.
    state.PreviewFrame = frame;
    const bool rendered = RenderPreviewFrame(record, width, height, player);
    state.PreviewFrame = before;
    return rendered;
}

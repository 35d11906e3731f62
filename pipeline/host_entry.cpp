#include "pipeline/host_entry.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <optional>

#include "params/settings.h"
#include "render/lens/worker_pool.h"
#include "ui/dialog/setup_selector.h"

namespace {

// Library attach: remember where we were loaded.
__attribute__((constructor)) void AttachLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&xFilter), &info) != 0) HostEntryState().ModuleHandle = info.dli_fbase;
}

TLensSettings* SettingsOf(THandle handle) {
    return handle && *handle ? reinterpret_cast<TLensSettings*>(*handle) : nullptr;
}

struct TWorkBuffers {
    TMemorySuite* Memory;
    char* Destination = nullptr;
    char* Source = nullptr;
    ~TWorkBuffers() {
        if (Destination) Memory->DisposePtr(Destination);
        if (Source) Memory->DisposePtr(Source);
    }
};

// Copies `rows` rows of `width` pixels between a packed work buffer and a host
// buffer whose rows are `pitch` pixels apart.
/// Bands of rows for the frame copies on the render threads, when there are some.
constexpr int kCopyBandRows = 64;

void CopyRows(std::uint8_t* to, std::size_t toPitch, const std::uint8_t* from, std::size_t fromPitch,
              int rows, int width, TWorkerPool* workers) {
    RunTasks(workers, (rows + kCopyBandRows - 1) / kCopyBandRows, [&](int band) {
        const int end = std::min(rows, (band + 1) * kCopyBandRows);
        for (int y = band * kCopyBandRows; y < end; ++y)
            std::memcpy(to + std::size_t(y) * toPitch * 4, from + std::size_t(y) * fromPitch * 4,
                        std::size_t(width) * 4);
    });
}

/// The copy in, in one pass over the host's rows: the work source in the renderer's byte
/// order, the work destination as the host's.
void CopyRowsIn(std::uint8_t* source, std::uint8_t* destination, const std::uint8_t* from, std::size_t fromPitch,
                int rows, int width, TWorkerPool* workers) {
    const std::size_t rowBytes = std::size_t(width) * 4;
    RunTasks(workers, (rows + kCopyBandRows - 1) / kCopyBandRows, [&](int band) {
        const int end = std::min(rows, (band + 1) * kCopyBandRows);
        for (int y = band * kCopyBandRows; y < end; ++y) {
            const std::uint8_t* row = from + std::size_t(y) * fromPitch * 4;
            ReversePixelRow(source + std::size_t(y) * rowBytes, row, width);
            std::memcpy(destination + std::size_t(y) * rowBytes, row, rowBytes);
        }
    });
}

/// The render context of a host frame rendered at once with others: an idle one or a new one,
/// taken with RenderLock held and given back on every path out of the call.
class TContextLease {
  public:
    explicit TContextLease(THostEntryState& state) : State(state) {
        if (state.IdleContexts.empty()) {
            Context = std::make_unique<TRenderContext>();
        } else {
            Context = std::move(state.IdleContexts.back());
            state.IdleContexts.pop_back();
        }
        Context->Threads = state.Render.Threads;
    }
    ~TContextLease() {
        std::lock_guard lock(State.RenderLock);
        State.IdleContexts.push_back(std::move(Context));
    }
    TContextLease(const TContextLease&) = delete;
    TContextLease& operator=(const TContextLease&) = delete;
    TRenderContext& Get() { return *Context; }

  private:
    THostEntryState& State;
    std::unique_ptr<TRenderContext> Context;
};

} // namespace

THostEntryState& HostEntryState() {
    static THostEntryState state;
    return state;
}

std::int32_t QueryPixelFormat(TVideoRecord& record) {
    if (record.PixelFormatIndex != 0) return 1;
    record.PixelFormat = kPixelFormatBgra;
    return 0;
}

std::int32_t ExecuteFilter(TVideoHandle handle) {
    THostEntryState& state = HostEntryState();
    std::unique_lock lock(state.RenderLock);
    // Every execute call counts, also one that ends early below, so that a field-rendered clip
    // keeps skipping the same calls whatever happened in between (step 8).
    const bool evenCall = ++state.FieldToggle == 2;
    if (evenCall) state.FieldToggle = 0;
    if (!handle || !*handle) return 0;
    TVideoRecord& record = **handle;
    THostSuites* suites = record.Suites;
    if (!suites || !suites->Memory || !suites->Pixels || !suites->Time) return 0;
    TMemorySuite& memory = *suites->Memory;
    TPixelSuite& pixels = *suites->Pixels;

    // 1. Settings.
    if (!record.SettingsHandle) {
        THandle created = memory.NewHandle(std::int32_t(kSettingsSize));
        if (!created) return 0;
        record.SettingsHandle = created;
        if (TLensSettings* fresh = SettingsOf(created)) DefaultSettings(*fresh, state.ClipLength);
    }
    TLensSettings* settings = SettingsOf(record.SettingsHandle);
    // A handle from outside may be shorter than the record or than its model counts claim.
    if (settings && memory.GetHandleSize) {
        const std::int32_t size = memory.GetHandleSize(record.SettingsHandle);
        if (size < std::int32_t(kSettingsSize))
            settings = nullptr;
        else
            SanitizeSettings(*settings, std::size_t(size));
    }

    // 2. Time in host units.
    const std::int32_t dialogFrame = state.PreviewFrame >= 0 ? state.PreviewFrame : state.CurrentFrame;
    std::int32_t t = state.DialogOpen ? dialogFrame : record.CurrentTime;
    std::int32_t d = state.DialogOpen ? state.ClipLength : record.Duration;

    // 3. Frame geometry.
    TRect bounds{};
    pixels.GetBounds(record.Destination, &bounds);
    const int width = bounds.Right - bounds.Left;
    const int height = bounds.Bottom - bounds.Top;
    const std::int32_t rowBytes = pixels.GetRowBytes(record.Destination);
    auto* source = reinterpret_cast<std::uint8_t*>(pixels.GetPixels(record.Source));
    auto* destination = reinterpret_cast<std::uint8_t*>(pixels.GetPixels(record.Destination));

    // 4. Field mode.
    const int f = !state.DialogOpen && (record.FieldFlags & 3) ? 1 : 0;
    d >>= f;
    t >>= f;
    // Frames beyond 65536 pixels a side are not pictures a host hands over; refusing them keeps the
    // row arithmetic below in range.
    const bool sane = width > 0 && height > 0 && width <= 65536 && height <= 65536;
    const int rows = sane ? height << f : 0;

    // 5. Time base; frames from host units.
    std::int32_t scale = 0, sampleSize = 0;
    suites->Time->GetTimebase(record.TimeData, &scale, &sampleSize);
    // Written only when they change: the window thread reads them while the player's worker renders.
    if (state.RateScale != scale) state.RateScale = scale;
    if (state.RateSampleSize != sampleSize) state.RateSampleSize = sampleSize;
    if (!state.DialogOpen) {
        // A zero sample size would divide by zero; treat the host's times as frames then.
        const std::int32_t unit = sampleSize > 0 ? sampleSize : 1;
        t /= unit;
        d /= unit;
        state.CurrentFrame = t;
        state.ClipLength = d;
    }
    if (settings && d != settings->StoredDuration) {
        // Without a valid earlier duration there is nothing to scale from, and a
        // clip shorter than one frame would collapse every key onto frame 0.
        if (settings->StoredDuration > 0 && d > 0)
            RescaleKeyTimes(double(d) / settings->StoredDuration, *settings);
        if (d > 0) settings->StoredDuration = d;
    }

    if (!sane || !source || !destination || rowBytes / 4 < width) return 0;
    // Both buffers are walked with the destination's geometry; a smaller source would be read past its end.
    TRect sourceBounds{};
    pixels.GetBounds(record.Source, &sourceBounds);
    if (pixels.GetRowBytes(record.Source) < rowBytes || sourceBounds.Bottom - sourceBounds.Top < height)
        return 0;

    // 6. Work buffers.
    const std::size_t bytes = std::size_t(rows) * std::size_t(width) * 4;
    if (bytes > 0x7FFFFFFF) return 0;
    TWorkBuffers work{&memory};
    work.Destination = memory.NewPtr(std::int32_t(bytes));
    work.Source = memory.NewPtr(std::int32_t(bytes));
    if (!work.Destination || !work.Source) return 0; // no window system to show the host's empty message box

    // What the render needs of the shared state, read while the lock is held.
    const bool preview = state.DialogOpen;
    const std::int32_t renderFrame = preview ? dialogFrame : state.CurrentFrame;
    const std::int32_t clipLength = state.ClipLength;
    // A host that renders several frames at once gets a render context per frame and the
    // lock back; the dialog's renders stay serialized with its edits.
    std::optional<TContextLease> lease;
    if (state.FramesAtOnce > 1 && !preview) {
        lease.emplace(state);
        lock.unlock();
    }
    TRenderContext& context = lease ? lease->Get() : state.Render;

    // 7. Copy in: one row fewer in field mode, at half the row pitch.
    const std::size_t pitch = std::size_t(rowBytes / 4) >> f;
    auto* workSource = reinterpret_cast<std::uint8_t*>(work.Source);
    auto* workDestination = reinterpret_cast<std::uint8_t*>(work.Destination);
    // The render threads of earlier frames share the copies (the first frame copies alone).
    TWorkerPool* const workers = context.Pool.get();
    // The destination starts as the source, so anything the driver leaves alone passes through.
    CopyRowsIn(workSource, workDestination, source, pitch, rows - f, width, workers);
    if (f) {
        const std::size_t lastRow = std::size_t(rows - 1) * width * 4;
        std::memset(workSource + lastRow, 0, std::size_t(width) * 4);
        std::memset(workDestination + lastRow, 0, std::size_t(width) * 4);
    }

    // 8. Every second call of a field-rendered clip is skipped.
    if (evenCall && f == 1) return 0;

    // 9. Render.
    if (settings) {
        TRenderRequest request;
        request.Settings = settings;
        request.CurrentFrame = renderFrame;
        request.ClipLength = clipLength;
        request.Preview = preview;
        request.HostRecord = handle;
        request.SourceDiscarded = true; // the work source is freed below
        request.SourceInInternalOrder = true;
        // 10. Copy out, as the driver turns the finished frame back into the host's order.
        request.CopyOut = destination;
        request.CopyOutPitch = pitch * 4;
        request.CopyOutRows = rows - f;
        if (RenderFrame(context, request, workDestination, workSource, width, rows, width * 4)) return 0;
    }

    // 10. Copy out (a frame the driver left alone).
    CopyRows(destination, pitch, workDestination, std::size_t(width), rows - f, width, context.Pool.get());
    return 0;
}

TLensSettings* CreateSettingsForDialog(TVideoHandle handle, const TRect& dialogRect) {
    if (!handle || !*handle || !(*handle)->Suites || !(*handle)->Suites->Memory) return nullptr;
    THandle created = (*handle)->Suites->Memory->NewHandle(std::int32_t(kSettingsSize));
    TLensSettings* settings = SettingsOf(created);
    if (!settings) return nullptr;
    (*handle)->SettingsHandle = created;
    settings->DialogRect = TIntRect{dialogRect.Left, dialogRect.Top, dialogRect.Right, dialogRect.Bottom};
    DefaultSettings(*settings, HostEntryState().ClipLength);
    return settings;
}

extern "C" {
__attribute__((visibility("default"))) std::int32_t VitrelleSetupOutcome = -1;
}

extern "C" void VitrelleSetRenderThreads(std::int32_t threads) {
    THostEntryState& state = HostEntryState();
    std::lock_guard lock(state.RenderLock);
    state.Render.Threads = threads > 0 ? threads : 0;
}

extern "C" void VitrelleSetFramesAtOnce(std::int32_t frames) {
    THostEntryState& state = HostEntryState();
    std::lock_guard lock(state.RenderLock);
    state.FramesAtOnce = frames > 1 ? frames : 1;
}

extern "C" std::int32_t xFilter(std::int16_t selector, TVideoHandle record) {
    switch (selector) {
    case kSelectorExecute:
        return ExecuteFilter(record);
    case kSelectorSetup:
        VitrelleSetupOutcome = RunSetupSelector(record);
        return 0;
    case kSelectorQuery4:
        return kFilterQuery4Answer;
    case kSelectorQuery5:
        return 0;
    case kSelectorPixelFormat:
        if (!record || !*record) return 1;
        return QueryPixelFormat(**record);
    default:
        return kFilterUnhandled;
    }
}

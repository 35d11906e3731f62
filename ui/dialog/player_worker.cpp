// The play worker: steps through the play range at the clip's frame rate,
// rendering each frame into the cache ahead of the window thread.
//
// Locks, and what each guards:
// - HostEntryState().RenderLock (recursive): every render, the settings record
//   and its handle, and the dialog's CurrentFrame. The worker holds it only
//   inside RenderPreviewFrameAt. The window thread holds it while it renders
//   and around every write to those: SetCurrentFrame, the rows' and the
//   keyframe lines' edits, the timeline's scale and play range, the player's
//   settings, undo, redo, reset and preset load (TSetupViewHooks::WriteRecord),
//   the gradient, the model import, OK's layout and Cancel's restore. Only
//   around the write: never across a refresh, a modal dialog or a focus change,
//   since any of those may stop the player.
// - TPlayerFrameCache's own mutex: the cache slots, the source and last
//   rendered pictures and the display size. Taken for a copy or a draw only,
//   never while waiting for anything else; it may be taken with RenderLock held
//   (frames arrive during a render), never the other way round.
// - TPlayWorker::Mutex: the stop request and whether the last step was shown;
//   the worker waits on Wake with it. Held with no other lock.
//
// Who waits on what: the worker waits on Wake (until the next frame is due,
// and until the window thread has shown the step it posted) and on
// RenderLock. The window thread waits on RenderLock while the worker finishes
// a render, and in Stop on the worker's end (join). Stop never runs with
// RenderLock held, and both of the worker's waits on Wake end when Stop is
// asked for. The worker touches no window: it reports each step with
// PostMessage (kPlayerStepMessage). So Stop always returns after the step in
// progress, and since a frame enters the cache as a whole under the cache's
// mutex and is drawn under it, no torn frame shows. A frame rendered at a
// display size that changed meanwhile is refused.
//
// One step at a time: a window thread slower than the frame rate (a large
// window, a slow machine) slows playing down instead of piling up steps in
// its queue ahead of the user's own input.
//
// The worker keeps its own frame counter; the window thread makes each
// reported frame the current one, so the views only ever change on their own
// thread.
#include <chrono>
#include <system_error>

#include "params/settings.h"
#include "pipeline/preview_frame.h"
#include "platform/gui/controls.h"
#include "platform/sys/system.h"
#include "ui/dialog/player.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"
#include "params/refresh_flags.h"

namespace {

using TClock = std::chrono::steady_clock;

struct TWorkerPlan {
    TPlayerState* Player;
    TPlayWorker* Worker;
    HWindow Window;
    TVideoHandle Record;
    std::int32_t From;
    bool RenderAhead; // Auto Update on: each step shows a rendered frame
};

struct TTakeContext {
    TPlayerFrameCache* Cache;
    std::int32_t Frame;
};

void TakeFrame(void* context, const std::uint8_t* pixels, int width, int height, int rowBytes, bool rendered) {
    auto& c = *static_cast<TTakeContext*>(context);
    if (rendered) c.Cache->StoreRendered(c.Frame, pixels, width, height, rowBytes, TickCount64());
}

void Play(TWorkerPlan plan) {
    TPlayWorker& w = *plan.Worker;
    TPlayerFrameCache& cache = plan.Player->Cache;
    const auto interval = std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double, std::milli>(w.FrameMs));
    auto due = TClock::now() + interval;
    std::int32_t current = plan.From;
    for (;;) {
        {
            std::unique_lock lock(w.Mutex);
            if (w.Wake.wait_until(lock, due, [&] { return w.StopRequested; })) return;
        }
        const std::int32_t next = NextPlayFrame(current, w.RangeStart, w.RangeEnd);
        if (plan.RenderAhead && !cache.Has(next)) {
            std::int32_t width = 0, height = 0;
            cache.DisplaySize(width, height);
            TTakeContext context{&cache, next};
            TPreviewPlayerLink link;
            link.Player = &context;
            link.TakeFrame = TakeFrame;
            link.ShowEffect = true;
            RenderPreviewFrameAt(plan.Record, next, width, height, link);
        }
        current = next;
        {
            std::unique_lock lock(w.Mutex);
            w.StepShown = false;
        }
        PostMessage(plan.Window, kPlayerStepMessage, WParam(next), LParam(w.Serial));
        {
            std::unique_lock lock(w.Mutex);
            w.Wake.wait(lock, [&] { return w.StepShown || w.StopRequested; });
            if (w.StopRequested) return;
        }
        due = TClock::now() + interval;
    }
}

} // namespace

std::int32_t NextPlayFrame(std::int32_t current, std::int32_t start, std::int32_t end) {
    std::int32_t next = current + 1;
    if (next <= start) next = start;
    if (next > end) next = start;
    return next;
}

double PlayFrameInterval(std::int32_t rateScale, std::int32_t rateSampleSize) {
    if (rateScale <= 0 || rateSampleSize <= 0) return 1000.0 / 25.0;
    return 1000.0 / (double(rateScale) / double(rateSampleSize));
}

void StartPlaying(TPlayerState& p) {
    TSetupState& setup = SetupState();
    if (p.Playing || !setup.HostRecord) return;
    static std::uint32_t serials = 0;
    auto worker = std::make_unique<TPlayWorker>();
    worker->Serial = ++serials;
    worker->RangeStart = setup.Settings ? setup.Settings->PlayStart : 0;
    worker->RangeEnd = setup.Settings ? setup.Settings->PlayEnd : setup.ClipLength;
    worker->FrameMs = PlayFrameInterval(setup.RateScale, setup.RateSampleSize);
    LayoutPlayer(p);
    ShowWindow(p.StopButton, SW_SHOW);
    ShowWindow(p.PlayButton, SW_HIDE);
    SetCapture(p.Window);
    SetFocus(p.Window);
    const bool autoUpdate = setup.Settings && setup.Settings->AutoUpdate == 1;
    TWorkerPlan plan{&p, worker.get(), p.Window, setup.HostRecord, setup.CurrentFrame,
                     autoUpdate && p.Mode == kPlayerRendered};
    try {
        worker->Thread = std::thread(Play, plan);
    } catch (const std::system_error&) {
        ReleaseCapture();
        ShowWindow(p.PlayButton, SW_SHOW);
        ShowWindow(p.StopButton, SW_HIDE);
        return;
    }
    p.Worker = std::move(worker);
    p.Playing = true;
}

void StopPlaying(TPlayerState& p) {
    if (!p.Worker) return;
    {
        std::lock_guard lock(p.Worker->Mutex);
        p.Worker->StopRequested = true;
    }
    p.Worker->Wake.notify_all();
    if (p.Worker->Thread.joinable()) p.Worker->Thread.join();
    p.Worker.reset();
    p.Playing = false;
    if (GetCapture() == p.Window) ReleaseCapture();
    SendMessage(p.StopButton, BM_SETSTATE, 0);
    ShowWindow(p.PlayButton, SW_SHOW);
    ShowWindow(p.StopButton, SW_HIDE);
}

void OnPlayerStep(TPlayerState& p, std::int32_t frame, std::uint32_t serial) {
    // Steps still queued when Stop ended their worker are dropped.
    if (!p.Playing || !p.Worker || p.Worker->Serial != serial) return;
    SetCurrentFrame(frame);
    ShowCurrentFrame(p);
    RefreshViews(-1, kRefreshTimelineFull);
    // Showing may have stopped the player (a focus change); otherwise the worker goes on.
    if (TPlayWorker* w = p.Worker.get(); w && w->Serial == serial) {
        {
            std::lock_guard lock(w->Mutex);
            w->StepShown = true;
        }
        w->Wake.notify_all();
    }
}

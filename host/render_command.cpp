#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/commands.h"
#include "host/frame_queue.h"
#include "host/host_error.h"
#include "host/image_pool.h"
#include "host/looks.h"
#include "host/progress.h"
#include "host/settings_io.h"
#include "params/catalogue.h"
#include "params/settings.h"
#include "params/tracks.h"
#include "platform/sys/page_alloc.h"

void BuildSettings(THostSession& session, const TOptions& options, int clipLength, long setFrame) {
    if (!options.SettingsFile.empty()) {
        session.AdoptSettings(LoadSettingsFile(options.SettingsFile));
        if (clipLength > 0) MatchClipLength(SettingsIn(session.Settings()), clipLength);
    } else {
        session.AdoptSettings(NewDefaultSettings(clipLength > 0 ? clipLength : 0));
    }
    if (!options.Look.empty())
        ApplyLook(session, FindLook(LooksFolderOf(PluginFolder()), options.Look), clipLength, PluginFolder());
    if (!options.Preset.empty()) LoadPresetFile(SettingsIn(session.Settings()), options.Preset);
    if (!options.Model.empty()) AttachModel(session, options.Model, PluginFolder());
    if (!options.Gradient.empty()) SetGradientBitmap(SettingsIn(session.Settings()), options.Gradient);
    ApplyEdits(SettingsIn(session.Settings()), options.Edits, setFrame);
}

void CheckPixelFormat(const TPlugin& plugin, THostSession& session) {
    TVideoRecord& record = session.Record();
    record.PixelFormatIndex = 0;
    record.PixelFormat = 0;
    if (plugin.Call(kSelectorPixelFormat, session.Handle()) != 0 || record.PixelFormat != kPixelFormatBgra)
        Failure("the plug-in '" + plugin.Path() + "' does not take blue-green-red-alpha frames");
}

namespace {

/// A decoded frame on its way to the renderer, or the end of the source.
struct TDecodedFrame {
    long Index = 0;
    bool Ended = false; ///< the video ended before this frame
    THostImage Image;
};

/// Joins threads on every path out of the job.
struct TJoinOnExit {
    std::vector<std::thread>& Threads;
    ~TJoinOnExit() {
        for (std::thread& thread : Threads)
            if (thread.joinable()) thread.join();
    }
};

/// A second host record for a frame rendered beside another: the same time base and its own
/// copy of the settings handle, model trailer included, taken after the first frame (so any
/// change the plug-in makes to the record on a job's first call is in it). nullptr when there
/// is no memory for it.
std::unique_ptr<THostSession> SessionCopy(THostSession& session) {
    const THandle settings = session.Settings();
    if (!settings || !*settings) return nullptr;
    const std::int32_t size = THostSession::HandleSize(settings);
    THandle copy = THostSession::NewHandle(size);
    if (!copy || !*copy) {
        THostSession::DisposeHandle(copy);
        return nullptr;
    }
    std::memcpy(*copy, *settings, std::size_t(size));
    auto lane = std::make_unique<THostSession>();
    lane->SetTimebase(session.Scale(), session.SampleSize());
    lane->AdoptSettings(copy);
    return lane;
}

/// Work pictures a renderer keeps from one frame to the next. 64 MiB holds every large picture
/// of a 1080p single object, the Droplet's and the Clam's note maps and masks included, so its
/// frames take no page faults for them. A particle scene's pictures change size from particle to
/// particle: keeping more of them only raises its peak, so it keeps 32 MiB.
std::size_t KeptPictureBytes(THandle settings, long first, long last) {
    constexpr std::size_t kSingleObjectBytes = std::size_t{64} << 20, kParticleBytes = std::size_t{32} << 20;
    if (!settings || !*settings) return kParticleBytes;
    const TParamTrack& particles = TrackAt(SettingsIn(settings), kParticles);
    for (long frame = first; frame <= last; ++frame)
        if (EvaluateTrack(particles, double(frame)) != 0) return kParticleBytes;
    return kSingleObjectBytes;
}

} // namespace

long RunRenderJob(const TRenderJob& job) {
    TFrameSource& source = *job.Source;
    TProgress progress(job.Last - job.First + 1, job.Progress);
    // Hooks see the frames in order on this thread, and a plug-in that does not say it takes
    // calls from several threads gets one at a time.
    int lanes = job.BeforeFrame || job.AfterFrame ? 1 : std::max(1, job.FramesAtOnce);
    if (lanes > 1 && !job.Plugin->TakesFramesAtOnce()) lanes = 1;
    lanes = int(std::clamp<long>(job.Last - job.First + 1, 1, lanes));
    // Frames in flight: the next ones decode and the last ones encode while `lanes` render.
    TFrameQueue<TDecodedFrame> decoded{std::size_t(lanes)};
    TOrderedFrameQueue<THostImage> rendered(job.First, lanes);
    // Written frames come back here for the decoder and the renderers to fill again.
    TImagePool spares;
    std::exception_ptr readFailure, writeFailure, laneFailure;
    std::atomic<bool> writeFailed{false}, stop{false}, interrupted{false};
    std::mutex doneLock;
    long done = 0, endedAt = -1;
    std::vector<std::thread> threads;
    TJoinOnExit joinAll{threads};
    // Whatever ends the job, every thread is told to finish.
    struct TCloseQueues {
        TFrameQueue<TDecodedFrame>& Decoded;
        TOrderedFrameQueue<THostImage>& Rendered;
        ~TCloseQueues() { Decoded.Close(), Rendered.Close(); }
    } closeQueues{decoded, rendered};

    threads.emplace_back([&] {
        try {
            for (long frame = job.First; frame <= job.Last; ++frame) {
                TDecodedFrame item;
                item.Index = frame;
                item.Image = spares.Take();
                item.Ended = !source.ReadFrame(frame, item.Image);
                const bool ended = item.Ended;
                if (!decoded.Push(std::move(item)) || ended) break;
            }
        } catch (...) {
            readFailure = std::current_exception();
        }
        decoded.Close();
    });
    threads.emplace_back([&] {
        long index = job.First;
        THostImage image;
        while (rendered.Pop(image)) {
            if (!writeFailed) { // after a failure: drain, the renderers learn of it and stop
                try {
                    job.Sink->Write(index, image);
                } catch (...) {
                    writeFailure = std::current_exception();
                    writeFailed = true;
                }
            }
            ++index;
            spares.Give(std::move(image));
        }
    });

    // Renders frames as they come until the source ends or the job stops, `limit` frames at
    // most (negative: no limit).
    const auto renderFrames = [&](THostSession& session, long limit) {
        TDecodedFrame input;
        for (long count = 0; count != limit && !stop && decoded.Pop(input); ++count) {
            if (InterruptRequested()) {
                interrupted = stop = true;
                break;
            }
            if (input.Ended) {
                // Containers sometimes announce more frames than they decode to; keep what there is.
                std::lock_guard guard(doneLock);
                endedAt = input.Index;
                stop = true;
                break;
            }
            const long frame = input.Index;
            // The host's destination starts as the source frame: the frame is filtered in place. The
            // plug-in copies the whole source into its work buffers before it writes the destination.
            if (job.BeforeFrame) job.BeforeFrame(frame);
            THostImage& image = input.Image;
            std::uint8_t* pixels = image.Pixels.data();
            session.SetFrames(pixels, pixels, image.Width, image.Height, image.Stride());
            session.SetFrameTime(std::int32_t(frame), std::int32_t(job.ClipLength));
            job.Plugin->Call(kSelectorExecute, session.Handle());
            if (job.AfterFrame) job.AfterFrame(frame, image);
            if (!rendered.Push(frame, std::move(image))) {
                stop = true;
                break;
            }
            {
                std::lock_guard guard(doneLock);
                progress.Update(++done);
            }
            if (writeFailed) stop = true;
        }
    };

    // Work pictures the plug-in frees on a render thread serve that thread's next frame.
    TPageReuseScope reuse(job.KeptPictureBytes);
    if (lanes > 1) {
        // The first frame alone, then the others start from its settings record.
        renderFrames(*job.Session, 1);
        std::vector<std::unique_ptr<THostSession>> sessions;
        for (int lane = 1; lane < lanes && !stop; ++lane)
            if (auto copy = SessionCopy(*job.Session)) sessions.push_back(std::move(copy));
        job.Plugin->SetFramesAtOnce(int(sessions.size()) + 1);
        struct TOneAtATimeAfter {
            const TPlugin& Plugin;
            ~TOneAtATimeAfter() { Plugin.SetFramesAtOnce(1); }
        } oneAtATime{*job.Plugin};
        std::vector<std::thread> laneThreads;
        for (auto& lane : sessions)
            laneThreads.emplace_back([&, session = lane.get()] {
                TPageReuseScope laneReuse(job.KeptPictureBytes);
                try {
                    renderFrames(*session, -1);
                } catch (...) {
                    std::lock_guard guard(doneLock);
                    if (!laneFailure) laneFailure = std::current_exception();
                    // Its frame never reaches the encoder: nobody may wait for it.
                    stop = true;
                    decoded.Close(), rendered.Close();
                }
            });
        // On a failure here the queues close first, so no renderer waits on them for ever.
        struct TStopLanes {
            std::vector<std::thread>& Threads;
            TCloseQueues& Queues;
            ~TStopLanes() {
                if (std::uncaught_exceptions() > 0) Queues.Decoded.Close(), Queues.Rendered.Close();
                for (std::thread& thread : Threads)
                    if (thread.joinable()) thread.join();
            }
        } stopLanes{laneThreads, closeQueues};
        renderFrames(*job.Session, -1);
    } else {
        renderFrames(*job.Session, -1);
    }
    decoded.Close();
    rendered.Close();
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
    progress.Finish();
    if (interrupted) Failure("interrupted; nothing was written");
    if (laneFailure) std::rethrow_exception(laneFailure);
    if (endedAt >= 0)
        std::fprintf(stderr, "vitrelle: warning: '%s' ended after %ld of %ld frames\n",
                     source.Description.c_str(), endedAt, source.FrameCount);
    if (readFailure) std::rethrow_exception(readFailure);
    if (writeFailure) std::rethrow_exception(writeFailure);
    return done;
}

std::unique_ptr<TFrameSource> OpenCommandSource(const TOptions& options, const TSourceOptions& sourceOptions) {
    auto source = OpenFrameSource(sourceOptions);
    if (source->IsVideo && options.Duration > 0)
        UsageError("--duration applies to stills and the sample clip, not '" + options.Input + "'");
    if (source->IsVideo && options.RateNum > 0)
        UsageError("--fps applies to stills, sequences and the sample clip, not '" + options.Input + "'");
    return source;
}

int RunRenderCommand(const TOptions& options) {
    const TSourceOptions sourceOptions = SourceOptionsFrom(options);
    const TSinkKind kind = options.Null ? TSinkKind::Video : SinkKindOf(options.Output);
    auto source = OpenCommandSource(options, sourceOptions);
    const long clipLength = source->FrameCount;
    if (clipLength > 0x7FFFFFFF / std::max(1, source->RateDen))
        Failure("'" + source->Description + "' is too long");

    long first = 0, last = clipLength - 1;
    if (kind == TSinkKind::Png) {
        if (options.HasFrames)
            UsageError("--frames needs a video or PNG sequence output; use --at for one PNG");
        first = last = options.HasAt ? options.At : 0;
        if (first < 0 || (!source->Still && first >= clipLength))
            UsageError("--at " + std::to_string(first) + " is outside the clip's frames 0.." +
                       std::to_string(clipLength - 1));
    } else if (options.HasFrames) {
        first = options.FirstFrame;
        last = options.LastFrame;
        if (last >= clipLength)
            UsageError("--frames " + std::to_string(first) + ":" + std::to_string(last) +
                       " is outside the clip's frames 0.." + std::to_string(clipLength - 1));
    }

    TPlugin plugin;
    THostSession session;
    session.SetTimebase(source->RateNum, source->RateDen);
    BuildSettings(session, options, int(clipLength), options.HasAt ? options.At : first);
    CheckPixelFormat(plugin, session);
    plugin.SetRenderThreads(options.Threads);

    auto sink = options.Null ? OpenNullSink()
                             : OpenFrameSink(options.Output, source->Width, source->Height, source->RateNum,
                                             source->RateDen, first, last);
    TRenderJob job;
    job.Source = source.get();
    job.Plugin = &plugin;
    job.Session = &session;
    job.Sink = sink.get();
    job.First = first;
    job.Last = last;
    job.ClipLength = clipLength;
    job.Progress = !options.Quiet;
    job.FramesAtOnce = options.FramesAtOnce;
    job.KeptPictureBytes = KeptPictureBytes(session.Settings(), first, last);
    const auto start = std::chrono::steady_clock::now();
    const long frames = RunRenderJob(job);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sink->Commit();
    if (options.Null) {
        std::printf("%ld frame%s of %dx%d in %.3f s: %.2f fps, %.1f ms per frame\n", frames,
                    frames == 1 ? "" : "s", source->Width, source->Height, seconds,
                    seconds > 0 ? frames / seconds : 0.0, frames > 0 ? 1000 * seconds / frames : 0.0);
        return 0;
    }
    if (!options.SaveSettings.empty()) SaveSettingsFile(options.SaveSettings, session.Settings());
    if (!options.Quiet)
        std::fprintf(stderr, "wrote %s: %ld frame%s, %dx%d, %d/%d fps (%s)\n", options.Output.c_str(),
                     last - first + 1, last == first ? "" : "s", source->Width, source->Height,
                     source->RateNum, source->RateDen, sink->Describe().c_str());
    return 0;
}

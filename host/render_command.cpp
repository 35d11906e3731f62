#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include "host/commands.h"
#include "host/frame_queue.h"
#include "host/host_error.h"
#include "host/image_pool.h"
#include "host/progress.h"
#include "host/settings_io.h"
#include "params/settings.h"
#include "platform/sys/page_alloc.h"

void BuildSettings(THostSession& session, const TOptions& options, int clipLength, long setFrame) {
    if (!options.SettingsFile.empty()) {
        session.AdoptSettings(LoadSettingsFile(options.SettingsFile));
        if (clipLength > 0) MatchClipLength(SettingsIn(session.Settings()), clipLength);
    } else {
        session.AdoptSettings(NewDefaultSettings(clipLength > 0 ? clipLength : 0));
    }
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

/// A rendered frame on its way to the sink.
struct TRenderedFrame {
    long Index = 0;
    THostImage Image;
};

/// Joins a thread on every path out of the job.
struct TJoinOnExit {
    std::thread& Thread;
    ~TJoinOnExit() {
        if (Thread.joinable()) Thread.join();
    }
};

} // namespace

long RunRenderJob(const TRenderJob& job) {
    TFrameSource& source = *job.Source;
    THostSession& session = *job.Session;
    TProgress progress(job.Last - job.First + 1, job.Progress);
    // Three frames in flight: the next ones decode and the last ones encode while one renders.
    // The plug-in sees one execute call per frame, in frame order, as from any host.
    TFrameQueue<TDecodedFrame> decoded(1);
    TFrameQueue<TRenderedFrame> rendered(1);
    // Written frames come back here for the decoder and the renderer to fill again.
    TImagePool spares;
    std::exception_ptr readFailure, writeFailure;
    std::atomic<bool> writeFailed{false};
    std::thread reader([&] {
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
    TJoinOnExit joinReader{reader};
    std::thread writer([&] {
        TRenderedFrame item;
        while (rendered.Pop(item)) {
            if (writeFailed) continue; // drain: the renderer learns of the failure and stops
            try {
                job.Sink->Write(item.Index, item.Image);
            } catch (...) {
                writeFailure = std::current_exception();
                writeFailed = true;
            }
            spares.Give(std::move(item.Image));
        }
    });
    TJoinOnExit joinWriter{writer};
    // Whatever ends the loop, the other threads are told to finish.
    struct TCloseQueues {
        TFrameQueue<TDecodedFrame>& Decoded;
        TFrameQueue<TRenderedFrame>& Rendered;
        ~TCloseQueues() { Decoded.Close(), Rendered.Close(); }
    } closeQueues{decoded, rendered};

    // Work pictures the plug-in frees on this thread serve the next frame's requests. Up to 32 MiB
    // holds the large pictures of a 1080p lens; a particle scene's many pictures are not all held
    // between frames.
    TPageReuseScope reuse(std::size_t{32} << 20);
    long done = 0;
    TDecodedFrame input;
    while (decoded.Pop(input)) {
        if (InterruptRequested()) Failure("interrupted; nothing was written");
        if (input.Ended) {
            // Containers sometimes announce more frames than they decode to; keep what there is.
            progress.Finish();
            std::fprintf(stderr, "vitrelle: warning: '%s' ended after %ld of %ld frames\n",
                         source.Description.c_str(), input.Index, source.FrameCount);
            break;
        }
        const long frame = input.Index;
        // The host's destination starts as the source frame: the frame is filtered in place. The
        // plug-in copies the whole source into its work buffers before it writes the destination.
        TRenderedFrame output{frame, std::move(input.Image)};
        if (job.BeforeFrame) job.BeforeFrame(frame);
        std::uint8_t* pixels = output.Image.Pixels.data();
        session.SetFrames(pixels, pixels, output.Image.Width, output.Image.Height, output.Image.Stride());
        session.SetFrameTime(std::int32_t(frame), std::int32_t(job.ClipLength));
        job.Plugin->Call(kSelectorExecute, session.Handle());
        if (job.AfterFrame) job.AfterFrame(frame, output.Image);
        if (!rendered.Push(std::move(output))) break;
        ++done;
        progress.Update(frame - job.First + 1);
        if (writeFailed) break;
    }
    decoded.Close();
    rendered.Close();
    if (reader.joinable()) reader.join();
    if (writer.joinable()) writer.join();
    progress.Finish();
    if (readFailure) std::rethrow_exception(readFailure);
    if (writeFailure) std::rethrow_exception(writeFailure);
    return done;
}

int RunRenderCommand(const TOptions& options) {
    const TSourceOptions sourceOptions = SourceOptionsFrom(options);
    const TSinkKind kind = options.Null ? TSinkKind::Video : SinkKindOf(options.Output);
    auto source = OpenFrameSource(sourceOptions);
    if (source->IsVideo && options.Duration > 0)
        UsageError("--duration applies to stills and the sample clip, not '" + options.Input + "'");
    if (source->IsVideo && options.RateNum > 0)
        UsageError("--fps applies to stills, sequences and the sample clip, not '" + options.Input + "'");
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
                                             source->RateDen);
    TRenderJob job;
    job.Source = source.get();
    job.Plugin = &plugin;
    job.Session = &session;
    job.Sink = sink.get();
    job.First = first;
    job.Last = last;
    job.ClipLength = clipLength;
    job.Progress = !options.Quiet;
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

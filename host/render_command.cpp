#include <cstdio>
#include <cstring>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/progress.h"
#include "host/settings_io.h"
#include "params/settings.h"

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

void RunRenderJob(const TRenderJob& job) {
    TFrameSource& source = *job.Source;
    THostSession& session = *job.Session;
    THostImage input, output(source.Width, source.Height);
    TProgress progress(job.Last - job.First + 1, job.Progress);
    for (long frame = job.First; frame <= job.Last; ++frame) {
        if (InterruptRequested()) Failure("interrupted; nothing was written");
        if (!source.ReadFrame(frame, input)) {
            // Containers sometimes announce more frames than they decode to; keep what there is.
            progress.Finish();
            std::fprintf(stderr, "vitrelle: warning: '%s' ended after %ld of %ld frames\n",
                         source.Description.c_str(), frame, source.FrameCount);
            break;
        }
        // The host's destination starts as the source frame.
        output.Pixels = input.Pixels;
        if (job.BeforeFrame) job.BeforeFrame(frame);
        session.SetFrames(input.Pixels.data(), output.Pixels.data(), input.Width, input.Height,
                          input.Stride());
        session.SetFrameTime(std::int32_t(frame), std::int32_t(job.ClipLength));
        job.Plugin->Call(kSelectorExecute, session.Handle());
        job.Sink->Write(frame, output);
        if (job.AfterFrame) job.AfterFrame(frame, output);
        progress.Update(frame - job.First + 1);
    }
    progress.Finish();
}

int RunRenderCommand(const TOptions& options) {
    TSourceOptions sourceOptions;
    sourceOptions.Input = options.Input;
    sourceOptions.Duration = options.Duration;
    sourceOptions.RateNum = options.RateNum;
    sourceOptions.RateDen = options.RateDen;
    sourceOptions.SampleWidth = options.Width;
    sourceOptions.SampleHeight = options.Height;
    if (options.Width > 0 && !options.Input.empty()) UsageError("--size applies to the sample clip only");
    const TSinkKind kind = SinkKindOf(options.Output);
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

    auto sink =
        OpenFrameSink(options.Output, source->Width, source->Height, source->RateNum, source->RateDen);
    TRenderJob job;
    job.Source = source.get();
    job.Plugin = &plugin;
    job.Session = &session;
    job.Sink = sink.get();
    job.First = first;
    job.Last = last;
    job.ClipLength = clipLength;
    job.Progress = !options.Quiet;
    RunRenderJob(job);
    sink->Commit();
    if (!options.SaveSettings.empty()) SaveSettingsFile(options.SaveSettings, session.Settings());
    if (!options.Quiet)
        std::fprintf(stderr, "wrote %s: %ld frame%s, %dx%d, %d/%d fps (%s)\n", options.Output.c_str(),
                     last - first + 1, last == first ? "" : "s", source->Width, source->Height,
                     source->RateNum, source->RateDen, sink->Describe().c_str());
    return 0;
}

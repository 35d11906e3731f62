#pragma once
// The commands of the vitrelle program. Each returns the exit status or
// throws THostError.
#include <functional>

#include "host/cli.h"
#include "host/frame_sink.h"
#include "host/frame_source.h"
#include "host/plugin.h"
#include "platform/host/host_session.h"

int RunRenderCommand(const TOptions& options);
int RunParamsCommand(const TOptions& options);
int RunPresetCommand(const TOptions& options);
int RunInfoCommand(const TOptions& options);
int RunDemoCommand(const TOptions& options);
/// Joins segments rendered with --frames into one output, checking that they fit together.
int RunJoinCommand(const TOptions& options);
/// Submits a chunked render and its join to Slurm; with --wait, 0 once the output is written.
int RunSubmitCommand(const TOptions& options);
/// Lists the looks beside the plug-in: name, object type, description.
int RunLooksCommand(const TOptions& options);
/// Runs the plug-in's setup dialog; 0 after OK (settings written), kExitCancelled after Cancel,
/// kExitSignalBase + the signal after Ctrl-C or SIGTERM (nothing written).
int RunSetupCommand(const TOptions& options);

/// Gives the session its settings from the options, in this order: settings
/// file (its key times brought to `clipLength` when that is positive) or
/// defaults, look, preset, model, gradient, then the --set/--key edits.
void BuildSettings(THostSession& session, const TOptions& options, int clipLength, long setFrame);

/// Opens the input the options name; --duration and --fps are refused for a video file.
std::unique_ptr<TFrameSource> OpenCommandSource(const TOptions& options, const TSourceOptions& sourceOptions);

/// Renders frames first..last of `source` through the plug-in into `sink`, as
/// a host would: one execute call per frame with the frame's time.
struct TRenderJob {
    TFrameSource* Source = nullptr;
    TPlugin* Plugin = nullptr;
    THostSession* Session = nullptr;
    TFrameSink* Sink = nullptr;
    long First = 0;
    long Last = 0;
    long ClipLength = 0;
    bool Progress = false;
    /// Frames rendered at once, each on its own host record (0: one); with hooks, or with a
    /// plug-in that does not take calls from several threads, one at a time.
    int FramesAtOnce = 1;
    /// Bytes of work pictures each renderer keeps from one frame to the next (see
    /// KeptPictureBytes in render_command.cpp).
    std::size_t KeptPictureBytes = std::size_t{32} << 20;
    std::function<void(long frame)> BeforeFrame;
    std::function<void(long frame, const THostImage& result)> AfterFrame;
};
/// Returns the frames rendered. The next frames decode and the last ones are written
/// while one renders; the plug-in sees one execute call at a time, in frame order.
long RunRenderJob(const TRenderJob& job);

/// Asks the plug-in for its pixel format as a host does; throws unless it is BGRA.
void CheckPixelFormat(const TPlugin& plugin, THostSession& session);

#pragma once
// The command line of the vitrelle program.
#include <string>
#include <vector>

#include "host/frame_source.h"
#include "host/param_edit.h"

struct TOptions {
    std::string Command; ///< render, params, preset, info, demo, setup, looks, join, submit, help, version
    std::string Input;   ///< render, setup: video, PNG or numbered PNG sequence; empty: sample clip
    std::string Output;  ///< -o, or the preset command's file
    std::string SettingsFile;
    std::string SaveSettings;
    std::string Preset;
    std::string Look; ///< --look: a look's name, applied after --settings and before --preset
    std::string Model;
    std::string Gradient;
    std::vector<TParameterEdit> Edits;
    bool HasFrames = false;
    long FirstFrame = 0;
    long LastFrame = 0;
    bool HasAt = false;
    long At = 0;
    long Duration = -1;
    int RateNum = -1;
    int RateDen = 1;
    int Width = 0; ///< --size for the sample clip
    int Height = 0;
    std::string Sample; ///< --sample: "photos" or "chart"; empty: the default (photos)
    std::string ScreenshotDir; ///< setup: pictures of the windows, then Cancel
    bool Quiet = false;
    bool Json = false;
    int Threads = 0;   ///< render: --threads, threads per frame; 0: one per processor core
    int FramesAtOnce = 1; ///< render: --frames-at-once, frames rendered side by side
    bool Null = false; ///< render: --null, discard the frames and report the speed
    std::vector<std::string> Segments;  ///< join: the segments after OUTPUT
    long ChunkFrames = 0;               ///< submit: --chunk-frames, frames per chunk
    std::vector<std::string> SbatchArgs; ///< submit: --sbatch-arg, passed to every sbatch call
    bool Wait = false;                  ///< submit: --wait for the join
};

/// Parses argv; throws a usage error (exit 2) naming the offending argument.
TOptions ParseCommandLine(int argc, const char* const* argv);

/// The help text.
const char* UsageText();

/// "vitrelle" and the version, as `vitrelle --version` and the first line of `vitrelle info` print it.
std::string VersionLine();

/// The input side of a command's options (render and setup read frames the same
/// way); --size on a real input is a usage error.
TSourceOptions SourceOptionsFrom(const TOptions& options);

#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "host/commands.h"
#include "host/file_names.h"
#include "host/host_error.h"
#include "host/png_io.h"
#include "host/sample_clip.h"
#include "host/settings_io.h"

namespace {

// The settings of one showcase scene; key frames are fractions of the scene.
struct TScene {
    const char* Title;
    std::vector<std::string> Sets;
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> Keys; // name, (start, end)
};

const std::vector<TScene>& Scenes() {
    static const std::vector<TScene> scenes = {
        {"ellipse lens sweeping across",
         {"Object Type=Ellipse", "Geometry/Size=380", "Refraction=60", "Aberration=90", "Height=600"},
         {{"Position/Center X", {"-520", "520"}},
          {"Position/Center Y", {"-120", "120"}},
          {"Lighting/Direction", {"0", "300"}}}},
        {"rose lens turning",
         {"Object Type=Rose", "Vertex Count=6", "Geometry/Size=420", "Inner Size=300", "Refraction=70",
          "Optics/Color=#B0D0FF"},
         {{"Direction X", {"0", "180"}}, {"Amplitude", {"10", "60"}}}},
        {"diamond crystal rotating",
         {"Object Type=Diamond", "Geometry/Size=430", "Facet Light Type=Color Light",
          "Facet Light Intensity=0.4", "Aberration=120"},
         {{"Direction Y", {"0", "360"}},
          {"Direction X", {"-30", "60"}},
          {"Facet Light Direction", {"0", "180"}}}},
        {"particle stream of lenses",
         {"Particles=on", "Object Type=Droplet", "Object Type Dispersion=Lens Only", "Geometry/Size=140",
          "Density=0.7", "Speed=0.6", "Emitter Swing=Radial", "Particle System/Center Y=0"},
         {{"Particle System/Direction", {"0", "40"}}}},
    };
    return scenes;
}

void MakeFolder(const std::string& folder) {
    std::string partial;
    for (std::size_t i = 0; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            if (!partial.empty() && !FolderExists(partial) && ::mkdir(partial.c_str(), 0777) != 0 &&
                !FolderExists(partial))
                Failure("cannot create folder '" + partial + "'");
        }
        if (i < folder.size()) partial += folder[i];
    }
}

// Owns the scenes' settings handles; the session only borrows them.
struct TSceneHandles {
    THostSession& Session;
    std::vector<THandle> Handles;
    ~TSceneHandles() {
        Session.Record().SettingsHandle = nullptr;
        for (THandle h : Handles)
            THostSession::DisposeHandle(h);
    }
};

} // namespace

int RunDemoCommand(const TOptions& options) {
    const std::string folder = options.Output.empty() ? "demo-output" : options.Output;
    TSourceOptions sourceOptions;
    sourceOptions.Duration = options.Duration;
    sourceOptions.SampleWidth = options.Width;
    sourceOptions.SampleHeight = options.Height;
    auto source = OpenFrameSource(sourceOptions);
    const long clipLength = source->FrameCount;
    const long sceneCount = long(Scenes().size());

    TPlugin plugin;
    THostSession session;
    session.SetTimebase(source->RateNum, source->RateDen);
    TSceneHandles scenes{session, {}};
    for (long s = 0; s < sceneCount; ++s) {
        const long start = s * clipLength / sceneCount;
        const long end = std::max(start, (s + 1) * clipLength / sceneCount - 1);
        TOptions sceneOptions;
        for (const auto& set : Scenes()[std::size_t(s)].Sets)
            sceneOptions.Edits.push_back(ParseEdit(set, false));
        for (const auto& [name, range] : Scenes()[std::size_t(s)].Keys) {
            sceneOptions.Edits.push_back(
                ParseEdit(name + "@" + std::to_string(start) + "=" + range.first, true));
            sceneOptions.Edits.push_back(
                ParseEdit(name + "@" + std::to_string(end) + "=" + range.second, true));
        }
        THostSession builder;
        BuildSettings(builder, sceneOptions, int(clipLength), start);
        scenes.Handles.push_back(builder.Settings());
        builder.Record().SettingsHandle = nullptr;
    }
    CheckPixelFormat(plugin, session);

    MakeFolder(folder);
    const std::string videoPath = folder + "/vitrelle-demo.mp4";
    const std::string sheetPath = folder + "/contact-sheet.png";
    auto sink = OpenFrameSink(videoPath, source->Width, source->Height, source->RateNum, source->RateDen);

    // Contact sheet: 4 x 3 frames spread over the clip.
    const int columns = 4, rows = 3, gap = 8;
    const int thumbW = std::max(1, source->Width / 4), thumbH = std::max(1, source->Height / 4);
    THostImage sheet(columns * thumbW + (columns + 1) * gap, rows * thumbH + (rows + 1) * gap);
    for (std::size_t i = 0; i < sheet.Pixels.size(); i += 4)
        sheet.Pixels[i] = 28, sheet.Pixels[i + 1] = 24, sheet.Pixels[i + 2] = 24, sheet.Pixels[i + 3] = 255;
    std::vector<long> picks;
    for (int k = 0; k < columns * rows; ++k)
        picks.push_back((2 * k + 1) * clipLength / (2 * columns * rows));

    TRenderJob job;
    job.Source = source.get();
    job.Plugin = &plugin;
    job.Session = &session;
    job.Sink = sink.get();
    job.First = 0;
    job.Last = clipLength - 1;
    job.ClipLength = clipLength;
    job.Progress = !options.Quiet;
    job.BeforeFrame = [&](long frame) {
        session.Record().SettingsHandle =
            scenes.Handles[std::size_t(std::min(sceneCount - 1, frame * sceneCount / clipLength))];
    };
    job.AfterFrame = [&](long frame, const THostImage& result) {
        for (int k = 0; k < columns * rows; ++k) {
            if (picks[std::size_t(k)] != frame) continue;
            const THostImage thumb = ScaleImageDown(result, thumbW, thumbH);
            const int x0 = gap + (k % columns) * (thumbW + gap), y0 = gap + (k / columns) * (thumbH + gap);
            for (int y = 0; y < thumbH; ++y)
                std::copy(thumb.Row(y), thumb.Row(y) + thumb.Stride(), sheet.Row(y0 + y) + x0 * 4);
        }
    };
    if (!options.Quiet)
        std::fprintf(stderr, "rendering the %ld-frame sample clip (%dx%d) through %ld scenes...\n",
                     clipLength, source->Width, source->Height, sceneCount);
    RunRenderJob(job);
    TTemporaryFile sheetFile(sheetPath);
    WritePngFile(sheetFile.TempPath(), sheet);
    sink->Commit();
    sheetFile.Commit();
    if (!options.Quiet) std::fprintf(stderr, "wrote %s and %s\n", videoPath.c_str(), sheetPath.c_str());
    return 0;
}

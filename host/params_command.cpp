/*
 * Runs two commands that render no frame. Both fill a fresh session through BuildSettings, so
 * settings file, look, preset and edits apply as they do for a render. One prints every
 * parameter's value at a single frame, as text or JSON, and can save the settings; the other
 * writes them out as a preset.
 */
#include <cstdio>
#include <string>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/settings_io.h"
#include "params/catalogue.h"
#include "params/presets.h"
#include "params/tracks.h"

namespace {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else
            out += c;
    }
    return out + "\"";
}

// The clip length the settings are evaluated for: --duration, else the one the
// settings file was saved for, else a nominal 100 frames.
int ClipLengthFor(const TOptions& options) {
    // The 0 makes BuildSettings skip MatchClipLength for a settings file.
    return options.Duration > 0 ? int(options.Duration) : options.SettingsFile.empty() ? 100 : 0;
}

} // namespace

int RunParamsCommand(const TOptions& options) {
    THostSession session;
    // Also passed as the edit frame, so a --set on a keyframed track lands on the frame the
    // listing evaluates.
    const long at = options.HasAt ? options.At : 0;
    BuildSettings(session, options, ClipLengthFor(options), at);
    const TLensSettings& settings = SettingsIn(session.Settings());
    if (options.Json) std::printf("[\n");
    for (int i = 0; i < kParamCount; ++i) {
        const TParamInfo& info = ParamInfo(i);
        const double value = EvaluateTrack(TrackAt(settings, i), double(at));
        const std::string group = ParameterGroupPath(i);
        if (options.Json) {
            // 17 significant digits let a reader recover the identical double.
            std::printf(
                "  {\"index\": %d, \"group\": %s, \"name\": %s, \"kind\": \"%s\", \"value\": %.17g}%s\n", i,
                JsonString(group).c_str(), JsonString(info.Name).c_str(), KindName(info.Kind), value,
                i + 1 < kParamCount ? "," : "");
        } else {
            const std::string path = group.empty() ? info.Name : group + "/" + info.Name;
            std::printf("%3d  %-58s %-8s %s\n", i, path.c_str(), KindName(info.Kind),
                        FormatParameterValue(i, value).c_str());
        }
    }
    if (options.Json) std::printf("]\n");
    // Buffered output may fail only here, on a full disk for example; the settings are then not
    // saved.
    if (std::fflush(stdout) != 0) Failure("cannot write the listing");
    if (!options.SaveSettings.empty()) SaveSettingsFile(options.SaveSettings, session.Settings());
    return 0;
}

int RunPresetCommand(const TOptions& options) {
    THostSession session;
    BuildSettings(session, options, ClipLengthFor(options), options.HasAt ? options.At : 0);
    const std::string path = PresetPathWithExtension(options.Output);
    SavePresetFile(SettingsIn(session.Settings()), path);
    return 0;
}

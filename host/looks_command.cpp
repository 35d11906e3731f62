/*
 * Lists the looks with what each one draws and its description. All looks are examined before the
 * first row is printed, because the name column is as wide as the longest name; a preset that
 * throws while loading therefore leaves no partial listing.
 */
#include <cstdio>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/looks.h"
#include "host/param_edit.h"
#include "host/settings_io.h"
#include "params/catalogue.h"
#include "params/settings.h"
#include "params/tracks.h"

namespace {

// Parameter indexes, as TrackAt and ChoiceName take them.
constexpr int kObjectType = 1;
constexpr int kParticles = 64;

// What a look draws: its object type at the first frame, and whether the particle system carries it.
std::string ObjectOf(const TLook& look) {
    THostSession session;
    // Each look starts from fresh defaults, so nothing carries over from the look examined before
    // it.
    session.AdoptSettings(NewDefaultSettings(kLookFrames));
    LoadPresetFile(SettingsIn(session.Settings()), look.PresetPath);
    const TLensSettings& settings = SettingsIn(session.Settings());
    const char* type = ChoiceName(kObjectType, int(EvaluateTrack(TrackAt(settings, kObjectType), 0)));
    std::string object = type ? type : "?";
    if (EvaluateTrack(TrackAt(settings, kParticles), 0) != 0) object += " particles";
    return object;
}

} // namespace

int RunLooksCommand(const TOptions&) {
    const std::string folder = LooksFolderOf(PluginFolder());
    const std::vector<TLook> looks = ListLooks(folder);
    if (looks.empty()) Failure("there are no looks in '" + folder + "'");
    std::size_t nameWidth = 0;
    std::vector<std::string> objects;
    for (const TLook& look : looks) {
        nameWidth = std::max(nameWidth, look.Name.size());
        objects.push_back(ObjectOf(look));
    }
    for (std::size_t i = 0; i < looks.size(); ++i)
        std::printf("%-*s  %-22s %s\n", int(nameWidth), looks[i].Name.c_str(), objects[i].c_str(),
                    looks[i].Description.c_str());
    // Output may still sit in the stdio buffer, so a failed write, such as on a full disk, may
    // only show here.
    if (std::fflush(stdout) != 0) Failure("cannot write the listing");
    return 0;
}

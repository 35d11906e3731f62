/*
 * Keeps one filter instance's parameters and renders its frames through the plug-in's entry point.
 * Setting a parameter records the value and marks the settings dirty; a new settings path is also
 * loaded at once. The next Update rebuilds the working settings from the loaded file, or from
 * catalogue defaults, with the host's overrides on top. Pixels pass through two buffers of the
 * instance, with red and blue swapped on the way in and again on the way out. Lock covers one
 * instance's parameters and rendering, and gEntryLock is taken inside it.
 */
#include "adapters/frei0r/frei0r_instance.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include "adapters/frei0r/frei0r_api.h"
#include <strings.h>

#include "host/file_names.h"
#include "host/host_error.h"
#include "host/looks.h"
#include "host/settings_io.h"
#include "params/catalogue.h"

namespace {

// Hosts that echo every reported default back (GStreamer on construction,
// Kdenlive through MLT, positional ffmpeg lists) must not override the file
// with it; values this close to the default count as "not set".
constexpr double kDefaultTolerance = 1e-6;

// One process-wide lock around the entry point: its state is per loaded library.
std::mutex gEntryLock;

// RGBA <-> BGRA: red and blue trade places, green and alpha stay.
std::uint32_t SwapRedBlue(std::uint32_t p) {
    // For example 0x80112233 becomes 0x80332211. Applying it twice gives the original pixel, so
    // one function serves both directions.
    return (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
}

bool IsPreset(const std::string& path) {
    // The length test keeps the pointer inside the string and means a bare ".vt3" does not count
    // as a preset.
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".vt3") == 0;
}

} // namespace

TFrei0rInstance::TFrei0rInstance(TFilterEntry entry, unsigned width, unsigned height)
    : Entry(entry), Width(width), Height(height), Source(std::size_t(width) * height),
      Destination(std::size_t(width) * height) {
    // Seeds what GetParam reports before the host sets anything. Overridden stays false, so these
    // values do not mask the settings file.
    for (int i = 0; i < kParamCount; ++i) {
        const TParamInfo& info = ParamInfo(i);
        if (info.Kind == kKindColour)
            HostColour[std::size_t(i)] = std::uint32_t(info.Default);
        else
            HostNumber[std::size_t(i)] = Frei0rValue(i, info.Default);
    }
}

TFrei0rInstance::~TFrei0rInstance() {
    THostSession::DisposeHandle(Base);
}

void TFrei0rInstance::SetParam(int index, const void* param) {
    if (!param || index < 0 || index >= kFrei0rParamCount) return;
    std::lock_guard lock(Lock);
    if (index == kFrei0rSettingsFile) {
        const char* text = *static_cast<const char* const*>(param);
        const std::string path = text ? text : "";
        if (path == SettingsPath) return; // hosts set it again on every frame
        SettingsPath = path;
        LoadSettings();
        Dirty = true;
        return;
    }
    if (index == kFrei0rClipLength || index == kFrei0rFrameRate) {
        const double v = *static_cast<const double*>(param);
        if (!std::isfinite(v)) return;
        double& slot = index == kFrei0rClipLength ? ClipLength : FrameRate;
        // An unchanged value leaves Dirty alone, so a host that repeats its parameters on every
        // frame does not force a rebuild each time.
        if (slot != v) Dirty = true;
        slot = v;
        return;
    }
    const int c = index - kFrei0rFirstCatalogue;
    const std::size_t k = std::size_t(c);
    const TParamInfo& info = ParamInfo(c);
    if (info.Kind == kKindColour) {
        const auto* colour = static_cast<const f0r_param_color_t*>(param);
        const std::uint32_t packed = PackColour(colour->r, colour->g, colour->b);
        // The default is ignored only until the first real override. After that it is stored like
        // any other colour, because Overridden is not cleared again and the file's value does not
        // return.
        if (!Overridden[k] && packed == std::uint32_t(info.Default)) return;
        if (Overridden[k] && packed == HostColour[k]) return;
        HostColour[k] = packed;
    } else {
        double v = *static_cast<const double*>(param);
        if (!std::isfinite(v)) return;
        // Flags are snapped before the comparisons, so 0.7 and 1.0 count as the same setting.
        if (info.Kind == kKindFlag) v = v >= 0.5 ? 1.0 : 0.0;
        if (!Overridden[k] && std::fabs(v - Frei0rValue(c, info.Default)) <= kDefaultTolerance) return;
        if (Overridden[k] && v == HostNumber[k]) return;
        HostNumber[k] = v;
    }
    Overridden[k] = true;
    Dirty = true;
}

void TFrei0rInstance::GetParam(int index, void* param) {
    if (!param || index < 0 || index >= kFrei0rParamCount) return;
    std::lock_guard lock(Lock);
    if (index == kFrei0rSettingsFile) {
        *static_cast<const char**>(param) = SettingsPath.c_str();
    } else if (index == kFrei0rClipLength) {
        *static_cast<double*>(param) = ClipLength;
    } else if (index == kFrei0rFrameRate) {
        *static_cast<double*>(param) = FrameRate;
    } else {
        const std::size_t k = std::size_t(index - kFrei0rFirstCatalogue);
        if (ParamInfo(int(k)).Kind == kKindColour) {
            auto* colour = static_cast<f0r_param_color_t*>(param);
            colour->r = ColourChannel(HostColour[k], 0);
            colour->g = ColourChannel(HostColour[k], 8);
            colour->b = ColourChannel(HostColour[k], 16);
        } else {
            *static_cast<double*>(param) = HostNumber[k];
        }
    }
}

// Runs with Lock held by SetParam. Base is replaced as a whole, and FileFailed is reset first so
// that a good path recovers from an earlier bad one.
void TFrei0rInstance::LoadSettings() {
    THostSession::DisposeHandle(Base);
    Base = nullptr;
    FileFailed = false;
    if (SettingsPath.empty()) return;
    try {
        // With a looks folder set, a bare "Amber" is looked up as a look unless a file of that
        // name exists. "Amber.vts" and "dir/Amber" are treated as files, so a missing one is
        // reported as such.
        if (!LooksFolder.empty() && SettingsPath.find('/') == std::string::npos && !IsPreset(SettingsPath) &&
            LowerExtension(SettingsPath) != "vts" && !FileExists(SettingsPath)) {
            // Not a file, nor meant as one: the name of a look.
            Base = LookSettings(FindLook(LooksFolder, SettingsPath));
        } else if (IsPreset(SettingsPath)) {
            // A preset carries tracks only; it has no clip length of its own.
            Base = NewDefaultSettings(0);
            LoadPresetFile(SettingsIn(Base), SettingsPath);
        } else {
            Base = LoadSettingsFile(SettingsPath);
        }
    } catch (const std::exception& e) {
        // A preset that throws midway leaves Base allocated but only partly filled, so it is
        // dropped here. FileFailed then keeps Update copying frames until another path is set.
        THostSession::DisposeHandle(Base);
        Base = nullptr;
        FileFailed = true;
        std::fprintf(stderr, "vitrelle (frei0r): %s; frames pass through unchanged\n", e.what());
    }
}

// Works on a copy so that Base keeps the file's own values and the overrides can be applied afresh
// each time. On a failed allocation Dirty stays true, so the next Update tries again.
bool TFrei0rInstance::Rebuild() {
    THandle work = nullptr;
    if (Base) {
        const std::int32_t size = THostSession::HandleSize(Base);
        work = THostSession::NewHandle(size);
        if (work) std::memcpy(*work, *Base, std::size_t(size));
    } else {
        work = THostSession::NewHandle(std::int32_t(kSettingsSize));
        if (work) DefaultSettings(SettingsIn(work), 0);
    }
    if (!work) return false;
    TLensSettings& settings = SettingsIn(work);
    for (int c = 0; c < kParamCount; ++c) {
        if (!Overridden[std::size_t(c)]) continue;
        TParamTrack& track = TrackAt(settings, c);
        // Colours are stored as the packed integer in a double; other kinds are mapped from the
        // host's 0..1 back to catalogue units.
        track.Value = ParamInfo(c).Kind == kKindColour ? double(HostColour[std::size_t(c)])
                                                       : CatalogueValue(c, HostNumber[std::size_t(c)]);
        // The host's value holds for every frame; the file's keyframes stay for the others.
        track.KeyframingOn = 0;
    }
    Session.AdoptSettings(work);
    Dirty = false;
    return true;
}

double TFrei0rInstance::FramesPerSecond() const {
    const double rate = FrameRate * kFrameRateScale;
    // A zero, negative or non-finite rate falls back to the default, so callers can rely on a
    // positive number.
    return rate > 0 && std::isfinite(rate) ? rate : kDefaultFrameRate;
}

std::int32_t TFrei0rInstance::FrameAt(double seconds) const {
    const double frame = std::round(seconds * FramesPerSecond());
    // Written as a negation so that NaN also gives frame 0. At 25 fps, 1.5 s is 37.5 and rounds to
    // frame 38. The cap below keeps the cast within 32 bits.
    if (!(frame > 0)) return 0;
    return frame < 1e9 ? std::int32_t(frame) : 1000000000;
}

std::int32_t TFrei0rInstance::ClipLengthFrames() const {
    double frames = std::round(ClipLength * kClipLengthScale);
    // The parameter wins, then the file's stored duration, then the fallback. A parameter of
    // 0.0001 gives 100 frames; with neither source, 25 fps gives 10 x 25 = 250. A preset starts
    // from a duration of 0, so it normally ends at the fallback too.
    if (!(frames >= 1) && Base) frames = SettingsIn(Base).StoredDuration;
    if (!(frames >= 1)) frames = std::round(kFallbackClipSeconds * FramesPerSecond());
    return frames < 1e9 ? std::int32_t(frames) : 1000000000;
}

void TFrei0rInstance::Update(double seconds, const std::uint32_t* in, std::uint32_t* out) {
    if (!in || !out) return;
    const std::size_t pixels = std::size_t(Width) * Height;
    std::lock_guard lock(Lock);
    // FileFailed is tested before Rebuild, so a bad file is not silently replaced by the defaults.
    // The copy is skipped for in-place calls because memcpy must not get overlapping buffers.
    if (!Entry || FileFailed || (Dirty && !Rebuild())) {
        if (in != out) std::memcpy(out, in, pixels * 4);
        return;
    }
    // The whole input is copied before anything is written to out, which lets a host pass the same
    // buffer for both.
    for (std::size_t i = 0; i < pixels; ++i)
        Source[i] = SwapRedBlue(in[i]);
    const int width = int(Width), height = int(Height);
    Session.SetFrames(reinterpret_cast<std::uint8_t*>(Source.data()),
                      reinterpret_cast<std::uint8_t*>(Destination.data()), width, height, width * 4);
    const double rate = FramesPerSecond();
    // The timebase takes a whole rate, so 23.976 is passed as 24, while FrameAt still counts with
    // the unrounded rate.
    Session.SetTimebase(std::int32_t(std::lround(rate)), 1);
    Session.SetFrameTime(FrameAt(seconds), ClipLengthFrames());
    {
        // Held for the call alone, so other instances can convert their pixels meanwhile. Taking
        // it after Lock, as here, is the order to keep.
        std::lock_guard entryLock(gEntryLock);
        Entry(kSelectorExecute, Session.Handle());
    }
    for (std::size_t i = 0; i < pixels; ++i)
        out[i] = SwapRedBlue(Destination[i]);
}

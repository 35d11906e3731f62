#include "params/settings.h"

#include <cmath>
#include <cstring>

#include "params/catalogue.h"
#include "params/tracks.h"

void BuildTrackTable(TLensSettings& s, TTrackTable& table) {
    for (int i = 0; i < kParamCount; ++i)
        table.Track[i] = &TrackAt(s, i);
}

void DefaultSettings(TLensSettings& s, int32_t clipLength) {
    // The dialog height is all that survives of the stored layout. Computed
    // in 64 bits and saturated: the rectangle may hold anything before the
    // first defaulting.
    const int64_t h = int64_t(s.DialogRect.Bottom) - int64_t(s.DialogRect.Top);
    auto at = [](int64_t v) { return SaturateToInt32(double(v)); };

    s.TimelineScale = 10.0;
    s.PlayerRect = {20, 20, 350, at(h + 20)};
    s.DialogRect.Left = 350;
    s.DialogRect.Top = 20;
    s.TimelineRect = {20, at(h + 20), 1020, at(h + 320)};
    s.AutoUpdate = 1;
    s.FramesDisplay = 0;
    s.PlayStart = 0;
    s.PlayEnd = clipLength;
    s.StoredDuration = clipLength;

    for (int i = 0; i < kParamCount; ++i) {
        const TParamInfo& info = ParamInfo(i);
        TParamTrack& t = TrackAt(s, i);
        std::memset(t.Name, 0, sizeof t.Name);
        std::memcpy(t.Name, info.Name, std::strlen(info.Name));
        t.Kind = info.Kind;
        t.Reserved36 = 0;
        t.Animatable = info.Animatable;
        t.KeyframingOn = 0;
        t.KeyCount = 0;
        t.Interpolation = kInterpLinear;
        t.Reserved3120 = 0.0;
        t.Value = info.Default;
        t.MinValue = info.Min;
        t.MaxValue = info.Max;
        t.DefaultValue = info.Default;
    }

    s.ModelLoaded = 0;
    s.GradientLoaded = 0;
    s.ModelPointCount = 0;
    s.ModelFaceCount = 0;
}

void RescaleKeyTimes(double factor, TLensSettings& s) {
    s.PlayEnd = SaturateToInt32(RoundValue(double(s.PlayEnd) * factor));
    s.PlayStart = SaturateToInt32(RoundValue(double(s.PlayStart) * factor));
    for (int i = 0; i < kParamCount; ++i)
        ScaleKeyTimes(TrackAt(s, i), factor);
}

std::size_t SettingsHandleSize(const TLensSettings& s) {
    if (s.ModelLoaded != 1) return kSettingsSize;
    if (s.ModelPointCount < 0 || s.ModelFaceCount < 0) return 0;
    // Both counts are below 2^31, so the sum cannot overflow a 64-bit size.
    return kSettingsSize + sizeof(TModelPoint) * std::size_t(s.ModelPointCount) +
           sizeof(TModelFace) * std::size_t(s.ModelFaceCount);
}

bool ModelTrailerFits(const TLensSettings& s, std::size_t handleSize) {
    if (s.ModelLoaded != 1) return false;
    const std::size_t need = SettingsHandleSize(s);
    return need != 0 && need <= handleSize;
}

namespace {
// The record is sanitized on every host frame while the setup dialog may be
// reading it on another thread: a field that already holds the right value is
// left unwritten, so a sound record is only ever read.
template <class T, class U> void StoreIfDifferent(T& field, U value) {
    if (!(field == static_cast<T>(value))) field = static_cast<T>(value);
}
} // namespace

void SanitizeTrack(TParamTrack& t, int index) {
    StoreIfDifferent(t.KeyCount, ValidKeyCount(t));
    StoreIfDifferent(t.Name[sizeof t.Name - 1], '\0');
    // Evaluation clamps to the stored range, so a damaged kind or range would
    // let any value through to the renderers. Only angle ranges ever move.
    const TParamInfo& info = ParamInfo(index);
    StoreIfDifferent(t.Kind, info.Kind);
    StoreIfDifferent(t.Animatable, info.Animatable);
    if (t.Kind != kKindAngle || !std::isfinite(t.MinValue) || !std::isfinite(t.MaxValue) ||
        !(t.MinValue <= t.MaxValue)) {
        StoreIfDifferent(t.MinValue, info.Min);
        StoreIfDifferent(t.MaxValue, info.Max);
    }
}

void SanitizeSettings(TLensSettings& s, std::size_t handleSize) {
    for (int i = 0; i < kParamCount; ++i)
        SanitizeTrack(TrackAt(s, i), i);
    StoreIfDifferent(s.GradientPath[sizeof s.GradientPath - 1], '\0');
    if (s.ModelLoaded != 0 && !ModelTrailerFits(s, handleSize)) {
        s.ModelLoaded = 0;
        s.ModelPointCount = 0;
        s.ModelFaceCount = 0;
    }
}

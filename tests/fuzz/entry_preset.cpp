#include "tests/fuzz/fuzz_inputs.h"

#include <memory>
#include <vector>

#include "host/host_error.h"
#include "host/settings_io.h"
#include "params/presets.h"
#include "params/settings.h"
#include "params/tracks.h"

namespace {

void EvaluateEveryTrack(TLensSettings& s) {
    for (int i = 0; i < kParamCount; ++i) {
        const TParamTrack& t = TrackAt(s, i);
        if (t.KeyCount < 0 || t.KeyCount > kMaxKeys) __builtin_trap();
        for (double x : {-1.0, 0.0, 0.5, 7.0, 99.0, 1e6})
            (void)EvaluateTrack(t, x);
    }
    RescaleKeyTimes(0.37, s);
    RescaleKeyTimes(40.0, s);
    for (int i = 0; i < kParamCount; ++i)
        (void)EvaluateTrack(TrackAt(s, i), 3.0);
}

} // namespace

void FuzzLoadPreset(const std::uint8_t* data, std::size_t size) {
    auto record = std::make_unique<TLensSettings>();
    TLensSettings& s = *record;
    // The dialog's Load takes whatever whole track images there are.
    DefaultSettings(s, 100);
    const int filled = ReadPresetImage(s, data, size);
    if (filled < 0 || filled > kParamCount || std::size_t(filled) * sizeof(TParamTrack) > size)
        __builtin_trap();
    EvaluateEveryTrack(s);
    // The dialog refuses a damaged file whole; the program accepts only a
    // whole preset of our own tracks.
    (void)PresetImageIsWhole(data, size);
    DefaultSettings(s, 100);
    try {
        PresetFromBytes(s, std::vector<unsigned char>(data, data + size), "fuzz.vt3");
    } catch (const THostError&) {
        return;
    }
    EvaluateEveryTrack(s);
}

// Full frames of 1920 × 1080 in high quality: one benchmark per object type,
// the flat lenses squeezed and turned, and the particle systems.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "params/catalogue.h"
#include "params/settings.h"
#include "bench/frame_bench.h"
#include "pipeline/render_frame.h"

namespace {

std::unique_ptr<TLensSettings> Settings() {
    auto s = std::make_unique<TLensSettings>();
    std::memset(s.get(), 0, sizeof(TLensSettings));
    DefaultSettings(*s, 100);
    return s;
}

void ObjectType(benchmark::State& bench) {
    auto s = Settings();
    TrackAt(*s, kObjectType).Value = static_cast<double>(bench.range(0));
    TrackAt(*s, kSource).Value = 1; // mirror the clip
    RenderFrames(bench, *s);
}

/// A flat lens (types 0..3) squeezed (Proportion 500) and turned by 30 degrees: the Ellipse
/// and Torus lose the circle's shortcuts, and the Square's and Frame's sides slant.
void TurnedLens(benchmark::State& bench) {
    auto s = Settings();
    TrackAt(*s, kObjectType).Value = static_cast<double>(bench.range(0));
    TrackAt(*s, kSource).Value = 1;
    TrackAt(*s, kProportion).Value = 500;
    TrackAt(*s, kDirectionX).Value = 30;
    RenderFrames(bench, *s);
}

void Particles(benchmark::State& bench) {
    auto s = Settings();
    TrackAt(*s, kParticles).Value = 1;
    TrackAt(*s, kObjectTypeDispersion).Value = 1; // the lenses 1..5
    TrackAt(*s, kSize).Value = 120;
    TrackAt(*s, kDensity).Value = 0.8;
    RenderFrames(bench, *s);
}

/// The particle scene every new instance starts with, 15 large ellipses by frame 40.
void DefaultParticles(benchmark::State& bench) {
    auto s = Settings();
    TrackAt(*s, kParticles).Value = 1;
    RenderFrames(bench, *s, 40);
}

} // namespace

BENCHMARK(ObjectType)->DenseRange(0, 22)->Unit(benchmark::kMillisecond);
BENCHMARK(TurnedLens)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(Particles)->Unit(benchmark::kMillisecond);
BENCHMARK(DefaultParticles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

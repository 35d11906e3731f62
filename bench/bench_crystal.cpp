// Crystals at 1920 × 1080 in high quality through the frame driver, tilted both
// ways (Direction Y 35, Z 25) over a mirror of the clip, a harder case than the
// defaults of bench_render's ObjectType: every generated type and an imported
// model (a sphere of 1 280 triangles, large enough for the gap-pass face ordering).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "params/catalogue.h"
#include "params/settings.h"
#include "bench/frame_bench.h"
#include "pipeline/render_frame.h"

namespace {

// A settings handle: the defaulted record, with a model trailer when points are given.
struct THandle {
    std::vector<std::uint64_t> Words;
    explicit THandle(const std::vector<float>& points = {}, const std::vector<std::int32_t>& faces = {})
        : Words((kSettingsSize + 4 * (points.size() + faces.size()) + 7) / 8, 0) {
        DefaultSettings(*Settings(), 100);
        if (points.empty()) return;
        Settings()->ModelLoaded = 1;
        Settings()->ModelPointCount = static_cast<std::int32_t>(points.size() / 3);
        Settings()->ModelFaceCount = static_cast<std::int32_t>(faces.size() / 3);
        auto* bytes = reinterpret_cast<unsigned char*>(Words.data()) + kSettingsSize;
        std::memcpy(bytes, points.data(), 4 * points.size());
        std::memcpy(bytes + 4 * points.size(), faces.data(), 4 * faces.size());
    }
    TLensSettings* Settings() { return reinterpret_cast<TLensSettings*>(Words.data()); }
};

// Latitude-longitude sphere of radius 100: 32 segments × 21 rings of quads, caps as fans.
void Sphere(std::vector<float>& points, std::vector<std::int32_t>& faces) {
    const int segments = 32, rings = 21;
    points = {0, -100, 0};
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
            points.insert(points.end(), {static_cast<float>(100 * std::sin(theta) * std::cos(phi)),
                                         static_cast<float>(-100 * std::cos(theta)),
                                         static_cast<float>(100 * std::sin(theta) * std::sin(phi))});
        }
    points.insert(points.end(), {0, 100, 0});
    const int last = static_cast<int>(points.size() / 3) - 1;
    auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s)
        faces.insert(faces.end(), {0, ring(1, s + 1), ring(1, s)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            faces.insert(faces.end(), {ring(r, s), ring(r, s + 1), ring(r + 1, s + 1)});
            faces.insert(faces.end(), {ring(r, s), ring(r + 1, s + 1), ring(r + 1, s)});
        }
    for (int s = 0; s < segments; ++s)
        faces.insert(faces.end(), {last, ring(rings - 1, s), ring(rings - 1, s + 1)});
}

void Configure(TLensSettings& s, int type, double size) {
    TrackAt(s, kObjectType).Value = type;
    TrackAt(s, kSize).Value = size;
    TrackAt(s, kSource).Value = 1; // mirror the clip
    TrackAt(s, kDirectionY).Value = 35;
    TrackAt(s, kDirectionZ).Value = 25;
}

void TiltedCrystal(benchmark::State& bench) {
    THandle handle;
    Configure(*handle.Settings(), static_cast<int>(bench.range(0)), static_cast<double>(bench.range(1)));
    RenderFrames(bench, *handle.Settings());
}

void TiltedModel(benchmark::State& bench) {
    std::vector<float> points;
    std::vector<std::int32_t> faces;
    Sphere(points, faces);
    THandle handle(points, faces);
    Configure(*handle.Settings(), 22, static_cast<double>(bench.range(1)));
    RenderFrames(bench, *handle.Settings());
}

} // namespace

// Arguments: object type, Size (450 is the default; 150 a typical particle-sized object).
BENCHMARK(TiltedCrystal)
    ->ArgsProduct({benchmark::CreateDenseRange(7, 21, 1), {450, 150}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TiltedModel)->Args({22, 450})->Args({22, 150})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

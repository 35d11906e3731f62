#pragma once
// What every full-frame benchmark shares: the 1920 x 1080 host frame (a
// gradient with an XOR pattern, so refraction has detail to move) and the
// loop that renders it through the frame driver.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "params/catalogue.h"
#include "params/settings.h"
#include "params/tracks.h"
#include "platform/sys/page_alloc.h"
#include "pipeline/render_frame.h"

inline constexpr int kFrameWidth = 1920, kFrameHeight = 1080;

/// Host byte order: blue, green, red, alpha.
inline std::vector<std::uint8_t> TestFrame() {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 4);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * kFrameWidth + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / kFrameWidth);
            p[1] = static_cast<std::uint8_t>(y * 255 / kFrameHeight);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            p[3] = 255;
        }
    return frame;
}

/// Renders frame `at` of a 100-frame clip with `settings`, once per iteration, as the plug-in
/// entry drives the driver in a `vitrelle render` job: the source is a work copy thrown away after
/// the frame, and up to 64 MiB of work pictures (32 MiB for particles) are kept from one frame to
/// the next. One frame is rendered before the timing starts, so the figure is that of a frame in
/// a running job, not of the job's first frame with its fresh pages.
inline void RenderFrames(benchmark::State& bench, const TLensSettings& settings, int at = 10) {
    const std::vector<std::uint8_t> frame = TestFrame();
    std::vector<std::uint8_t> source(frame.size()), destination(frame.size());
    TRenderContext context;
    TRenderRequest request;
    request.Settings = &settings;
    request.CurrentFrame = at;
    request.ClipLength = 100;
    request.SourceDiscarded = true;
    // As vitrelle render keeps them: 64 MiB for a single object, 32 MiB for a particle scene.
    const bool particles = EvaluateTrack(TrackAt(settings, kParticles), at) != 0;
    TPageReuseScope reuse(std::size_t(particles ? 32 : 64) << 20);
    const auto render = [&] {
        std::memcpy(source.data(), frame.data(), frame.size());
        RenderFrame(context, request, destination.data(), source.data(), kFrameWidth, kFrameHeight,
                    kFrameWidth * 4);
        benchmark::DoNotOptimize(destination.data());
    };
    render();
    for (auto _ : bench)
        render();
    bench.SetItemsProcessed(bench.iterations());
}

// Each flat lens renderer alone on a 1920 × 1080 frame in High Quality with the
// default parameters (no mirror): the cost of one object, on one render thread
// per processor core as a frame is rendered, with the work pictures of one
// frame kept for the next as in a render job. Unlike a job the input is kept
// (the renderer puts back what it painted into it), as for the first object of
// a particle frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "params/catalogue.h"
#include "params/settings.h"
#include "pipeline/frame_params.h"
#include "pipeline/render_dispatch.h"
#include "pipeline/render_frame.h"
#include "platform/sys/page_alloc.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void FlatLens(benchmark::State& bench) {
    auto settings = std::make_unique<TLensSettings>();
    std::memset(settings.get(), 0, sizeof(TLensSettings));
    DefaultSettings(*settings, 100);
    TrackAt(*settings, kObjectType).Value = static_cast<double>(bench.range(0));

    TFrameBuffers frame;
    std::vector<std::uint8_t> input(static_cast<std::size_t>(kWidth) * kHeight * 4), output(input.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &input[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            p[0] = 255, p[1] = static_cast<std::uint8_t>(x * 255 / kWidth);
            p[2] = static_cast<std::uint8_t>(y * 255 / kHeight),
            p[3] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
        }
    frame.Destination = output.data(), frame.Input = input.data();
    frame.Width = kWidth, frame.Height = kHeight, frame.Stride = kWidth * 4;

    const TObjectParams single = EvaluateObjectParams(*settings, 10, kWidth, kHeight, kWidth, kHeight, 1);
    TLensRenderState state;
    SetFrameRenderState(state, *settings, 10, 1, single);
    TWorkerPool pool(RenderThreadCount(0));
    state.Workers = &pool;
    const TObjectParams object = ApplyShapeTransform(single);
    const TObjectRenderer render = ObjectRenderers[object.ObjectType];
    // As in a render job: work pictures kept from one frame to the next, one frame before the timing.
    TPageReuseScope reuse(std::size_t{64} << 20);
    render(state, frame, object);
    for (auto _ : bench) {
        render(state, frame, object);
        benchmark::DoNotOptimize(output.data());
    }
    bench.SetItemsProcessed(bench.iterations());
}

} // namespace

BENCHMARK(FlatLens)->DenseRange(0, 6)->ArgName("type")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

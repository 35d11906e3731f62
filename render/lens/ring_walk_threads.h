#pragma once
// The refraction rings of a shape walked on the render threads. The deferred map
// keeps each pixel's last ring, the ring with the largest number, so the rings'
// factors are taken first on the calling thread (numbering them in walk order).
// The rings are then cut into runs of consecutive rings, taken in order by
// whichever thread is free: each thread notes its runs into a map of its own, so
// every map holds for each pixel the largest ring that thread gave it, and the
// maps are merged by the largest number: the map the single walk leaves. A pixel
// outside the map's box is refracted at once by the single walk; here it is kept
// with its ring and refracted afterwards in ring order, so it ends with the same ring.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/lens/deferred_refraction.h"
#include "render/lens/primitives.h"
#include "render/lens/ring_lens_scheme.h"
#include "render/lens/ring_pixel_sink.h"
#include "render/lens/worker_pool.h"

/// Rings below this many are walked on the calling thread.
inline constexpr std::size_t kThreadedRingWalkMin = 16;
/// Runs of rings per thread: the costs only estimate the work (parts of a ring may fall
/// beside the frame), so a thread that finishes early takes another run.
inline constexpr int kRingRunsPerThread = 8;

/// Where a ring walk hands its pixels: one at a time, sink(x, y), or several of the same ring at
/// once, sink.Many(xs, ys, count), in any order (a ring's pixels all take its factors).
template <class OnePixelFn, class ManyPixelsFn> struct TRingPixelSink {
    OnePixelFn OnePixel;
    ManyPixelsFn ManyPixels;
    void operator()(int x, int y) const { OnePixel(x, y); }
    void Many(const int* xs, const int* ys, int count) const { ManyPixels(xs, ys, count); }
};
template <class OnePixelFn, class ManyPixelsFn>
TRingPixelSink<OnePixelFn, ManyPixelsFn> RingPixelSink(OnePixelFn one, ManyPixelsFn many) {
    return {one, many};
}

/// For every ring in order: setRing(ring) takes its factors, walk(ring, sink) hands its pixels
/// to the sink (a TRingPixelSink); cost(ring) is about its number of pixels. Gives the pixels
/// what the single walk through RefractRingPixel gives them, on one thread or several.
template <class Ring, class SetRing, class Walk, class Cost>
void WalkRefractionRings(TRingLensScheme& lens, const std::vector<Ring>& rings, SetRing&& setRing, Walk&& walk,
                         Cost&& cost) {
    TLensRenderState& state = lens.State;
    TDeferredRefraction* deferred = lens.Refract.Deferred;
    const int parts = state.Workers != nullptr ? state.Workers->Threads() : 1;
    std::vector<TPageBuffer<std::int32_t>> later;
    bool threaded = deferred != nullptr && parts > 1 && rings.size() >= kThreadedRingWalkMin;
    for (int p = 1; threaded && p < parts; ++p) {
        later.push_back(deferred->NewNotes(state.Workers));
        threaded = static_cast<bool>(later.back());
    }
    if (!threaded) {
        for (const Ring& ring : rings) {
            setRing(ring);
            const auto one = [&](int x, int y) { RefractRingPixel(state, lens.Refract, x, y); };
            walk(ring, RingPixelSink(one, [&](const int* xs, const int* ys, int count) {
                     for (int k = 0; k < count; ++k)
                         one(xs[k], ys[k]);
                 }));
        }
        return;
    }

    std::vector<std::int32_t> numbers;
    std::vector<TRingFactors> factors;
    numbers.reserve(rings.size()), factors.reserve(rings.size());
    double total = 0;
    for (const Ring& ring : rings) {
        setRing(ring);
        numbers.push_back(deferred->CurrentRing());
        TRingFactors f;
        for (int k = 0; k < 3; ++k)
            f.Magnification[k] = lens.Refract.Magnification[k];
        f.HighlightScale = state.HighlightScale, f.MirrorScale = state.MirrorScale;
        f.ThicknessWeight = state.ThicknessWeight;
        factors.push_back(f);
        total += cost(ring);
    }
    // Runs of consecutive rings of about equal work.
    const int runs = parts * kRingRunsPerThread;
    std::vector<std::size_t> bounds{0};
    double sum = 0;
    for (std::size_t i = 0; i < rings.size() && static_cast<int>(bounds.size()) < runs; ++i) {
        sum += cost(rings[i]);
        if (sum >= total * static_cast<double>(bounds.size()) / runs) bounds.push_back(i + 1);
    }
    while (static_cast<int>(bounds.size()) <= runs)
        bounds.push_back(rings.size());

    struct TOutside {
        int X, Y;
        std::size_t Index;
    };
    std::vector<std::vector<TOutside>> outside(static_cast<std::size_t>(parts));
    std::atomic<int> next{0};
    RunTasks(state.Workers, parts, [&](int part) {
        std::int32_t* map = part == 0 ? deferred->Notes() : later[static_cast<std::size_t>(part - 1)].get();
        std::vector<TOutside>& kept = outside[static_cast<std::size_t>(part)];
        // Runs are handed out in order, so each thread meets its rings in rising numbers.
        for (int run = next++; run < runs; run = next++)
            for (std::size_t i = bounds[run]; i < bounds[run + 1]; ++i) {
                const auto beside = [&](int x, int y) { kept.push_back({x, y, i}); };
                walk(rings[i], RingPixelSink(
                                   [&](int x, int y) {
                                       if (!deferred->NoteInto(map, numbers[i], x, y)) beside(x, y);
                                   },
                                   [&](const int* xs, const int* ys, int count) {
                                       deferred->NoteManyInto(map, numbers[i], xs, ys, count, beside);
                                   }));
            }
    });
    for (const TPageBuffer<std::int32_t>& map : later)
        deferred->MergeLargerNotes(map.get(), state);

    std::vector<TOutside> all;
    for (const std::vector<TOutside>& kept : outside)
        all.insert(all.end(), kept.begin(), kept.end());
    std::stable_sort(all.begin(), all.end(), [](const TOutside& a, const TOutside& b) { return a.Index < b.Index; });
    TLensRenderState local = state;
    TRefractInput input = lens.Refract;
    input.Deferred = nullptr;
    for (const TOutside& pixel : all) {
        const TRingFactors& f = factors[pixel.Index];
        for (int k = 0; k < 3; ++k)
            input.Magnification[k] = f.Magnification[k];
        local.HighlightScale = f.HighlightScale, local.MirrorScale = f.MirrorScale;
        local.ThicknessWeight = f.ThicknessWeight;
        RefractLensPixel(local, input, pixel.X, pixel.Y);
    }
}

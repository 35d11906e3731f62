#pragma once
// The refraction rings of a shape walked on the render threads. The deferred map
// keeps each pixel's last ring, the ring with the largest number, so the rings'
// factors are taken first on the calling thread (numbering them in walk order),
// each thread then notes a run of consecutive rings into a map of its own and the
// maps are merged in ring order: the map the single walk leaves. A pixel outside
// the map's box is refracted at once by the single walk; here it is kept with its
// ring and refracted afterwards in ring order, so it ends with the same ring.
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

/// For every ring in order: setRing(ring) takes its factors, walk(ring, sink) hands its pixels
/// to sink(x, y); cost(ring) is about its number of pixels. Gives the pixels what the single
/// walk through RefractRingPixel gives them, on one thread or several.
template <class Ring, class SetRing, class Walk, class Cost>
void WalkRefractionRings(TRingLensScheme& lens, const std::vector<Ring>& rings, SetRing&& setRing, Walk&& walk,
                         Cost&& cost) {
    TLensRenderState& state = lens.State;
    TDeferredRefraction* deferred = lens.Refract.Deferred;
    const int parts = state.Workers != nullptr ? state.Workers->Threads() : 1;
    std::vector<TPageBuffer<std::int32_t>> later;
    bool threaded = deferred != nullptr && parts > 1 && rings.size() >= kThreadedRingWalkMin;
    for (int p = 1; threaded && p < parts; ++p) {
        later.push_back(deferred->NewNotes());
        threaded = static_cast<bool>(later.back());
    }
    if (!threaded) {
        for (const Ring& ring : rings) {
            setRing(ring);
            walk(ring, [&](int x, int y) { RefractRingPixel(state, lens.Refract, x, y); });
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
    std::vector<std::size_t> bounds{0};
    double sum = 0;
    for (std::size_t i = 0; i < rings.size() && static_cast<int>(bounds.size()) < parts; ++i) {
        sum += cost(rings[i]);
        if (sum >= total * static_cast<double>(bounds.size()) / parts) bounds.push_back(i + 1);
    }
    while (static_cast<int>(bounds.size()) <= parts)
        bounds.push_back(rings.size());

    struct TOutside {
        int X, Y;
        std::size_t Index;
    };
    std::vector<std::vector<TOutside>> outside(static_cast<std::size_t>(parts));
    RunTasks(state.Workers, parts, [&](int part) {
        std::int32_t* map = part == 0 ? deferred->Notes() : later[static_cast<std::size_t>(part - 1)].get();
        std::vector<TOutside>& kept = outside[static_cast<std::size_t>(part)];
        for (std::size_t i = bounds[part]; i < bounds[part + 1]; ++i)
            walk(rings[i], [&](int x, int y) {
                if (!deferred->NoteInto(map, numbers[i], x, y)) kept.push_back({x, y, i});
            });
    });
    for (const TPageBuffer<std::int32_t>& map : later)
        deferred->MergeLaterNotes(map.get(), state);

    TLensRenderState local = state;
    TRefractInput input = lens.Refract;
    input.Deferred = nullptr;
    for (const std::vector<TOutside>& kept : outside)
        for (const TOutside& pixel : kept) {
            const TRingFactors& f = factors[pixel.Index];
            for (int k = 0; k < 3; ++k)
                input.Magnification[k] = f.Magnification[k];
            local.HighlightScale = f.HighlightScale, local.MirrorScale = f.MirrorScale;
            local.ThicknessWeight = f.ThicknessWeight;
            RefractLensPixel(local, input, pixel.X, pixel.Y);
        }
}

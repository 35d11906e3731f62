/*
 * Postpones refraction: a map over a clipped box holds one ring number per pixel, and each pixel
 * is refracted once at the end, with the factors of the ring it finally holds. Begin sizes and
 * clears the map, AddRing stores a ring's factors and makes its number current, and Resolve turns
 * the numbers into pixels and then drops map and rings. Threads may note into maps of their own
 * from NewNotes, which share the main map's indexing and have to be merged before Resolve.
 */
#include "render/lens/deferred_refraction.h"

#include <algorithm>
#include <cstring>

#include "render/lens/lens_lanes.h"
#include "render/lens/primitives.h"
#include "render/lens/worker_pool.h"

// Old notes and rings go before the box is tested, so a box that misses the output returns false
// with nothing left over from an earlier lens. The box is half-open and clipped to the output.
bool TDeferredRefraction::Begin(const TImageView& output, int x0, int y0, int x1, int y1, TWorkerPool* workers) {
    Map = TPageBuffer<std::int32_t>();
    Rings.clear();
    Ring = 0;
    OutputWidth = output.Width, OutputHeight = output.Height;
    X0 = std::max(x0, 0), Y0 = std::max(y0, 0);
    X1 = std::min(x1, output.Width), Y1 = std::min(y1, output.Height);
    if (X1 <= X0 || Y1 <= Y0) return false;
    const std::size_t count = static_cast<std::size_t>(X1 - X0) * static_cast<std::size_t>(Y1 - Y0);
    Map = TPageBuffer<std::int32_t>::ForOverwrite(count);
    // Zero has to stand for "no ring here", since Resolve skips such pixels.
    if (Map) ClearBytes(Map.get(), count * sizeof(std::int32_t), workers);
    return Active();
}

// Tells whether the box holds every output pixel of the given area. The area is clipped to the
// output first, so parts outside the picture don't count and an area wholly outside is covered.
// With X0 = 20, columns -5 to 10 clip to 0 to 10 and fail.
bool TDeferredRefraction::Covers(long long x0, long long y0, long long x1, long long y1) const {
    x0 = std::max<long long>(x0, 0), y0 = std::max<long long>(y0, 0);
    x1 = std::min<long long>(x1, OutputWidth), y1 = std::min<long long>(y1, OutputHeight);
    if (x1 <= x0 || y1 <= y0) return true;
    return x0 >= X0 && y0 >= Y0 && x1 <= X1 && y1 <= Y1;
}

TPageBuffer<std::int32_t> TDeferredRefraction::NewNotes(TWorkerPool* workers) const {
    if (!Active()) return TPageBuffer<std::int32_t>();
    const std::size_t count = static_cast<std::size_t>(X1 - X0) * static_cast<std::size_t>(Y1 - Y0);
    auto map = TPageBuffer<std::int32_t>::ForOverwrite(count);
    if (map) ClearBytes(map.get(), count * sizeof(std::int32_t), workers);
    return map;
}

// The map has full size so that indices match the main map, but only the window is cleared.
// Entries outside it are indeterminate, so merge it with the same window.
TPageBuffer<std::int32_t> TDeferredRefraction::NewNotes(const TNoteWindow& window) const {
    if (!Active()) return TPageBuffer<std::int32_t>();
    auto map = TPageBuffer<std::int32_t>::ForOverwrite(static_cast<std::size_t>(X1 - X0) *
                                                       static_cast<std::size_t>(Y1 - Y0));
    const int x0 = std::max(window.X0, X0), x1 = std::min(window.X1, X1);
    const int y0 = std::max(window.Y0, Y0), y1 = std::min(window.Y1, Y1);
    // An empty overlap must not reach memset: a negative width would become a huge size.
    if (map && x1 > x0)
        for (int y = y0; y < y1; ++y)
            std::memset(map.get() + NoteIndex(x0, y), 0, static_cast<std::size_t>(x1 - x0) * sizeof(std::int32_t));
    return map;
}

// Any nonzero note replaces what the map holds, without comparing numbers, so maps must be merged
// in ascending ring order.
void TDeferredRefraction::MergeLaterNotes(const std::int32_t* later, const TLensRenderState& state,
                                          const TNoteWindow& window) {
    if (!Active() || later == nullptr) return;
    const int x0 = std::max(window.X0, X0), x1 = std::min(window.X1, X1);
    const int y0 = std::max(window.Y0, Y0), y1 = std::min(window.Y1, Y1);
    if (x1 <= x0 || y1 <= y0) return;
    constexpr int kBandRows = 16;
    std::int32_t* map = Map.get();
    // Bands own separate rows: y0 = 10 and y1 = 50 give three, starting at 10, 26 and 42.
    RunTasks(state.Workers, (y1 - y0 + kBandRows - 1) / kBandRows, [&](int band) {
        const int end = std::min(y1, y0 + (band + 1) * kBandRows);
        for (int y = y0 + band * kBandRows; y < end; ++y) {
            const std::size_t row = NoteIndex(x0, y);
            for (std::size_t i = row; i < row + static_cast<std::size_t>(x1 - x0); ++i)
                if (later[i] != 0) map[i] = later[i];
        }
    });
}

// Taking the maximum makes the merge order irrelevant, but reads every entry, so the other map
// must be cleared throughout.
void TDeferredRefraction::MergeLargerNotes(const std::int32_t* other, const TLensRenderState& state) {
    if (!Active() || other == nullptr) return;
    const std::size_t count = static_cast<std::size_t>(X1 - X0) * static_cast<std::size_t>(Y1 - Y0);
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    const int chunks = static_cast<int>((count + kChunk - 1) / kChunk);
    std::int32_t* map = Map.get();
    RunTasks(state.Workers, chunks, [&](int chunk) {
        const std::size_t from = static_cast<std::size_t>(chunk) * kChunk, to = std::min(count, from + kChunk);
        for (std::size_t i = from; i < to; ++i)
            map[i] = std::max(map[i], other[i]);
    });
}

void TDeferredRefraction::AddRing(const TRingFactors& factors) {
    Rings.push_back(factors);
    // Numbers start at 1, one above the ring's index.
    Ring = static_cast<std::int32_t>(Rings.size());
}

void TDeferredRefraction::Resolve(const TLensRenderState& state, const TRefractInput& refract) {
    if (!Active()) return;
    const int width = X1 - X0, rows = Y1 - Y0;
    // Bands of rows; each pixel is refracted exactly once, so the split does not matter.
    constexpr int kBandRows = 16;
    const int bands = (rows + kBandRows - 1) / kBandRows;
    // Points into Rings, which must not grow until the bands are done.
    const TLensLanes lanes(state, refract, Rings.data());
    RunTasks(state.Workers, bands, [&](int band) {
        const int yEnd = std::min(Y1, Y0 + (band + 1) * kBandRows);
        if (lanes.Usable()) {
            for (int y = Y0 + band * kBandRows; y < yEnd; ++y)
                lanes.RefractRow(Map.get() + static_cast<std::size_t>(y - Y0) * static_cast<std::size_t>(width), X0,
                                 width, y);
            return;
        }
        TLensRenderState local = state; // the kernel's tap memo is per thread
        TRefractInput input = refract;
        input.Deferred = nullptr;
        // Matches no noted ring, so the band's first noted pixel loads its factors.
        std::int32_t current = 0;
        for (int y = Y0 + band * kBandRows; y < yEnd; ++y) {
            const std::int32_t* row = Map.get() + static_cast<std::size_t>(y - Y0) * static_cast<std::size_t>(width);
            for (int i = 0; i < width; ++i) {
                const std::int32_t ring = row[i];
                if (ring == 0) continue;
                // Neighbours with the same number reuse the loaded factors.
                if (ring != current) {
                    const TRingFactors& f = Rings[static_cast<std::size_t>(ring - 1)];
                    for (int k = 0; k < 3; ++k)
                        input.Magnification[k] = f.Magnification[k];
                    local.HighlightScale = f.HighlightScale;
                    local.MirrorScale = f.MirrorScale;
                    local.ThicknessWeight = f.ThicknessWeight;
                    current = ring;
                }
                RefractLensPixel(local, input, X0 + i, y);
            }
        }
    });
    Map = TPageBuffer<std::int32_t>();
    Rings.clear();
    Ring = 0;
}

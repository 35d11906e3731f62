#include "render/lens/deferred_refraction.h"

#include <algorithm>

#include "render/lens/lens_lanes.h"
#include "render/lens/primitives.h"
#include "render/lens/worker_pool.h"

bool TDeferredRefraction::Begin(const TImageView& output, int x0, int y0, int x1, int y1) {
    Map = TPageBuffer<std::int32_t>();
    Rings.clear();
    Ring = 0;
    OutputWidth = output.Width, OutputHeight = output.Height;
    X0 = std::max(x0, 0), Y0 = std::max(y0, 0);
    X1 = std::min(x1, output.Width), Y1 = std::min(y1, output.Height);
    if (X1 <= X0 || Y1 <= Y0) return false;
    Map = TPageBuffer<std::int32_t>(static_cast<std::size_t>(X1 - X0) * static_cast<std::size_t>(Y1 - Y0));
    return Active();
}

void TDeferredRefraction::AddRing(const TRingFactors& factors) {
    Rings.push_back(factors);
    Ring = static_cast<std::int32_t>(Rings.size());
}

void TDeferredRefraction::Resolve(const TLensRenderState& state, const TRefractInput& refract) {
    if (!Active()) return;
    const int width = X1 - X0, rows = Y1 - Y0;
    // Bands of rows; each pixel is refracted exactly once, so the split does not matter.
    constexpr int kBandRows = 16;
    const int bands = (rows + kBandRows - 1) / kBandRows;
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
        std::int32_t current = 0;
        for (int y = Y0 + band * kBandRows; y < yEnd; ++y) {
            const std::int32_t* row = Map.get() + static_cast<std::size_t>(y - Y0) * static_cast<std::size_t>(width);
            for (int i = 0; i < width; ++i) {
                const std::int32_t ring = row[i];
                if (ring == 0) continue;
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

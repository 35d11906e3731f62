// Rose (object type 6): a flower whose radius follows a sine of the polar angle.
// Every ring is a circle whose points are pulled toward the centre between petals.
#include <cmath>
#include <vector>

#include "render/lens/lanes_avx512.h"
#include "render/lens/mask_bit_lanes.h"
#include "render/lens/mask_bit_octets.h"
#include "render/lens/mask_plotter.h"
#include "render/lens/pixel_math.h"
#include "render/lens/ring_lens_scheme.h"
#include "render/lens/ring_walk_threads.h"
#include "render/lens/rose_walk.h"
#include "render/object_renderer.h"

namespace {

const TLensShape kRose{2, 300, true, TLensBand::None};

#ifdef VT_LANES_AVX2
/// The eight images of an off-axis point: offsets from the mask centre, four at a time.
[[gnu::target("avx2")]] void PlotEightOffsets(const TFourBitPlotter& four, const int* dx, const int* dy, int maskX,
                                              int maskY) {
    const __m128i mx = _mm_set1_epi32(maskX), my = _mm_set1_epi32(maskY);
    four.Plot(_mm_add_epi32(my, _mm_load_si128(reinterpret_cast<const __m128i*>(dy))),
              _mm_add_epi32(mx, _mm_load_si128(reinterpret_cast<const __m128i*>(dx))));
    four.Plot(_mm_add_epi32(my, _mm_load_si128(reinterpret_cast<const __m128i*>(dy + 4))),
              _mm_add_epi32(mx, _mm_load_si128(reinterpret_cast<const __m128i*>(dx + 4))));
}

#ifdef VT_LANES_AVX512
/// The images of `count` points (eight offsets each from the mask centre), eight at a time.
[[VT_TARGET_AVX512]] void PlotOffsetBatch(const TFourBitPlotter& p, const int* dx, const int* dy, int count,
                                          int maskX, int maskY) {
    const __m256i mx = _mm256_set1_epi32(maskX), my = _mm256_set1_epi32(maskY);
    for (int i = 0; i < 8 * count; i += 8)
        PlotEightBits(p, _mm256_add_epi32(my, _mm256_load_si256(reinterpret_cast<const __m256i*>(dy + i))),
                      _mm256_add_epi32(mx, _mm256_load_si256(reinterpret_cast<const __m256i*>(dx + i))));
}
#endif

/// One mask ring straight into the bits (no depth buffer): an off-axis point's eight images
/// through the window test and byte offsets, all eight at once or four at a time.
void PlotRoseRingBits(const TRoseWalk& walk, bool eightLanes, int radius, const TMaskTarget& mask, int maskX,
                      int maskY) {
    const TFourBitPlotter four(mask);
    const TMaskBits bits(mask);
    const auto single = [&](int dx, int dy) { bits.Plot(maskY + dy, maskX + dx); };
#ifdef VT_LANES_AVX512
    if (eightLanes)
        return walk.RingBatches(radius, single, [&](const int* dx, const int* dy, int count) {
            PlotOffsetBatch(four, dx, dy, count, maskX, maskY);
        });
#else
    (void)eightLanes;
#endif
    walk.Ring(radius, single, [&](const int* dx, const int* dy) { PlotEightOffsets(four, dx, dy, maskX, maskY); });
}
#endif

} // namespace

void RenderRoseLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    TRingLensScheme lens(state, frame, object, kRose);
    if (!lens.Prepare(object.RotationX)) return;
    const double M = lens.M;
    const int L = TruncToInt(M);
    const int cxi = TruncToInt(object.CenterX), cyi = TruncToInt(object.CenterY);
    if (!lens.Acquire(TRimLayout::CenteredBox(L, cxi, cyi))) return;
    lens.Decorate();
    lens.DeferRefraction(L + 2);

    // The scheme, its sprite scales included, turns with the angle input (Direction X + 360)
    // like every lens; only the petals turn the other way.
    const TPetals petals{object.VertexCount, -lens.Theta, object.Amplitude, object.RoseType2 != 0};
    const TRoseScales scales{lens.ScaleX < 1 ? lens.ScaleX : 1, lens.ScaleY < 1 ? lens.ScaleY : 1};
    const TRoseWalk walk(petals, scales, state.LiteralKernels, state.FourLanesOnly);
#ifdef VT_LANES_AVX512
    [[maybe_unused]] const bool eightLanes = !state.FourLanesOnly && avx512::HasAvx512();
#else
    [[maybe_unused]] const bool eightLanes = false;
#endif

    std::vector<double> rings;
    for (double rho = std::trunc(M) - 1; rho >= 0 && lens.DrawsRing(rho); rho -= 0.5)
        rings.push_back(rho);
    WalkRefractionRings(
        lens, rings, [&](double rho) { lens.SetRingFactors(M > 1 ? rho / (M - 1) : 0, rho / M, rho); },
        [&](double rho, auto&& pixel) {
            walk.Ring(TruncToInt(2 * rho), [&](int dx, int dy) { pixel(cxi + dx, cyi + dy); });
        },
        [](double rho) { return rho + 1; });
    lens.FinishRings();

    lens.DrawHighlightTypeSprites();
    if (!lens.DrawsRim()) return;
    const int maskX = 4 * L + TruncToInt(4 * state.CenterFracX);
    const int maskY = 4 * L + TruncToInt(4 * state.CenterFracY);
    lens.SetMaskCenter(maskX, maskY);
    const double start = 4 * M - 13;
    rings.clear();
    for (double rho = start; rho >= 0; rho -= 1)
        rings.push_back(rho);
    lens.PlotMaskRings(rings, [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        lens.SetRingDepth(ringState, start * start - rho * rho);
#ifdef VT_LANES_AVX2
        if (!ringState.LiteralKernels && ringState.ZBuffer == nullptr && avx2::HasAvx2() &&
            TFourBitPlotter::Fits(mask)) {
            PlotRoseRingBits(walk, eightLanes, TruncToInt(2 * rho + 0.5), mask, maskX, maskY);
            return;
        }
#endif
        WithMaskPlot(ringState, mask, [&](auto&& plot) {
            walk.Ring(TruncToInt(2 * rho + 0.5), [&](int dx, int dy) { plot(maskY + dy, maskX + dx); });
        });
    });
    lens.ApplyRim();
}

// Clam (object type 5): a shell of ribs. Every ring is one sector of a circle,
// bent by Cubature and ZigZag into a rib, and repeated around the centre.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/lens/circle_walks.h"
#include "render/lens/clam_mask_lanes.h"
#include "render/lens/clam_ring.h"
#include "render/lens/lanes_avx2.h"
#include "render/lens/lanes_avx512.h"
#include "render/lens/mask_bit_lanes.h"
#include "render/lens/mask_plotter.h"
#include "render/lens/pixel_math.h"
#include "render/lens/ring_lens_scheme.h"
#include "render/lens/ring_walk_threads.h"
#include "render/object_renderer.h"

namespace {

const TLensShape kClam{1, 300, false, TLensBand::None};

/// 2π as a single-precision constant: the sectors of the ribs.
constexpr double kTurnSingle = 6.283184;
constexpr double kDegreeShort = 0.01745328888888889;
/// Rib counts beyond this are not a shell any more; they only cost memory.
constexpr int kMaxRibs = 1 << 16;

/// One mask ring of every rib straight into the bits (no depth buffer), two ribs at a time:
/// the same products, sums and truncation as the scalar walk, lane by lane. A truncation out
/// of the int range gives INT_MIN where TruncToInt saturates, both outside the mask; a traced
/// point that is not finite (where TruncToInt would give 0) takes the scalar path.
void PlotClamRingBits(const TMaskBits& bits, double ring, double cosSector, double cubature, double zigzag,
                      const double* ribCos, const double* ribSin, int ribs, int maskX, int maskY, double scaleX,
                      double scaleY) {
    const __m128d mx = _mm_set1_pd(maskX), my = _mm_set1_pd(maskY);
    const __m128d sx = _mm_set1_pd(scaleX), sy = _mm_set1_pd(scaleY), half = _mm_set1_pd(0.5);
    WalkClamRing(ring, cosSector, cubature, zigzag, [&](double u, double v) {
        int i = 0;
        if (std::isfinite(u) && std::isfinite(v)) {
            const __m128d uu = _mm_set1_pd(u), vv = _mm_set1_pd(v);
            for (; i + 1 < ribs; i += 2) {
                const __m128d c = _mm_loadu_pd(ribCos + i), s = _mm_loadu_pd(ribSin + i);
                const __m128d row =
                    _mm_add_pd(_mm_add_pd(my, _mm_mul_pd(sy, _mm_add_pd(_mm_mul_pd(uu, c), _mm_mul_pd(vv, s)))), half);
                const __m128d col =
                    _mm_add_pd(_mm_add_pd(mx, _mm_mul_pd(sx, _mm_sub_pd(_mm_mul_pd(vv, c), _mm_mul_pd(uu, s)))), half);
                const __m128i r = _mm_cvttpd_epi32(row), k = _mm_cvttpd_epi32(col);
                bits.Plot(_mm_cvtsi128_si32(r), _mm_cvtsi128_si32(k));
                bits.Plot(_mm_cvtsi128_si32(_mm_srli_si128(r, 4)), _mm_cvtsi128_si32(_mm_srli_si128(k, 4)));
            }
        }
        for (; i < ribs; ++i)
            bits.Plot(TruncToInt(maskY + scaleY * (u * ribCos[i] + v * ribSin[i]) + 0.5),
                      TruncToInt(maskX + scaleX * (v * ribCos[i] - u * ribSin[i]) + 0.5));
    });
}

#ifdef VT_LANES_AVX2
/// visit(rows, cols) with the positions of four points of one rib at a time, for every rib:
/// the operations of TClamRibs::Position lane by lane. A lane's truncation is TruncToInt's
/// while it lies well inside the int range; a group with a lane outside is worked out by
/// Position. The points come rib by rib, not point by point: for callers whose result does
/// not depend on the order (mask bits, or the pixels of one ring).
template <class Visit>
[[gnu::target("avx2")]] void VisitRibLanes(const TClamRibs& ribs, const TClamRingPoints& points, Visit&& visit) {
    const int count = static_cast<int>(points.U.size());
    const TRibLanes lanes(ribs);
    alignas(16) int rows[4], cols[4];
    for (int i = 0; i < ribs.Count; ++i) {
        const __m256d c = _mm256_set1_pd(ribs.Cos[i]), s = _mm256_set1_pd(ribs.Sin[i]);
        int k = 0;
        for (; k + 4 <= count; k += 4) {
            __m256d row, col;
            const bool inside = lanes.Place(_mm256_loadu_pd(&points.U[k]), _mm256_loadu_pd(&points.V[k]), c, s, row, col);
            if (inside) {
                _mm_store_si128(reinterpret_cast<__m128i*>(rows), _mm256_cvttpd_epi32(row));
                _mm_store_si128(reinterpret_cast<__m128i*>(cols), _mm256_cvttpd_epi32(col));
            } else {
                for (int l = 0; l < 4; ++l)
                    ribs.Position(i, points.U[k + l], points.V[k + l], rows[l], cols[l]);
            }
            visit(rows, cols, 4);
        }
        const int rest = count - k;
        for (int l = 0; l < rest; ++l)
            ribs.Position(i, points.U[k + l], points.V[k + l], rows[l], cols[l]);
        if (rest > 0) visit(rows, cols, rest);
    }
}

#endif

} // namespace

void RenderClamLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    TRingLensScheme lens(state, frame, object, kClam);
    if (!lens.Prepare(object.RotationX)) return;
    const double M = lens.M;
    const int ribs = !(object.VertexCount >= 4)
                         ? 4
                         : (object.VertexCount > kMaxRibs ? kMaxRibs : TruncToInt(object.VertexCount));
    const int L = TruncToInt(M + 1);
    if (!lens.Acquire(TRimLayout::CenteredBox(L, TruncToInt(object.CenterX), TruncToInt(object.CenterY)),
                      2 * static_cast<std::size_t>(ribs)))
        return;
    lens.Decorate();
    lens.DeferRefraction(L + 2);

    // The renderer receives -180 - Direction X; the ribs turn the other way.
    const double theta = -object.RotationX * kDegreeShort;
    const double sector = kTurnSingle / ribs, cosSector = std::cos(sector);
    double* ribCos = lens.Extra;
    double* ribSin = lens.Extra + ribs;
    for (int i = 0; i < ribs; ++i) {
        const double phi = sector * i + theta;
        ribCos[i] = std::cos(phi), ribSin[i] = std::sin(phi);
    }
    const double cubature = object.Cubature / 1000, zigzag = 1 - object.ZigZag;
    const double cx = object.CenterX, cy = object.CenterY, pX = lens.ScaleX, pY = lens.ScaleY;
    const bool literal = state.LiteralKernels;

    // The optimised walk visits a ring's pixels rib by rib: they share the ring's factors, so
    // their order does not matter (noted, refracted at once or, in contour mode, raised to the
    // largest alpha).
    const TClamRibs pixelRibs{ribCos, ribSin, ribs, cx, cy, pX, pY};
#ifdef VT_LANES_AVX2
    const bool lanes = avx2::HasAvx2();
#endif
#ifdef VT_LANES_AVX512
    const bool octets = !state.FourLanesOnly && avx512::HasAvx512();
#else
    const bool octets = false;
#endif
    std::vector<double> pixelRings;
    for (double rho = std::trunc(M) - 1; rho >= 0 && lens.DrawsRing(rho); rho -= 1)
        pixelRings.push_back(rho);
    WalkRefractionRings(
        lens, pixelRings, [&](double rho) { lens.SetRingFactors(M > 1 ? rho / (M - 1) : 0, rho / M, rho); },
        [&](double rho, auto&& pixel) {
            if (literal) {
                WalkClamRing(rho, cosSector, cubature, zigzag, [&](double u, double v) {
                    for (int i = 0; i < ribs; ++i) {
                        const int col = TruncToInt(cx + pX * (v * ribCos[i] - u * ribSin[i]) + 0.5);
                        const int row = TruncToInt(cy + pY * (u * ribCos[i] + v * ribSin[i]) + 0.5);
                        pixel(col, row);
                    }
                });
                return;
            }
            TClamRingPoints points;
            points.Trace(rho, cosSector, cubature, zigzag);
#ifdef VT_LANES_AVX2
            if (lanes) {
                VisitRibLanes(pixelRibs, points, [&](const int* rows, const int* cols, int count) {
                    for (int l = 0; l < count; ++l)
                        pixel(cols[l], rows[l]);
                });
                return;
            }
#endif
            for (std::size_t k = 0; k < points.U.size(); ++k)
                for (int i = 0; i < ribs; ++i) {
                    int row, col;
                    pixelRibs.Position(i, points.U[k], points.V[k], row, col);
                    pixel(col, row);
                }
        },
        [](double rho) { return rho + 1; });
    lens.FinishRings();

    lens.DrawHighlightTypeSprites();
    if (!lens.DrawsRim()) return;
    const int maskX = 4 * L + TruncToInt(4 * state.CenterFracX);
    const int maskY = 4 * L + TruncToInt(4 * state.CenterFracY);
    lens.SetMaskCenter(maskX, maskY);
    const double start = 4 * M - 13;
    bool finiteRibs = std::isfinite(pX) && std::isfinite(pY);
    for (int i = 0; i < ribs; ++i)
        finiteRibs = finiteRibs && std::isfinite(ribCos[i]) && std::isfinite(ribSin[i]);
    std::vector<double> rings;
    for (double rho = start; rho >= 0; rho -= 1)
        rings.push_back(rho);
    const TClamRibs maskRibs{ribCos, ribSin, ribs, static_cast<double>(maskX), static_cast<double>(maskY), pX, pY};
    const auto plot = [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        lens.SetRingDepth(ringState, start * start - rho * rho);
#ifdef VT_LANES_AVX2
        if (!literal && lanes && ringState.ZBuffer == nullptr && TFourBitPlotter::Fits(mask)) {
            TClamRingPoints ringPoints;
            ringPoints.Trace(rho, cosSector, cubature, zigzag);
            PlotRibBitsLanes(maskRibs, ringPoints, TFourBitPlotter(mask), octets);
            return;
        }
#endif
        if (!literal && ringState.ZBuffer == nullptr && finiteRibs) {
            PlotClamRingBits(TMaskBits(mask), rho, cosSector, cubature, zigzag, ribCos, ribSin, ribs, maskX, maskY,
                             pX, pY);
            return;
        }
        const TMaskPlotter plotter(ringState, mask);
        WalkClamRing(rho, cosSector, cubature, zigzag, [&](double u, double v) {
            for (int i = 0; i < ribs; ++i) {
                const int row = TruncToInt(maskY + pY * (u * ribCos[i] + v * ribSin[i]) + 0.5);
                const int col = TruncToInt(maskX + pX * (v * ribCos[i] - u * ribSin[i]) + 0.5);
                plotter.Plot(row, col);
            }
        });
    };
#ifdef VT_LANES_AVX2
    // Mask rings lie half a sub-pixel apart: every other one sets nearly every bit of the ring
    // between, which then only bends and plots the runs that reach a bit still clear.
    if (lanes && finiteRibs && TFourBitPlotter::Fits(lens.Mask)) {
        lens.PlotMaskRingsCovering(rings, plot,
                                   [&](double rho, TLensRenderState&, const TMaskTarget& mask, const TMaskCover& cover) {
                                       TClamRingPoints ringPoints;
                                       PlotCoveredRibBitsLanes(maskRibs, ringPoints, rho, cosSector, cubature,
                                                               zigzag, TFourBitPlotter(mask), cover, octets);
                                   });
        lens.ApplyRim();
        return;
    }
#endif
    lens.PlotMaskRings(rings, plot);
    lens.ApplyRim();
}

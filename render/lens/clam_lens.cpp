// Clam (object type 5): a shell of ribs. Every ring is one sector of a circle,
// bent by Cubature and ZigZag into a rib, and repeated around the centre.
#include <emmintrin.h>

#include <cmath>
#include <vector>

#include "render/lens/circle_walks.h"
#include "render/lens/mask_plotter.h"
#include "render/lens/pixel_math.h"
#include "render/lens/ring_lens_scheme.h"
#include "render/lens/ring_pixel_sink.h"
#include "render/object_renderer.h"

namespace {

const TLensShape kClam{1, 300, false, TLensBand::None};

/// 2π as a single-precision constant: the sectors of the ribs.
constexpr double kTurnSingle = 6.283184;
constexpr double kDegreeShort = 0.01745328888888889;
/// Rib counts beyond this are not a shell any more; they only cost memory.
constexpr int kMaxRibs = 1 << 16;

/// One sector of the ring of radius `ring` (half-pixels, or half sub-pixels for
/// the mask), deformed into a rib: emits (u, v) along and across the rib in
/// pixels (or sub-pixels).
template <class Emit>
void WalkClamRing(double ring, double cosSector, double cubature, double zigzag, Emit&& emit) {
    const double a = cosSector * ring;
    WalkQuarterCircle(TruncToInt(ring + 0.5), [&](int x, int y) {
        if (x < a) return false;
        const double d = std::sqrt((x - a) * (x - a) + static_cast<double>(y) * y);
        if (d == 0) return false; // the sector's foot point: nothing left to bend
        const double u = (a + (1 - cubature * y / d) * (x * zigzag - a)) / 2;
        const double v = y * (1 - cubature * (x - a) / d) / 2;
        emit(u, v);
        return true;
    });
}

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

} // namespace

void RenderClamLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    TRingLensScheme lens(state, frame, object, kClam);
    if (!lens.Prepare(object.RotationX)) return;
    const double M = lens.M;
    const int ribs = !(object.VertexCount >= 4)
                         ? 4
                         : (object.VertexCount > kMaxRibs ? kMaxRibs : TruncToInt(object.VertexCount));
    const int L = TruncToInt(M + 1);
    if (!lens.Acquire(TRimLayout{8 * L + 4, 2 * L + 2, 2 * L + 1}, 2 * static_cast<std::size_t>(ribs)))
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

    for (double rho = std::trunc(M) - 1; rho >= 0 && lens.DrawsRing(rho); rho -= 1) {
        lens.SetRingFactors(M > 1 ? rho / (M - 1) : 0, rho / M, rho);
        WalkClamRing(rho, cosSector, cubature, zigzag, [&](double u, double v) {
            for (int i = 0; i < ribs; ++i) {
                const int col = TruncToInt(cx + pX * (v * ribCos[i] - u * ribSin[i]) + 0.5);
                const int row = TruncToInt(cy + pY * (u * ribCos[i] + v * ribSin[i]) + 0.5);
                if (literal)
                    RefractLensPixel(state, lens.Refract, col, row);
                else
                    RefractRingPixel(state, lens.Refract, col, row);
            }
        });
    }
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
    lens.PlotMaskRings(rings, [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        lens.SetRingDepth(ringState, start * start - rho * rho);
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
    });
    const int cxi = TruncToInt(cx), cyi = TruncToInt(cy);
    lens.ApplyRim(2 * L + 1, 2 * L + 1, cyi - L, cxi - L, 2 * L + 1, 2 * L + 2);
}

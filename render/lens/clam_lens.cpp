// Clam (object type 5): a shell of ribs. Every ring is one sector of a circle,
// bent by Cubature and ZigZag into a rib, and repeated around the centre.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "render/lens/circle_walks.h"
#include "render/lens/lanes_avx2.h"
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

/// An allocator whose resize leaves new elements unset (for arrays written whole before read).
template <class T> struct TUnsetAllocator : std::allocator<T> {
    template <class O> struct rebind {
        using other = TUnsetAllocator<O>;
    };
    TUnsetAllocator() = default;
    template <class O> TUnsetAllocator(const TUnsetAllocator<O>&) noexcept {}
    template <class O> void construct(O*) noexcept {}
    template <class O, class... A> void construct(O* p, A&&... a) { ::new (static_cast<void*>(p)) O(std::forward<A>(a)...); }
};

/// The (u, v) points of one ring, as WalkClamRing emits them, in arrays.
struct TClamRingPoints {
    std::vector<int> X, Y;
    /// Written whole by the trace before anything reads them: no zeroing on every ring.
    std::vector<double, TUnsetAllocator<double>> U, V;

    void Trace(double ring, double cosSector, double cubature, double zigzag) {
#ifdef VT_LANES_AVX2
        if (avx2::HasAvx2()) return TraceLanes(ring, cosSector, cubature, zigzag);
#endif
        U.clear(), V.clear();
        WalkClamRing(ring, cosSector, cubature, zigzag, [&](double u, double v) { U.push_back(u), V.push_back(v); });
    }

#ifdef VT_LANES_AVX2
    /// The circle's grid points first, then their bending four at a time with WalkClamRing's
    /// operations; the ring ends before the first point at the sector's foot.
    [[gnu::target("avx2")]] void TraceLanes(double ring, double cosSector, double cubature, double zigzag) {
        const double a = cosSector * ring;
        X.clear(), Y.clear();
        WalkQuarterCircle(TruncToInt(ring + 0.5), [&](int x, int y) {
            if (x < a) return false;
            X.push_back(x), Y.push_back(y);
            return true;
        });
        const std::size_t count = X.size();
        for (int pad = 0; pad < 3; ++pad)
            X.push_back(0), Y.push_back(0);
        U.resize(count + 3), V.resize(count + 3);
        const __m256d av = _mm256_set1_pd(a), cub = _mm256_set1_pd(cubature), zig = _mm256_set1_pd(zigzag);
        const __m256d one = _mm256_set1_pd(1), two = _mm256_set1_pd(2), zero = _mm256_setzero_pd();
        std::size_t end = count;
        for (std::size_t k = 0; k < count; k += 4) {
            const __m256d x = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&X[k])));
            const __m256d y = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&Y[k])));
            const __m256d dx = _mm256_sub_pd(x, av);
            const __m256d d = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(y, y)));
            const __m256d u = _mm256_div_pd(
                _mm256_add_pd(av, _mm256_mul_pd(_mm256_sub_pd(one, _mm256_div_pd(_mm256_mul_pd(cub, y), d)),
                                                _mm256_sub_pd(_mm256_mul_pd(x, zig), av))),
                two);
            const __m256d v = _mm256_div_pd(
                _mm256_mul_pd(y, _mm256_sub_pd(one, _mm256_div_pd(_mm256_mul_pd(cub, dx), d))), two);
            _mm256_storeu_pd(&U[k], u), _mm256_storeu_pd(&V[k], v);
            const int foot = _mm256_movemask_pd(_mm256_cmp_pd(d, zero, _CMP_EQ_OQ));
            if (foot != 0) {
                end = std::min(count, k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(foot))));
                break;
            }
        }
        U.resize(end), V.resize(end);
    }
#endif
};

/// Where every rib puts a ring's points: row trunc(y0 + sY·(u·cos + v·sin) + 0.5) and column
/// trunc(x0 + sX·(v·cos − u·sin) + 0.5), the literal walk's operations in the same order.
struct TClamRibs {
    const double *Cos, *Sin;
    int Count;
    double X0, Y0, ScaleX, ScaleY;

    void Position(int rib, double u, double v, int& row, int& col) const {
        row = TruncToInt(Y0 + ScaleY * (u * Cos[rib] + v * Sin[rib]) + 0.5);
        col = TruncToInt(X0 + ScaleX * (v * Cos[rib] - u * Sin[rib]) + 0.5);
    }
};

#ifdef VT_LANES_AVX2
/// The rib positions of four points, as TClamRibs::Position forms them before truncating (the
/// 0.5 added); Place is true when all four lie within ±2^30, where truncating lanes is exact.
struct TRibLanes {
    __m256d X0, Y0, ScaleX, ScaleY, Half, Bound, AbsMask;
    [[gnu::target("avx2")]] explicit TRibLanes(const TClamRibs& ribs)
        : X0(_mm256_set1_pd(ribs.X0)), Y0(_mm256_set1_pd(ribs.Y0)), ScaleX(_mm256_set1_pd(ribs.ScaleX)),
          ScaleY(_mm256_set1_pd(ribs.ScaleY)), Half(_mm256_set1_pd(0.5)), Bound(_mm256_set1_pd(1 << 30)),
          AbsMask(_mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF))) {}
    [[gnu::target("avx2")]] bool Place(__m256d u, __m256d v, __m256d c, __m256d s, __m256d& row, __m256d& col) const {
        row = _mm256_add_pd(
            _mm256_add_pd(Y0, _mm256_mul_pd(ScaleY, _mm256_add_pd(_mm256_mul_pd(u, c), _mm256_mul_pd(v, s)))), Half);
        col = _mm256_add_pd(
            _mm256_add_pd(X0, _mm256_mul_pd(ScaleX, _mm256_sub_pd(_mm256_mul_pd(v, c), _mm256_mul_pd(u, s)))), Half);
        const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(row, AbsMask), Bound, _CMP_LT_OQ),
                                             _mm256_cmp_pd(_mm256_and_pd(col, AbsMask), Bound, _CMP_LT_OQ));
        return _mm256_movemask_pd(inside) == 0xF;
    }
};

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

/// Every rib's positions of a ring's points straight into the mask bits (no depth buffer): the
/// positions of VisitRibLanes and the window test and byte offsets of TFourBitPlotter, four
/// points at a time in the same lanes, without the round trip through memory between them.
[[gnu::target("avx2")]] void PlotRibBitsLanes(const TClamRibs& ribs, const TClamRingPoints& points,
                                              const TFourBitPlotter& plotter) {
    if (plotter.Columns == 0) return; // nothing can be set
    const int count = static_cast<int>(points.U.size());
    const TRibLanes lanes(ribs);
    const __m128i rowBelow = _mm_set1_epi32(plotter.RowOrigin - 1), rowEnd = _mm_set1_epi32(plotter.RowOrigin + plotter.Rows);
    const __m128i colBelow = _mm_set1_epi32(plotter.ColumnOrigin - 1),
                  colEnd = _mm_set1_epi32(plotter.ColumnOrigin + plotter.Columns);
    const __m128i rowOrigin = _mm_set1_epi32(plotter.RowOrigin), colOrigin = _mm_set1_epi32(plotter.ColumnOrigin);
    const __m128i stride = _mm_set1_epi32(plotter.Stride), seven = _mm_set1_epi32(7), one = _mm_set1_epi32(1);
    std::uint8_t* const bits = plotter.Bits;
    alignas(16) int rows[4], cols[4], offset[4], bit[4];
    for (int i = 0; i < ribs.Count; ++i) {
        const __m256d c = _mm256_set1_pd(ribs.Cos[i]), s = _mm256_set1_pd(ribs.Sin[i]);
        int k = 0;
        for (; k + 4 <= count; k += 4) {
            __m256d row, col;
            const bool inside = lanes.Place(_mm256_loadu_pd(&points.U[k]), _mm256_loadu_pd(&points.V[k]), c, s, row, col);
            __m128i r, q;
            if (inside) {
                r = _mm256_cvttpd_epi32(row), q = _mm256_cvttpd_epi32(col);
            } else {
                for (int l = 0; l < 4; ++l)
                    ribs.Position(i, points.U[k + l], points.V[k + l], rows[l], cols[l]);
                r = _mm_load_si128(reinterpret_cast<const __m128i*>(rows));
                q = _mm_load_si128(reinterpret_cast<const __m128i*>(cols));
            }
            const __m128i inWindow =
                _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(q, colBelow), _mm_cmpgt_epi32(colEnd, q)),
                              _mm_and_si128(_mm_cmpgt_epi32(r, rowBelow), _mm_cmpgt_epi32(rowEnd, r)));
            int plotted = avx2::BitsEpi32(inWindow);
            if (plotted == 0) continue;
            const __m128i cw = _mm_sub_epi32(q, colOrigin);
            _mm_store_si128(reinterpret_cast<__m128i*>(offset),
                            _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(r, rowOrigin), stride), _mm_srai_epi32(cw, 3)));
            _mm_store_si128(reinterpret_cast<__m128i*>(bit), _mm_sllv_epi32(one, _mm_and_si128(cw, seven)));
            for (; plotted != 0; plotted &= plotted - 1) {
                const int l = __builtin_ctz(static_cast<unsigned>(plotted));
                bits[offset[l]] |= static_cast<std::uint8_t>(bit[l]);
            }
        }
        const int rest = count - k;
        for (int l = 0; l < rest; ++l)
            ribs.Position(i, points.U[k + l], points.V[k + l], rows[l], cols[l]);
        if (rest > 0) plotter(rows, cols, rest);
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
    lens.PlotMaskRings(rings, [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        lens.SetRingDepth(ringState, start * start - rho * rho);
#ifdef VT_LANES_AVX2
        if (lanes && ringState.ZBuffer == nullptr && TFourBitPlotter::Fits(mask)) {
            TClamRingPoints ringPoints;
            ringPoints.Trace(rho, cosSector, cubature, zigzag);
            PlotRibBitsLanes(maskRibs, ringPoints, TFourBitPlotter(mask));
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
    });
    lens.ApplyRim();
}

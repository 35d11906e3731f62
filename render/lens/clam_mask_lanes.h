#pragma once
// A Clam ring's points in arrays and their rib positions in lanes, straight into
// the rim mask's bits; and the form for a ring between two plotted ones, which
// passes over the runs whose bits are all set already. Callers check
// avx2::HasAvx2() before any lane form, and avx512::HasAvx512() before asking
// for eight lanes (the same bits as four).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "render/lens/clam_ring.h"
#include "render/lens/lanes_avx2.h"
#include "render/lens/lanes_avx512.h"
#include "render/lens/mask_bit_lanes.h"
#include "render/lens/mask_cover.h"

/// An allocator whose resize leaves new elements unset (for arrays written whole before read).
template <class T> struct TUnsetAllocator : std::allocator<T> {
    template <class O> struct rebind { using other = TUnsetAllocator<O>; };
    TUnsetAllocator() = default;
    template <class O> TUnsetAllocator(const TUnsetAllocator<O>&) noexcept {}
    template <class O> void construct(O*) noexcept {}
    template <class O, class... A> void construct(O* p, A&&... a) {
        ::new (static_cast<void*>(p)) O(std::forward<A>(a)...);
    }
};

/// The (u, v) points of one ring, as WalkClamRing emits them, in arrays.
struct TClamRingPoints {
    /// Written whole by the walk before anything reads them: no zeroing on every ring.
    std::vector<int, TUnsetAllocator<int>> X, Y;
    std::vector<double, TUnsetAllocator<double>> U, V;

    void Trace(double ring, double cosSector, double cubature, double zigzag) {
#ifdef VT_LANES_AVX2
        if (avx2::HasAvx2()) return TraceLanes(ring, cosSector, cubature, zigzag);
#endif
        U.clear(), V.clear();
        WalkClamRing(ring, cosSector, cubature, zigzag,
                     [&](double u, double v) { U.push_back(u), V.push_back(v); });
    }

    /// The grid points of the ring's sector (x from the ring's radius down to a = cosSector·ring).
    void Walk(double ring, double a) {
        const int r = TruncToInt(ring + 0.5);
        if (r >= 0 && r < (1 << 24)) {
            X.resize(2 * static_cast<std::size_t>(r) + 2), Y.resize(X.size());
            const int count = WalkClamSector(r, a, X.data(), Y.data());
            X.resize(static_cast<std::size_t>(count)), Y.resize(static_cast<std::size_t>(count));
            return;
        }
        X.clear(), Y.clear();
        WalkQuarterCircle(r, [&](int x, int y) {
            if (x < a) return false;
            X.push_back(x), Y.push_back(y);
            return true;
        });
    }

#ifdef VT_LANES_AVX2
    /// The circle's grid points first, then their bending four at a time with WalkClamRing's
    /// operations; the ring ends before the first point at the sector's foot.
    [[gnu::target("avx2")]] void TraceLanes(double ring, double cosSector, double cubature, double zigzag) {
        const double a = cosSector * ring;
        Walk(ring, a);
        BendLanes(a, cubature, zigzag);
    }

    /// U and V of the points in X and Y, up to the first at the sector's foot.
    [[gnu::target("avx2")]] void BendLanes(double a, double cubature, double zigzag) {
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
                end =
                    std::min(count, k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(foot))));
                break;
            }
        }
        X.resize(count), Y.resize(count);
        U.resize(end), V.resize(end);
    }
#endif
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
    [[gnu::target("avx2")]] bool Place(__m256d u, __m256d v, __m256d c, __m256d s, __m256d& row,
                                       __m256d& col) const {
        row = _mm256_add_pd(
            _mm256_add_pd(Y0, _mm256_mul_pd(ScaleY, _mm256_add_pd(_mm256_mul_pd(u, c), _mm256_mul_pd(v, s)))),
            Half);
        col = _mm256_add_pd(
            _mm256_add_pd(X0, _mm256_mul_pd(ScaleX, _mm256_sub_pd(_mm256_mul_pd(v, c), _mm256_mul_pd(u, s)))),
            Half);
        const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(row, AbsMask), Bound, _CMP_LT_OQ),
                                             _mm256_cmp_pd(_mm256_and_pd(col, AbsMask), Bound, _CMP_LT_OQ));
        return _mm256_movemask_pd(inside) == 0xF;
    }
};

/// The truncated least and greatest of four positions.
[[gnu::target("avx2")]] inline void LaneExtremes(__m256d lanes, int& lo, int& hi) {
    const __m128d low = _mm256_castpd256_pd128(lanes), high = _mm256_extractf128_pd(lanes, 1);
    const __m128d least = _mm_min_pd(low, high), most = _mm_max_pd(low, high);
    lo = static_cast<int>(_mm_cvtsd_f64(_mm_min_sd(least, _mm_unpackhi_pd(least, least))));
    hi = static_cast<int>(_mm_cvtsd_f64(_mm_max_sd(most, _mm_unpackhi_pd(most, most))));
}

/// TClamRibs::Box of rib i with its four corners in lanes, positioned as Place does; corners
/// beyond Place's range take Box itself. Truncation is monotonic, so the truncated extremes
/// are the extremes of the truncations.
[[gnu::target("avx2")]] inline void BoxLanes(const TClamRibs& ribs, const TRibLanes& lanes, int i, double u0,
                                             double u1, double v0, double v1, int& row0, int& row1, int& col0,
                                             int& col1) {
    __m256d row, col;
    if (!lanes.Place(_mm256_setr_pd(u0, u0, u1, u1), _mm256_setr_pd(v0, v1, v0, v1),
                     _mm256_set1_pd(ribs.Cos[i]), _mm256_set1_pd(ribs.Sin[i]), row, col))
        return ribs.Box(i, u0, u1, v0, v1, row0, row1, col0, col1);
    LaneExtremes(row, row0, row1), LaneExtremes(col, col0, col1);
}

/// One rib's positions of a range of a ring's points straight into the mask bits (no depth
/// buffer): the positions of TRibLanes and the window test and byte offsets of
/// TFourBitPlotter, four points at a time in the same lanes, without the round trip through
/// memory between them.
struct TRibBitLanes {
    const TClamRibs& Ribs;
    const TFourBitPlotter& Plotter;
    TRibLanes Lanes;
    __m128i RowBelow, RowEnd, ColBelow, ColEnd, RowOrigin, ColOrigin, Stride;

    [[gnu::target("avx2")]] TRibBitLanes(const TClamRibs& ribs, const TFourBitPlotter& plotter)
        : Ribs(ribs), Plotter(plotter), Lanes(ribs), RowBelow(_mm_set1_epi32(plotter.RowOrigin - 1)),
          RowEnd(_mm_set1_epi32(plotter.RowOrigin + plotter.Rows)),
          ColBelow(_mm_set1_epi32(plotter.ColumnOrigin - 1)),
          ColEnd(_mm_set1_epi32(plotter.ColumnOrigin + plotter.Columns)),
          RowOrigin(_mm_set1_epi32(plotter.RowOrigin)), ColOrigin(_mm_set1_epi32(plotter.ColumnOrigin)),
          Stride(_mm_set1_epi32(plotter.Stride)) {}

    /// Rib i of points begin .. end - 1.
    [[gnu::target("avx2")]] void Plot(int i, const TClamRingPoints& points, int begin, int end) const {
        if (Plotter.Columns == 0) return; // nothing can be set
        const __m256d c = _mm256_set1_pd(Ribs.Cos[i]), s = _mm256_set1_pd(Ribs.Sin[i]);
        const __m128i seven = _mm_set1_epi32(7), one = _mm_set1_epi32(1);
        std::uint8_t* const bits = Plotter.Bits;
        alignas(16) int rows[4], cols[4], offset[4], bit[4];
        int k = begin;
        for (; k + 4 <= end; k += 4) {
            __m256d row, col;
            const bool inside =
                Lanes.Place(_mm256_loadu_pd(&points.U[k]), _mm256_loadu_pd(&points.V[k]), c, s, row, col);
            __m128i r, q;
            if (inside) {
                r = _mm256_cvttpd_epi32(row), q = _mm256_cvttpd_epi32(col);
            } else {
                for (int l = 0; l < 4; ++l)
                    Ribs.Position(i, points.U[k + l], points.V[k + l], rows[l], cols[l]);
                r = _mm_load_si128(reinterpret_cast<const __m128i*>(rows));
                q = _mm_load_si128(reinterpret_cast<const __m128i*>(cols));
            }
            const __m128i inWindow =
                _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(q, ColBelow), _mm_cmpgt_epi32(ColEnd, q)),
                              _mm_and_si128(_mm_cmpgt_epi32(r, RowBelow), _mm_cmpgt_epi32(RowEnd, r)));
            int plotted = avx2::BitsEpi32(inWindow);
            if (plotted == 0) continue;
            const __m128i cw = _mm_sub_epi32(q, ColOrigin);
            _mm_store_si128(
                reinterpret_cast<__m128i*>(offset),
                _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(r, RowOrigin), Stride), _mm_srai_epi32(cw, 3)));
            _mm_store_si128(reinterpret_cast<__m128i*>(bit), _mm_sllv_epi32(one, _mm_and_si128(cw, seven)));
            for (; plotted != 0; plotted &= plotted - 1) {
                const int l = __builtin_ctz(static_cast<unsigned>(plotted));
                bits[offset[l]] |= static_cast<std::uint8_t>(bit[l]);
            }
        }
        const int rest = end - k;
        for (int l = 0; l < rest; ++l)
            Ribs.Position(i, points.U[k + l], points.V[k + l], rows[l], cols[l]);
        if (rest > 0) Plotter(rows, cols, rest);
    }

    /// Every rib of every point.
    [[gnu::target("avx2")]] void PlotAll(const TClamRingPoints& points) const {
        const int count = static_cast<int>(points.U.size());
        for (int i = 0; i < Ribs.Count; ++i)
            Plot(i, points, 0, count);
    }
};

#ifdef VT_LANES_AVX512
// GCC 12's unmasked AVX-512 intrinsics pass self-initialised registers (see lanes_avx512.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
/// TRibBitLanes eight points at a time: every lane does the same operations, so the same
/// bits are set; a range's last points (fewer than eight) take the four-lane form.
struct TRibBitLanes8 {
    const TRibBitLanes& Four;
    __m512d X0, Y0, ScaleX, ScaleY, Half, Bound;
    __m256i RowBelow, RowEnd, ColBelow, ColEnd, RowOrigin, ColOrigin, Stride;

    [[VT_TARGET_AVX512]] explicit TRibBitLanes8(const TRibBitLanes& four)
        : Four(four), X0(_mm512_set1_pd(four.Ribs.X0)), Y0(_mm512_set1_pd(four.Ribs.Y0)),
          ScaleX(_mm512_set1_pd(four.Ribs.ScaleX)), ScaleY(_mm512_set1_pd(four.Ribs.ScaleY)),
          Half(_mm512_set1_pd(0.5)), Bound(_mm512_set1_pd(1 << 30)),
          RowBelow(_mm256_set1_epi32(four.Plotter.RowOrigin - 1)),
          RowEnd(_mm256_set1_epi32(four.Plotter.RowOrigin + four.Plotter.Rows)),
          ColBelow(_mm256_set1_epi32(four.Plotter.ColumnOrigin - 1)),
          ColEnd(_mm256_set1_epi32(four.Plotter.ColumnOrigin + four.Plotter.Columns)),
          RowOrigin(_mm256_set1_epi32(four.Plotter.RowOrigin)),
          ColOrigin(_mm256_set1_epi32(four.Plotter.ColumnOrigin)),
          Stride(_mm256_set1_epi32(four.Plotter.Stride)) {}

    /// The byte offsets and bits of rib i of the eight points from k, whose u and v are given;
    /// returns the lanes that fall in the window.
    [[VT_TARGET_AVX512, gnu::always_inline]] int Place(int i, const TClamRingPoints& points, int k, __m512d u,
                                                       __m512d v, int* offset, int* bit) const {
        const TClamRibs& ribs = Four.Ribs;
        const __m512d c = _mm512_set1_pd(ribs.Cos[i]), s = _mm512_set1_pd(ribs.Sin[i]);
        const __m256i seven = _mm256_set1_epi32(7), one = _mm256_set1_epi32(1);
        alignas(32) int rows[8], cols[8];
        const __m512d row = _mm512_add_pd(
            _mm512_add_pd(Y0, _mm512_mul_pd(ScaleY, _mm512_add_pd(_mm512_mul_pd(u, c), _mm512_mul_pd(v, s)))),
            Half);
        const __m512d col = _mm512_add_pd(
            _mm512_add_pd(X0, _mm512_mul_pd(ScaleX, _mm512_sub_pd(_mm512_mul_pd(v, c), _mm512_mul_pd(u, s)))),
            Half);
        const __mmask8 inside = _mm512_cmp_pd_mask(_mm512_abs_pd(row), Bound, _CMP_LT_OQ) &
                                _mm512_cmp_pd_mask(_mm512_abs_pd(col), Bound, _CMP_LT_OQ);
        __m256i r, q;
        if (inside == 0xFF) {
            r = _mm512_cvttpd_epi32(row), q = _mm512_cvttpd_epi32(col);
        } else {
            for (int l = 0; l < 8; ++l)
                ribs.Position(i, points.U[k + l], points.V[k + l], rows[l], cols[l]);
            r = _mm256_load_si256(reinterpret_cast<const __m256i*>(rows));
            q = _mm256_load_si256(reinterpret_cast<const __m256i*>(cols));
        }
        const __m256i inWindow = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(q, ColBelow), _mm256_cmpgt_epi32(ColEnd, q)),
            _mm256_and_si256(_mm256_cmpgt_epi32(r, RowBelow), _mm256_cmpgt_epi32(RowEnd, r)));
        int plotted = _mm256_movemask_ps(_mm256_castsi256_ps(inWindow));
        if (plotted == 0) return 0;
        const __m256i cw = _mm256_sub_epi32(q, ColOrigin);
        _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                           _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(r, RowOrigin), Stride),
                                            _mm256_srai_epi32(cw, 3)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(bit),
                           _mm256_sllv_epi32(one, _mm256_and_si256(cw, seven)));
        return plotted;
    }

    /// Or-s the bits of the lanes in `plotted` into their bytes.
    [[gnu::always_inline]] void OrBits(const int* offset, const int* bit, int plotted) const {
        std::uint8_t* const bits = Four.Plotter.Bits;
        for (; plotted != 0; plotted &= plotted - 1) {
            const int l = __builtin_ctz(static_cast<unsigned>(plotted));
            bits[offset[l]] |= static_cast<std::uint8_t>(bit[l]);
        }
    }

    /// Rib i of points begin .. end - 1.
    [[VT_TARGET_AVX512]] void Plot(int i, const TClamRingPoints& points, int begin, int end) const {
        if (Four.Plotter.Columns == 0) return;
        int k = begin;
        alignas(32) int offset[8], bit[8];
        for (; k + 8 <= end; k += 8)
            OrBits(offset, bit,
                   Place(i, points, k, _mm512_loadu_pd(&points.U[k]), _mm512_loadu_pd(&points.V[k]), offset,
                         bit));
        if (k < end) Four.Plot(i, points, k, end);
    }

    /// Every rib of every point, eight points at a time for all ribs.
    [[VT_TARGET_AVX512]] void PlotAll(const TClamRingPoints& points) const {
        if (Four.Plotter.Columns == 0) return;
        const int count = static_cast<int>(points.U.size());
        constexpr int kRibBlock = 8;
        alignas(32) int offset[kRibBlock][8], bit[kRibBlock][8], plotted[kRibBlock];
        int k = 0;
        for (; k + 8 <= count; k += 8) {
            const __m512d u = _mm512_loadu_pd(&points.U[k]), v = _mm512_loadu_pd(&points.V[k]);
            // A block of ribs placed before any is written: the scalar reads of the lanes
            // come well after their vector stores.
            for (int i0 = 0; i0 < Four.Ribs.Count; i0 += kRibBlock) {
                const int i1 = std::min(Four.Ribs.Count, i0 + kRibBlock);
                for (int i = i0; i < i1; ++i)
                    plotted[i - i0] = Place(i, points, k, u, v, offset[i - i0], bit[i - i0]);
                for (int i = i0; i < i1; ++i)
                    OrBits(offset[i - i0], bit[i - i0], plotted[i - i0]);
            }
        }
        if (k < count)
            for (int i = 0; i < Four.Ribs.Count; ++i)
                Four.Plot(i, points, k, count);
    }
};
#pragma GCC diagnostic pop
#endif

/// plot(lanes) with the four-lane form, or the eight-lane one when `octets`.
template <class PlotWith>
[[gnu::target("avx2")]] void WithRibBitLanes(const TClamRibs& ribs, const TFourBitPlotter& plotter,
                                             bool octets, PlotWith&& plot) {
    const TRibBitLanes four(ribs, plotter);
#ifdef VT_LANES_AVX512
    if (octets) return plot(TRibBitLanes8(four));
#endif
    (void)octets;
    plot(four);
}

/// Every rib's positions of a ring's points straight into the mask bits (no depth buffer).
[[gnu::target("avx2")]] inline void PlotRibBitsLanes(const TClamRibs& ribs, const TClamRingPoints& points,
                                                     const TFourBitPlotter& plotter, bool octets = false) {
    WithRibBitLanes(ribs, plotter, octets, [&](const auto& lanes) { lanes.PlotAll(points); });
}

/// Points per run that a ring between two plotted ones bounds at once: long, since the cover
/// answers a box in the filled inside from its block flags whatever its size. A rib whose box
/// is not covered tries the run again in parts of kCoverPart points.
constexpr int kCoverRun = 128, kCoverPart = 16;

/// A mask ring between two plotted ones (no depth buffer), with the ribs finite: each run of
/// its points is bounded, and a rib is plotted only over the runs (or parts of runs) whose box
/// `cover` does not find set; runs no rib needs are not even bent. Along the walk x never
/// rises and y never falls, so a run's first and last points bound its x and y. A run that
/// cannot be bounded is plotted whole for every rib.
[[gnu::target("avx2")]] inline void PlotCoveredRibBitsLanes(const TClamRibs& ribs, TClamRingPoints& points,
                                                            double ring, double cosSector, double cubature,
                                                            double zigzag, const TFourBitPlotter& plotter,
                                                            const TMaskCover& cover, bool octets = false) {
    const double a = cosSector * ring;
    points.Walk(ring, a);
    auto &X = points.X, &Y = points.Y;
    const int count = static_cast<int>(X.size());
    struct TSpan {
        int Rib, Begin, End; // points Begin .. End - 1 after the kept runs close up
    };
    std::vector<TSpan> spans;
    const TRibLanes ribLanes(ribs);
    const auto boxCovered = [&](int i, double u0, double u1, double v0, double v1) {
        int row0, row1, col0, col1;
        BoxLanes(ribs, ribLanes, i, u0, u1, v0, v1, row0, row1, col0, col1);
        return cover.Covered(row0, row1, col0, col1);
    };
    int kept = 0;
    for (int k0 = 0; k0 < count; k0 += kCoverRun) {
        const int k1 = std::min(count, k0 + kCoverRun) - 1, shift = kept - k0;
        const std::size_t before = spans.size();
        double u0, u1, v0, v1;
        if (!BoundClamBend(a, cubature, zigzag, X[k1], X[k0], Y[k0], Y[k1], u0, u1, v0, v1)) {
            for (int i = 0; i < ribs.Count; ++i)
                spans.push_back({i, k0 + shift, k1 + 1 + shift});
        } else {
            for (int i = 0; i < ribs.Count; ++i) {
                if (boxCovered(i, u0, u1, v0, v1)) continue;
                for (int p0 = k0; p0 <= k1; p0 += kCoverPart) {
                    const int p1 = std::min(k1, p0 + kCoverPart - 1);
                    double pu0, pu1, pv0, pv1;
                    if (p1 - p0 < k1 - k0 &&
                        BoundClamBend(a, cubature, zigzag, X[p1], X[p0], Y[p0], Y[p1], pu0, pu1, pv0, pv1) &&
                        boxCovered(i, pu0, pu1, pv0, pv1))
                        continue;
                    // Neighbouring parts of one rib join into one span.
                    if (spans.size() > before && spans.back().Rib == i && spans.back().End == p0 + shift)
                        spans.back().End = p1 + 1 + shift;
                    else
                        spans.push_back({i, p0 + shift, p1 + 1 + shift});
                }
            }
        }
        if (spans.size() == before) continue;
        // Kept runs close up in order: a foot point, never passed over, still ends the ring.
        if (shift != 0) {
            std::copy(X.begin() + k0, X.begin() + k1 + 1, X.begin() + kept);
            std::copy(Y.begin() + k0, Y.begin() + k1 + 1, Y.begin() + kept);
        }
        kept += k1 + 1 - k0;
    }
    if (kept == 0) return;
    X.resize(static_cast<std::size_t>(kept)), Y.resize(static_cast<std::size_t>(kept));
    points.BendLanes(a, cubature, zigzag);
    const int bent = static_cast<int>(points.U.size());
    WithRibBitLanes(ribs, plotter, octets, [&](const auto& lanes) {
        for (const TSpan& span : spans)
            if (span.Begin < bent) lanes.Plot(span.Rib, points, span.Begin, std::min(span.End, bent));
    });
}
#endif

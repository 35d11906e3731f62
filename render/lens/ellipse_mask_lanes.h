#pragma once
// The walk of a (non-circular) ellipse ring eight grid columns, or rows, at a
// time, for its rim mask and its refraction notes. A squeezed or turned
// Ellipse or Torus has no shortcut for its middle mask rings, so every ring is
// walked, and each column costs a square root and two divisions: in AVX-512
// lanes these cost about what one column's do alone. Every lane does the
// scalar walk's operations in their order (no contraction: the build forbids
// it), so each point lands on the same pixel or sub-pixel; the points then go
// one by one to the mask or the note map, where the order within a ring is
// free (bits are only or-ed, and every note of a ring is the same).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "render/lens/lanes_avx512.h"
#include "render/lens/deferred_refraction.h"
#include "render/lens/mask_plotter.h"
#include "render/lens/primitives.h"

#ifdef VT_LANES_AVX512
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace avx512 {

/// Sub-pixels trunc((g + c) / 2) of eight whole grid coordinates g held as doubles (exact: the
/// sum is below 2^53, halving is exact, and the conversion truncates toward zero).
[[VT_TARGET_AVX512]] inline __m256i HalveGrid8(__m512d g, long long c) {
    return _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_add_pd(g, _mm512_set1_pd(static_cast<double>(c))),
                                             _mm512_set1_pd(0.5)));
}

/// RoundGrid in eight lanes: floor(v + 0.5).
[[VT_TARGET_AVX512]] inline __m512d RoundGrid8(__m512d v) {
    return _mm512_roundscale_pd(_mm512_add_pd(v, _mm512_set1_pd(0.5)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

/// One branch of eight columns (rows): the points (along, RoundGrid(across)) where `kept` and,
/// for lanes not on the axis, (-along, RoundGrid(-across)), as sub-pixel rows and columns to
/// sink(rows, cols, lanes).
template <class Sink>
[[VT_TARGET_AVX512]] inline void EllipseBranch8(__mmask8 kept, __mmask8 offAxis, __m512d along, __m512d across,
                                                bool columns, long long centerX, long long centerY, Sink& sink) {
    if (kept == 0) return;
    const __m512d sign = _mm512_set1_pd(-0.0);
    const long long cAlong = columns ? centerX : centerY, cAcross = columns ? centerY : centerX;
    const __m256i a = HalveGrid8(along, cAlong), b = HalveGrid8(RoundGrid8(across), cAcross);
    const __m256i mirroredA = HalveGrid8(_mm512_xor_pd(along, sign), cAlong);
    const __m256i mirroredB = HalveGrid8(RoundGrid8(_mm512_xor_pd(across, sign)), cAcross);
    if (columns) {
        sink(b, a, kept);
        sink(mirroredB, mirroredA, static_cast<__mmask8>(kept & offAxis));
    } else {
        sink(a, b, kept);
        sink(mirroredA, mirroredB, static_cast<__mmask8>(kept & offAxis));
    }
}

/// Mask bits of eight points at once: the window test, byte places and bits in lanes, then
/// one or per point inside (TMaskBits::Plot's arithmetic, lane by lane).
struct TMaskLanePlot {
    TMaskBits::TFields Mask;

    explicit TMaskLanePlot(const TMaskTarget& mask) : Mask(TMaskBits(mask).Fields()) {}

    [[VT_TARGET_AVX512]] void operator()(__m256i rows, __m256i cols, __mmask8 lanes) const {
        const __m256i r = _mm256_sub_epi32(rows, _mm256_set1_epi32(static_cast<int>(Mask.RowOrigin)));
        const __m256i c = _mm256_sub_epi32(cols, _mm256_set1_epi32(static_cast<int>(Mask.ColumnOrigin)));
        const __mmask8 inside = lanes &
                                _mm256_cmplt_epu32_mask(c, _mm256_set1_epi32(static_cast<int>(Mask.Columns))) &
                                _mm256_cmplt_epu32_mask(r, _mm256_set1_epi32(static_cast<int>(Mask.Rows)));
        if (inside == 0) return;
        alignas(64) long long offset[8];
        alignas(32) int bit[8];
        _mm512_store_si512(offset, _mm512_add_epi64(_mm512_mullo_epi64(_mm512_cvtepu32_epi64(r), _mm512_set1_epi64(Mask.Stride)),
                                                    _mm512_cvtepu32_epi64(_mm256_srli_epi32(c, 3))));
        _mm256_store_si256(reinterpret_cast<__m256i*>(bit),
                           _mm256_sllv_epi32(_mm256_set1_epi32(1), _mm256_and_si256(c, _mm256_set1_epi32(7))));
        std::uint8_t* __restrict bits = Mask.Bits;
        for (unsigned m = inside; m != 0; m &= m - 1) {
            const int l = __builtin_ctz(m);
            bits[offset[l]] |= static_cast<std::uint8_t>(bit[l]);
        }
    }
};

/// Refraction notes of eight points at once: the window tests and the map places in lanes,
/// then one store per point inside. `Notes` is the output clipped to the box: the caller made
/// sure every point in the output lies in the box, and the map is never written beside it.
struct TNoteLanes {
    std::int32_t* Map;
    std::int32_t Ring;
    TNoteWindow Box, Notes;

    [[VT_TARGET_AVX512]] void operator()(__m256i rows, __m256i cols, __mmask8 lanes) const {
        const __mmask8 inside = lanes & _mm256_cmpge_epi32_mask(cols, _mm256_set1_epi32(Notes.X0)) &
                                _mm256_cmplt_epi32_mask(cols, _mm256_set1_epi32(Notes.X1)) &
                                _mm256_cmpge_epi32_mask(rows, _mm256_set1_epi32(Notes.Y0)) &
                                _mm256_cmplt_epi32_mask(rows, _mm256_set1_epi32(Notes.Y1));
        if (inside == 0) return;
        const __m512i row = _mm512_cvtepi32_epi64(_mm256_sub_epi32(rows, _mm256_set1_epi32(Box.Y0)));
        const __m512i column = _mm512_cvtepi32_epi64(_mm256_sub_epi32(cols, _mm256_set1_epi32(Box.X0)));
        alignas(64) long long offset[8];
        _mm512_store_si512(offset, _mm512_add_epi64(_mm512_mullo_epi64(row, _mm512_set1_epi64(Box.X1 - Box.X0)), column));
        std::int32_t* __restrict notes = Map;
        for (unsigned m = inside; m != 0; m &= m - 1)
            notes[offset[__builtin_ctz(m)]] = Ring;
    }
};

/// Where the points of a walk go: sub-pixels (or pixels) x0 .. x1, y0 .. y1 (inclusive).
struct TLandingWindow {
    long long X0, X1, Y0, Y1;
};

/// The grid columns (rows) g of a walk about centre c whose points may land in sub-pixels
/// lo .. hi: trunc((g + c) / 2) = s takes g + c only from 2s - 1 .. 2s + 1.
inline void LandingGrid(long long lo, long long hi, long long c, long long& g0, long long& g1) {
    g0 = 2 * lo - 1 - c, g1 = 2 * hi + 1 - c;
}

/// The columns x = 0 .. last of a walk whose point at x or at -x may land in grid range
/// g0 .. g1, as up to two disjoint ranges in rising order; returns how many.
inline int WalkedColumns(long long last, long long g0, long long g1, long long (&ranges)[2][2]) {
    long long a0 = std::max(0LL, g0), a1 = std::min(last, g1);   // x itself lands
    long long b0 = std::max(0LL, -g1), b1 = std::min(last, -g0); // -x lands
    if (a0 > a1) std::swap(a0, b0), std::swap(a1, b1);
    if (a0 > a1) return 0;
    if (b0 > b1) {
        ranges[0][0] = a0, ranges[0][1] = a1;
        return 1;
    }
    if (b0 < a0) std::swap(a0, b0), std::swap(a1, b1);
    if (b0 <= a1 + 1) {
        ranges[0][0] = a0, ranges[0][1] = std::max(a1, b1);
        return 1;
    }
    ranges[0][0] = a0, ranges[0][1] = a1, ranges[1][0] = b0, ranges[1][1] = b1;
    return 2;
}

/// One of the two walks of WalkEllipseLanes8: for each walked grid line t (a column when
/// `columns`, with p = A and q = C; a row, with p = C and q = A) the crossings
/// s = (-B·t ∓ root) / 2q, root = sqrt(max(0, B·B·t·t - 4q·(p·t·t - F))), kept where
/// |B·t + 2q·s| >= overlap·|2p·t + B·s|. For the column walk that is the scalar walk's
/// gy and gx, for the row walk its gx and gy: the same products, summed the other way round,
/// and a sum of two doubles does not depend on their order.
template <class Sink>
[[VT_TARGET_AVX512]] inline void WalkCrossings8(bool columns, double p, double q, double B, double F, double extent,
                                                long long centerX, long long centerY, double octantOverlap,
                                                long long g0, long long g1, Sink& sink) {
    const __m512d zero = _mm512_setzero_pd(), sign = _mm512_set1_pd(-0.0);
    const __m512d overlap = _mm512_set1_pd(octantOverlap);
    const __m512d pv = _mm512_set1_pd(p), b = _mm512_set1_pd(B), f = _mm512_set1_pd(F);
    const __m512d bb = _mm512_mul_pd(b, b), minusB = _mm512_set1_pd(-B);
    const __m512d twoP = _mm512_set1_pd(2 * p), twoQ = _mm512_set1_pd(2 * q), fourQ = _mm512_set1_pd(4 * q);
    const __m512i step = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    long long ranges[2][2];
    const int count = WalkedColumns(static_cast<long long>(std::floor(extent)), g0, g1, ranges);
    for (int range = 0; range < count; ++range)
        for (long long t = ranges[range][0], last = ranges[range][1]; t <= last; t += 8) {
            const __mmask8 lanes = last - t >= 7 ? 0xFF : static_cast<__mmask8>((1u << (last - t + 1)) - 1);
            const __m512d td = _mm512_cvtepi64_pd(_mm512_add_epi64(_mm512_set1_epi64(t), step));
            const __m512d inner = _mm512_sub_pd(_mm512_mul_pd(_mm512_mul_pd(pv, td), td), f);
            const __m512d v = _mm512_sub_pd(_mm512_mul_pd(_mm512_mul_pd(bb, td), td), _mm512_mul_pd(fourQ, inner));
            const __m512d root = _mm512_sqrt_pd(_mm512_max_pd(v, zero));
            const __m512d bt = _mm512_mul_pd(minusB, td);
            const __m512d first = _mm512_div_pd(_mm512_sub_pd(bt, root), twoQ);
            const __m512d second = _mm512_div_pd(_mm512_add_pd(bt, root), twoQ);
            const __m512d alongBase = _mm512_mul_pd(twoP, td), acrossBase = _mm512_mul_pd(b, td);
            const __mmask8 offAxis = t == 0 ? 0xFE : 0xFF; // line 0 is its own mirror
            for (const __m512d s : {first, second}) {
                const __m512d along = _mm512_add_pd(alongBase, _mm512_mul_pd(b, s));
                const __m512d across = _mm512_add_pd(acrossBase, _mm512_mul_pd(twoQ, s));
                const __mmask8 kept =
                    lanes & _mm512_cmp_pd_mask(_mm512_andnot_pd(sign, across),
                                               _mm512_mul_pd(overlap, _mm512_andnot_pd(sign, along)), _CMP_GE_OQ);
                EllipseBranch8(kept, offAxis, td, s, columns, centerX, centerY, sink);
            }
        }
}

/// The points of WalkEllipseMaskSymmetric (see outlines.cpp) in eight lanes, the column walk
/// and then the row walk, as sub-pixels trunc((g + centre) / 2) to sink(rows, cols, lanes);
/// octantOverlap is its kOctantOverlap. Columns (rows) of the walk none of whose points can
/// land in `window` are passed over: the sink would drop their points.
template <class Sink>
[[VT_TARGET_AVX512]] inline void WalkEllipseLanes8(long long centerX, long long centerY, double A, double B,
                                                   double C, double F, double xMax, double yMax,
                                                   double octantOverlap, const TLandingWindow& window,
                                                   Sink&& sink) {
    long long g0, g1;
    LandingGrid(window.X0, window.X1, centerX, g0, g1);
    WalkCrossings8(true, A, C, B, F, xMax, centerX, centerY, octantOverlap, g0, g1, sink);
    LandingGrid(window.Y0, window.Y1, centerY, g0, g1);
    WalkCrossings8(false, C, A, B, F, yMax, centerX, centerY, octantOverlap, g0, g1, sink);
}

/// WalkEllipseMaskBits (see outlines.cpp) in eight lanes, into `mask`.
[[VT_TARGET_AVX512]] inline void WalkEllipseMaskBits8(const TMaskTarget& mask, long long centerX, long long centerY,
                                                      double A, double B, double C, double F, double xMax,
                                                      double yMax, double octantOverlap) {
    const long long firstColumn = 8LL * mask.ByteOrigin;
    const TLandingWindow window{firstColumn, firstColumn + 8LL * mask.Stride - 1, mask.RowOrigin,
                                static_cast<long long>(mask.RowOrigin) + mask.Rows - 1};
    WalkEllipseLanes8(centerX, centerY, A, B, C, F, xMax, yMax, octantOverlap, window, TMaskLanePlot(mask));
}

} // namespace avx512

#pragma GCC diagnostic pop
#endif

#pragma once
// Four-lane AVX2 forms of the bilinear taps and the byte clamp, shared by the
// lens and facet span paths. Every lane does the operations of the scalar
// kernel in the same order (no fused or reassociated arithmetic), so a lane
// gives the scalar bits. Callers check HasAvx2() before using any of them.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

#define VT_LANES_AVX2 1

namespace avx2 {

inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Lane masks: bit l of an int stands for lane l.
[[gnu::target("avx2")]] inline __m256d LanesPd(int bits) {
    const __m256i bit = _mm256_setr_epi64x(1, 2, 4, 8);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(bits), bit), bit));
}
[[gnu::target("avx2")]] inline __m128i LanesEpi32(int bits) {
    const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), bit), bit);
}
[[gnu::target("avx2")]] inline int BitsEpi32(__m128i mask) {
    return _mm_movemask_ps(_mm_castsi128_ps(mask));
}

/// ClampByte of four doubles: NaN and anything not above 0 give 0, 255 and above 255.
/// The lanes whose position (x, y) lies in the window rectangle x0 <= x < x1, y0 <= y < y1,
/// as a movemask (false for NaN, as the scalar comparisons are).
[[gnu::target("avx2")]] inline int InsideRectLanes(__m256d x, __m256d y, double x0, double y0, double x1,
                                                    double y1) {
    const __m256d inside = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(_mm256_set1_pd(x0), x, _CMP_LE_OQ),
                      _mm256_cmp_pd(x, _mm256_set1_pd(x1), _CMP_LT_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(_mm256_set1_pd(y0), y, _CMP_LE_OQ),
                      _mm256_cmp_pd(y, _mm256_set1_pd(y1), _CMP_LT_OQ)));
    return _mm256_movemask_pd(inside);
}

[[gnu::target("avx2")]] inline __m128i ClampBytes(__m256d v) {
    v = _mm256_max_pd(v, _mm256_setzero_pd()); // a NaN lane takes the second operand, 0
    v = _mm256_min_pd(v, _mm256_set1_pd(255));
    return _mm256_cvttpd_epi32(v);
}

[[gnu::target("avx2")]] inline __m256d ChannelPd(__m128i pixels, int channel) {
    return _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pixels, 8 * channel), _mm_set1_epi32(0xFF)));
}

/// Four pixels at byte offsets row·stride + 4·column.
[[gnu::target("avx2")]] inline __m128i Gather(const std::uint8_t* pixels, int stride, __m128i column, __m128i row) {
    const __m256i offset =
        _mm256_add_epi64(_mm256_mul_epu32(_mm256_cvtepi32_epi64(row), _mm256_set1_epi64x(stride)),
                         _mm256_slli_epi64(_mm256_cvtepi32_epi64(column), 2));
    return _mm256_i64gather_epi32(reinterpret_cast<const int*>(pixels), offset, 1);
}

/// Four doubles base[index]; the masked form, whose unused source operand is defined.
[[gnu::target("avx2")]] inline __m256d GatherPd(const double* base, __m128i index) {
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, index,
                                    _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
}

/// The bilinear neighbourhood of four positions (in range: the top-left neighbour is the
/// truncated position) and its weighted value per channel, as BilinearTaps and TapValue.
struct TTaps4 {
    __m256d W00, W10, W01, W11;
    __m128i P00, P10, P01, P11;
};

/// The weights of the neighbourhoods of four positions.
[[gnu::target("avx2")]] inline void TapWeights(TTaps4& t, __m256d x, __m256d y) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d tx = _mm256_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d ty = _mm256_round_pd(y, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d fx = _mm256_andnot_pd(sign, _mm256_sub_pd(x, tx));
    const __m256d fy = _mm256_andnot_pd(sign, _mm256_sub_pd(y, ty));
    const __m256d one = _mm256_set1_pd(1), two = _mm256_set1_pd(2);
    const __m256d s00 = _mm256_sub_pd(_mm256_sub_pd(two, fx), fy);
    const __m256d s10 = _mm256_sub_pd(_mm256_add_pd(one, fx), fy);
    const __m256d s01 = _mm256_add_pd(_mm256_sub_pd(one, fx), fy);
    const __m256d s11 = _mm256_add_pd(fx, fy);
    t.W00 = _mm256_mul_pd(s00, s00);
    t.W10 = _mm256_mul_pd(s10, s10);
    t.W01 = _mm256_mul_pd(s01, s01);
    t.W11 = _mm256_mul_pd(s11, s11);
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(t.W00, t.W10), t.W01), t.W11);
    // The scalar taps divide unless the sum is 0 or 1. Dividing by 1 is exact, and the sum is
    // never 0: s00 + s11 = 2 up to a rounding, so one of the two squares is about 1 or more
    // (a NaN position gives NaN either way). So every lane divides.
    t.W00 = _mm256_div_pd(t.W00, sum);
    t.W10 = _mm256_div_pd(t.W10, sum);
    t.W01 = _mm256_div_pd(t.W01, sum);
    t.W11 = _mm256_div_pd(t.W11, sum);
}

[[gnu::target("avx2")]] inline TTaps4 Taps(const std::uint8_t* pixels, int stride, int lastColumn, int lastRow,
                                            __m256d x, __m256d y, __m128i column, __m128i row, __m128i p00) {
    TTaps4 t;
    TapWeights(t, x, y);
    const __m128i column1 = _mm_min_epi32(_mm_add_epi32(column, _mm_set1_epi32(1)), _mm_set1_epi32(lastColumn));
    const __m128i row1 = _mm_min_epi32(_mm_add_epi32(row, _mm_set1_epi32(1)), _mm_set1_epi32(lastRow));
    t.P00 = p00;
    t.P10 = Gather(pixels, stride, column1, row);
    t.P01 = Gather(pixels, stride, column, row1);
    t.P11 = Gather(pixels, stride, column1, row1);
    return t;
}

/// Taps with each row's two neighbours read in one 8-byte load, where no lane sits in the
/// last column (whose right neighbour is itself).
[[gnu::target("avx2")]] inline TTaps4 PairTaps(const std::uint8_t* pixels, int stride, int lastColumn, int lastRow,
                                                __m256d x, __m256d y, __m128i column, __m128i row) {
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(column, _mm_set1_epi32(lastColumn))) != 0)
        return Taps(pixels, stride, lastColumn, lastRow, x, y, column, row, Gather(pixels, stride, column, row));
    TTaps4 t;
    TapWeights(t, x, y);
    const __m128i row1 = _mm_min_epi32(_mm_add_epi32(row, _mm_set1_epi32(1)), _mm_set1_epi32(lastRow));
    const __m256i columnBytes = _mm256_slli_epi64(_mm256_cvtepi32_epi64(column), 2);
    const __m256i strideWide = _mm256_set1_epi64x(stride);
    const auto* base = reinterpret_cast<const long long*>(pixels);
    const __m256i top = _mm256_i64gather_epi64(
        base, _mm256_add_epi64(_mm256_mul_epu32(_mm256_cvtepi32_epi64(row), strideWide), columnBytes), 1);
    const __m256i bottom = _mm256_i64gather_epi64(
        base, _mm256_add_epi64(_mm256_mul_epu32(_mm256_cvtepi32_epi64(row1), strideWide), columnBytes), 1);
    const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7); // left pixels, then right ones
    const __m256i topSplit = _mm256_permutevar8x32_epi32(top, split);
    const __m256i bottomSplit = _mm256_permutevar8x32_epi32(bottom, split);
    t.P00 = _mm256_castsi256_si128(topSplit), t.P10 = _mm256_extracti128_si256(topSplit, 1);
    t.P01 = _mm256_castsi256_si128(bottomSplit), t.P11 = _mm256_extracti128_si256(bottomSplit, 1);
    return t;
}

/// The weighted sum of one channel over the neighbourhood, before truncation.
[[gnu::target("avx2")]] inline __m256d TapValue(const TTaps4& t, int channel) {
    return _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(t.W00, ChannelPd(t.P00, channel)),
                                    _mm256_mul_pd(t.W10, ChannelPd(t.P10, channel))),
                      _mm256_mul_pd(t.W01, ChannelPd(t.P01, channel))),
        _mm256_mul_pd(t.W11, ChannelPd(t.P11, channel)));
}

[[gnu::target("avx2")]] inline __m128i TapBytes(const TTaps4& t, int channel) {
    return ClampBytes(TapValue(t, channel));
}

} // namespace avx2

#endif

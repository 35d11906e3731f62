#pragma once
// Eight-lane AVX-512 forms of the bilinear taps and the byte clamp. Every lane
// does the operations of the four-lane forms (lanes_avx2.h) in the same order,
// so a lane gives the same bits; only the instruction count per pixel halves.
// Callers check HasAvx512() before using any of them.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#define VT_LANES_AVX512 1

// GCC 12's AVX-512 intrinsics pass self-initialised "undefined" registers as the unused
// operands of their unmasked forms, which -Wmaybe-uninitialized reports where they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#define VT_TARGET_AVX512 gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx2")

namespace avx512 {

inline bool HasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    return has;
}

[[VT_TARGET_AVX512]] inline __m256i ClampBytes8(__m512d v) {
    v = _mm512_max_pd(v, _mm512_setzero_pd()); // a NaN lane takes the second operand, 0
    v = _mm512_min_pd(v, _mm512_set1_pd(255));
    return _mm512_cvttpd_epi32(v);
}

[[VT_TARGET_AVX512]] inline __m512d ChannelPd8(__m256i pixels, int channel) {
    return _mm512_cvtepi32_pd(_mm256_and_si256(_mm256_srli_epi32(pixels, 8 * channel), _mm256_set1_epi32(0xFF)));
}

[[VT_TARGET_AVX512]] inline __m512i PixelOffsets8(int stride, __m256i column, __m256i row) {
    return _mm512_add_epi64(_mm512_mul_epu32(_mm512_cvtepi32_epi64(row), _mm512_set1_epi64(stride)),
                            _mm512_slli_epi64(_mm512_cvtepi32_epi64(column), 2));
}

/// std::fmod(x, w) of eight lanes, bit for bit, for a whole w >= 1 and |x| < 2^52 (or NaN).
/// The truncated quotient is the whole number n of ws in x: for x below the next multiple
/// (n + 1)·w, the gap is at least x's last bit, more than w times half the quotient's last bit
/// below n + 1, so x / w never rounds up to it. x − n·w is then exact (n·w is whole, x a
/// multiple of its last bit, and the difference no larger than x). Zero keeps x's sign.
[[VT_TARGET_AVX512]] inline __m512d FmodWhole8(__m512d x, double w) {
    const __m512d whole = _mm512_set1_pd(w), sign = _mm512_set1_pd(-0.0);
    const __m512d n = _mm512_roundscale_pd(_mm512_div_pd(x, whole), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512d r = _mm512_sub_pd(x, _mm512_mul_pd(n, whole));
    return _mm512_or_pd(_mm512_andnot_pd(sign, r), _mm512_and_pd(sign, x));
}

/// Eight pixels at (column, row).
[[VT_TARGET_AVX512]] inline __m256i Gather8(const std::uint8_t* pixels, int stride, __m256i column, __m256i row) {
    return _mm512_i64gather_epi32(PixelOffsets8(stride, column, row), pixels, 1);
}

/// The pixels at (column, row) and (column + 1, row) of eight positions, one 8-byte read each:
/// every position must have a right neighbour in its row.
[[VT_TARGET_AVX512]] inline void GatherPairs8(const std::uint8_t* pixels, int stride, __m256i column, __m256i row,
                                              __m256i& left, __m256i& right) {
    const __m512i pairs = _mm512_i64gather_epi64(PixelOffsets8(stride, column, row), pixels, 1);
    left = _mm512_cvtepi64_epi32(pairs);
    right = _mm512_cvtepi64_epi32(_mm512_srli_epi64(pairs, 32));
}

struct TTaps8 {
    __m512d W00, W10, W01, W11;
    __m256i P00, P10, P01, P11;
};

/// The bilinear weights of eight positions, as the four-lane TapWeights forms them (every lane
/// divides by the sum, see there).
[[VT_TARGET_AVX512]] inline void TapWeights8(TTaps8& t, __m512d x, __m512d y) {
    const __m512d tx = _mm512_roundscale_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512d ty = _mm512_roundscale_pd(y, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512d sign = _mm512_set1_pd(-0.0);
    const __m512d fx = _mm512_andnot_pd(sign, _mm512_sub_pd(x, tx));
    const __m512d fy = _mm512_andnot_pd(sign, _mm512_sub_pd(y, ty));
    const __m512d one = _mm512_set1_pd(1), two = _mm512_set1_pd(2);
    const __m512d s00 = _mm512_sub_pd(_mm512_sub_pd(two, fx), fy);
    const __m512d s10 = _mm512_sub_pd(_mm512_add_pd(one, fx), fy);
    const __m512d s01 = _mm512_add_pd(_mm512_sub_pd(one, fx), fy);
    const __m512d s11 = _mm512_add_pd(fx, fy);
    t.W00 = _mm512_mul_pd(s00, s00);
    t.W10 = _mm512_mul_pd(s10, s10);
    t.W01 = _mm512_mul_pd(s01, s01);
    t.W11 = _mm512_mul_pd(s11, s11);
    const __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(t.W00, t.W10), t.W01), t.W11);
    t.W00 = _mm512_div_pd(t.W00, sum);
    t.W10 = _mm512_div_pd(t.W10, sum);
    t.W01 = _mm512_div_pd(t.W01, sum);
    t.W11 = _mm512_div_pd(t.W11, sum);
}

/// The neighbourhoods of eight positions in range whose top-left neighbours are (column, row).
[[VT_TARGET_AVX512]] inline TTaps8 Taps8(const std::uint8_t* pixels, int stride, int lastColumn, int lastRow,
                                         __m512d x, __m512d y, __m256i column, __m256i row) {
    TTaps8 t;
    TapWeights8(t, x, y);
    const __m256i row1 = _mm256_min_epi32(_mm256_add_epi32(row, _mm256_set1_epi32(1)), _mm256_set1_epi32(lastRow));
    if (_mm256_cmpeq_epi32_mask(column, _mm256_set1_epi32(lastColumn)) == 0) {
        GatherPairs8(pixels, stride, column, row, t.P00, t.P10);
        GatherPairs8(pixels, stride, column, row1, t.P01, t.P11);
    } else {
        // A lane on the last column is its own right neighbour.
        const __m256i column1 =
            _mm256_min_epi32(_mm256_add_epi32(column, _mm256_set1_epi32(1)), _mm256_set1_epi32(lastColumn));
        t.P00 = Gather8(pixels, stride, column, row);
        t.P10 = Gather8(pixels, stride, column1, row);
        t.P01 = Gather8(pixels, stride, column, row1);
        t.P11 = Gather8(pixels, stride, column1, row1);
    }
    return t;
}

/// Taps8 where the top-left neighbours p00 are already read (the four-lane Taps).
[[VT_TARGET_AVX512]] inline TTaps8 Taps8(const std::uint8_t* pixels, int stride, int lastColumn, int lastRow,
                                         __m512d x, __m512d y, __m256i column, __m256i row, __m256i p00) {
    TTaps8 t;
    TapWeights8(t, x, y);
    const __m256i row1 = _mm256_min_epi32(_mm256_add_epi32(row, _mm256_set1_epi32(1)), _mm256_set1_epi32(lastRow));
    const __m256i column1 =
        _mm256_min_epi32(_mm256_add_epi32(column, _mm256_set1_epi32(1)), _mm256_set1_epi32(lastColumn));
    t.P00 = p00;
    t.P10 = Gather8(pixels, stride, column1, row);
    if (_mm256_cmpeq_epi32_mask(column, _mm256_set1_epi32(lastColumn)) == 0) {
        GatherPairs8(pixels, stride, column, row1, t.P01, t.P11);
    } else {
        t.P01 = Gather8(pixels, stride, column, row1);
        t.P11 = Gather8(pixels, stride, column1, row1);
    }
    return t;
}

/// Taps8 of eight positions on one row (and the row below it) whose columns lie within the
/// sixteen pixels from `first` (first + 16 <= the picture's width): two 64-byte reads and
/// permutes in place of the gathers, the same pixels.
[[VT_TARGET_AVX512]] inline TTaps8 RowTaps8(const std::uint8_t* pixels, int stride, int lastRow, __m512d x, __m512d y,
                                            __m256i column, int row, int first) {
    TTaps8 t;
    TapWeights8(t, x, y);
    const int row1 = row + 1 < lastRow ? row + 1 : lastRow;
    const std::uint8_t* at = pixels + static_cast<std::ptrdiff_t>(first) * 4;
    const __m512i top = _mm512_loadu_si512(at + static_cast<std::ptrdiff_t>(row) * stride);
    const __m512i bottom = _mm512_loadu_si512(at + static_cast<std::ptrdiff_t>(row1) * stride);
    const __m256i left = _mm256_sub_epi32(column, _mm256_set1_epi32(first));
    const __m512i index = _mm512_zextsi256_si512(left);
    const __m512i right = _mm512_zextsi256_si512(_mm256_add_epi32(left, _mm256_set1_epi32(1)));
    t.P00 = _mm512_castsi512_si256(_mm512_permutexvar_epi32(index, top));
    t.P10 = _mm512_castsi512_si256(_mm512_permutexvar_epi32(right, top));
    t.P01 = _mm512_castsi512_si256(_mm512_permutexvar_epi32(index, bottom));
    t.P11 = _mm512_castsi512_si256(_mm512_permutexvar_epi32(right, bottom));
    return t;
}

/// The weighted sum of one channel over the neighbourhood, before truncation.
[[VT_TARGET_AVX512]] inline __m512d TapValue8(const TTaps8& t, int channel) {
    return _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(t.W00, ChannelPd8(t.P00, channel)),
                                                     _mm512_mul_pd(t.W10, ChannelPd8(t.P10, channel))),
                                       _mm512_mul_pd(t.W01, ChannelPd8(t.P01, channel))),
                         _mm512_mul_pd(t.W11, ChannelPd8(t.P11, channel)));
}

[[VT_TARGET_AVX512]] inline __m256i TapBytes8(const TTaps8& t, int channel) {
    return ClampBytes8(TapValue8(t, channel));
}

} // namespace avx512

#pragma GCC diagnostic pop

#endif

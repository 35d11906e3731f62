#pragma once
// Four sines at once, close to std::sin but not always equal to it. For callers
// whose result only depends on which side of a rounding boundary a sine-based
// value falls: they evaluate their own arithmetic at both ends of the bound and
// take std::sin only where the two ends disagree.
#include "render/lens/lanes_avx2.h"

#ifdef VT_LANES_AVX2
namespace avx2 {

/// Largest |x| SineLanes takes: with |x·2/π| below 2^20 the two leading parts of π/2
/// times the quadrant are exact, so the reduction keeps the bound below.
inline constexpr double kSineLaneRange = 1 << 19;
/// |SineLanes(x) − sin(x)| and |std::sin(x) − sin(x)| are both a few units in the last
/// place (about 1e-16) for |x| <= kSineLaneRange; this bound on their difference leaves
/// a margin of more than a thousand times.
inline constexpr double kSineLaneError = 0x1p-40;

/// sin of four doubles (|x| <= kSineLaneRange; others give an unspecified value): the
/// quadrant by the nearest multiple of π/2, the remainder in three parts of π/2, and the
/// short sine and cosine series of |r| <= π/4.
[[gnu::target("avx2")]] inline __m256d SineLanes(__m256d x) {
    const __m256d k = _mm256_round_pd(_mm256_mul_pd(x, _mm256_set1_pd(6.36619772367581382433e-01)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // π/2 = 33 bits + 33 bits + the rest.
    __m256d r = _mm256_sub_pd(x, _mm256_mul_pd(k, _mm256_set1_pd(1.57079632673412561417e+00)));
    r = _mm256_sub_pd(r, _mm256_mul_pd(k, _mm256_set1_pd(6.07710050630396597660e-11)));
    r = _mm256_sub_pd(r, _mm256_mul_pd(k, _mm256_set1_pd(2.02226624879595063154e-21)));
    const __m256d z = _mm256_mul_pd(r, r);
    static constexpr double kSin[6] = {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                                       -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                                       -2.50507602534068634195e-08, 1.58969099521155010221e-10};
    static constexpr double kCos[6] = {4.16666666666666019037e-02,  -1.38888888888741095749e-03,
                                       2.48015872894767294178e-05,  -2.75573143513906633035e-07,
                                       2.08757232129817482790e-09,  -1.13596475577881948265e-11};
    __m256d sinSeries = _mm256_set1_pd(kSin[5]), cosSeries = _mm256_set1_pd(kCos[5]);
    for (int i = 4; i >= 0; --i) {
        sinSeries = _mm256_add_pd(_mm256_set1_pd(kSin[i]), _mm256_mul_pd(z, sinSeries));
        cosSeries = _mm256_add_pd(_mm256_set1_pd(kCos[i]), _mm256_mul_pd(z, cosSeries));
    }
    const __m256d sine = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(r, z), sinSeries));
    const __m256d cosine = _mm256_add_pd(_mm256_sub_pd(_mm256_set1_pd(1), _mm256_mul_pd(z, _mm256_set1_pd(0.5))),
                                         _mm256_mul_pd(_mm256_mul_pd(z, z), cosSeries));
    // Quadrant q = k mod 4: sin, cos, −sin, −cos of r.
    const __m256i q = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(k));
    const __m256d odd = _mm256_castsi256_pd(
        _mm256_cmpeq_epi64(_mm256_and_si256(q, _mm256_set1_epi64x(1)), _mm256_set1_epi64x(1)));
    const __m256d negative = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(q, _mm256_set1_epi64x(2)), 62));
    return _mm256_xor_pd(_mm256_blendv_pd(sine, cosine, odd), negative);
}

} // namespace avx2
#endif

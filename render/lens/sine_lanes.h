#pragma once
// Four sines, cosines or arccosines at once, close to std::sin, std::cos and std::acos
// but not always equal to them. For callers whose result only depends on which side of
// a rounding boundary a value built on them falls: they evaluate their own arithmetic at
// both ends of the bound and take the library function only where the two ends disagree.
#include "render/lens/lanes_avx2.h"

#ifdef VT_LANES_AVX2
namespace avx2 {

/// Largest |x| SineCosineLanes takes: with |x·2/π| below 2^20 the two leading parts of π/2
/// times the quadrant are exact, so the reduction keeps the bound below.
inline constexpr double kSineLaneRange = 1 << 19;
/// The lanes' sine and cosine, and std::sin and std::cos, are all within a few units in the
/// last place (about 1e-16) of the true values for |x| <= kSineLaneRange; this bound on the
/// lanes' distance from the library leaves a margin of more than a thousand times.
inline constexpr double kSineLaneError = 0x1p-40;

/// sin and cos of four doubles (|x| <= kSineLaneRange; others give unspecified values): the
/// quadrant by the nearest multiple of π/2, the remainder in three parts of π/2, and the
/// short sine and cosine series of |r| <= π/4. Both are within kSineLaneError of std::sin
/// and std::cos.
[[gnu::target("avx2")]] inline void SineCosineLanes(__m256d x, __m256d& sineOut, __m256d& cosineOut) {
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
    // Quadrant q = k mod 4: sin, cos, −sin, −cos of r; the cosine is the sine a quadrant on.
    const __m256i q = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(k));
    const __m256i two = _mm256_set1_epi64x(2);
    const __m256d odd = _mm256_castsi256_pd(
        _mm256_cmpeq_epi64(_mm256_and_si256(q, _mm256_set1_epi64x(1)), _mm256_set1_epi64x(1)));
    const __m256d negative = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(q, two), 62));
    const __m256d negativeOn = _mm256_castsi256_pd(
        _mm256_slli_epi64(_mm256_and_si256(_mm256_add_epi64(q, _mm256_set1_epi64x(1)), two), 62));
    sineOut = _mm256_xor_pd(_mm256_blendv_pd(sine, cosine, odd), negative);
    cosineOut = _mm256_xor_pd(_mm256_blendv_pd(cosine, sine, odd), negativeOn);
}

/// sin of four doubles, as SineCosineLanes.
[[gnu::target("avx2")]] inline __m256d SineLanes(__m256d x) {
    __m256d sine, cosine;
    SineCosineLanes(x, sine, cosine);
    return sine;
}

/// |AcosLanes(c) − std::acos(c)| stays far below this for 0 <= c <= 1 (both within a few
/// units in the last place of the true arccosine).
inline constexpr double kAcosLaneError = 0x1p-40;

/// acos of four doubles in [0, 1]: π/2 − asin(c) below 1/2, 2·asin(√((1 − c)/2)) from 1/2 on,
/// asin(x) as x + x·z·P(z)/Q(z) with z = x².
[[gnu::target("avx2")]] inline __m256d AcosLanes(__m256d c) {
    static constexpr double kP[6] = {1.66666666666666657415e-01,  -3.25565818622400915405e-01,
                                     2.01212532134862925881e-01,  -4.00555345006794114027e-02,
                                     7.91534994289814532176e-04,  3.47933107596021167570e-05};
    static constexpr double kQ[4] = {-2.40339491173441421878e+00, 2.02094576023350569471e+00,
                                     -6.88283971605453293030e-01, 7.70381505559019352791e-02};
    const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1);
    const __m256d large = _mm256_cmp_pd(c, half, _CMP_GE_OQ);
    const __m256d zLarge = _mm256_mul_pd(_mm256_sub_pd(one, c), half);
    const __m256d x = _mm256_blendv_pd(c, _mm256_sqrt_pd(zLarge), large);
    const __m256d z = _mm256_blendv_pd(_mm256_mul_pd(c, c), zLarge, large);
    __m256d p = _mm256_set1_pd(kP[5]), q = _mm256_set1_pd(kQ[3]);
    for (int i = 4; i >= 0; --i)
        p = _mm256_add_pd(_mm256_set1_pd(kP[i]), _mm256_mul_pd(z, p));
    for (int i = 2; i >= 0; --i)
        q = _mm256_add_pd(_mm256_set1_pd(kQ[i]), _mm256_mul_pd(z, q));
    q = _mm256_add_pd(one, _mm256_mul_pd(z, q));
    const __m256d asin = _mm256_add_pd(x, _mm256_mul_pd(x, _mm256_div_pd(_mm256_mul_pd(z, p), q)));
    return _mm256_blendv_pd(_mm256_sub_pd(_mm256_set1_pd(1.57079632679489661923), asin),
                            _mm256_add_pd(asin, asin), large);
}

} // namespace avx2
#endif

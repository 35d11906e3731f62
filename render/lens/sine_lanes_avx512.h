/*
 * Evaluates sines, cosines and arccosines by reducing each argument to a short interval, running a
 * polynomial or rational series there and undoing the reduction. Lanes never branch: both
 * candidate results are computed for the whole register and a mask picks one per lane. The Rose
 * batch code chains the two main functions, feeding a multiple of the angle obtained from
 * AcosLanes8 into SineCosineLanes8.
 */
#pragma once
// Eight-lane forms of SineCosineLanes and AcosLanes (sine_lanes.h): every lane does the
// four-lane form's operations in the same order, so it gives the same bits and
// stays within the same bounds. Callers check avx512::HasAvx512() first.
#include "render/lens/lanes_avx512.h"
#include "render/lens/sine_lanes.h"

#if defined(VT_LANES_AVX2) && defined(VT_LANES_AVX512)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace avx512 {

/// SineCosineLanes of eight doubles (|x| <= avx2::kSineLaneRange).
[[VT_TARGET_AVX512]] inline void SineCosineLanes8(__m512d x, __m512d& sineOut, __m512d& cosineOut) {
    // k is the nearest whole number of quarter turns: x = 2 gives 2 · 2/π = 1.27, so k = 1 and r
    // becomes about 0.429.
    const __m512d k = _mm512_roundscale_pd(_mm512_mul_pd(x, _mm512_set1_pd(6.36619772367581382433e-01)),
                                           _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // π/2 is subtracted in three parts, largest first, because one rounded product would lose low
    // bits of r when k is large.
    __m512d r = _mm512_sub_pd(x, _mm512_mul_pd(k, _mm512_set1_pd(1.57079632673412561417e+00)));
    r = _mm512_sub_pd(r, _mm512_mul_pd(k, _mm512_set1_pd(6.07710050630396597660e-11)));
    r = _mm512_sub_pd(r, _mm512_mul_pd(k, _mm512_set1_pd(2.02226624879595063154e-21)));
    const __m512d z = _mm512_mul_pd(r, r);
    static constexpr double kSin[6] = {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                                       -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                                       -2.50507602534068634195e-08, 1.58969099521155010221e-10};
    static constexpr double kCos[6] = {4.16666666666666019037e-02, -1.38888888888741095749e-03,
                                       2.48015872894767294178e-05, -2.75573143513906633035e-07,
                                       2.08757232129817482790e-09, -1.13596475577881948265e-11};
    __m512d sinSeries = _mm512_set1_pd(kSin[5]), cosSeries = _mm512_set1_pd(kCos[5]);
    for (int i = 4; i >= 0; --i) {
        // Horner's scheme from the highest coefficient down. A fused multiply-add would round once
        // instead of twice and could break bit equality with the four-lane form.
        sinSeries = _mm512_add_pd(_mm512_set1_pd(kSin[i]), _mm512_mul_pd(z, sinSeries));
        cosSeries = _mm512_add_pd(_mm512_set1_pd(kCos[i]), _mm512_mul_pd(z, cosSeries));
    }
    const __m512d sine = _mm512_add_pd(r, _mm512_mul_pd(_mm512_mul_pd(r, z), sinSeries));
    const __m512d cosine =
        _mm512_add_pd(_mm512_sub_pd(_mm512_set1_pd(1), _mm512_mul_pd(z, _mm512_set1_pd(0.5))),
                      _mm512_mul_pd(_mm512_mul_pd(z, z), cosSeries));
    // Only the low two bits of q matter, and two's complement keeps them right for negative k: k =
    // -1 acts as quadrant 3.
    const __m512i q = _mm512_cvtepi32_epi64(_mm512_cvtpd_epi32(k));
    const __m512i two = _mm512_set1_epi64(2);
    const __mmask8 odd = _mm512_test_epi64_mask(q, _mm512_set1_epi64(1));
    // Shifting bit 1 by 62 puts it in the sign bit, so the XOR below negates exactly the lanes in
    // quadrants 2 and 3.
    const __m512i negative = _mm512_slli_epi64(_mm512_and_si512(q, two), 62);
    const __m512i negativeOn =
        _mm512_slli_epi64(_mm512_and_si512(_mm512_add_epi64(q, _mm512_set1_epi64(1)), two), 62);
    // For x = 2, q = 1 is odd, so the sine is cos(0.429) = 0.909 and the cosine is -sin(0.429) =
    // -0.416.
    sineOut = _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(_mm512_mask_blend_pd(odd, sine, cosine)), negative));
    cosineOut = _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(_mm512_mask_blend_pd(odd, cosine, sine)), negativeOn));
}

/// SineLanes of eight doubles.
[[VT_TARGET_AVX512]] inline __m512d SineLanes8(__m512d x) {
    __m512d sine, cosine;
    // The cosine is computed as well and dropped, so a caller that needs both should use
    // SineCosineLanes8 directly.
    SineCosineLanes8(x, sine, cosine);
    return sine;
}

/// AcosLanes of eight doubles in [0, 1].
[[VT_TARGET_AVX512]] inline __m512d AcosLanes8(__m512d c) {
    static constexpr double kP[6] = {1.66666666666666657415e-01, -3.25565818622400915405e-01,
                                     2.01212532134862925881e-01, -4.00555345006794114027e-02,
                                     7.91534994289814532176e-04, 3.47933107596021167570e-05};
    static constexpr double kQ[4] = {-2.40339491173441421878e+00, 2.02094576023350569471e+00,
                                     -6.88283971605453293030e-01, 7.70381505559019352791e-02};
    const __m512d half = _mm512_set1_pd(0.5), one = _mm512_set1_pd(1);
    const __mmask8 large = _mm512_cmp_pd_mask(c, half, _CMP_GE_OQ);
    // The half-angle form keeps x at or below 1/2, where the series holds: c = 0.5 gives z = 0.25,
    // x = 0.5 and 2 · asin(0.5) = π/3.
    const __m512d zLarge = _mm512_mul_pd(_mm512_sub_pd(one, c), half);
    // A c above 1 would make the root's argument negative and the lane NaN, hence the clamp to 1
    // in PointSines8.
    const __m512d x = _mm512_mask_blend_pd(large, c, _mm512_sqrt_pd(zLarge));
    const __m512d z = _mm512_mask_blend_pd(large, _mm512_mul_pd(c, c), zLarge);
    __m512d p = _mm512_set1_pd(kP[5]), q = _mm512_set1_pd(kQ[3]);
    for (int i = 4; i >= 0; --i)
        p = _mm512_add_pd(_mm512_set1_pd(kP[i]), _mm512_mul_pd(z, p));
    for (int i = 2; i >= 0; --i)
        q = _mm512_add_pd(_mm512_set1_pd(kQ[i]), _mm512_mul_pd(z, q));
    // The denominator's constant term is 1, so kQ starts at the coefficient of z and this last
    // step stands outside the loop.
    q = _mm512_add_pd(one, _mm512_mul_pd(z, q));
    const __m512d asin = _mm512_add_pd(x, _mm512_mul_pd(x, _mm512_div_pd(_mm512_mul_pd(z, p), q)));
    return _mm512_mask_blend_pd(large, _mm512_sub_pd(_mm512_set1_pd(1.57079632679489661923), asin),
                                _mm512_add_pd(asin, asin));
}

} // namespace avx512

#pragma GCC diagnostic pop
#endif

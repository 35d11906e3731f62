/*
 * Takes a batch of traced points to truncated pixel offsets in two passes. The first handles eight
 * points per register and stores the sine and cosine of each point's petal angle. The second
 * handles one point at a time, derives its eight images' sines from that stored pair, brackets
 * them by the margin and truncates the offsets at both ends. Off-axis images whose ends disagree
 * are flagged in Open, for the walk to finish with CloseOpenImages.
 */
#pragma once
// The eight images of a Rose point in one AVX-512 register: the same arithmetic as the
// four-lane FourImages (rose_lanes.h) in the same order, so both give the same offsets
// and leave the same images open. Callers check avx512::HasAvx512() first.
#include "render/lens/lanes_avx512.h"
#include "render/lens/rose_lanes.h"
#include "render/lens/sine_lanes_avx512.h"

#if defined(VT_LANES_AVX2) && defined(VT_LANES_AVX512)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace rose_detail {

/// PointSines of eight points.
[[VT_TARGET_AVX512]] inline void PointSines8(const int* x, const int* y, double count, double* s, double* k) {
    const __m512d half = _mm512_set1_pd(0.5);
    const __m512d hx =
        _mm512_mul_pd(_mm512_cvtepi32_pd(_mm256_load_si256(reinterpret_cast<const __m256i*>(x))), half);
    const __m512d hy =
        _mm512_mul_pd(_mm512_cvtepi32_pd(_mm256_load_si256(reinterpret_cast<const __m256i*>(y))), half);
    // The floor of 0.5 changes only (0, 0), the centre or batch padding, where hy / r would be 0 /
    // 0; x = 1, y = 0 already has r = 0.5.
    const __m512d r =
        _mm512_max_pd(_mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(hx, hx), _mm512_mul_pd(hy, hy))), half);
    const __m512d cy = _mm512_min_pd(_mm512_div_pd(hy, r), _mm512_set1_pd(1));
    const __m512d halfPi = _mm512_set1_pd(kHalfPi);
    // π/2 − acos(hy / r) is the point's angle from the x axis; x = y gives π/4, so the sine's
    // argument is count · π/4.
    const __m512d angle = _mm512_mul_pd(_mm512_set1_pd(count), _mm512_sub_pd(halfPi, avx512::AcosLanes8(cy)));
    __m512d sine, cosine;
    avx512::SineCosineLanes8(angle, sine, cosine);
    _mm512_store_pd(s, sine);
    _mm512_store_pd(k, cosine);
}

/// AgreedOffsets of eight lanes.
[[VT_TARGET_AVX512]] inline __mmask8 AgreedOffsets8(__m512d p, __m512d fLo, __m512d fHi, double scale,
                                                    int* offset) {
    const __m512d s = _mm512_set1_pd(scale);
    const __m512d lo = _mm512_mul_pd(_mm512_mul_pd(p, fLo), s), hi = _mm512_mul_pd(_mm512_mul_pd(p, fHi), s);
    // Truncation is monotonic, so equal ends settle every value between them: 12.3 and 12.4 both
    // give 12, but 11.9 and 12.1 disagree.
    const __m256i tLo = _mm512_cvttpd_epi32(lo), tHi = _mm512_cvttpd_epi32(hi);
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset), tLo);
    // Out-of-range values all convert to one and the same integer, so equality alone would accept
    // two failed conversions.
    return _mm256_cmpeq_epi32_mask(tLo, tHi) &
           _mm256_cmpneq_epi32_mask(tLo, _mm256_set1_epi32(kTruncationFailed));
}

/// The batch's offsets eight lanes at a time; an axis point's are left to the walk.
[[VT_TARGET_AVX512]] inline void BatchOffsetsAvx512(const TRoseLanes& c, double margin, TRoseBatch& b) {
    // Whole registers are processed: 13 points use 16 entries, which is why LaneRing zero-fills X
    // and Y up to a multiple of eight.
    for (int i = 0; i < b.Count; i += 8)
        PointSines8(b.X + i, b.Y + i, c.Petals.Count, b.S + i, b.K + i);
    const __m512d m = _mm512_set1_pd(margin), one = _mm512_set1_pd(1), half = _mm512_set1_pd(0.5);
    const __m512d amplitude = _mm512_set1_pd(c.Petals.Amplitude), sign = _mm512_set1_pd(-0.0);
    const __m512d signedCos = _mm512_load_pd(c.SignedCos), sin = _mm512_load_pd(c.Sin);
    const __m512d signX = _mm512_loadu_pd(kImageSignX), signY = _mm512_loadu_pd(kImageSignY);
    for (int i = 0; i < b.Count; ++i) {
        if (b.Y[i] == 0) {
            b.Open[i] = 0;
            continue;
        }
        // The angle-addition formula, sin(A + B) = sin A · cos B + cos A · sin B, spares a sine
        // evaluation per image.
        const __m512d sine = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(b.S[i]), signedCos),
                                           _mm512_mul_pd(_mm512_set1_pd(b.K[i]), sin));
        // FactorBounds in eight lanes.
        const __m512d lo = _mm512_sub_pd(sine, m), hi = _mm512_add_pd(sine, m);
        __m512d gLo, gHi;
        if (c.Petals.Type2) {
            // The least |sine| is 0 if the bracket spans zero, otherwise the nearer end: [-0.3,
            // -0.1] gives gLo = 0.1 and gHi = 0.3.
            gLo = _mm512_max_pd(_mm512_max_pd(lo, _mm512_xor_pd(hi, sign)), _mm512_setzero_pd());
            gHi = _mm512_max_pd(_mm512_andnot_pd(sign, lo), _mm512_andnot_pd(sign, hi));
        } else {
            gLo = _mm512_mul_pd(_mm512_add_pd(lo, one), half); // as FactorBounds halves
            gHi = _mm512_mul_pd(_mm512_add_pd(hi, one), half);
        }
        const __m512d fLo = _mm512_add_pd(_mm512_mul_pd(amplitude, _mm512_sub_pd(gLo, one)), one);
        const __m512d fHi = _mm512_add_pd(_mm512_mul_pd(amplitude, _mm512_sub_pd(gHi, one)), one);
        const __m512d hx = _mm512_set1_pd(b.X[i] / 2.0), hy = _mm512_set1_pd(b.Y[i] / 2.0);
        // Lanes 4 to 7 swap hx and hy, matching the image order of the points tables in
        // rose_points.h.
        const __m512d px = _mm512_mul_pd(_mm512_mask_blend_pd(0xF0, hx, hy), signX);
        const __m512d py = _mm512_mul_pd(_mm512_mask_blend_pd(0xF0, hy, hx), signY);
        const __mmask8 agreed = AgreedOffsets8(px, fLo, fHi, c.Scales.X, b.Dx + 8 * i) &
                                AgreedOffsets8(py, fLo, fHi, c.Scales.Y, b.Dy + 8 * i);
        // Bit n stands for image n, and both axes must agree to clear it: agreed = 0xFB leaves
        // 0x04, so only image 2 is open.
        b.Open[i] = static_cast<std::uint8_t>(~agreed);
    }
}

} // namespace rose_detail

#pragma GCC diagnostic pop
#endif

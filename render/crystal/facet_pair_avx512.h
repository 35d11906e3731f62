#pragma once
// The span painter's look-ups for two neighbouring canvas pixels at once: the
// eight positions k0 … k0 + 7 of one canvas row in the eight lanes of AVX-512
// registers. Every lane does the operations of the four-lane kernel in the same
// order, so it gives the same bits; only the instruction count per position halves.
// Included by facet_span.cpp only.
#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "render/crystal/facet_span.h"
#include "render/lens/lanes_avx512.h"
#include "render/lens/pixel_math.h"

// GCC 12's AVX-512 intrinsics pass self-initialised "undefined" registers as the unused
// operands of their unmasked forms, which -Wmaybe-uninitialized reports where they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace avx512 {

/// One double per canvas pixel of the pair: lanes 0 … 3 take a, lanes 4 … 7 take b.
[[VT_TARGET_AVX512]] inline __m512d PairPd(double a, double b) {
    return _mm512_insertf64x4(_mm512_set1_pd(a), _mm256_set1_pd(b), 1);
}
[[VT_TARGET_AVX512]] inline __m256i PairEpi32(int a, int b) {
    return _mm256_inserti128_si256(_mm256_set1_epi32(a), _mm_set1_epi32(b), 1);
}

/// j / 255.0 for eight bytes j, without the divider: the product with the rounded reciprocal,
/// corrected once by its remainder (fused), rounds to the quotient for every byte (the tests
/// check all 256).
[[VT_TARGET_AVX512]] inline __m512d ByteFractions8(__m256i j) {
    const __m512d bytes = _mm512_cvtepi32_pd(j), divisor = _mm512_set1_pd(255.0);
    const __m512d reciprocal = _mm512_set1_pd(1 / 255.0);
    const __m512d estimate = _mm512_mul_pd(bytes, reciprocal);
    return _mm512_fmadd_pd(_mm512_fnmadd_pd(estimate, divisor, bytes), reciprocal, estimate);
}

/// What the look-ups of positions k0 … k0 + 7 of one row need between finding their places
/// and painting (LookUpPair, then FinishPair): kept in memory, so that a row can find the next
/// pair's places (and start its reads) before it paints the last one.
struct TPairLookups {
    alignas(64) double X[8], Y[8];           ///< mirror positions of the hit lanes (0 elsewhere)
    alignas(64) double ShiftX[8], ShiftY[8]; ///< window look-up shifts
    alignas(32) std::int32_t P00[8], P10[8], P01[8], P11[8]; ///< the mirror neighbourhoods
    __mmask8 Lanes = 0, Hit = 0;
    double Dx0 = 0, Dx1 = 0;
    const TFacetBlockColours::TEntry* First = nullptr;
    const TFacetBlockColours::TEntry* Second = nullptr;
    std::uint8_t* Out = nullptr;
};

/// Positions k0 … k0 + 7 of one row (the lanes set in `lanes`): lanes 0 … 3 belong to the canvas
/// pixel of `first` (horizontal distance dx0 from the centre), lanes 4 … 7 to that of `second`
/// (dx1). Finds the mirror places and reads their neighbourhoods into `l`. False where a lane
/// needs more than the pair kernel knows (a mirror look-up on the mirror's border): the caller
/// paints the halves on their own then.
[[VT_TARGET_AVX512, gnu::always_inline]] inline bool
LookUpPair(const TFacetSpanPainter::TSetup& c, __m512d depth, double dx0, double dx1, double dy,
           const TFacetBlockColours::TEntry& first, const TFacetBlockColours::TEntry& second, __mmask8 lanes,
           std::uint8_t* out, TPairLookups& l) {
    const __m512d zero = _mm512_setzero_pd();
    __m512d shiftX = zero, shiftY = zero;
    __m512d mirrorX = _mm512_set1_pd(c.CarriedMirrorX), mirrorY = _mm512_set1_pd(c.CarriedMirrorY);
    if (c.Steep) {
        const __m512d z = _mm512_div_pd(_mm512_xor_pd(depth, _mm512_set1_pd(-0.0)), _mm512_set1_pd(c.C));
        shiftX = _mm512_mul_pd(_mm512_set1_pd(c.Ah), z);
        shiftY = _mm512_mul_pd(_mm512_set1_pd(c.Bh), z);
        if (c.Mirror) {
            mirrorX = _mm512_mul_pd(_mm512_set1_pd(c.As), z);
            mirrorY = _mm512_mul_pd(_mm512_set1_pd(c.Bs), z);
        }
    }
    l.Lanes = lanes, l.Hit = 0;
    l.Dx0 = dx0, l.Dx1 = dx1, l.First = &first, l.Second = &second, l.Out = out;
    _mm512_store_pd(l.ShiftX, shiftX);
    _mm512_store_pd(l.ShiftY, shiftY);
    if (!c.Mirror) return true;
    const __m512d mx =
        _mm512_sub_pd(_mm512_add_pd(_mm512_set1_pd(c.HalfWidth), _mm512_add_pd(PairPd(dx0, dx1), mirrorX)),
                      _mm512_set1_pd(c.OffsetX));
    const __m512d my =
        _mm512_sub_pd(_mm512_add_pd(_mm512_set1_pd(c.HalfHeight), _mm512_add_pd(_mm512_set1_pd(dy), mirrorY)),
                      _mm512_set1_pd(c.OffsetY));
    const __mmask8 inside = _mm512_cmp_pd_mask(mx, zero, _CMP_GE_OQ) &
                            _mm512_cmp_pd_mask(mx, _mm512_set1_pd(c.MirrorWidth), _CMP_LT_OQ) &
                            _mm512_cmp_pd_mask(my, zero, _CMP_GE_OQ) &
                            _mm512_cmp_pd_mask(my, _mm512_set1_pd(c.MirrorHeight), _CMP_LT_OQ);
    const __mmask8 hit = lanes & inside;
    if (!hit) return true;
    // A mirror one pixel wide or high has every look-up on its border.
    if (!c.MirrorPairs) return false;
    const __m512d x = _mm512_maskz_mov_pd(hit, mx), y = _mm512_maskz_mov_pd(hit, my);
    const __m256i column = _mm512_cvttpd_epi32(x), row = _mm512_cvttpd_epi32(y);
    const __mmask8 border = _mm256_cmpeq_epi32_mask(column, _mm256_setzero_si256()) |
                            _mm256_cmpeq_epi32_mask(row, _mm256_setzero_si256()) |
                            _mm256_cmpeq_epi32_mask(column, _mm256_set1_epi32(c.LastColumn)) |
                            _mm256_cmpeq_epi32_mask(row, _mm256_set1_epi32(c.LastRow));
    if (border & hit) return false;
    // No hit lane lies on the border, and the others read (0, 0): both rows' pairs can be read.
    __m256i p00, p10, p01, p11;
    GatherPairs8(c.MirrorPixels, c.MirrorStride, column, row, p00, p10);
    const __m256i row1 =
        _mm256_min_epi32(_mm256_add_epi32(row, _mm256_set1_epi32(1)), _mm256_set1_epi32(c.LastRow));
    GatherPairs8(c.MirrorPixels, c.MirrorStride, column, row1, p01, p11);
    l.Hit = hit;
    _mm512_store_pd(l.X, x);
    _mm512_store_pd(l.Y, y);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l.P00), p00);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l.P10), p10);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l.P01), p01);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l.P11), p11);
    return true;
}

/// Paints the pair LookUpPair prepared: the mirror, the window and the alpha over the entries'
/// refracted colours, as the four-lane kernel paints each half; the pixels also go to `written`.
[[VT_TARGET_AVX512, gnu::always_inline]] inline void FinishPair(const TFacetSpanPainter::TSetup& c, double dy,
                                                                const TPairLookups& l, __m256i& written) {
    const TFacetBlockColours::TEntry& first = *l.First;
    const TFacetBlockColours::TEntry& second = *l.Second;
    const __mmask8 lanes = l.Lanes, mirrored = l.Hit;
    const double dx0 = l.Dx0, dx1 = l.Dx1;
    const __m512d shiftX = _mm512_load_pd(l.ShiftX), shiftY = _mm512_load_pd(l.ShiftY);
    __m256i channel[3];
    for (int ch = 0; ch < 3; ++ch)
        channel[ch] = PairEpi32(first.Colour[ch], second.Colour[ch]);
    __mmask8 stopped = 0; // lanes whose mirror pixel is transparent: no mirror and no window

    if (mirrored) {
        const __m512d x = _mm512_load_pd(l.X), y = _mm512_load_pd(l.Y);
        const __m256i p00 = _mm256_load_si256(reinterpret_cast<const __m256i*>(l.P00));
        {
            const __m256i j = ClampBytes8(_mm512_mul_pd(ChannelPd8(p00, 0), _mm512_set1_pd(c.Blend)));
            stopped = mirrored & _mm256_cmpeq_epi32_mask(j, _mm256_setzero_si256());
            const __mmask8 blended = mirrored & ~stopped;
            if (blended) {
                __m512d weight = ByteFractions8(j);
                if (c.Screen) {
                    const __m256i byte = _mm256_set1_epi32(0xFF);
                    const __m256i brightest =
                        _mm256_max_epi32(_mm256_max_epi32(_mm256_and_si256(_mm256_srli_epi32(p00, 8), byte),
                                                          _mm256_and_si256(_mm256_srli_epi32(p00, 16), byte)),
                                         _mm256_srli_epi32(p00, 24));
                    weight = _mm512_mul_pd(weight, _mm512_i32gather_pd(brightest, c.ScreenWeight, 8));
                }
                if (c.Thickness) weight = _mm512_mul_pd(weight, _mm512_set1_pd(c.ThicknessWeight));
                const __m512d rest = _mm512_sub_pd(_mm512_set1_pd(1), weight);
                TTaps8 taps;
                TapWeights8(taps, x, y);
                taps.P00 = p00;
                taps.P10 = _mm256_load_si256(reinterpret_cast<const __m256i*>(l.P10));
                taps.P01 = _mm256_load_si256(reinterpret_cast<const __m256i*>(l.P01));
                taps.P11 = _mm256_load_si256(reinterpret_cast<const __m256i*>(l.P11));
                for (int ch = 0; ch < 3; ++ch) {
                    const __m256i src = TapBytes8(taps, ch + 1);
                    const __m256i mixed = ClampBytes8(
                        _mm512_add_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(src), weight),
                                      _mm512_mul_pd(PairPd(first.Colour[ch], second.Colour[ch]), rest)));
                    channel[ch] = _mm256_mask_blend_epi32(blended, channel[ch], mixed);
                }
            }
        }
    }

    if (c.Window) {
        const __m512d wx = _mm512_add_pd(PairPd(c.CenterX + dx0, c.CenterX + dx1), shiftX);
        const __m512d wy = _mm512_add_pd(_mm512_set1_pd(c.CenterY + dy), shiftY);
        const __mmask8 inside = _mm512_cmp_pd_mask(_mm512_set1_pd(c.X0), wx, _CMP_LE_OQ) &
                                _mm512_cmp_pd_mask(wx, _mm512_set1_pd(c.X1), _CMP_LT_OQ) &
                                _mm512_cmp_pd_mask(_mm512_set1_pd(c.Y0), wy, _CMP_LE_OQ) &
                                _mm512_cmp_pd_mask(wy, _mm512_set1_pd(c.Y1), _CMP_LT_OQ);
        const __mmask8 hit = lanes & ~stopped & inside;
        if (hit) {
            const __m512d u = _mm512_maskz_sub_pd(hit, wx, _mm512_set1_pd(c.X0));
            const __m512d v = _mm512_maskz_sub_pd(hit, wy, _mm512_set1_pd(c.Y0));
            __m256i column = _mm512_cvttpd_epi32(u), row = _mm512_cvttpd_epi32(v);
            const __mmask8 within = _mm256_cmpgt_epi32_mask(column, _mm256_set1_epi32(-1)) &
                                    _mm256_cmpgt_epi32_mask(row, _mm256_set1_epi32(-1)) &
                                    _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(c.WindowWidth), column) &
                                    _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(c.WindowHeight), row);
            const __mmask8 painted = hit & within;
            if (painted) {
                column = _mm256_maskz_mov_epi32(painted, column), row = _mm256_maskz_mov_epi32(painted, row);
                const int lastColumn = c.WindowWidth - 1, lastRow = c.WindowHeight - 1;
                TTaps8 taps;
                TapWeights8(taps, u, v);
                const __m256i row1 =
                    _mm256_min_epi32(_mm256_add_epi32(row, _mm256_set1_epi32(1)), _mm256_set1_epi32(lastRow));
                if (_mm256_cmpeq_epi32_mask(column, _mm256_set1_epi32(lastColumn)) == 0) {
                    GatherPairs8(c.WindowPixels, c.WindowStride, column, row, taps.P00, taps.P10);
                    GatherPairs8(c.WindowPixels, c.WindowStride, column, row1, taps.P01, taps.P11);
                } else {
                    // A lane on the last column is its own right neighbour.
                    const __m256i column1 = _mm256_min_epi32(_mm256_add_epi32(column, _mm256_set1_epi32(1)),
                                                             _mm256_set1_epi32(lastColumn));
                    taps.P00 = Gather8(c.WindowPixels, c.WindowStride, column, row);
                    taps.P10 = Gather8(c.WindowPixels, c.WindowStride, column1, row);
                    taps.P01 = Gather8(c.WindowPixels, c.WindowStride, column, row1);
                    taps.P11 = Gather8(c.WindowPixels, c.WindowStride, column1, row1);
                }
                for (int ch = 0; ch < 3; ++ch) {
                    const __m256i sum = _mm256_min_epi32(
                        _mm256_add_epi32(channel[ch], TapBytes8(taps, ch + 1)), _mm256_set1_epi32(255));
                    channel[ch] = _mm256_mask_blend_epi32(painted, channel[ch], sum);
                }
            }
        }
    }

    const __m256i pixels = _mm256_or_si256(
        _mm256_or_si256(PairEpi32(first.Alpha, second.Alpha), _mm256_slli_epi32(channel[0], 8)),
        _mm256_or_si256(_mm256_slli_epi32(channel[1], 16), _mm256_slli_epi32(channel[2], 24)));
    _mm256_mask_storeu_epi32(l.Out, lanes, pixels);
    written = pixels;
}

/// LookUpPair and FinishPair in one go.
[[VT_TARGET_AVX512, gnu::always_inline]] inline bool
PaintPair(const TFacetSpanPainter::TSetup& c, __m512d depth, double dx0, double dx1, double dy,
          const TFacetBlockColours::TEntry& first, const TFacetBlockColours::TEntry& second, __mmask8 lanes,
          std::uint8_t* out, __m256i& written) {
    TPairLookups l;
    if (!LookUpPair(c, depth, dx0, dx1, dy, first, second, lanes, out, l)) return false;
    FinishPair(c, dy, l, written);
    return true;
}

/// Each lane's own channel of its pixel, the lanes of each half taking blue (byte 3), red
/// (byte 1), green (byte 2) and blue.
[[VT_TARGET_AVX512]] inline __m512d LaneChannelPd8(__m256i pixels) {
    return _mm512_cvtepi32_pd(_mm256_and_si256(
        _mm256_srlv_epi32(pixels, _mm256_setr_epi32(24, 8, 16, 24, 24, 8, 16, 24)), _mm256_set1_epi32(0xFF)));
}

/// The refracted colours of two canvas pixels, sampling (sampleX0, sampleY) and (sampleX1,
/// sampleY), into their entries: each pixel's blue, red, green and blue again in four lanes,
/// as the four-lane RefractLanes works them out.
[[VT_TARGET_AVX512, gnu::always_inline]] inline void
RefractPair(const TFacetSpanPainter::TSetup& c, double sampleX0, double sampleX1, double sampleY,
            TFacetBlockColours::TEntry& first, TFacetBlockColours::TEntry& second) {
    // Source positions as the facet kernel forms them, lane by lane (see TSetup::BaseX).
    const __m512d baseX = _mm512_broadcast_f64x4(_mm256_load_pd(c.BaseX));
    const __m512d baseY = _mm512_broadcast_f64x4(_mm256_load_pd(c.BaseY));
    const __m512d offX = _mm512_broadcast_f64x4(_mm256_load_pd(c.OffX));
    const __m512d offY = _mm512_broadcast_f64x4(_mm256_load_pd(c.OffY));
    const __m512d scale = _mm512_broadcast_f64x4(_mm256_load_pd(c.Scale));
    const __m512d px = _mm512_add_pd(
        baseX, _mm512_mul_pd(scale, _mm512_sub_pd(PairPd(sampleX0 - c.CenterX, sampleX1 - c.CenterX), offX)));
    const __m512d py =
        _mm512_add_pd(baseY, _mm512_mul_pd(scale, _mm512_sub_pd(_mm512_set1_pd(sampleY - c.CenterY), offY)));
    const __m512d zero = _mm512_setzero_pd();
    const __m512d tx = _mm512_roundscale_pd(px, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512d ty = _mm512_roundscale_pd(py, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    // Reads clamp to the picture (TruncToInt's saturation and NaN as 0 included).
    const __m256i column =
        _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(tx, zero), _mm512_set1_pd(c.InputLastColumn)));
    const __m256i row =
        _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(ty, zero), _mm512_set1_pd(c.InputLastRow)));
    TTaps8 t;
    TapWeights8(t, px, py);
    const __m256i row1 =
        _mm256_min_epi32(_mm256_add_epi32(row, _mm256_set1_epi32(1)), _mm256_set1_epi32(c.InputLastRow));
    if (_mm256_cmpeq_epi32_mask(column, _mm256_set1_epi32(c.InputLastColumn)) == 0) {
        GatherPairs8(c.InputPixels, c.InputStride, column, row, t.P00, t.P10);
        GatherPairs8(c.InputPixels, c.InputStride, column, row1, t.P01, t.P11);
    } else {
        // A lane on the last column is its own right neighbour.
        const __m256i column1 = _mm256_min_epi32(_mm256_add_epi32(column, _mm256_set1_epi32(1)),
                                                 _mm256_set1_epi32(c.InputLastColumn));
        t.P00 = Gather8(c.InputPixels, c.InputStride, column, row);
        t.P10 = Gather8(c.InputPixels, c.InputStride, column1, row);
        t.P01 = Gather8(c.InputPixels, c.InputStride, column, row1);
        t.P11 = Gather8(c.InputPixels, c.InputStride, column1, row1);
    }
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m512d v = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(t.W00, LaneChannelPd8(t.P00)),
                                                                _mm512_mul_pd(t.W10, LaneChannelPd8(t.P10))),
                                                  _mm512_mul_pd(t.W01, LaneChannelPd8(t.P01))),
                                    _mm512_mul_pd(t.W11, LaneChannelPd8(t.P11)));
    const __m512d tint =
        _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(c.Tint)), _mm256_loadu_pd(c.Tint), 1);
    alignas(32) int bytes[8], alphas[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), ClampBytes8(_mm512_add_pd(v, tint)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(alphas), _mm256_and_si256(t.P00, byte));
    TFacetBlockColours::TEntry* entries[2] = {&first, &second};
    for (int half = 0; half < 2; ++half) {
        TFacetBlockColours::TEntry& e = *entries[half];
        const int* b = bytes + 4 * half;
        const int* a = alphas + 4 * half;
        e.Colour[0] = static_cast<std::uint8_t>(b[1]);
        e.Colour[1] = static_cast<std::uint8_t>(b[2]);
        e.Colour[2] = static_cast<std::uint8_t>(b[0]);
        e.Alpha = static_cast<std::uint8_t>(ClampByte(std::max({a[0], a[1], a[2]}) + c.TintAlpha));
    }
}

} // namespace avx512

#pragma GCC diagnostic pop

#endif

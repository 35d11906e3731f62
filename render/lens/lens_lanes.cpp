/*
 * Draws the refracted pixels of a lens row by row, computing four or eight neighbouring pixels at
 * once. The constructor decides whether the lanes can handle this draw and copies the per-draw
 * values into Setup. RefractRow then walks a row of ring numbers, where 0 means "leave this pixel
 * alone" and r selects Rings[r - 1], and hands groups to RefractOctet or RefractGroup. Both
 * kernels follow the same path: three refraction samples with tint, then the mirror blend, then
 * the added windows, then a masked store. A change to the arithmetic of one kernel has to be made
 * in the other too, or the result would depend on the CPU.
 */
#include "render/lens/lens_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "render/lens/lanes_avx2.h"
#include "render/lens/lanes_avx512.h"

// The lanes read a ring's factors as six consecutive doubles.
static_assert(sizeof(TRingFactors) == 6 * sizeof(double));
// These offsets back the bare field numbers passed to RingField: 0 to 2 for the refraction slots,
// 3 for the windows, 4 for the mirror position and 5 for the mirror weight. Moving a member means
// changing those numbers.
static_assert(offsetof(TRingFactors, Magnification) == 0);
static_assert(offsetof(TRingFactors, HighlightScale) == 3 * sizeof(double));
static_assert(offsetof(TRingFactors, MirrorScale) == 4 * sizeof(double));
static_assert(offsetof(TRingFactors, ThicknessWeight) == 5 * sizeof(double));

// Keeps the rings pointer without copying the factors, so the array has to stay alive and in place
// while rows are drawn.
TLensLanes::TLensLanes(const TLensRenderState& state, const TRefractInput& refract, const TRingFactors* rings) {
#ifdef VT_LANES_AVX2
    // The gathers multiply row by stride as unsigned 32-bit values, so a negative stride would
    // turn into a huge positive offset: -400 would act as 4294966896.
    const auto usable = [](const TImageView& image) { return !image.Empty() && image.Stride > 0; };
    // The kernels have no branch for the literal kernels, for facet mode or for accumulating over
    // the original frame, so such draws leave Ready false.
    Ready = avx2::HasAvx2() && state.QualityMode == 1 && !state.LiteralKernels && !state.FacetMode &&
            usable(refract.Output) && usable(refract.Input) &&
            !(refract.Accumulate && !state.OriginalFrame.Empty());
    // Mirror and window pictures are optional: an empty one does not rule out the lanes, but a
    // present one needs a positive stride for the same gathers.
    const TImageView& mirror = refract.Mirror.Image;
    if (!mirror.Empty() && mirror.Stride <= 0) Ready = false;
    if (!state.WindowImage.Empty() && state.WindowImage.Stride <= 0) Ready = false;
#endif
    // Setup stays unfilled from here on, so RefractRow must not be called for this object.
    if (!Ready) return;
    TSetup& c = Setup;
    c.Rings = rings;
    c.Output = refract.Output, c.Input = refract.Input;
    // The fraction comes from the state, not from what trunc cuts off here. Refraction is centred
    // on whole part plus fraction, while mirror and window positions use the whole part alone.
    c.CenterX = std::trunc(refract.CenterX), c.CenterY = std::trunc(refract.CenterY);
    c.FracX = state.CenterFracX, c.FracY = state.CenterFracY;
    c.TrueCenterX = c.CenterX + c.FracX, c.TrueCenterY = c.CenterY + c.FracY;
    // Reorders the tint from red, green, blue to the slot order blue, red, green that the
    // refraction loop uses.
    c.Tint[0] = refract.Tint[2], c.Tint[1] = refract.Tint[0], c.Tint[2] = refract.Tint[1];
    // The strongest tint in either direction raises the alpha: a tint of (-30, 10, 0) gives 30.
    c.TintAlpha = std::max({std::abs(refract.Tint[0]), std::abs(refract.Tint[1]), std::abs(refract.Tint[2])});
    // Without a mirror picture Setup.Mirror keeps its null Pixels, which is what the kernels test
    // before the mirror step.
    if (!refract.Mirror.Image.Empty()) {
        const TImageView& m = refract.Mirror.Image;
        c.Mirror = m;
        // Integer halves: a mirror picture 101 pixels wide has its middle at 50.
        c.HalfWidth = m.Width / 2, c.HalfHeight = m.Height / 2;
        c.OffsetX = refract.Mirror.OffsetX, c.OffsetY = refract.Mirror.OffsetY, c.Blend = refract.Mirror.Blend;
        c.Tessellate = state.Tessellate;
        // Model 3 combines the two weightings of models 1 and 2, and another model number uses
        // neither.
        c.Screen = state.MirrorModel == 1 || state.MirrorModel == 3;
        c.Thickness = state.MirrorModel == 2 || state.MirrorModel == 3;
        // One pow per possible byte, done up front, lets the kernels look the weight up with a
        // gather. With an exponent of 2, brightness 128 gives (128 / 255)², about 0.25.
        if (c.Screen)
            for (int m255 = 0; m255 < 256; ++m255)
                c.ScreenWeight[m255] = std::pow(m255 / 255.0, state.ScreenExponent);
    }
    // Both rectangles show the same picture. WindowCount stays 0 without one, which skips the
    // window step.
    if (!state.WindowImage.Empty()) {
        c.Window = state.WindowImage;
        c.WindowRects[c.WindowCount++] = state.WindowRect;
        if (state.SecondWindow) c.WindowRects[c.WindowCount++] = state.WindowRect2;
    }
#ifdef VT_LANES_AVX512
    // FourLanesOnly keeps the draw on the four-lane kernel even where the CPU has AVX-512.
    Octets = !state.FourLanesOnly && avx512::HasAvx512();
#endif
}

namespace {

#ifdef VT_LANES_AVX2

using namespace avx2;
using TSetup = TLensLanes::TSetup;

/// A 32-bit lane mask widened to the four 64-bit lanes.
[[gnu::target("avx2")]] inline __m256d WidePd(__m128i mask) {
    // Sign extension turns an all-ones lane into 64 ones, so the top bit that blendv_pd looks at
    // is right.
    return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(mask));
}

/// Field `field` (in doubles) of each lane's ring; `uniform` is the ring all lanes share, or null.
[[gnu::target("avx2")]] inline __m256d RingField(const TSetup& c, const TRingFactors* uniform, __m128i index,
                                                 int field) {
    // Reads past Magnification into the later members by counting doubles, which relies on the
    // layout asserted at the top.
    if (uniform) return _mm256_broadcast_sd(&uniform->Magnification[0] + field);
    // The index is already in doubles: ring 3 has index 12, so its field 4 is double 16 counted
    // from the first ring.
    return GatherPd(&c.Rings[0].Magnification[0] + field, index);
}

/// The pixels x … x + 3 of row y whose ring is set in `lanes` (ring holds four entries).
[[gnu::target("avx2")]] void RefractGroup(const TSetup& c, const std::int32_t* ring, int lanes, int x, int y) {
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1);
    const __m128i byte = _mm_set1_epi32(0xFF);
    // Lanes without a ring read ring 1's factors and are never stored.
    const __m128i rings = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring));
    // Ring numbers start at 1 and a ring spans six doubles, so ring 3 becomes index 12. The max
    // lifts the -1 of an unset lane to 0, which keeps the gather inside the array.
    const __m128i index = _mm_mullo_epi32(_mm_max_epi32(_mm_sub_epi32(rings, _mm_set1_epi32(1)), _mm_setzero_si128()),
                                          _mm_set1_epi32(6));
    // Most groups lie on one ring: its factors need no gathers.
    const int first = ring[__builtin_ctz(static_cast<unsigned>(lanes))];
    // Compares the set lanes alone: rings 0, 0, 5, 5 with lanes 2 and 3 set count as one ring. The
    // bit scan above is undefined for 0, so a caller must pass at least one set lane.
    const bool same = (BitsEpi32(_mm_cmpeq_epi32(rings, _mm_set1_epi32(first))) & lanes) == lanes;
    const TRingFactors* uniform = same ? &c.Rings[first - 1] : nullptr;
    // Lane l stands for column x + l, measured from the whole centre.
    const __m256d dx = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3))),
                                     _mm256_set1_pd(c.CenterX));
    const double dy = y - c.CenterY;

    // Refraction: slot k (blue, red, green) samples its own source position.
    const __m256d columnTerm = _mm256_sub_pd(dx, _mm256_set1_pd(c.FracX));
    // One value serves the four lanes because they share row y.
    const __m256d rowTerm = _mm256_set1_pd(y - c.CenterY - c.FracY);
    const int lastColumn = c.Input.Width - 1, lastRow = c.Input.Height - 1;
    // Byte position in the source pixel for each slot: slot 0 reads blue from byte 3, slot 1 red
    // from byte 1, slot 2 green from byte 2.
    constexpr int kChannelOf[3] = {3, 1, 2};
    __m128i slot[3];
    __m128i alpha = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k) {
        const __m256d s = RingField(c, uniform, index, k);
        // The ring's factor scales the distance from the true centre: with the centre at 100 and a
        // factor of 0.5, column 120 samples column 110. Different factors per slot pull the three
        // colours apart.
        const __m256d sx = _mm256_add_pd(_mm256_set1_pd(c.TrueCenterX), _mm256_mul_pd(s, columnTerm));
        const __m256d sy = _mm256_add_pd(_mm256_set1_pd(c.TrueCenterY), _mm256_mul_pd(s, rowTerm));
        const __m256d tx = _mm256_round_pd(sx, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d ty = _mm256_round_pd(sy, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        // Reads clamp to the picture (TruncToInt's saturation and NaN as 0 included).
        const __m128i column =
            _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(tx, zero), _mm256_set1_pd(lastColumn)));
        const __m128i row = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(ty, zero), _mm256_set1_pd(lastRow)));
        // The weights come from the unclamped position while the pixels come from the clamped one:
        // sx = -3.4 reads columns 0 and 1 with the weights of a fraction of 0.4.
        const TTaps4 taps = PairTaps(c.Input.Pixels, c.Input.Stride, lastColumn, lastRow, sx, sy, column, row);
        // The tint is added before the clamp and the truncation, so 250.7 + 10 ends at 255 and
        // 20.5 - 30 at 0.
        slot[k] = ClampBytes(_mm256_add_pd(TapValue(taps, kChannelOf[k]), _mm256_set1_pd(c.Tint[k])));
        // Alpha is not interpolated: it is the largest alpha among the top-left neighbours of the
        // three samples.
        alpha = _mm_max_epi32(alpha, _mm_and_si128(taps.P00, byte));
    }
    // Saturates instead of spilling into the red byte when the pixel is packed: 200 + 80 gives
    // 255.
    alpha = _mm_min_epi32(_mm_add_epi32(alpha, _mm_set1_epi32(c.TintAlpha)), byte);
    __m128i channel[3] = {slot[1], slot[2], slot[0]}; // bytes 1, 2, 3: red, green, blue
    int stopped = 0; // lanes whose mirror pixel is transparent: no mirror and no window

    if (c.Mirror.Pixels != nullptr) {
        const __m256d scale = RingField(c, uniform, index, 4);
        // Mirror position is half the picture plus the scaled distance minus the offset: with a
        // half width of 50, scale 2, dx 10 and offset 5 the column is 65.
        __m256d mx = _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(c.HalfWidth), _mm256_mul_pd(scale, dx)),
                                   _mm256_set1_pd(c.OffsetX));
        __m256d my = _mm256_sub_pd(
            _mm256_add_pd(_mm256_set1_pd(c.HalfHeight), _mm256_mul_pd(scale, _mm256_set1_pd(dy))),
            _mm256_set1_pd(c.OffsetY));
        const double w = c.Mirror.Width, h = c.Mirror.Height;
        // Wraps the position so that the picture repeats in both directions.
        if (c.Tessellate) {
            alignas(32) double ax[4], ay[4];
            _mm256_store_pd(ax, mx), _mm256_store_pd(ay, my);
            for (int l = 0; l < 4; ++l) {
                if (!(lanes & (1 << l))) continue;
                ax[l] = std::fmod(ax[l], w);
                // fmod keeps the sign of its argument, so -5 in a picture 100 wide becomes 95.
                if (ax[l] < 0) ax[l] += w;
                ay[l] = std::fmod(ay[l], h);
                if (ay[l] < 0) ay[l] += h;
            }
            mx = _mm256_load_pd(ax), my = _mm256_load_pd(ay);
        }
        // The upper test still matters after wrapping: a tiny negative position plus w can round
        // to w itself, which is outside. NaN fails these ordered comparisons and so misses the
        // mirror.
        const __m256d inside =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(mx, zero, _CMP_GE_OQ),
                                        _mm256_cmp_pd(mx, _mm256_set1_pd(w), _CMP_LT_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(my, zero, _CMP_GE_OQ),
                                        _mm256_cmp_pd(my, _mm256_set1_pd(h), _CMP_LT_OQ)));
        const int hit = lanes & _mm256_movemask_pd(inside);
        if (hit) {
            const __m256d hitPd = LanesPd(hit);
            // Lanes that miss are moved to (0, 0), so the gathers below read inside the picture
            // for them as well.
            const __m256d px = _mm256_blendv_pd(zero, mx, hitPd), py = _mm256_blendv_pd(zero, my, hitPd);
            const __m128i column = _mm256_cvttpd_epi32(px), row = _mm256_cvttpd_epi32(py);
            const __m128i p00 = Gather(c.Mirror.Pixels, c.Mirror.Stride, column, row);
            // Mirror strength is the nearest pixel's alpha times Blend, cut to a byte: alpha 200
            // with Blend 0.5 gives 100, a weight of about 0.39.
            const __m128i j = ClampBytes(_mm256_mul_pd(ChannelPd(p00, 0), _mm256_set1_pd(c.Blend)));
            // A strength that truncates to 0 stops the lane. A lane that missed the mirror is not
            // stopped and can still receive windows.
            stopped = hit & BitsEpi32(_mm_cmpeq_epi32(j, _mm_setzero_si128()));
            const int blended = hit & ~stopped;
            if (blended) {
                __m256d weight = _mm256_div_pd(_mm256_cvtepi32_pd(j), _mm256_set1_pd(255.0));
                if (c.Screen) {
                    // Red, green and blue compete for the brightest value. The shift by 24 needs
                    // no mask because zeros move in from above.
                    const __m128i brightest =
                        _mm_max_epi32(_mm_max_epi32(_mm_and_si128(_mm_srli_epi32(p00, 8), byte),
                                                    _mm_and_si128(_mm_srli_epi32(p00, 16), byte)),
                                      _mm_srli_epi32(p00, 24));
                    weight = _mm256_mul_pd(weight, GatherPd(c.ScreenWeight, brightest));
                }
                if (c.Thickness) weight = _mm256_mul_pd(weight, RingField(c, uniform, index, 5));
                // A repeated picture continues into its next copy, so its edge gets no fade.
                if (!c.Tessellate) {
                    // The source's outermost pixels fade out.
                    const int lastMirrorColumn = c.Mirror.Width - 1, lastMirrorRow = c.Mirror.Height - 1;
                    const __m128i firstColumn = _mm_cmpeq_epi32(column, _mm_setzero_si128());
                    const __m128i lastColumnHit = _mm_cmpeq_epi32(column, _mm_set1_epi32(lastMirrorColumn));
                    const __m128i lastRowHit = _mm_cmpeq_epi32(row, _mm_set1_epi32(lastMirrorRow));
                    const __m128i border =
                        _mm_or_si128(_mm_or_si128(firstColumn, _mm_cmpeq_epi32(row, _mm_setzero_si128())),
                                     _mm_or_si128(lastColumnHit, lastRowHit));
                    // Skips the fade arithmetic unless a lane that will be blended lies on the
                    // border.
                    if (BitsEpi32(border) & blended) {
                        const __m256d fracX =
                            _mm256_sub_pd(px, _mm256_round_pd(px, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
                        const __m256d fracY =
                            _mm256_sub_pd(py, _mm256_round_pd(py, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
                        __m256d g = _mm256_blendv_pd(one, _mm256_sub_pd(one, fracX), WidePd(lastColumnHit));
                        // Applied after the last column, so the first column wins where a picture
                        // is one pixel wide.
                        g = _mm256_blendv_pd(g, px, WidePd(firstColumn));
                        const __m256d hh = _mm256_blendv_pd(one, _mm256_sub_pd(one, fracY), WidePd(lastRowHit));
                        // For the first column at px = 0.5 in a middle row, g is 0.5 and hh is 1,
                        // so the fade is (0.25 + 1) / 4 = 0.3125.
                        const __m256d fade = _mm256_div_pd(
                            _mm256_add_pd(_mm256_mul_pd(g, g), _mm256_mul_pd(hh, hh)), _mm256_set1_pd(4));
                        // Limited to border lanes, because an inner lane has g = hh = 1 and would
                        // wrongly lose half its weight.
                        weight = _mm256_blendv_pd(weight, _mm256_mul_pd(weight, fade), WidePd(border));
                    }
                }
                const __m256d rest = _mm256_sub_pd(one, weight);
                // Reuses the top-left pixels read for the alpha, which saves one gather.
                const TTaps4 taps = Taps(c.Mirror.Pixels, c.Mirror.Stride, c.Mirror.Width - 1, c.Mirror.Height - 1,
                                         px, py, column, row, p00);
                const __m128i use = LanesEpi32(blended);
                for (int ch = 0; ch < 3; ++ch) {
                    const __m128i src = TapBytes(taps, ch + 1);
                    // A weighted average of mirror and refraction: 200 at weight 0.25 over 100
                    // gives 50 + 75 = 125.
                    const __m128i mixed =
                        ClampBytes(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(src), weight),
                                                 _mm256_mul_pd(_mm256_cvtepi32_pd(channel[ch]), rest)));
                    // Lanes that missed the mirror or were stopped keep their refracted colour.
                    channel[ch] = _mm_blendv_epi8(channel[ch], mixed, use);
                }
            }
        }
    }

    if (c.WindowCount > 0 && (lanes & ~stopped)) {
        const __m256d scale = RingField(c, uniform, index, 3);
        // Window positions are measured from the lens centre, without the half size and offset
        // used for the mirror, because the rectangles are not relative to the mirror picture.
        const __m256d wx = _mm256_add_pd(_mm256_set1_pd(c.CenterX), _mm256_mul_pd(scale, dx));
        const __m256d wy = _mm256_add_pd(_mm256_set1_pd(c.CenterY), _mm256_mul_pd(scale, _mm256_set1_pd(dy)));
        for (int i = 0; i < c.WindowCount; ++i) {
            const TWindowRect& rect = c.WindowRects[i];
            // Both rectangles are tried in turn, so a lane inside both gets light from each.
            const int hit = lanes & ~stopped & InsideRectLanes(wx, wy, rect.X0, rect.Y0, rect.X1, rect.Y1);
            if (!hit) continue;
            const __m256d hitPd = LanesPd(hit);
            // The picture starts at the rectangle's corner and is not stretched to fit it, so u
            // and v are already picture positions.
            const __m256d u = _mm256_blendv_pd(zero, _mm256_sub_pd(wx, _mm256_set1_pd(rect.X0)), hitPd);
            const __m256d v = _mm256_blendv_pd(zero, _mm256_sub_pd(wy, _mm256_set1_pd(rect.Y0)), hitPd);
            // A value too large for 32 bits converts to the most negative integer, which the
            // greater-than -1 test below rejects.
            __m128i column = _mm256_cvttpd_epi32(u), row = _mm256_cvttpd_epi32(v);
            const __m128i within = _mm_and_si128(
                _mm_and_si128(_mm_cmpgt_epi32(column, _mm_set1_epi32(-1)), _mm_cmpgt_epi32(row, _mm_set1_epi32(-1))),
                _mm_and_si128(_mm_cmpgt_epi32(_mm_set1_epi32(c.Window.Width), column),
                              _mm_cmpgt_epi32(_mm_set1_epi32(c.Window.Height), row)));
            const int painted = hit & BitsEpi32(within);
            if (!painted) continue;
            const __m128i use = LanesEpi32(painted);
            // Clears the positions outside the picture so that the gathers do not read beyond it.
            column = _mm_and_si128(column, use), row = _mm_and_si128(row, use);
            const TTaps4 taps =
                PairTaps(c.Window.Pixels, c.Window.Stride, c.Window.Width - 1, c.Window.Height - 1, u, v, column, row);
            for (int ch = 0; ch < 3; ++ch) {
                // Windows add light rather than cover: 200 + 100 saturates at 255, and a black
                // window pixel changes nothing.
                const __m128i sum = _mm_min_epi32(_mm_add_epi32(channel[ch], TapBytes(taps, ch + 1)), byte);
                channel[ch] = _mm_blendv_epi8(channel[ch], sum, use);
            }
        }
    }

    // The alpha replaces whatever the mirror and windows would leave.
    const __m128i pixels = _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(channel[0], 8)),
                                        _mm_or_si128(_mm_slli_epi32(channel[1], 16), _mm_slli_epi32(channel[2], 24)));
    // The masked store leaves memory under unset lanes untouched, so a group may reach past the
    // end of the row or over pixels that are not part of the lens.
    _mm_maskstore_epi32(reinterpret_cast<int*>(c.Output.Pixel(x, y)), LanesEpi32(lanes), pixels);
}

#endif

#ifdef VT_LANES_AVX512
// GCC 12's unmasked AVX-512 intrinsics pass self-initialised registers (see lanes_avx512.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

/// RingField in eight lanes.
[[VT_TARGET_AVX512]] inline __m512d RingField8(const TSetup& c, const TRingFactors* uniform, __m256i index,
                                               int field) {
    if (uniform) return _mm512_set1_pd(*(&uniform->Magnification[0] + field));
    // The last argument scales the index by 8 bytes, the size of a double.
    return _mm512_i32gather_pd(index, &c.Rings[0].Magnification[0] + field, 8);
}

/// The pixels x … x + 7 of row y whose ring is set in `lanes`: each lane does RefractGroup's
/// operations in its order.
[[VT_TARGET_AVX512]] void RefractOctet(const TSetup& c, const std::int32_t* ring, __mmask8 lanes, int x, int y) {
    using namespace avx512;
    const __m512d zero = _mm512_setzero_pd();
    const __m256i byte = _mm256_set1_epi32(0xFF);
    // Lanes without a ring read ring 1's factors and are never stored.
    const __m256i rings = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ring));
    const __m256i index = _mm256_mullo_epi32(
        _mm256_max_epi32(_mm256_sub_epi32(rings, _mm256_set1_epi32(1)), _mm256_setzero_si256()), _mm256_set1_epi32(6));
    const int first = ring[__builtin_ctz(static_cast<unsigned>(lanes))];
    // As in the four-lane kernel, unset lanes do not count, and RefractOctets guarantees at least
    // one set lane.
    const bool same = (_mm256_cmpeq_epi32_mask(rings, _mm256_set1_epi32(first)) & lanes) == lanes;
    const TRingFactors* uniform = same ? &c.Rings[first - 1] : nullptr;
    const __m512d dx = _mm512_sub_pd(
        _mm512_cvtepi32_pd(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
        _mm512_set1_pd(c.CenterX));
    const double dy = y - c.CenterY;

    // Refraction: slot k (blue, red, green) samples its own source position.
    const __m512d columnTerm = _mm512_sub_pd(dx, _mm512_set1_pd(c.FracX));
    const __m512d rowTerm = _mm512_set1_pd(y - c.CenterY - c.FracY);
    const int lastColumn = c.Input.Width - 1, lastRow = c.Input.Height - 1;
    constexpr int kChannelOf[3] = {3, 1, 2};
    __m256i slot[3];
    __m256i alpha = _mm256_setzero_si256();
    for (int k = 0; k < 3; ++k) {
        const __m512d s = RingField8(c, uniform, index, k);
        const __m512d sx = _mm512_add_pd(_mm512_set1_pd(c.TrueCenterX), _mm512_mul_pd(s, columnTerm));
        const __m512d sy = _mm512_add_pd(_mm512_set1_pd(c.TrueCenterY), _mm512_mul_pd(s, rowTerm));
        const __m512d tx = _mm512_roundscale_pd(sx, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m512d ty = _mm512_roundscale_pd(sy, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256i column =
            _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(tx, zero), _mm512_set1_pd(lastColumn)));
        const __m256i row = _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(ty, zero), _mm512_set1_pd(lastRow)));
        // One ring for all lanes: one source row, and columns that only grow (or only fall) from
        // lane to lane (rounding keeps the order), so the ends give the span they cover.
        TTaps8 taps;
        const int firstColumn = _mm256_extract_epi32(column, 0), lastLane = _mm256_extract_epi32(column, 7);
        const int low = std::min(firstColumn, lastLane), high = std::max(firstColumn, lastLane);
        // The right neighbour needs one more pixel, so columns may span 14: columns 100 to 114
        // read pixels 100 to 115. The second test keeps the 64-byte load inside the row and also
        // means that no lane is on the last column. The uniform factor goes to unset lanes too, so
        // the ordering holds over all eight.
        if (uniform != nullptr && high - low <= 14 && low + 16 <= c.Input.Width)
            taps = RowTaps8(c.Input.Pixels, c.Input.Stride, lastRow, sx, sy, column, _mm256_extract_epi32(row, 0), low);
        else
            taps = Taps8(c.Input.Pixels, c.Input.Stride, lastColumn, lastRow, sx, sy, column, row);
        slot[k] = ClampBytes8(_mm512_add_pd(TapValue8(taps, kChannelOf[k]), _mm512_set1_pd(c.Tint[k])));
        alpha = _mm256_max_epi32(alpha, _mm256_and_si256(taps.P00, byte));
    }
    alpha = _mm256_min_epi32(_mm256_add_epi32(alpha, _mm256_set1_epi32(c.TintAlpha)), byte);
    __m256i channel[3] = {slot[1], slot[2], slot[0]}; // bytes 1, 2, 3: red, green, blue
    __mmask8 stopped = 0; // lanes whose mirror pixel is transparent: no mirror and no window

    if (c.Mirror.Pixels != nullptr) {
        const __m512d one = _mm512_set1_pd(1);
        const __m512d scale = RingField8(c, uniform, index, 4);
        __m512d mx = _mm512_sub_pd(_mm512_add_pd(_mm512_set1_pd(c.HalfWidth), _mm512_mul_pd(scale, dx)),
                                   _mm512_set1_pd(c.OffsetX));
        __m512d my = _mm512_sub_pd(
            _mm512_add_pd(_mm512_set1_pd(c.HalfHeight), _mm512_mul_pd(scale, _mm512_set1_pd(dy))),
            _mm512_set1_pd(c.OffsetY));
        const double w = c.Mirror.Width, h = c.Mirror.Height;
        if (c.Tessellate) {
            const __m512d sign = _mm512_set1_pd(-0.0), far = _mm512_set1_pd(0x1p52);
            // FmodWhole8 is exact only below 2^52 in magnitude. Unset lanes cannot force the slow
            // path, and NaN compares false here and simply stays NaN.
            const __mmask8 farOut = lanes & (_mm512_cmp_pd_mask(_mm512_andnot_pd(sign, mx), far, _CMP_GE_OQ) |
                                             _mm512_cmp_pd_mask(_mm512_andnot_pd(sign, my), far, _CMP_GE_OQ));
            if (farOut == 0) {
                mx = FmodWhole8(mx, w), my = FmodWhole8(my, h);
                // Adds the width in the negative lanes alone, as the scalar branch does.
                mx = _mm512_mask_add_pd(mx, _mm512_cmp_pd_mask(mx, zero, _CMP_LT_OQ), mx, _mm512_set1_pd(w));
                my = _mm512_mask_add_pd(my, _mm512_cmp_pd_mask(my, zero, _CMP_LT_OQ), my, _mm512_set1_pd(h));
            } else { // positions too far out (or infinite) for FmodWhole8: one lane at a time
                alignas(64) double ax[8], ay[8];
                _mm512_store_pd(ax, mx), _mm512_store_pd(ay, my);
                for (int l = 0; l < 8; ++l) {
                    // Skipped lanes keep an unwrapped position, which has no effect because hit is
                    // masked with lanes.
                    if (!(lanes & (1 << l))) continue;
                    ax[l] = std::fmod(ax[l], w);
                    if (ax[l] < 0) ax[l] += w;
                    ay[l] = std::fmod(ay[l], h);
                    if (ay[l] < 0) ay[l] += h;
                }
                mx = _mm512_load_pd(ax), my = _mm512_load_pd(ay);
            }
        }
        const __mmask8 inside = _mm512_cmp_pd_mask(mx, zero, _CMP_GE_OQ) &
                                _mm512_cmp_pd_mask(mx, _mm512_set1_pd(w), _CMP_LT_OQ) &
                                _mm512_cmp_pd_mask(my, zero, _CMP_GE_OQ) &
                                _mm512_cmp_pd_mask(my, _mm512_set1_pd(h), _CMP_LT_OQ);
        const __mmask8 hit = lanes & inside;
        if (hit) {
            // The zeroing move sends lanes that miss to (0, 0), keeping the gathers inside the
            // picture.
            const __m512d px = _mm512_maskz_mov_pd(hit, mx), py = _mm512_maskz_mov_pd(hit, my);
            const __m256i column = _mm512_cvttpd_epi32(px), row = _mm512_cvttpd_epi32(py);
            const __m256i p00 = Gather8(c.Mirror.Pixels, c.Mirror.Stride, column, row);
            const __m256i j = ClampBytes8(_mm512_mul_pd(ChannelPd8(p00, 0), _mm512_set1_pd(c.Blend)));
            stopped = hit & _mm256_cmpeq_epi32_mask(j, _mm256_setzero_si256());
            const __mmask8 blended = hit & ~stopped;
            if (blended) {
                __m512d weight = _mm512_div_pd(_mm512_cvtepi32_pd(j), _mm512_set1_pd(255.0));
                if (c.Screen) {
                    const __m256i brightest = _mm256_max_epi32(
                        _mm256_max_epi32(_mm256_and_si256(_mm256_srli_epi32(p00, 8), byte),
                                         _mm256_and_si256(_mm256_srli_epi32(p00, 16), byte)),
                        _mm256_srli_epi32(p00, 24));
                    weight = _mm512_mul_pd(weight, _mm512_i32gather_pd(brightest, c.ScreenWeight, 8));
                }
                if (c.Thickness) weight = _mm512_mul_pd(weight, RingField8(c, uniform, index, 5));
                if (!c.Tessellate) {
                    // The source's outermost pixels fade out.
                    const __mmask8 firstColumn = _mm256_cmpeq_epi32_mask(column, _mm256_setzero_si256());
                    const __mmask8 lastColumnHit =
                        _mm256_cmpeq_epi32_mask(column, _mm256_set1_epi32(c.Mirror.Width - 1));
                    const __mmask8 lastRowHit = _mm256_cmpeq_epi32_mask(row, _mm256_set1_epi32(c.Mirror.Height - 1));
                    const __mmask8 border = firstColumn | _mm256_cmpeq_epi32_mask(row, _mm256_setzero_si256()) |
                                            lastColumnHit | lastRowHit;
                    if (border & blended) {
                        const __m512d fracX =
                            _mm512_sub_pd(px, _mm512_roundscale_pd(px, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
                        const __m512d fracY =
                            _mm512_sub_pd(py, _mm512_roundscale_pd(py, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
                        // mask_blend takes its last operand where the bit is set, so one remains
                        // for lanes off the last column.
                        __m512d g = _mm512_mask_blend_pd(lastColumnHit, one, _mm512_sub_pd(one, fracX));
                        g = _mm512_mask_blend_pd(firstColumn, g, px);
                        const __m512d hh = _mm512_mask_blend_pd(lastRowHit, one, _mm512_sub_pd(one, fracY));
                        const __m512d fade = _mm512_div_pd(
                            _mm512_add_pd(_mm512_mul_pd(g, g), _mm512_mul_pd(hh, hh)), _mm512_set1_pd(4));
                        weight = _mm512_mask_blend_pd(border, weight, _mm512_mul_pd(weight, fade));
                    }
                }
                const __m512d rest = _mm512_sub_pd(one, weight);
                const TTaps8 taps = Taps8(c.Mirror.Pixels, c.Mirror.Stride, c.Mirror.Width - 1, c.Mirror.Height - 1,
                                          px, py, column, row, p00);
                for (int ch = 0; ch < 3; ++ch) {
                    const __m256i src = TapBytes8(taps, ch + 1);
                    const __m256i mixed =
                        ClampBytes8(_mm512_add_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(src), weight),
                                                  _mm512_mul_pd(_mm512_cvtepi32_pd(channel[ch]), rest)));
                    // The mask alone decides who changes: lanes outside blended keep the refracted
                    // value.
                    channel[ch] = _mm256_mask_blend_epi32(blended, channel[ch], mixed);
                }
            }
        }
    }

    if (c.WindowCount > 0 && (lanes & ~stopped)) {
        const __m512d scale = RingField8(c, uniform, index, 3);
        const __m512d wx = _mm512_add_pd(_mm512_set1_pd(c.CenterX), _mm512_mul_pd(scale, dx));
        const __m512d wy = _mm512_add_pd(_mm512_set1_pd(c.CenterY), _mm512_mul_pd(scale, _mm512_set1_pd(dy)));
        for (int i = 0; i < c.WindowCount; ++i) {
            const TWindowRect& rect = c.WindowRects[i];
            const __mmask8 inside = _mm512_cmp_pd_mask(_mm512_set1_pd(rect.X0), wx, _CMP_LE_OQ) &
                                    _mm512_cmp_pd_mask(wx, _mm512_set1_pd(rect.X1), _CMP_LT_OQ) &
                                    _mm512_cmp_pd_mask(_mm512_set1_pd(rect.Y0), wy, _CMP_LE_OQ) &
                                    _mm512_cmp_pd_mask(wy, _mm512_set1_pd(rect.Y1), _CMP_LT_OQ);
            const __mmask8 hit = lanes & ~stopped & inside;
            if (!hit) continue;
            // Zeroes the lanes outside the rectangle, so their positions convert to a valid pixel.
            const __m512d u = _mm512_maskz_sub_pd(hit, wx, _mm512_set1_pd(rect.X0));
            const __m512d v = _mm512_maskz_sub_pd(hit, wy, _mm512_set1_pd(rect.Y0));
            __m256i column = _mm512_cvttpd_epi32(u), row = _mm512_cvttpd_epi32(v);
            const __mmask8 within = _mm256_cmpgt_epi32_mask(column, _mm256_set1_epi32(-1)) &
                                    _mm256_cmpgt_epi32_mask(row, _mm256_set1_epi32(-1)) &
                                    _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(c.Window.Width), column) &
                                    _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(c.Window.Height), row);
            const __mmask8 painted = hit & within;
            if (!painted) continue;
            // Runs after the range test, since u and v can lie inside the rectangle and yet beyond
            // the picture.
            column = _mm256_maskz_mov_epi32(painted, column), row = _mm256_maskz_mov_epi32(painted, row);
            const TTaps8 taps =
                Taps8(c.Window.Pixels, c.Window.Stride, c.Window.Width - 1, c.Window.Height - 1, u, v, column, row);
            for (int ch = 0; ch < 3; ++ch) {
                const __m256i sum = _mm256_min_epi32(_mm256_add_epi32(channel[ch], TapBytes8(taps, ch + 1)), byte);
                channel[ch] = _mm256_mask_blend_epi32(painted, channel[ch], sum);
            }
        }
    }

    // The alpha replaces whatever the mirror and windows would leave.
    const __m256i pixels =
        _mm256_or_si256(_mm256_or_si256(alpha, _mm256_slli_epi32(channel[0], 8)),
                        _mm256_or_si256(_mm256_slli_epi32(channel[1], 16), _mm256_slli_epi32(channel[2], 24)));
    // Unset lanes are not written, as with the four-lane store.
    _mm256_mask_storeu_epi32(c.Output.Pixel(x, y), lanes, pixels);
}

/// RefractOctet over the whole groups of eight of a row; returns the pixels it covered.
[[VT_TARGET_AVX512]] int RefractOctets(const TSetup& c, const std::int32_t* ring, int x0, int count, int y) {
    int i = 0;
    // Stops before a partial group, so no ring entry past count is read. A count of 13 returns 8
    // and leaves five pixels to the caller.
    for (; i + 8 <= count; i += 8) {
        const __m256i noted = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ring + i));
        const __mmask8 lanes = _mm256_cmpneq_epi32_mask(noted, _mm256_setzero_si256());
        // Skipping an empty group saves the work and keeps the bit scan in RefractOctet defined.
        if (lanes) RefractOctet(c, ring + i, lanes, x0 + i, y);
    }
    return i;
}

#pragma GCC diagnostic pop
#endif

} // namespace

// Entry i of ring belongs to pixel x0 + i of output row y. Nothing is clipped here, so the span
// has to lie within the output and the ring numbers within the array given to the constructor. The
// method does not test Ready, so the caller has to. Built without the AVX2 lanes, it does nothing.
void TLensLanes::RefractRow(const std::int32_t* ring, int x0, int count, int y) const {
#ifdef VT_LANES_AVX2
    int i = 0;
#ifdef VT_LANES_AVX512
    // Eights go first and the loops below take what is left: 15 pixels become one group of eight,
    // one of four and a tail of three.
    if (Octets) i = RefractOctets(Setup, ring, x0, count, y);
#endif
    for (; i + 4 <= count; i += 4) {
        const __m128i noted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring + i));
        // The comparison marks the zero entries, so the inverted low four bits are the lanes that
        // have a ring.
        const int lanes = 0xF & ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(noted, _mm_setzero_si128())));
        if (lanes) RefractGroup(Setup, ring + i, lanes, x0 + i, y);
    }
    if (i < count) { // the row's last pixels: a group of fewer than four
        // RefractGroup loads four entries at once, so the tail is copied into a padded array
        // instead of reading past the end of ring. The zeros keep the missing lanes unset.
        std::int32_t tail[4] = {0, 0, 0, 0};
        int lanes = 0;
        for (int l = 0; i + l < count; ++l)
            if ((tail[l] = ring[i + l]) != 0) lanes |= 1 << l;
        if (lanes) RefractGroup(Setup, tail, lanes, x0 + i, y);
    }
#else
    (void)ring, (void)x0, (void)count, (void)y;
#endif
}

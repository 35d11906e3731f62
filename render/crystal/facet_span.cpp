/*
 * Paints one facet's spans row by row, with four columns by four rows of positions sharing one
 * canvas pixel and one refracted colour, over which mirror and window light are laid per position.
 * The painter's constructor copies the plane and image settings into Setup and chooses scalar,
 * four-lane or eight-lane work. PaintRow then skips hidden blocks, masks each group of four by
 * span and depth, finds its colour in the TFacetBlockColours table, and paints. Prepare must size
 * that table first, and stamps tell which entries are current. A wide kernel that declines a pair
 * passes it to PaintGroup, which passes awkward groups to PaintLane.
 */
#include "render/crystal/facet_span.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/crystal/facet_pair_avx512.h"
#include "render/lens/lanes_avx2.h"
#include "render/lens/pixel_math.h"
#include "render/lens/primitives.h"

// Sizes the table for a row of positions, four to an entry: 10 columns give 10 / 4 + 1 = 3
// entries, and a negative count still gives one. The brightness weights are filled just for mirror
// models 1 and 3, the two for which the constructor sets Screen, so the table must not be read
// under another model.
void TFacetBlockColours::Prepare(int columns, const TLensRenderState& state) {
    Entries.assign(static_cast<std::size_t>(std::max(columns, 0)) / 4 + 1, TEntry{});
    // PaintRow increments the counter before taking a stamp, so the first stamp in use is 1. A
    // painter that lives across this reset would keep an old stamp that a later painter can be
    // given again, so build painters after Prepare.
    Stamp = 0;
    if (state.MirrorModel == 1 || state.MirrorModel == 3)
        for (int m = 0; m < 256; ++m)
            ScreenWeight[m] = std::pow(m / 255.0, state.ScreenExponent);
}

namespace {

#ifdef VT_LANES_AVX2

using TSetup = TFacetSpanPainter::TSetup;

using namespace avx2;

/// The pixels at (column, row) and (column + 1, row) of four positions, one 8-byte read each:
/// every position must have a right neighbour in its row.
[[gnu::target("avx2")]] inline void GatherPairs(const std::uint8_t* pixels, int stride, __m128i column,
                                                __m128i row, __m128i& left, __m128i& right) {
    // Byte offsets are formed in 64 bits as row * stride + column * 4: row 2, column 3 and stride
    // 40 give 92. The multiply takes the low 32 bits of each factor as unsigned, so rows and the
    // stride must not be negative.
    const __m256i offset =
        _mm256_add_epi64(_mm256_mul_epu32(_mm256_cvtepi32_epi64(row), _mm256_set1_epi64x(stride)),
                         _mm256_slli_epi64(_mm256_cvtepi32_epi64(column), 2));
    const __m256i pairs = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(pixels), offset, 1);
    // Each 8-byte read holds the left pixel in its low half and the right one in its high half.
    // The permutation gathers the four low halves into the lower 128 bits and the four high halves
    // into the upper.
    const __m256i split = _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    left = _mm256_castsi256_si128(split);
    right = _mm256_extracti128_si256(split, 1);
}

/// Positions k0 … k0 + 3 of row r (the lanes set in `lanes`), all of one canvas pixel: the
/// refracted colour, the mirror, the window and the alpha written to out (lane 0's pixel).
/// False, with nothing written, when a lane needs the scalar walk (a mirror look-up on the
/// border of the mirror source).
[[gnu::target("avx2"), gnu::always_inline]] inline bool
PaintGroup(const TSetup& c, __m256d depth, double dx, double dy, const TFacetBlockColours::TEntry& colour,
           int lanes, std::uint8_t* out, __m128i& written) {
    // The steps below work on whole vectors and keep lane masks as 4-bit integers, bit l for
    // position k0 + l. Lanes that miss a look-up are steered to pixel (0, 0), so their reads stay
    // inside the image and their results are masked away.
    const __m256d zero = _mm256_setzero_pd();
    const __m256d allLanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    __m256d shiftX = zero, shiftY = zero;
    // With C too close to zero to divide by, the window shift stays zero and the mirror shift is
    // the one carried in from the state.
    __m256d mirrorX = _mm256_set1_pd(c.CarriedMirrorX), mirrorY = _mm256_set1_pd(c.CarriedMirrorY);
    if (c.Steep) {
        // Solves a·k + b·r + c·z + d = 0 for z, where depth is the sum without the c·z term; the
        // xor flips its sign. A depth of 6 with C = -2 gives z = 3, and Ah = 0.5 then shifts the
        // window look-up by 1.5.
        const __m256d z = _mm256_div_pd(_mm256_xor_pd(depth, _mm256_set1_pd(-0.0)), _mm256_set1_pd(c.C));
        shiftX = _mm256_mul_pd(_mm256_set1_pd(c.Ah), z);
        shiftY = _mm256_mul_pd(_mm256_set1_pd(c.Bh), z);
        if (c.Mirror) {
            mirrorX = _mm256_mul_pd(_mm256_set1_pd(c.As), z);
            mirrorY = _mm256_mul_pd(_mm256_set1_pd(c.Bs), z);
        }
    }

    __m128i channel[3];
    for (int ch = 0; ch < 3; ++ch)
        channel[ch] = _mm_set1_epi32(colour.Colour[ch]);
    int stopped = 0; // lanes whose mirror pixel is transparent: no mirror and no window

    if (c.Mirror) {
        const __m256d mx = _mm256_sub_pd(
            _mm256_add_pd(_mm256_set1_pd(c.HalfWidth), _mm256_add_pd(_mm256_set1_pd(dx), mirrorX)),
            _mm256_set1_pd(c.OffsetX));
        const __m256d my = _mm256_sub_pd(
            _mm256_add_pd(_mm256_set1_pd(c.HalfHeight), _mm256_add_pd(_mm256_set1_pd(dy), mirrorY)),
            _mm256_set1_pd(c.OffsetY));
        const __m256d inside =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(mx, zero, _CMP_GE_OQ),
                                        _mm256_cmp_pd(mx, _mm256_set1_pd(c.MirrorWidth), _CMP_LT_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(my, zero, _CMP_GE_OQ),
                                        _mm256_cmp_pd(my, _mm256_set1_pd(c.MirrorHeight), _CMP_LT_OQ)));
        // The ordered comparisons are false for NaN, so a lane with an undefined position counts
        // as a miss and keeps the refracted colour.
        const int hit = lanes & _mm256_movemask_pd(inside);
        if (hit) {
            const __m256d hitPd = LanesPd(hit);
            const __m256d x = _mm256_blendv_pd(zero, mx, hitPd), y = _mm256_blendv_pd(zero, my, hitPd);
            const __m128i column = _mm256_cvttpd_epi32(x), row = _mm256_cvttpd_epi32(y);
            const __m128i border =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(column, _mm_setzero_si128()),
                                          _mm_cmpeq_epi32(row, _mm_setzero_si128())),
                             _mm_or_si128(_mm_cmpeq_epi32(column, _mm_set1_epi32(c.LastColumn)),
                                          _mm_cmpeq_epi32(row, _mm_set1_epi32(c.LastRow))));
            // Idle lanes were set to (0, 0) and so look like border lanes too; masking with hit
            // keeps them from forcing the scalar walk. Leaving here is possible because nothing
            // has been stored to out yet.
            if (BitsEpi32(border) & hit) return false;

            // No hit lane lies on the border, and the others read (0, 0): each row's two
            // neighbours come in one 8-byte read where the mirror is two pixels wide and high.
            __m128i p00, p10 = _mm_setzero_si128();
            if (c.MirrorPairs)
                GatherPairs(c.MirrorPixels, c.MirrorStride, column, row, p00, p10);
            else
                p00 = Gather(c.MirrorPixels, c.MirrorStride, column, row);
            // The mirror's strength comes from byte 0 of the top-left pixel alone, not from the
            // interpolated taps. A value of 200 with Blend 0.5 gives 100, hence a weight of 100 /
            // 255, about 0.39, before the model's factors.
            const __m128i j = ClampBytes(_mm256_mul_pd(ChannelPd(p00, 0), _mm256_set1_pd(c.Blend)));
            const __m128i blank = _mm_cmpeq_epi32(j, _mm_setzero_si128());
            stopped = hit & BitsEpi32(blank);
            // Stopped lanes keep the refracted colour and are also left out of the window step
            // below, while lanes that missed the mirror altogether can still receive window light.
            const int blended = hit & ~stopped;
            if (blended) {
                __m256d weight = _mm256_div_pd(_mm256_cvtepi32_pd(j), _mm256_set1_pd(255.0));
                if (c.Screen) {
                    // The brightest of bytes 1 to 3 indexes the 256-entry weight table. The last
                    // shift needs no mask because it brings in zeros above byte 3.
                    const __m128i brightest = _mm_max_epi32(
                        _mm_max_epi32(_mm_and_si128(_mm_srli_epi32(p00, 8), _mm_set1_epi32(0xFF)),
                                      _mm_and_si128(_mm_srli_epi32(p00, 16), _mm_set1_epi32(0xFF))),
                        _mm_srli_epi32(p00, 24));
                    weight = _mm256_mul_pd(
                        weight, _mm256_mask_i32gather_pd(zero, c.ScreenWeight, brightest, allLanes, 8));
                }
                if (c.Thickness) weight = _mm256_mul_pd(weight, _mm256_set1_pd(c.ThicknessWeight));
                const __m256d rest = _mm256_sub_pd(_mm256_set1_pd(1), weight);
                TTaps4 taps;
                if (c.MirrorPairs) {
                    TapWeights(taps, x, y);
                    taps.P00 = p00, taps.P10 = p10;
                    // The row below is read for idle lanes as well: they go from row 0 to row 1,
                    // which exists because MirrorPairs requires at least two rows. Hit lanes are
                    // off the border, so for them the clamp changes nothing.
                    const __m128i row1 =
                        _mm_min_epi32(_mm_add_epi32(row, _mm_set1_epi32(1)), _mm_set1_epi32(c.LastRow));
                    GatherPairs(c.MirrorPixels, c.MirrorStride, column, row1, taps.P01, taps.P11);
                } else {
                    taps =
                        Taps(c.MirrorPixels, c.MirrorStride, c.LastColumn, c.LastRow, x, y, column, row, p00);
                }
                const __m128i use = LanesEpi32(blended);
                for (int ch = 0; ch < 3; ++ch) {
                    const __m128i src = TapBytes(taps, ch + 1);
                    // Mirror and refracted colour are mixed as src · weight + colour · (1 -
                    // weight), so a weight of 0.25 over colour 100 with a mirror value of 200
                    // gives 125.
                    const __m128i mixed =
                        ClampBytes(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(src), weight),
                                                 _mm256_mul_pd(_mm256_set1_pd(colour.Colour[ch]), rest)));
                    channel[ch] = _mm_blendv_epi8(channel[ch], mixed, use);
                }
            }
        }
    }

    if (c.Window) {
        // Window positions are taken from the canvas centre and use the highlight shift, whereas
        // the mirror look-up above starts from the middle of its own image and uses the mirror
        // shift.
        const __m256d wx = _mm256_add_pd(_mm256_set1_pd(c.CenterX + dx), shiftX);
        const __m256d wy = _mm256_add_pd(_mm256_set1_pd(c.CenterY + dy), shiftY);
        const int hit = lanes & ~stopped & InsideRectLanes(wx, wy, c.X0, c.Y0, c.X1, c.Y1);
        if (hit) {
            const __m256d hitPd = LanesPd(hit);
            const __m256d u = _mm256_blendv_pd(zero, _mm256_sub_pd(wx, _mm256_set1_pd(c.X0)), hitPd);
            const __m256d v = _mm256_blendv_pd(zero, _mm256_sub_pd(wy, _mm256_set1_pd(c.Y0)), hitPd);
            __m128i column = _mm256_cvttpd_epi32(u), row = _mm256_cvttpd_epi32(v);
            // The rectangle test above works on real coordinates, and the rectangle need not match
            // the image's size, so the truncated pixel is tested against the image as well before
            // it is read.
            const __m128i within =
                _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(column, _mm_set1_epi32(-1)),
                                            _mm_cmpgt_epi32(row, _mm_set1_epi32(-1))),
                              _mm_and_si128(_mm_cmpgt_epi32(_mm_set1_epi32(c.WindowWidth), column),
                                            _mm_cmpgt_epi32(_mm_set1_epi32(c.WindowHeight), row)));
            const int painted = hit & BitsEpi32(within);
            if (painted) {
                const __m128i use = LanesEpi32(painted);
                // Lanes that will not be painted are sent to pixel (0, 0), because the gather
                // reads all four lanes whatever the mask says.
                column = _mm_and_si128(column, use), row = _mm_and_si128(row, use);
                const TTaps4 taps = PairTaps(c.WindowPixels, c.WindowStride, c.WindowWidth - 1,
                                             c.WindowHeight - 1, u, v, column, row);
                for (int ch = 0; ch < 3; ++ch) {
                    // Window light is added, not blended, and stops at 255: a channel at 200 with
                    // 100 added becomes 255.
                    const __m128i sum = _mm_min_epi32(_mm_add_epi32(channel[ch], TapBytes(taps, ch + 1)),
                                                      _mm_set1_epi32(255));
                    channel[ch] = _mm_blendv_epi8(channel[ch], sum, use);
                }
            }
        }
    }

    // Byte 0 is the lowest byte of the 32-bit pixel, so alpha goes in unshifted and Colour[0], [1]
    // and [2] land in bytes 1, 2 and 3, the same places PaintLane writes.
    const __m128i pixels =
        _mm_or_si128(_mm_or_si128(_mm_set1_epi32(colour.Alpha), _mm_slli_epi32(channel[0], 8)),
                     _mm_or_si128(_mm_slli_epi32(channel[1], 16), _mm_slli_epi32(channel[2], 24)));
    // The masked store leaves pixels of unset lanes as they were. The copy handed back in written
    // holds values for all four lanes, so callers must apply the lane mask to it themselves.
    _mm_maskstore_epi32(reinterpret_cast<int*>(out), LanesEpi32(lanes), pixels);
    written = pixels;
    return true;
}

/// Lane k's own channel of its pixel: blue (byte 3), red (byte 1), green (byte 2).
[[gnu::target("avx2")]] inline __m256d LaneChannelPd(__m128i pixels) {
    // The per-lane shifts let one multiply-add pass interpolate three colours at three different
    // positions; the fourth lane repeats blue and its result is dropped.
    return _mm256_cvtepi32_pd(
        _mm_and_si128(_mm_srlv_epi32(pixels, _mm_setr_epi32(24, 8, 16, 24)), _mm_set1_epi32(0xFF)));
}

/// The refracted colour of a canvas pixel sampling (sampleX, sampleY): the three channels in
/// three lanes, as RefractFacetColour without accumulate mode.
[[gnu::target("avx2")]] void RefractLanes(const TSetup& c, double sampleX, double sampleY,
                                          TFacetBlockColours::TEntry& e) {
    // Source positions as the facet kernel forms them: blue keeps the fractional centre.
    double x[4], y[4];
    // With centre 100, fraction 0.25, shift 2, magnification 1.5 and sample 110, blue reads at
    // 102.25 + 1.5 · 9.75 = 116.875, while a colour without the fraction reads at 102 + 1.5 · 10 =
    // 117.
    x[0] = c.CenterX + c.FracX + c.ShiftX + c.Magnification[0] * (sampleX - c.CenterX - c.FracX);
    y[0] = c.CenterY + c.FracY + c.ShiftY + c.Magnification[0] * (sampleY - c.CenterY - c.FracY);
    for (int k = 1; k < 3; ++k) {
        x[k] = c.CenterX + c.ShiftX + c.Magnification[k] * (sampleX - c.CenterX);
        y[k] = c.CenterY + c.ShiftY + c.Magnification[k] * (sampleY - c.CenterY);
    }
    x[3] = x[0], y[3] = y[0];
    const __m256d px = _mm256_loadu_pd(x), py = _mm256_loadu_pd(y);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d tx = _mm256_round_pd(px, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d ty = _mm256_round_pd(py, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    // Reads clamp to the picture (TruncToInt's saturation and NaN as 0 included).
    const __m128i column =
        _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(tx, zero), _mm256_set1_pd(c.InputLastColumn)));
    const __m128i row =
        _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(ty, zero), _mm256_set1_pd(c.InputLastRow)));
    const TTaps4 t =
        PairTaps(c.InputPixels, c.InputStride, c.InputLastColumn, c.InputLastRow, px, py, column, row);
    const __m128i p00 = t.P00;
    const __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(t.W00, LaneChannelPd(t.P00)),
                                                                _mm256_mul_pd(t.W10, LaneChannelPd(t.P10))),
                                                  _mm256_mul_pd(t.W01, LaneChannelPd(t.P01))),
                                    _mm256_mul_pd(t.W11, LaneChannelPd(t.P11)));
    const __m128i byte = _mm_set1_epi32(0xFF);
    alignas(16) int bytes[4], alphas[4];
    // Tint holds the lanes' order of blue, red, green and blue again, and is added before the
    // clamp so that a negative tint can darken down to 0.
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), ClampBytes(_mm256_add_pd(v, _mm256_loadu_pd(c.Tint))));
    _mm_store_si128(reinterpret_cast<__m128i*>(alphas), _mm_and_si128(p00, byte));
    // Puts the lanes back into the entry's order of red, green, blue, which is the order of bytes
    // 1 to 3 in the output.
    e.Colour[0] = static_cast<std::uint8_t>(bytes[1]);
    e.Colour[1] = static_cast<std::uint8_t>(bytes[2]);
    e.Colour[2] = static_cast<std::uint8_t>(bytes[0]);
    // Each colour has its own source position, so the alpha is the largest of the three top-left
    // pixels' alphas plus the tint's strength, clamped. Lane 3 would only repeat lane 0.
    e.Alpha = static_cast<std::uint8_t>(ClampByte(std::max({alphas[0], alphas[1], alphas[2]}) + c.TintAlpha));
}

#else

// Without the vector lanes in the build this keeps Vector false, and with it Wide, so the
// constructor needs no conditional code for that test.
bool HasAvx2() {
    return false;
}

#endif

} // namespace

// Gathers what stays constant over the facet, so the kernels read one flat structure in place of
// the paint, plane and state. State and, with a mirror, Blocks are dereferenced here and must be
// set by then.
TFacetSpanPainter::TFacetSpanPainter(const TFacetPaint& paint, const TFacetPlane& plane)
    : Paint(paint), Plane(plane), State(*paint.State) {
    const TLensRenderState& s = State;
    TSetup& c = Setup;
    c.A = plane.A, c.B = plane.B, c.C = plane.C, c.D = plane.D;
    // Guards the division by C in the kernels; at or below this size the shifts are not derived
    // from the plane.
    c.Steep = std::fabs(plane.C) > 0.0001;
    c.Ah = plane.A * paint.HighlightCurvature, c.Bh = plane.B * paint.HighlightCurvature;
    c.As = plane.A * paint.MirrorCurvature, c.Bs = plane.B * paint.MirrorCurvature;
    // A facet seen edge-on keeps the mirror shifts of the facets before it.
    c.CarriedMirrorX = s.FacetMirrorShiftX, c.CarriedMirrorY = s.FacetMirrorShiftY;
    const TMirrorInput& mirror = paint.Refract.Mirror;
    c.Mirror = !mirror.Image.Empty();
    if (c.Mirror) {
        c.MirrorPixels = mirror.Image.Pixels;
        c.MirrorStride = mirror.Image.Stride;
        c.LastColumn = mirror.Image.Width - 1, c.LastRow = mirror.Image.Height - 1;
        c.HalfWidth = mirror.Image.Width / 2, c.HalfHeight = mirror.Image.Height / 2;
        c.MirrorWidth = mirror.Image.Width, c.MirrorHeight = mirror.Image.Height;
        c.OffsetX = mirror.OffsetX, c.OffsetY = mirror.OffsetY, c.Blend = mirror.Blend;
        // Models 1 and 3 scale the mirror by its brightness and models 2 and 3 by thickness, so
        // model 3 applies both factors.
        c.Screen = s.MirrorModel == 1 || s.MirrorModel == 3;
        c.Thickness = s.MirrorModel == 2 || s.MirrorModel == 3;
        c.ThicknessWeight = s.ThicknessWeight;
        c.ScreenWeight = paint.Blocks->ScreenWeight;
        // The paired reads take a pixel and its right neighbour, and idle lanes read from column
        // 0, so a mirror one pixel wide or high has to use single-pixel gathers.
        c.MirrorPairs = c.LastColumn >= 1 && c.LastRow >= 1;
    }
    c.Window = !s.WindowImage.Empty();
    if (c.Window) {
        c.WindowPixels = s.WindowImage.Pixels;
        c.WindowStride = s.WindowImage.Stride;
        c.WindowWidth = s.WindowImage.Width, c.WindowHeight = s.WindowImage.Height;
        c.X0 = s.WindowRect.X0, c.Y0 = s.WindowRect.Y0, c.X1 = s.WindowRect.X1, c.Y1 = s.WindowRect.Y1;
    }
    // The centre is kept here without its fraction; blue gets CenterFracX and CenterFracY added
    // back separately.
    c.CenterX = std::trunc(paint.Refract.CenterX), c.CenterY = std::trunc(paint.Refract.CenterY);
    const TRefractInput& refract = paint.Refract;
    // Decides whether the vector refraction may be used. Without an input image, or when
    // accumulating over an original frame, FillColour calls RefractFacetColour and its result
    // decides whether the entry is valid.
    c.Colour = !refract.Input.Empty() && !(refract.Accumulate && !s.OriginalFrame.Empty());
    if (c.Colour) {
        c.InputPixels = refract.Input.Pixels;
        c.InputStride = refract.Input.Stride;
        c.InputLastColumn = refract.Input.Width - 1, c.InputLastRow = refract.Input.Height - 1;
        // The tint is reordered to match the lanes, but Magnification is already indexed blue,
        // red, green and is copied as it stands. Mixing the two orders up would tint or scale the
        // wrong channel.
        const int tint[3] = {refract.Tint[2], refract.Tint[0], refract.Tint[1]}; // blue, red, green
        for (int k = 0; k < 3; ++k)
            c.Magnification[k] = refract.Magnification[k], c.Tint[k] = tint[k];
        c.Tint[3] = c.Tint[0];
        c.FracX = s.CenterFracX, c.FracY = s.CenterFracY;
        c.ShiftX = paint.ShiftX, c.ShiftY = paint.ShiftY;
        // Blue keeps the fractional centre: (cx + fx + sx) + m·((x - cx) - fx); the others take
        // (cx + sx) + m·((x - cx) - 0), and taking 0 off changes no bits.
        for (int lane = 0; lane < 4; ++lane) {
            // Lane 3 takes k = 0 again and repeats blue, as in RefractLanes, whose positions
            // follow the same formula and have to stay in step with these.
            const int k = lane % 3;
            c.BaseX[lane] = k == 0 ? c.CenterX + c.FracX + c.ShiftX : c.CenterX + c.ShiftX;
            c.BaseY[lane] = k == 0 ? c.CenterY + c.FracY + c.ShiftY : c.CenterY + c.ShiftY;
            c.OffX[lane] = k == 0 ? c.FracX : 0;
            c.OffY[lane] = k == 0 ? c.FracY : 0;
            c.Scale[lane] = c.Magnification[k];
        }
        // The largest tint in size, whatever its sign, raises the alpha: tints of -20, 5 and 12
        // add 20.
        c.TintAlpha =
            std::max({std::abs(refract.Tint[0]), std::abs(refract.Tint[1]), std::abs(refract.Tint[2])});
    }
    // The vector lanes know the facet look-ups of one window and an untiled mirror.
    Vector = paint.Vector && HasAvx2() && s.FacetMode && s.QualityMode == 1 && !s.SecondWindow &&
             !(c.Mirror && s.Tessellate);
#ifdef VT_LANES_AVX512
    // Wide depends on Vector because the pair path hands declined pairs and leftover single groups
    // to the four-lane kernel.
    Wide = Vector && paint.Wide && avx512::HasAvx512();
#endif
    // When B is zero the row no longer affects the depth term, so the four rows of a block repeat
    // the same values at the same columns and their pixels can be reused.
    Memo = plane.B == 0;
}

// Fills an entry for the painter's current stamp. The stamp is set even when no colour results, so
// a failed entry is not tried again for the block's other rows.
void TFacetSpanPainter::FillColour(TFacetBlockColours::TEntry& e, double sampleX, double sampleY) {
    e.Stamp = Stamp;
    // Remembered pixels were made from the entry's former colour and must not survive a new one.
    e.MemoLanes = 0;
#ifdef VT_LANES_AVX2
    if (Vector && Setup.Colour) {
        e.Valid = true;
        RefractLanes(Setup, sampleX, sampleY, e);
        return;
    }
#endif
    e.Valid = RefractFacetColour(State, Paint.Refract, sampleX, sampleY, Paint.ShiftX, Paint.ShiftY, e.Colour,
                                 e.Alpha);
}

// Scalar path for one position, which also serves groups that cross the output's edge or touch the
// mirror's border. The coordinates dx and dy belong to the canvas pixel and are shared by its
// positions.
void TFacetSpanPainter::PaintLane(int k, int r, double dx, double dy,
                                  const TFacetBlockColours::TEntry& colour) {
    SetFacetShifts(Paint, Plane, k, r);
    const TImageView& output = Paint.Refract.Output;
    const int x = k - Paint.ClipX0, y = r - Paint.ClipY0;
    if (!output.Contains(x, y)) return;
    std::uint8_t* out = output.Pixel(x, y);
    // The refracted colour has to be in place before the mirror and windows are applied to the
    // pixel. Alpha is stored last, so byte 0 ends up as the refracted alpha whatever happened in
    // between.
    out[1] = colour.Colour[0], out[2] = colour.Colour[1], out[3] = colour.Colour[2];
    ApplyMirrorAndWindows(State, x, y, output, dx, dy, Setup.CenterX, Setup.CenterY, Paint.Refract.Mirror);
    out[0] = colour.Alpha;
}

/// The row loop with the four-lane groups, in one AVX2 function so the facet's constants stay
/// in registers from group to group.
namespace {

#ifdef VT_LANES_AVX512
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized" // see facet_pair_avx512.h
#pragma GCC diagnostic ignored "-Wuninitialized"
/// The pair kernel for positions k0 … k0 + 7 of a row whose plane term b·r is rowTerm; the
/// pixels it painted go to `written`. Its own function: the caller's code stays AVX2.
[[gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx2"), gnu::noinline]] bool
PaintPairAt(const TSetup& c, int k0, double rowTerm, double dx0, double dx1, double dy,
            const TFacetBlockColours::TEntry& first, const TFacetBlockColours::TEntry& second, int lanes,
            std::uint8_t* out, std::uint32_t* written) {
    const __m512d k = _mm512_cvtepi32_pd(
        _mm256_add_epi32(_mm256_set1_epi32(k0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m512d depth = _mm512_add_pd(
        _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(c.A), k), _mm512_set1_pd(rowTerm)), _mm512_set1_pd(c.D));
    __m256i pixels;
    // Bits 0 to 3 of lanes belong to the first group and bits 4 to 7 to the second, whose pixels
    // lie directly after the first's; the two groups must therefore be neighbours in the row.
    if (!avx512::PaintPair(c, depth, dx0, dx1, dy, first, second, static_cast<__mmask8>(lanes), out, pixels))
        return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(written), pixels);
    return true;
}

/// One step of a row's pipelined pairs: finds the places of positions k0 … k0 + 7 and starts
/// their reads into `next`, then paints the pair `previous` prepared (if any) while those reads
/// are under way. False when the new pair needs the four-lane kernel (nothing kept in `next`).
[[gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx2"), gnu::noinline]] bool
PairStepAt(const TSetup& c, int k0, double rowTerm, double dx0, double dx1, double dy,
           const TFacetBlockColours::TEntry& first, const TFacetBlockColours::TEntry& second, int lanes,
           std::uint8_t* out, avx512::TPairLookups& next, const avx512::TPairLookups* previous) {
    const __m512d k = _mm512_cvtepi32_pd(
        _mm256_add_epi32(_mm256_set1_epi32(k0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m512d depth = _mm512_add_pd(
        _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(c.A), k), _mm512_set1_pd(rowTerm)), _mm512_set1_pd(c.D));
    const bool ready =
        avx512::LookUpPair(c, depth, dx0, dx1, dy, first, second, static_cast<__mmask8>(lanes), out, next);
    // The previous pair is finished even when the new one was refused. The caller relies on this:
    // after a false result it has no earlier pair left to paint.
    if (previous != nullptr) {
        __m256i pixels;
        avx512::FinishPair(c, dy, *previous, pixels);
    }
    return ready;
}

/// Paints the pair LookUpPair prepared last in a row.
[[gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx2"), gnu::noinline]] void
PairFinishAt(const TSetup& c, double dy, const avx512::TPairLookups& pair) {
    // The painted pixels are not passed on, because pairs are prepared ahead only when the memo is
    // off.
    __m256i pixels;
    avx512::FinishPair(c, dy, pair, pixels);
}

/// The refracted colours of two neighbouring canvas pixels in one pass of eight lanes.
[[gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx2"), gnu::noinline]] void
RefractPairAt(const TSetup& c, double sampleX0, double sampleX1, double sampleY,
              TFacetBlockColours::TEntry& first, TFacetBlockColours::TEntry& second) {
    avx512::RefractPair(c, sampleX0, sampleX1, sampleY, first, second);
}
#pragma GCC diagnostic pop
#endif

} // namespace

/// The row loop with the four-lane groups, in one AVX2 function so the facet's constants stay
/// in registers from group to group.
struct TFacetSpanLanes {
#ifdef VT_LANES_AVX2
    /// A group of four positions (one canvas pixel) that the look-ups still have to paint.
    struct TGroup {
        // The group covers positions 4·J to 4·J + 3 of the row, and bit l of Lanes stands for
        // position 4·J + l.
        int J = 0;
        double Dx = 0;
        // Points into the block table, which must not be resized while a group is waiting.
        TFacetBlockColours::TEntry* Colour = nullptr;
        int Lanes = 0;
        std::uint8_t* Out = nullptr;
        // Filled in only when the memo is on and zero otherwise, so Finish works the depth out
        // again from J instead of using this.
        __m256d Depth;
    };

    /// Keeps the painted lanes' depth terms and pixels in the canvas pixel's memo.
    [[gnu::target("avx2"), gnu::always_inline]] static inline void
    Remember(const TFacetSpanPainter& p, const TGroup& g, __m128i written) {
        if (!p.Memo) return;
        TFacetBlockColours::TEntry& colour = *g.Colour;
        // The depths are 64-bit and the pixels 32-bit, so the lane mask is widened for the first
        // blend and used as it is for the second.
        const __m256i use = _mm256_cvtepi32_epi64(avx2::LanesEpi32(g.Lanes));
        auto* memoDepth = reinterpret_cast<__m256i*>(colour.MemoDepth);
        _mm256_storeu_si256(
            memoDepth, _mm256_blendv_epi8(_mm256_loadu_si256(memoDepth), _mm256_castpd_si256(g.Depth), use));
        auto* memoPixel = reinterpret_cast<__m128i*>(colour.MemoPixel);
        _mm_storeu_si128(memoPixel,
                         _mm_blendv_epi8(_mm_loadu_si128(memoPixel), written, avx2::LanesEpi32(g.Lanes)));
        // Lanes remembered from an earlier row stay valid: 0011 already held and 0100 painted now
        // give 0111.
        colour.MemoLanes = static_cast<std::uint8_t>(colour.MemoLanes | g.Lanes);
    }

    /// Paints one group with the four-lane kernel, or lane by lane where it cannot.
    [[gnu::target("avx2"), gnu::always_inline]] static inline void Finish(TFacetSpanPainter& p, int r,
                                                                          double dy, const TGroup& g) {
        // The pixels for the memo from the registers: a masked store does not forward to a load.
        __m128i written;
        const __m256d k =
            _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(4 * g.J), _mm_setr_epi32(0, 1, 2, 3)));
        const __m256d depth = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(p.Setup.A), k), _mm256_set1_pd(p.Plane.B * r)),
            _mm256_set1_pd(p.Setup.D));
        if (!PaintGroup(p.Setup, depth, g.Dx, dy, *g.Colour, g.Lanes, g.Out, written)) {
            for (int l = 0; l < 4; ++l)
                if (g.Lanes & (1 << l)) p.PaintLane(4 * g.J + l, r, g.Dx, dy, *g.Colour);
            // Reads all four pixels, including ones this group did not paint; Remember keeps just
            // those in g.Lanes. The read stays inside the row because PaintRow forms a group only
            // where four pixels fit.
            written = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.Out));
        }
        Remember(p, g, written);
    }

    // Paints positions from to to, both included, of one row. The painter's Stamp must already
    // belong to this block row, which TFacetSpanPainter::PaintRow sees to before calling.
    [[gnu::target("avx2")]] static void PaintRow(TFacetSpanPainter& p, int r, int from, int to) {
        const TFacetPaint& paint = p.Paint;
        const TSetup& c = p.Setup;
        // The integer division gives four rows one sample: with r = 9, centre 50.5 and QY 0.25,
        // trunc(2 + 50.75) is 52, and dy is 52 - 50 = 2.
        const double sampleY = std::trunc(r / 4 + paint.Refract.CenterY + paint.QY);
        const double dy = sampleY - c.CenterY;
        const double rowTermValue = p.Plane.B * r;
        const __m256d rowTerm = _mm256_set1_pd(rowTermValue);
        const __m256d a = _mm256_set1_pd(c.A), d = _mm256_set1_pd(c.D);
        const TImageView& output = paint.Refract.Output;
        const int y = r - paint.ClipY0;
        const bool rowInside = y >= 0 && y < output.Height;
        const bool depthTest = paint.HighQuality && p.State.ZBuffer;
        // The map has one byte for each block of four by four positions, and a nonzero byte skips
        // the block before any depth test or colour work.
        const std::uint8_t* hidden =
            paint.Hidden ? paint.Hidden + static_cast<std::ptrdiff_t>(y / 4) * paint.HiddenStride : nullptr;
        TFacetBlockColours::TEntry* entries = paint.Blocks->Entries.data();
        // With the pair kernel a group waits for its right neighbour, so that both take one pass.
        TGroup waiting;
        waiting.Depth = _mm256_setzero_pd();
        bool isWaiting = false;
#ifdef VT_LANES_AVX512
        // Without the memo a pair's places are found one step ahead of its painting.
        const bool pipelined = p.Wide && !p.Memo;
        avx512::TPairLookups pairs[2];
        int nextPair = 0;
        bool pending = false;
#endif
        for (int j = from / 4; j <= to / 4; ++j) {
            const int k0 = 4 * j;
            if (hidden && hidden[(k0 - paint.ClipX0) / 4]) continue;
            // Trims the group to the span. For from = 6 and to = 13, the group at 4 gets 0xF << 2,
            // cut to 1100 (positions 6 and 7), and the group at 12 gets 0xF >> 2 = 0011 (positions
            // 12 and 13).
            int lanes = (0xF << std::max(from - k0, 0)) & (0xF >> std::max(k0 + 3 - to, 0)) & 0xF;
            if (depthTest)
                for (int l = 0; l < 4; ++l)
                    if ((lanes & (1 << l)) && !PassFacetDepth(paint, p.Plane, k0 + l, r)) lanes &= ~(1 << l);
            // Leaving before the colour look-up saves the refraction of a canvas pixel none of
            // whose positions show in this row.
            if (lanes == 0) continue;
            const double sampleX = std::trunc(j + paint.Refract.CenterX + paint.QX);
            const double dx = sampleX - c.CenterX;
            TFacetBlockColours::TEntry& colour = entries[(k0 - paint.ClipX0) / 4];
            if (colour.Stamp != p.Stamp) {
#ifdef VT_LANES_AVX512
                // The right neighbour's colour too where it is still to be worked out: a canvas
                // pixel's colour depends on the facet and the pixel alone, so one worked out
                // early is the one its own turn would give.
                TFacetBlockColours::TEntry* next =
                    j + 1 <= to / 4 && !(hidden && hidden[(k0 + 4 - paint.ClipX0) / 4]) ? &colour + 1
                                                                                        : nullptr;
                // Both entries must be out of date, since the pair refraction writes both. If the
                // neighbour is already current, this pixel is worked out alone.
                if (p.Wide && c.Colour && next != nullptr && next->Stamp != p.Stamp) {
                    // Does the bookkeeping FillColour would do. Valid can be set at once because
                    // Colour is part of the condition above.
                    for (TFacetBlockColours::TEntry* e : {&colour, next})
                        e->Stamp = p.Stamp, e->MemoLanes = 0, e->Valid = true;
                    RefractPairAt(c, sampleX, std::trunc(j + 1 + paint.Refract.CenterX + paint.QX), sampleY,
                                  colour, *next);
                } else
#endif
                    p.FillColour(colour, sampleX, sampleY);
            }
            if (!colour.Valid) continue;
            const int x = k0 - paint.ClipX0;
            // A group that does not fit whole goes position by position, where PaintLane drops
            // those outside: with a width of 10 and x = 8, positions 8 and 9 are painted and the
            // other two are not. A waiting group may stay waiting, as it covers other pixels.
            if (!rowInside || x < 0 || x + 4 > output.Width) {
                for (int l = 0; l < 4; ++l)
                    if (lanes & (1 << l)) p.PaintLane(k0 + l, r, dx, dy, colour);
                continue;
            }
            std::uint8_t* out = output.Pixel(x, y);
            TGroup group;
            group.J = j, group.Dx = dx, group.Colour = &colour, group.Lanes = lanes, group.Out = out;
            group.Depth = _mm256_setzero_pd();
            if (p.Memo) {
                const __m256d k =
                    _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(k0), _mm_setr_epi32(0, 1, 2, 3)));
                group.Depth = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, k), rowTerm), d);
                // Lanes at a depth term (bit for bit) the memo holds repeat its pixels.
                const int same =
                    colour.MemoLanes &
                    _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(
                        _mm256_castpd_si256(group.Depth),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour.MemoDepth)))));
                // The shortcut needs every wanted lane in the memo; if one is missing the whole
                // group is painted again.
                if ((lanes & ~same) == 0) {
                    _mm_maskstore_epi32(reinterpret_cast<int*>(out), avx2::LanesEpi32(lanes),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour.MemoPixel)));
                    continue;
                }
            }
#ifdef VT_LANES_AVX512
            if (p.Wide) {
                // A gap in the row breaks the pairing. With groups 3, 4, 5 and 7, the first two go
                // together, 5 is painted alone once 7 arrives, and 7 waits until the row ends.
                if (!isWaiting || waiting.J != j - 1) {
                    if (isWaiting) Finish(p, r, dy, waiting);
                    waiting = group;
                    isWaiting = true;
                    continue;
                }
                // Both groups are used up from here on, whether the pair kernel accepts them or
                // they fall back to Finish.
                isWaiting = false;
                if (pipelined) {
                    // The two buffers alternate: the first pair is prepared in pairs[0], and the
                    // next in pairs[1] while pairs[0] is painted. One buffer would be overwritten
                    // before its pair was finished.
                    const avx512::TPairLookups* previous = pending ? &pairs[1 - nextPair] : nullptr;
                    if (PairStepAt(c, 4 * waiting.J, rowTermValue, waiting.Dx, dx, dy, *waiting.Colour,
                                   colour, waiting.Lanes | lanes << 4, waiting.Out, pairs[nextPair],
                                   previous)) {
                        pending = true;
                        nextPair = 1 - nextPair;
                    } else {
                        // The earlier pair was already painted inside PairStepAt, so nothing is
                        // pending, and the refused buffer is used again for the next pair.
                        pending = false;
                        Finish(p, r, dy, waiting);
                        Finish(p, r, dy, group);
                    }
                    continue;
                }
                // The memo needs the pixels back, so this path paints at once. The alignment is
                // required by the aligned loads of each half below.
                alignas(32) std::uint32_t written[8];
                if (PaintPairAt(c, 4 * waiting.J, rowTermValue, waiting.Dx, dx, dy, *waiting.Colour, colour,
                                waiting.Lanes | lanes << 4, waiting.Out, written)) {
                    Remember(p, waiting, _mm_load_si128(reinterpret_cast<const __m128i*>(written)));
                    Remember(p, group, _mm_load_si128(reinterpret_cast<const __m128i*>(written + 4)));
                } else {
                    Finish(p, r, dy, waiting);
                    Finish(p, r, dy, group);
                }
                continue;
            }
#endif
            Finish(p, r, dy, group);
        }
        // A last group without a right neighbour would otherwise never be painted.
        if (isWaiting) Finish(p, r, dy, waiting);
#ifdef VT_LANES_AVX512
        // The last prepared pair has had no later step to finish it, so it is painted here.
        if (pending) PairFinishAt(c, dy, pairs[1 - nextPair]);
#endif
    }
#endif
};

// Paints positions from to to of row r, both included. Rows of one block row are cheapest in
// succession, because they then share the colours worked out for the first.
void TFacetSpanPainter::PaintRow(int r, int from, int to) {
    // A new stamp makes the existing entries stale at once without clearing them. The counter
    // lives in the shared table, so two facets painted in turn get different stamps and cannot
    // take each other's colours.
    if (r / 4 != BlockRow) {
        BlockRow = r / 4;
        Stamp = ++Paint.Blocks->Stamp;
    }
#ifdef VT_LANES_AVX2
    if (Vector) {
        TFacetSpanLanes::PaintRow(*this, r, from, to);
        return;
    }
#endif
    // Scalar version of the row loop, with the same sampling, masking and skipping order as the
    // vector one, so changes to one have to be carried over to the other.
    const double sampleY = std::trunc(r / 4 + Paint.Refract.CenterY + Paint.QY);
    const double dy = sampleY - Setup.CenterY;
    const int y = r - Paint.ClipY0;
    const bool depthTest = Paint.HighQuality && State.ZBuffer;
    const std::uint8_t* hidden =
        Paint.Hidden ? Paint.Hidden + static_cast<std::ptrdiff_t>(y / 4) * Paint.HiddenStride : nullptr;
    TFacetBlockColours::TEntry* entries = Paint.Blocks->Entries.data();
    for (int j = from / 4; j <= to / 4; ++j) {
        const int k0 = 4 * j;
        if (hidden && hidden[(k0 - Paint.ClipX0) / 4]) continue;
        // Lanes from … to of this group, then those the depth test lets through.
        int lanes = (0xF << std::max(from - k0, 0)) & (0xF >> std::max(k0 + 3 - to, 0)) & 0xF;
        if (depthTest)
            for (int l = 0; l < 4; ++l)
                if ((lanes & (1 << l)) && !PassFacetDepth(Paint, Plane, k0 + l, r)) lanes &= ~(1 << l);
        if (lanes == 0) continue;
        const double sampleX = std::trunc(j + Paint.Refract.CenterX + Paint.QX);
        const double dx = sampleX - Setup.CenterX;
        TFacetBlockColours::TEntry& colour = entries[(k0 - Paint.ClipX0) / 4];
        // The four positions of a group and the following rows of the block reuse this entry; just
        // the mirror and window work is repeated for each position.
        if (colour.Stamp != Stamp) FillColour(colour, sampleX, sampleY);
        if (!colour.Valid) continue;
        for (int l = 0; l < 4; ++l)
            if (lanes & (1 << l)) PaintLane(k0 + l, r, dx, dy, colour);
    }
}

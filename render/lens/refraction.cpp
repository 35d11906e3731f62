// The refraction kernel: bilinear sampler, channel blend, mirror and window
// composite, and the lens and facet pixel kernels built on them.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "render/lens/deferred_refraction.h"
#include "render/lens/pixel_math.h"
#include "render/lens/primitives.h"

namespace {

// Computes a refracted output pixel in stages: source positions for three channels, sampled and
// tinted colour, then mirror and windows, then the final alpha. Lens pixels and facet pixels
// differ in how they derive the source positions and share the stages after that. The colour must
// be in the output before the mirror and windows run, since they blend onto it, and alpha is
// written last because they change it on the way. QualityMode selects the sampling, and the
// high-quality path keeps its last neighbourhoods in the render state. Byte 0 of a pixel is alpha,
// and these constants index the colour bytes after it.
constexpr int kRed = 1, kGreen = 2, kBlue = 3;

/// Accumulate mode reads OriginalFrame where the background copy is transparent;
/// it needs both pictures laid out like the image it samples.
bool AccumulateActive(const TLensRenderState& state, const TImageView& image, bool accumulate) {
    // Equal strides let one byte offset address the same pixel in all three pictures, and the size
    // tests keep an offset taken from image inside the other two.
    return accumulate && !state.OriginalFrame.Empty() && !state.BackgroundCopy.Empty() &&
           state.OriginalFrame.Stride == image.Stride && state.BackgroundCopy.Stride == image.Stride &&
           state.OriginalFrame.Height >= image.Height && state.BackgroundCopy.Height >= image.Height &&
           state.OriginalFrame.Width >= image.Width && state.BackgroundCopy.Width >= image.Width;
}

/// Pixel at `offset` of image, or of OriginalFrame when accumulating over a transparent background.
const std::uint8_t* SourcePixel(const TLensRenderState& state, const TImageView& image, std::ptrdiff_t offset,
                                bool accumulate) {
    // The offset points at the alpha byte, so 0 there means a transparent background.
    // BackgroundCopy is read only when accumulate is set, as it may be empty otherwise.
    if (accumulate && state.BackgroundCopy.Pixels[offset] == 0) return state.OriginalFrame.Pixels + offset;
    return image.Pixels + offset;
}

} // namespace

namespace {

/// The four neighbours of (x, y) and their weights: (2 - fx - fy)², (1 + fx - fy)²,
/// (1 - fx + fy)², (fx + fy)², normalised unless they sum to exactly 0 or 1.
struct TBilinearTaps {
    // Byte offsets of the pixels; the first digit is the step in x and the second the step in y.
    std::ptrdiff_t O00, O10, O01, O11;
    double W00, W10, W01, W11;
};

// Weights come from the fractional position and offsets from the clamped whole position. With fx =
// 0.5 and fy = 0 the squares are 2.25, 2.25, 0.25 and 0.25, their sum is 5, and the weights become
// 0.45, 0.45, 0.05 and 0.05. A whole position is still smoothed: 4, 1, 1 and 0 over 6.
TBilinearTaps BilinearTaps(const TImageView& image, double x, double y) {
    // Truncation goes toward zero, so the fraction is taken as an absolute value to stay within 0
    // to 1 for negative positions as well.
    const double tx = std::trunc(x), ty = std::trunc(y);
    const double fx = std::fabs(x - tx), fy = std::fabs(y - ty);
    TBilinearTaps t;
    t.W00 = (2 - fx - fy) * (2 - fx - fy);
    t.W10 = (1 + fx - fy) * (1 + fx - fy);
    t.W01 = (1 - fx + fy) * (1 - fx + fy);
    t.W11 = (fx + fy) * (fx + fy);
    const double sum = t.W00 + t.W10 + t.W01 + t.W11;
    // For a finite position the squares add up to at least 4, so the division takes place and the
    // weights sum to 1 up to rounding.
    if (sum != 0 && sum != 1) t.W00 /= sum, t.W10 /= sum, t.W01 /= sum, t.W11 /= sum;
    // Positions outside the picture are pulled to its edge. The image must have at least one
    // column and one row, because std::clamp needs its upper bound not to be below its lower one.
    const int gx = std::clamp(TruncToInt(tx), 0, image.Width - 1);
    const int gy = std::clamp(TruncToInt(ty), 0, image.Height - 1);
    // In the last column or row the neighbour is the pixel itself, so no tap reads past the
    // picture.
    const int gx1 = std::min(gx + 1, image.Width - 1);
    const int gy1 = std::min(gy + 1, image.Height - 1);
    t.O00 = image.Offset(gx, gy), t.O10 = image.Offset(gx1, gy);
    t.O01 = image.Offset(gx, gy1), t.O11 = image.Offset(gx1, gy1);
    return t;
}

/// Weighted channel value over the taps, reading each neighbour from image (or from
/// OriginalFrame in accumulate mode).
[[gnu::always_inline]] inline double TapValue(const TLensRenderState& state, const TImageView& image,
                                              const TBilinearTaps& t, int channel, bool accumulate) {
    // Each tap chooses its picture separately, so near the border of a transparent area one value
    // can mix both pictures.
    return t.W00 * SourcePixel(state, image, t.O00, accumulate)[channel] +
           t.W10 * SourcePixel(state, image, t.O10, accumulate)[channel] +
           t.W01 * SourcePixel(state, image, t.O01, accumulate)[channel] +
           t.W11 * SourcePixel(state, image, t.O11, accumulate)[channel];
}

// Mode 0 mixes source and destination by a and b, mode 1 adds them and ignores both factors, and
// another mode leaves the byte alone. The result passes through ClampByte before the cast, which
// alone would wrap 200 + 100 to 44.
void Combine(std::uint8_t* destPixel, int channel, int src, int mode, double a, double b) {
    const int dest = destPixel[channel];
    if (mode == 0)
        destPixel[channel] = static_cast<std::uint8_t>(ClampByte(src * a + dest * b));
    else if (mode == 1)
        destPixel[channel] = static_cast<std::uint8_t>(ClampByte(dest + src));
}

/// BlendChannel for red, green and blue at one position, the neighbourhood weighed once.
void BlendColour(const TLensRenderState& state, std::uint8_t* destPixel, const std::uint8_t* srcPixel,
                 int mode, double a, double b, const TImageView& sampleImage, double x, double y) {
    // Only high quality samples between pixels; otherwise srcPixel, the pixel the caller has
    // already picked, supplies the colour.
    if (state.QualityMode == 1 && !sampleImage.Empty()) {
        // The weights depend on position and not on channel, so one set serves all three.
        // Accumulate is false here, so a mirror or window sprite is not replaced by OriginalFrame.
        const TBilinearTaps taps = BilinearTaps(sampleImage, x, y);
        for (int ch = kRed; ch <= kBlue; ++ch)
            Combine(destPixel, ch, ClampByte(TapValue(state, sampleImage, taps, ch, false) + 0), mode, a, b);
    } else {
        for (int ch = kRed; ch <= kBlue; ++ch)
            Combine(destPixel, ch, srcPixel[ch], mode, a, b);
    }
}

} // namespace

namespace {

/// The taps of (x, y) in image, from the memo when it holds that very position and geometry
/// (the taps depend on nothing else).
TBilinearTaps MemoTaps(TBilinearMemo& memo, const TImageView& image, double x, double y) {
    // Comparing bit patterns makes a hit exact: 0.0 and -0.0 count as different positions, and a
    // NaN matches only its own bits.
    const auto bx = std::bit_cast<std::uint64_t>(x), by = std::bit_cast<std::uint64_t>(y);
    // The picture's contents need not be part of the key, because the memo holds offsets and
    // weights and the pixels are read afresh on each use.
    if (memo.Valid && bx == memo.X && by == memo.Y && image.Width == memo.Width &&
        image.Height == memo.Height && image.Stride == memo.Stride)
        return TBilinearTaps{memo.O00, memo.O10, memo.O01, memo.O11, memo.W00, memo.W10, memo.W01, memo.W11};
    const TBilinearTaps t = BilinearTaps(image, x, y);
    // The values follow the declaration order of TBilinearMemo's fields, so reordering fields
    // there requires the same change here.
    memo = TBilinearMemo{true,  image.Width, image.Height, image.Stride, bx,    by,    t.O00,
                         t.O10, t.O01,       t.O11,        t.W00,        t.W10, t.W01, t.W11};
    return t;
}

/// SampleBilinearChecked with the taps from the kernel's memo of channel slot k.
std::ptrdiff_t SampleBilinearMemo(const TLensRenderState& state, const TImageView& image, int k, int channel,
                                  std::uint8_t* outPixel, int tint, bool acc, double x, double y) {
    // The memo is written although state is const, so two threads must not run this on the same
    // state object at once. The slot is k because each channel has its own magnification and
    // therefore its own position.
    const TBilinearTaps taps = MemoTaps(state.KernelTaps[k], image, x, y);
    outPixel[channel] =
        static_cast<std::uint8_t>(ClampByte(TapValue(state, image, taps, channel, acc) + tint));
    // The offset of the top-left tap goes back to the caller, which reads alpha there.
    return taps.O00;
}

/// SampleBilinear on a non-empty image with the accumulate test already made (acc is
/// AccumulateActive's answer), so a pixel's three channels decide it once.
std::ptrdiff_t SampleBilinearChecked(const TLensRenderState& state, const TImageView& image, int channel,
                                     std::uint8_t* outPixel, int tint, bool acc, double x, double y) {
    // The caller must have ruled out an empty image, since the taps clamp against its width and
    // height.
    const TBilinearTaps taps = BilinearTaps(image, x, y);
    outPixel[channel] =
        static_cast<std::uint8_t>(ClampByte(TapValue(state, image, taps, channel, acc) + tint));
    return taps.O00;
}

} // namespace

std::ptrdiff_t SampleBilinear(const TLensRenderState& state, const TImageView& image, int channel,
                              std::uint8_t* outPixel, int tint, bool accumulate, double x, double y) {
    // An empty image leaves outPixel unwritten, and the 0 returned cannot be told from the offset
    // of the first pixel.
    if (image.Empty()) return 0;
    return SampleBilinearChecked(state, image, channel, outPixel, tint,
                                 AccumulateActive(state, image, accumulate), x, y);
}

// Blends a single channel the way BlendColour blends three, but computes the neighbourhood anew on
// each call. srcPixel must be readable even when the sampled value then replaces it.
void BlendChannel(const TLensRenderState& state, std::uint8_t* destPixel, int channel,
                  const std::uint8_t* srcPixel, int mode, double a, double b, const TImageView& sampleImage,
                  double x, double y) {
    int src = srcPixel[channel];
    if (state.QualityMode == 1 && !sampleImage.Empty()) {
        // The sampler writes at outPixel[channel], so the scratch pixel needs all four bytes
        // although one is used.
        std::uint8_t sampled[4] = {0, 0, 0, 0};
        SampleBilinear(state, sampleImage, channel, sampled, 0, false, x, y);
        src = sampled[channel];
    }
    Combine(destPixel, channel, src, mode, a, b);
}

namespace {

// Adds the window sprite's light at frame position (wx, wy). The placement rectangle is half-open,
// so two rectangles sharing an edge do not both claim a pixel on it.
void AddWindow(const TLensRenderState& state, const TWindowRect& rect, double wx, double wy,
               std::uint8_t* out) {
    const TImageView& sprite = state.WindowImage;
    if (sprite.Empty()) return;
    // Written as a negated inclusion so that a NaN coordinate is rejected too.
    if (!(rect.X0 <= wx && wx < rect.X1 && rect.Y0 <= wy && wy < rect.Y1)) return;
    const double u = wx - rect.X0, v = wy - rect.Y0;
    const int iu = TruncToInt(u), iv = TruncToInt(v);
    // The rectangle may be larger than the sprite, so being inside it does not yet make the
    // look-up valid.
    if (!sprite.Contains(iu, iv)) return;
    const std::uint8_t* s = sprite.Pixel(iu, iv);
    // Mode 1 adds, so the two zero factors have no effect.
    BlendColour(state, out, s, 1, 0, 0, sprite, u, v);
    // Taking the maximum means a window can raise the pixel's alpha but not lower it.
    out[0] = std::max(out[0], s[0]);
}

} // namespace

// Lays the mirror image over the colour already in the output, then adds the windows on top. (dx,
// dy) is the offset from the centre; it is scaled for a lens ring and shifted for a facet before
// each look-up.
void ApplyMirrorAndWindows(const TLensRenderState& state, int x, int y, const TImageView& output, double dx,
                           double dy, double centerX, double centerY, const TMirrorInput& mirror) {
    if (!output.Contains(x, y)) return;
    std::uint8_t* out = output.Pixel(x, y);
    double wx, wy;
    if (state.FacetMode)
        wx = centerX + dx + state.FacetShiftX, wy = centerY + dy + state.FacetShiftY;
    else
        wx = centerX + state.HighlightScale * dx, wy = centerY + state.HighlightScale * dy;

    const TImageView& source = mirror.Image;
    if (!source.Empty()) {
        const double w = source.Width, h = source.Height;
        double mx, my;
        if (state.FacetMode) {
            // The halves are integer divisions, so a source 101 pixels wide has its middle at
            // column 50.
            mx = source.Width / 2 + (dx + state.FacetMirrorShiftX) - mirror.OffsetX;
            my = source.Height / 2 + (dy + state.FacetMirrorShiftY) - mirror.OffsetY;
        } else {
            mx = source.Width / 2 + state.MirrorScale * dx - mirror.OffsetX;
            my = source.Height / 2 + state.MirrorScale * dy - mirror.OffsetY;
        }
        // std::fmod keeps the sign of its first operand, so negative results are moved up by one
        // period: with a width of 100, -130 gives -30 and then 70.
        if (state.Tessellate) {
            mx = std::fmod(mx, w);
            if (mx < 0) mx += w;
            my = std::fmod(my, h);
            if (my < 0) my += h;
        }
        // Still needed after tiling: adding the width to a tiny negative remainder can round to
        // the width itself, which is one past the last column.
        if (0 <= mx && mx < w && 0 <= my && my < h) {
            const int column = TruncToInt(mx), row = TruncToInt(my);
            const std::uint8_t* s = source.Pixel(column, row);
            const int j = ClampByte(s[0] * mirror.Blend);
            if (j == 0) return; // no mirror and no window for this pixel
            double weight = j / 255.0;
            // Models 1 and 3 scale the weight by the mirror pixel's brightest channel raised to
            // ScreenExponent, so with an exponent above 1 dark parts of the mirror fade more than
            // bright ones.
            if (state.MirrorModel == 1 || state.MirrorModel == 3)
                weight *= std::pow(std::max({s[1], s[2], s[3]}) / 255.0, state.ScreenExponent);
            if (state.MirrorModel == 2 || state.MirrorModel == 3) weight *= state.ThicknessWeight;
            out[0] = static_cast<std::uint8_t>(std::max<int>(out[0], j));
            // A tiled mirror has no outer border, so only a single copy gets its border pixels
            // weakened.
            if (!state.Tessellate) {
                const int lastColumn = source.Width - 1, lastRow = source.Height - 1;
                if (column == 0 || row == 0 || column == lastColumn || row == lastRow) {
                    const double g = column == 0 ? mx : (column == lastColumn ? 1 - FracToZero(mx) : 1);
                    const double hh = row == lastRow ? 1 - FracToZero(my) : 1;
                    weight *= (g * g + hh * hh) / 4;
                }
            }
            // The factors add up to 1, so this is a cross-fade between the refracted colour and
            // the mirror.
            BlendColour(state, out, s, 0, weight, 1 - weight, source, mx, my);
        }
    }

    // The windows come after the mirror because they add light; in the other order the cross-fade
    // would dim them.
    AddWindow(state, state.WindowRect, wx, wy, out);
    if (state.SecondWindow) AddWindow(state, state.WindowRect2, wx, wy, out);
}

namespace {

/// Source positions of the three channels (blue, red, green order of the
/// magnification triple) and the shared remainder of the lens and facet kernels.
struct TChannelSources {
    // Both pairs are indexed by magnification slot k, not by channel byte; kChannelOf translates.
    double X[3], Y[3];   // high quality: exact positions
    double DX[3], DY[3]; // draft: positions before the +0.5 rounding
};

// Slot 0 writes byte 3, slot 1 byte 1 and slot 2 byte 2. Tint is ordered by channel instead, hence
// Tint[ch - 1], which for slot 0 is Tint[2].
constexpr int kChannelOf[3] = {kBlue, kRed, kGreen};

/// The refracted colour of a pixel (channels 1..3 written into out) and its final alpha: everything
/// of the kernel but the mirror and the windows. False when there is no input to refract.
bool RefractColour(const TLensRenderState& state, const TRefractInput& refract, double sampleX, double sampleY,
                   const TChannelSources& sources, std::uint8_t* out, int& alphaOut) {
    const TImageView& input = refract.Input;
    if (input.Empty()) return false;
    const bool acc = AccumulateActive(state, input, refract.Accumulate);
    std::ptrdiff_t offsets[3];
    // The literal path hands over the raw Accumulate flag, because SampleBilinear makes the
    // accumulate test itself for each channel.
    if (state.QualityMode == 1 && state.LiteralKernels) {
        for (int k = 0; k < 3; ++k) {
            const int ch = kChannelOf[k];
            offsets[k] = SampleBilinear(state, input, ch, out, refract.Tint[ch - 1], refract.Accumulate,
                                        sources.X[k], sources.Y[k]);
        }
    } else if (state.QualityMode == 1) {
        for (int k = 0; k < 3; ++k) {
            const int ch = kChannelOf[k];
            offsets[k] = SampleBilinearMemo(state, input, k, ch, out, refract.Tint[ch - 1], acc, sources.X[k],
                                            sources.Y[k]);
        }
    } else if (state.QualityMode == 0) {
        for (int k = 0; k < 3; ++k) {
            const int ch = kChannelOf[k];
            // Adding 0.5 before truncation picks the nearest pixel: 7.6 becomes 8.1 and then 8.
            const int column = std::clamp(TruncToInt(sources.DX[k] + 0.5), 0, input.Width - 1);
            const int row = std::clamp(TruncToInt(sources.DY[k] + 0.5), 0, input.Height - 1);
            offsets[k] = input.Offset(column, row);
            out[ch] = static_cast<std::uint8_t>(
                ClampByte(SourcePixel(state, input, offsets[k], acc)[ch] + refract.Tint[ch - 1]));
        }
    } else { // no refraction: the pixel itself
        // Magnification plays no part here; the three channels share one pixel and so one offset,
        // which the alpha step below still expects in each slot.
        const int column = std::clamp(TruncToInt(sampleX), 0, input.Width - 1);
        const int row = std::clamp(TruncToInt(sampleY), 0, input.Height - 1);
        const std::ptrdiff_t offset = input.Offset(column, row);
        const std::uint8_t* s = SourcePixel(state, input, offset, acc);
        for (int k = 0; k < 3; ++k) {
            const int ch = kChannelOf[k];
            offsets[k] = offset;
            out[ch] = static_cast<std::uint8_t>(ClampByte(s[ch] + refract.Tint[ch - 1]));
        }
    }

    // The alpha replaces whatever the mirror and windows leave.
    const int a1 = input.Pixels[offsets[0]], a2 = input.Pixels[offsets[1]], a3 = input.Pixels[offsets[2]];
    int alpha;
    if (!acc) {
        // Each channel may come from a different pixel, so the most opaque of the three decides.
        alpha = std::max({a1, a2, a3});
    } else {
        const std::uint8_t* original = state.OriginalFrame.Pixels;
        // While accumulating, input alphas of 90, 30 and 30 average to 50, but an alpha of 80 in
        // OriginalFrame at one of the offsets wins.
        alpha = std::max(
            (a1 + a2 + a3) / 3,
            static_cast<int>(std::max({original[offsets[0]], original[offsets[1]], original[offsets[2]]})));
    }
    // A tint makes the pixel more opaque whatever its sign: tints of -20, 5 and 10 add 20.
    alpha += std::max({std::abs(refract.Tint[0]), std::abs(refract.Tint[1]), std::abs(refract.Tint[2])});
    alphaOut = ClampByte(alpha);
    return true;
}

// Draws one pixel at (outX, outY) from positions the caller has worked out. The sample position is
// passed separately because a facet pixel need not sample where it is drawn.
void RefractKernel(const TLensRenderState& state, const TRefractInput& refract, int outX, int outY,
                   double sampleX, double sampleY, const TChannelSources& sources) {
    const TImageView& output = refract.Output;
    if (!output.Contains(outX, outY)) return;
    std::uint8_t* out = output.Pixel(outX, outY);

    // Handled before the input is looked at, so contours are drawn even when there is no input
    // picture.
    if (state.QualityMode == -1) { // contour: the raw colour, nothing else
        const int r = ClampByte(refract.Tint[0]), g = ClampByte(refract.Tint[1]),
                  b = ClampByte(refract.Tint[2]);
        out[1] = static_cast<std::uint8_t>(r), out[2] = static_cast<std::uint8_t>(g),
        out[3] = static_cast<std::uint8_t>(b);
        out[0] = static_cast<std::uint8_t>(std::max({static_cast<int>(out[0]), r, g, b}));
        return;
    }
    int alpha = 0;
    // With an empty input the output pixel stays as it was, without mirror or windows.
    if (!RefractColour(state, refract, sampleX, sampleY, sources, out, alpha)) return;
    // The offsets are measured from the whole-pixel centre, and that same centre is passed on so
    // that the two add up to the sample position.
    const double cxi = std::trunc(refract.CenterX), cyi = std::trunc(refract.CenterY);
    ApplyMirrorAndWindows(state, outX, outY, output, sampleX - cxi, sampleY - cyi, cxi, cyi, refract.Mirror);
    out[0] = static_cast<std::uint8_t>(alpha);
}

} // namespace

void RefractLensPixel(const TLensRenderState& state, const TRefractInput& refract, int x, int y) {
    // When Note returns true nothing is drawn in this call, so the output pixel must not be relied
    // on yet.
    if (refract.Deferred != nullptr && refract.Deferred->Note(x, y)) return;
    const double cxi = std::trunc(refract.CenterX), cyi = std::trunc(refract.CenterY);
    const double fx = state.CenterFracX, fy = state.CenterFracY;
    TChannelSources sources;
    // Scales the distance from the centre by each channel's magnification. With centre 100.5,
    // magnification 0.8 and x = 110, high quality reads at 100.5 + 0.8 × 9.5 = 108.1, while draft
    // drops the fraction and gets 100 + 0.8 × 10 = 108.
    for (int k = 0; k < 3; ++k) {
        const double s = refract.Magnification[k];
        sources.X[k] = cxi + fx + s * (x - cxi - fx);
        sources.Y[k] = cyi + fy + s * (y - cyi - fy);
        sources.DX[k] = cxi + s * (x - cxi);
        sources.DY[k] = cyi + s * (y - cyi);
    }
    RefractKernel(state, refract, x, y, x, y, sources);
}

namespace {

// Like the lens mapping, with the facet's shift added after scaling. With centre 100.5, shift 3,
// magnification 0.8 and sampleX 110, blue lands at 111.1 and the other two channels at 111.
TChannelSources FacetSources(const TLensRenderState& state, const TRefractInput& refract, double sampleX,
                             double sampleY, double shiftX, double shiftY) {
    const double cxi = std::trunc(refract.CenterX), cyi = std::trunc(refract.CenterY);
    const double fx = state.CenterFracX, fy = state.CenterFracY;
    TChannelSources sources;
    for (int k = 0; k < 3; ++k) {
        const double s = refract.Magnification[k];
        if (k == 0) { // blue keeps the fractional centre
            sources.X[k] = cxi + fx + shiftX + s * (sampleX - cxi - fx);
            sources.Y[k] = cyi + fy + shiftY + s * (sampleY - cyi - fy);
        } else {
            sources.X[k] = cxi + shiftX + s * (sampleX - cxi);
            sources.Y[k] = cyi + shiftY + s * (sampleY - cyi);
        }
        // Draft uses the same positions as high quality here, so blue's fractional centre counts
        // in both.
        sources.DX[k] = sources.X[k];
        sources.DY[k] = sources.Y[k];
    }
    return sources;
}

} // namespace

void RefractFacetPixel(const TLensRenderState& state, const TRefractInput& refract, int outX, int outY,
                       double sampleX, double sampleY, double shiftX, double shiftY) {
    RefractKernel(state, refract, outX, outY, sampleX, sampleY,
                  FacetSources(state, refract, sampleX, sampleY, shiftX, shiftY));
}

// Gives the refracted colour in red, green, blue order plus alpha, without mirror or windows and
// without touching the output. On false, colour and alpha keep their old values. Contour mode is
// not singled out here and would sample the input like the no-refraction mode.
bool RefractFacetColour(const TLensRenderState& state, const TRefractInput& refract, double sampleX,
                        double sampleY, double shiftX, double shiftY, std::uint8_t (&colour)[3],
                        std::uint8_t& alpha) {
    std::uint8_t pixel[4] = {0, 0, 0, 0};
    int a = 0;
    if (!RefractColour(state, refract, sampleX, sampleY,
                       FacetSources(state, refract, sampleX, sampleY, shiftX, shiftY), pixel, a))
        return false;
    colour[0] = pixel[1], colour[1] = pixel[2], colour[2] = pixel[3];
    alpha = static_cast<std::uint8_t>(a);
    return true;
}

// Does the work of RefractFacetPixel but reuses the refracted colour while successive calls share
// a sample position. The memo is keyed by that position alone, so the caller must reset it when
// the shifts, the refraction input or the render state change.
void RefractFacetPixelShared(const TLensRenderState& state, const TRefractInput& refract, int outX, int outY,
                             double sampleX, double sampleY, double shiftX, double shiftY,
                             TFacetColourMemo& memo) {
    const TImageView& output = refract.Output;
    // These cases bypass the memo and leave it unchanged.
    if (!output.Contains(outX, outY) || state.QualityMode == -1 || state.LiteralKernels) {
        RefractFacetPixel(state, refract, outX, outY, sampleX, sampleY, shiftX, shiftY);
        return;
    }
    std::uint8_t* out = output.Pixel(outX, outY);
    if (!(memo.Valid && memo.SampleX == sampleX && memo.SampleY == sampleY)) {
        int alpha = 0;
        // A failed refraction also clears Valid, so the next call tries again and does not reuse
        // an old colour.
        memo.Valid = RefractColour(state, refract, sampleX, sampleY,
                                   FacetSources(state, refract, sampleX, sampleY, shiftX, shiftY), out, alpha);
        if (!memo.Valid) return;
        memo.SampleX = sampleX, memo.SampleY = sampleY;
        memo.Colour[0] = out[1], memo.Colour[1] = out[2], memo.Colour[2] = out[3];
        memo.Alpha = static_cast<std::uint8_t>(alpha);
    } else {
        // The memo holds the colour from before the mirror and windows, so both branches continue
        // with the composite below.
        out[1] = memo.Colour[0], out[2] = memo.Colour[1], out[3] = memo.Colour[2];
    }
    const double cxi = std::trunc(refract.CenterX), cyi = std::trunc(refract.CenterY);
    ApplyMirrorAndWindows(state, outX, outY, output, sampleX - cxi, sampleY - cyi, cxi, cyi, refract.Mirror);
    // Written last for the same reason as in RefractKernel; both branches leave the right alpha in
    // the memo.
    out[0] = memo.Alpha;
}

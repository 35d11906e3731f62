#include "render/lens/concentric_lens.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/lens/circle_mask_shortcut.h"
#include "render/lens/pixel_math.h"
#include "render/lens/ring_gaps.h"

void RenderConcentricLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object,
                          const TConcentricShape& shape) {
    TRingLensScheme lens(state, frame, object, shape.Lens);
    if (!lens.Prepare(object.RotationX)) return;
    const bool band = shape.Lens.Band != TLensBand::None;
    const double M = lens.M, inner = lens.BandInner;

    // Rim box in pixels: rotated rectangles need room for their corners.
    const double spread = std::max(std::fabs(lens.SinT + lens.CosT), std::fabs(lens.SinT - lens.CosT));
    const int L = shape.Rectangular ? TruncToInt(2 * spread * M + 14) : TruncToInt(M + 1);
    if (!lens.Acquire(TRimLayout{4 * L, 2 * L, L})) return;
    lens.Decorate();
    lens.DeferRefraction(shape.Rectangular ? L / 2 + 2 : TruncToInt(M / 2) + 3);

    // Rings from the rim inward; where rings overlap the inner one drawn later wins.
    const double step = shape.Rectangular ? 0.5 : 1;
    const double first = std::trunc(M) - 1;
    auto setRing = [&](double rho) {
        double n;
        if (band)
            n = std::fabs((M + inner) / 2 - rho) * 2 / (M - inner + 1);
        else
            n = M > 1 ? rho / (M - 1) : 0; // a lens of measure 1 is its centre ring alone
        lens.SetRingFactors(n, band ? n : rho / M, rho);
    };
    long rings = 0;
    for (long i = 0;; ++i) {
        const double rho = first - static_cast<double>(i) * step;
        if (band ? !(rho > lens.InnerM) : rho < 0) break;
        if (!lens.DrawsRing(rho)) break;
        setRing(rho);
        shape.DrawRing(lens, state, lens.Mask, kOutlineRefract, object.CenterX, object.CenterY, rho);
        rings = i + 1;
    }
    // The pixels no ring reached inside the outline take the ring that should have covered
    // them; the contour is an outline only.
    if (shape.FillGaps && !lens.Contour && rings > 0) {
        const TRectRingWalk walk{first,     step,      rings,          lens.ScaleX,    lens.ScaleY,
                                 lens.SinT, lens.CosT, object.CenterX, object.CenterY, band};
        const TRectRingGaps gaps(walk, frame.Width, frame.Height);
        if (gaps.Count() > 0) {
            gaps.ForEach([&](int x, int y, double rho) {
                setRing(rho);
                RefractLensPixel(state, lens.Refract, x, y);
            });
            setRing(walk.Ring(rings - 1)); // the per-ring state as the walk left it
        }
    }
    lens.FinishRings();

    lens.DrawHighlightTypeSprites();
    if (!lens.DrawsRim()) return;

    const int fracX = TruncToInt(4 * state.CenterFracX), fracY = TruncToInt(4 * state.CenterFracY);
    const int maskX = shape.Rectangular ? 4 * (L / 2 + 1) + fracX : fracX + 4 * TruncToInt(M / 2);
    const int maskY = shape.Rectangular ? 4 * (L / 2 + 1) + fracY : fracY + 4 * TruncToInt(M / 2);
    lens.SetMaskCenter(maskX, maskY);
    const double start = shape.Rectangular ? 4 * (M - 2) - 3 : 4 * (M - 4) - 3;
    const double stop = band ? 4 * (inner + 1) : 0;
    std::vector<double> maskRings;
    for (long i = 0;; ++i) {
        const double rho = start - static_cast<double>(i) * step;
        if (band ? !(rho > stop) : rho < stop) break;
        maskRings.push_back(rho);
    }
    // A circle's middle rings only fill pixels the others leave whole; without a depth
    // buffer their bits can be set at once.
    if (shape.EllipseRings && lens.ScaleX == 1 && lens.ScaleY == 1 && state.ZBuffer == nullptr &&
        !state.LiteralKernels && !maskRings.empty()) {
        const TCircleMaskShortcut shortcut(maskRings.front(), maskRings.back());
        maskRings = RingsOutsideShortcut(maskRings, shortcut);
        shortcut.FillFullPixels(lens.Mask, 2LL * maskX, 2LL * maskY);
    }
    lens.PlotMaskRings(maskRings, [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        // Depth peaks at the centre, or in the middle of the band.
        const double across = 2 * std::fabs((start + stop) / 2 - rho);
        lens.SetRingDepth(ringState, band ? (start - stop + 1) * (start - stop + 1) - across * across
                                          : start * start - rho * rho);
        shape.DrawRing(lens, ringState, mask, kOutlineMask, maskX, maskY, rho);
    });
    const int k = shape.Rectangular ? L / 2 + 1 : TruncToInt(M) / 2;
    lens.ApplyRim(L, L, TruncToInt(object.CenterY - k), TruncToInt(object.CenterX - k), L, L);
}

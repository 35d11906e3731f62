#include "render/lens/concentric_lens.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/lens/circle_mask_shortcut.h"
#include "render/lens/deferred_refraction.h"
#include "render/lens/worker_pool.h"
#include "render/lens/pixel_math.h"
#include "render/lens/rect_outline_walk.h"
#include "render/lens/ring_gaps.h"

namespace {

/// The refraction rings of an ellipse or a rectangle noted on the render threads. The deferred map keeps each
/// pixel's last ring, the ring with the largest number, so every ring's factors are taken first
/// (numbering the rings in walk order), each thread then notes a run of consecutive rings into a
/// map of its own, and the maps are merged in ring order: the map the single walk leaves. Only
/// when no pixel would have to be refracted at once (their order would matter). False, with
/// nothing done, when this does not apply.
template <class SetRing>
bool NoteRingsInParallel(TRingLensScheme& lens, TLensRenderState& state, const TObjectParams& object,
                               const TConcentricShape& shape, double first, double step, SetRing&& setRing,
                               long& count) {
    TDeferredRefraction* deferred = lens.Refract.Deferred;
    if (deferred == nullptr || !(shape.EllipseRings || shape.Rectangular) || state.LiteralKernels ||
        state.Workers == nullptr || state.Workers->Threads() < 2)
        return false;
    const bool band = shape.Lens.Band != TLensBand::None;
    std::vector<double> rings;
    for (long i = 0;; ++i) {
        const double rho = first - static_cast<double>(i) * step;
        if (band ? !(rho > lens.InnerM) : rho < 0) break;
        if (!lens.DrawsRing(rho)) break;
        rings.push_back(rho);
    }
    if (rings.size() < 64) return false;
    // Notes ring `number` into map (nullptr: only whether it can), as DrawRing would.
    const auto note = [&](std::int32_t* map, std::int32_t number, double rho) {
        if (shape.Rectangular)
            return NoteRectOutline(*deferred, map, number, rho, lens.ScaleX, lens.ScaleY, lens.SinT, lens.CosT,
                                   object.CenterX, object.CenterY);
        if (!IsCircleOutline(rho * lens.ScaleX, rho * lens.ScaleY, lens.SinT, lens.CosT))
            return NoteEllipseOutline(*deferred, map, number, object.CenterX, object.CenterY, rho * lens.ScaleX,
                                      rho * lens.ScaleY, lens.SinT, lens.CosT, !state.FourLanesOnly);
        return NoteCircleOutline(*deferred, map, number, object.CenterX, object.CenterY, rho * lens.ScaleX,
                                 rho * lens.ScaleY, lens.SinT, lens.CosT);
    };
    // Circles are noted side by side in runs (NoteCircleRings), other rings one by one.
    const bool circles = shape.EllipseRings && IsCircleOutline(lens.ScaleX, lens.ScaleY, lens.SinT, lens.CosT);
    for (double rho : rings)
        if (!note(nullptr, 0, rho)) return false;
    const int parts = state.Workers->Threads();

    // Runs of about equal work: a ring costs about its radius.
    double total = 0;
    for (double rho : rings)
        total += rho + 1;
    std::vector<std::size_t> bounds{0};
    double sum = 0;
    for (std::size_t i = 0; i < rings.size() && static_cast<int>(bounds.size()) < parts; ++i) {
        sum += rings[i] + 1;
        if (sum >= total * static_cast<double>(bounds.size()) / parts) bounds.push_back(i + 1);
    }
    while (static_cast<int>(bounds.size()) <= parts)
        bounds.push_back(rings.size());
    // A later run of circle rings, further in, notes only within its own reach: its map is
    // cleared and merged there alone.
    std::vector<TPageBuffer<std::int32_t>> later;
    std::vector<TNoteWindow> windows;
    for (int p = 1; p < parts; ++p) {
        const TNoteWindow window =
            !circles
                ? deferred->Box()
                : CircleRingsWindow(*deferred, rings.data() + bounds[p], bounds[p + 1] - bounds[p], lens.ScaleX,
                                    lens.ScaleY, object.CenterX, object.CenterY, lens.SinT, lens.CosT);
        later.push_back(deferred->NewNotes(window));
        windows.push_back(window);
        if (!later.back()) return false;
    }
    // Numbered only once nothing can fail: without memory the caller walks the rings itself.
    std::vector<std::int32_t> numbers;
    numbers.reserve(rings.size());
    for (double rho : rings) {
        setRing(rho);
        numbers.push_back(deferred->CurrentRing());
    }
    count = static_cast<long>(rings.size());
    RunTasks(state.Workers, parts, [&](int part) {
        std::int32_t* map = part == 0 ? deferred->Notes() : later[static_cast<std::size_t>(part - 1)].get();
        if (!circles) {
            for (std::size_t i = bounds[part]; i < bounds[part + 1]; ++i)
                note(map, numbers[i], rings[i]);
        } else {
            NoteCircleRings(*deferred, map, numbers.data() + bounds[part], rings.data() + bounds[part],
                            bounds[part + 1] - bounds[part], lens.ScaleX, lens.ScaleY, object.CenterX,
                            object.CenterY, lens.SinT, lens.CosT);
        }
    });
    for (std::size_t p = 0; p < later.size(); ++p)
        deferred->MergeLaterNotes(later[p].get(), state, windows[p]);
    return true;
}

} // namespace

void RenderConcentricLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object,
                          const TConcentricShape& shape) {
    TRingLensScheme lens(state, frame, object, shape.Lens);
    if (!lens.Prepare(object.RotationX)) return;
    const bool band = shape.Lens.Band != TLensBand::None;
    const double M = lens.M, inner = lens.BandInner;

    // Rim box in pixels: rotated rectangles need room for their corners.
    const double spread = std::max(std::fabs(lens.SinT + lens.CosT), std::fabs(lens.SinT - lens.CosT));
    const int L = shape.Rectangular ? TruncToInt(2 * spread * M + 14) : TruncToInt(M + 1);
    // Rings of an ellipse lens stay within H of the centre (below) and its rim within the rim
    // box: when both lie beside the picture and no highlight-type sprite is drawn onto it, the
    // lens writes no pixel, and its copies, shadow and light sprites would only feed pixels it
    // never writes (a particle that has flown out of the frame). A depth buffer would still
    // take the rim's depths.
    if (shape.EllipseRings && !state.LiteralKernels && state.ZBuffer == nullptr &&
        (lens.Contour || state.HighlightType == 0)) {
        const double reach = (std::max(std::trunc(M) - 1, 0.0) + 1) / 2 + 3;
        const int k = TruncToInt(M) / 2;
        const long long rimRow = TruncToInt(object.CenterY - k), rimColumn = TruncToInt(object.CenterX - k);
        const bool ringsBeside = object.CenterX + reach < 0 || object.CenterX - reach >= frame.Width ||
                                 object.CenterY + reach < 0 || object.CenterY - reach >= frame.Height;
        const bool rimBeside = rimRow + L <= 0 || rimRow >= frame.Height || rimColumn + L <= 0 ||
                               rimColumn >= frame.Width - 1;
        if (ringsBeside && rimBeside) return;
    }
    // The reduction and the edge read the first (L + 1) / 2 bytes of each mask and coverage row (two
    // pixels a byte); the bits plotted beyond them are never read, so the optimised walk keeps rows
    // of just those bytes: a quarter of the mask and coverage to clear.
    const int rimStride = state.LiteralKernels ? 2 * L : (L + 1) / 2;
    const int rimK = shape.Rectangular ? L / 2 + 1 : TruncToInt(M) / 2;
    const int rimRow = TruncToInt(object.CenterY - rimK), rimColumn = TruncToInt(object.CenterX - rimK);
    // A squeezed or turned ellipse walks every mask ring: its mask keeps only what lies inside
    // the frame (the rest is never read), and the walks pass over what falls beside it. The
    // circle's shortcut and the rectangles' side plots fill a whole box, and a depth buffer
    // takes the depths of every plot, so those keep the box.
    const bool windowed = shape.EllipseRings && !(lens.ScaleX == 1 && lens.ScaleY == 1) &&
                          state.ZBuffer == nullptr && !state.LiteralKernels;
    if (!lens.Acquire(windowed ? TRimLayout::WindowedBox(L, rimStride, rimRow, rimColumn)
                               : TRimLayout{4 * L, rimStride, L}))
        return;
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
    // An ellipse ring's points lie within its larger semi-axis (at most the first ring) and a
    // rounding of the centre; when that box misses the picture, refracting them draws nothing
    // (a particle beside the frame), so only the rings' factors are taken.
    const double H = (std::max(first, 0.0) + 1) / 2 + 3;
    const bool ringsMissPicture = shape.EllipseRings && !state.LiteralKernels &&
                                  lens.Refract.Deferred == nullptr &&
                                  (object.CenterX + H < 0 || object.CenterX - H >= frame.Width ||
                                   object.CenterY + H < 0 || object.CenterY - H >= frame.Height);
    long rings = 0;
    if (!NoteRingsInParallel(lens, state, object, shape, first, step, setRing, rings)) {
        for (long i = 0;; ++i) {
            const double rho = first - static_cast<double>(i) * step;
            if (band ? !(rho > lens.InnerM) : rho < 0) break;
            if (!lens.DrawsRing(rho)) break;
            setRing(rho);
            if (!ringsMissPicture)
                shape.DrawRing(lens, state, lens.Mask, kOutlineRefract, object.CenterX, object.CenterY, rho);
            rings = i + 1;
        }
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
    // Without a depth buffer the mask only feeds the rim's box: when that misses the picture
    // (columns up to the last but one, as the rim is drawn in pairs) no bit can show.
    if (state.ZBuffer == nullptr && !state.LiteralKernels &&
        (static_cast<long long>(rimRow) + L <= 0 || rimRow >= frame.Height ||
         static_cast<long long>(rimColumn) + L <= 0 || rimColumn >= frame.Width - 1))
        maskRings.clear();
    // A circle's middle rings only fill pixels the others leave whole; without a depth
    // buffer their bits can be set at once.
    if (shape.EllipseRings && lens.ScaleX == 1 && lens.ScaleY == 1 && state.ZBuffer == nullptr &&
        !state.LiteralKernels && !maskRings.empty()) {
        const TCircleMaskShortcut shortcut(maskRings.front(), maskRings.back());
        maskRings = RingsOutsideShortcut(maskRings, shortcut);
        shortcut.FillFullPixels(lens.Mask, 2LL * maskX, 2LL * maskY, state.Workers);
    }
    const auto plotRing = [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        // Depth peaks at the centre, or in the middle of the band.
        const double across = 2 * std::fabs((start + stop) / 2 - rho);
        lens.SetRingDepth(ringState, band ? (start - stop + 1) * (start - stop + 1) - across * across
                                          : start * start - rho * rho);
        shape.DrawRing(lens, ringState, mask, kOutlineMask, maskX, maskY, rho);
    };
    if (shape.Rectangular) {
        // Rectangle rings lie half a sub-pixel apart and are drawn two sub-pixels thick: every
        // other ring sets the bits of those between, but near the band's edges.
        lens.PlotMaskRingsCovering(
            maskRings, plotRing,
            [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask, const TMaskCover& cover) {
                if (!RectRingCovered(cover, RectOutlineCorners(rho, lens.ScaleX, lens.ScaleY, lens.SinT, lens.CosT,
                                                               maskX, maskY)))
                    plotRing(rho, ringState, mask);
            });
    } else {
        lens.PlotMaskRings(maskRings, plotRing);
    }
    if (windowed)
        lens.ApplyRim();
    else
        lens.ApplyRim(L, L, rimRow, rimColumn, L, L);
}

#pragma once
// The scheme every flat lens follows: output initialisation, tint, centre,
// visibility, optical factors, copies, shadow, light and window sprites, the
// per-ring factors of the walk from the rim inward, the highlight-type sprites,
// the antialiased rim and the restore. A shape renderer supplies its size
// measure and band through TLensShape, its ring walk and its rim mask walk, and
// calls the scheme around them:
//
//     TRingLensScheme lens(state, frame, object, kShape);
//     if (!lens.Prepare(angle) || !lens.Acquire(rim)) return;
//     lens.Decorate();
//     lens.DeferRefraction(reach);
//     ... ring walk with SetRingFactors() and lens.Refract ...
//     lens.FinishRings();
//     lens.DrawHighlightTypeSprites();
//     if (lens.DrawsRim()) { ... lens.PlotMaskRings(rings, plot) ...; lens.ApplyRim(...); }
//
// The destructor restores the input and OriginalFrame bit for bit, releases
// every buffer and resets the per-object render state, on every path.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sys/page_alloc.h"
#include "render/lens/deferred_refraction.h"
#include "render/lens/mask_cover.h"
#include "render/lens/primitives.h"
#include "render/lens/render_state.h"
#include "render/lens/upright_mask_runs.h"
#include "render/lens/worker_pool.h"
#include "render/object_params.h"

/// Flat lenses with a hole: the sprites sit in the middle of the band between
/// the outer and the inner outline.
enum class TLensBand {
    None,  ///< filled shapes
    Torus, ///< inner measure m, band middle (M + m)/4
    Frame, ///< inner measure trunc(m), band middle (M + trunc(m))/2, clipped highlight-type sprites
};

/// What sets one shape apart inside the scheme.
struct TLensShape {
    /// M = D / MeasureDivisor: 1 for shapes walked on the half-pixel grid, 2 for shapes walked in pixels.
    double MeasureDivisor = 1;
    double CurvatureDivisor = 300;
    /// Rectangular outlines turn the sprite scales with the signed sine and cosine,
    /// round ones with their magnitudes.
    bool SignedSpriteScales = false;
    TLensBand Band = TLensBand::None;
};

/// Sizes of the antialiasing buffers of one object (bytes per row shared by the
/// mask and the coverage buffer).
struct TRimLayout {
    int MaskRows = 0;
    int Stride = 0;
    int CoverageRows = 0;
    /// Set by CenteredBox: the box ApplyRim() antialiases is known up front, so the optimised
    /// path keeps only the mask and coverage inside the frame (the rest is never read).
    bool Windowed = false;
    long long Row0 = 0, Col0 = 0;
    int BoxRows = 0, BoxCols = 0;
    int ReduceCols = 0; ///< columns of the box whose mask is reduced

    /// The box of 2·half + 1 pixel rows and 2·half + 2 columns around the truncated centre
    /// (cxi, cyi), its mask of 4 sub-pixel rows per pixel row and its coverage.
    static TRimLayout CenteredBox(int half, int cxi, int cyi) {
        TRimLayout rim{(2 * half + 1) * 4, 2 * half + 2, 2 * half + 1};
        rim.Windowed = true;
        rim.Row0 = static_cast<long long>(cyi) - half, rim.Col0 = static_cast<long long>(cxi) - half;
        rim.BoxRows = 2 * half + 1, rim.BoxCols = 2 * half + 2, rim.ReduceCols = 2 * half + 1;
        return rim;
    }
    /// The box of `side` × `side` pixels from (col0, row0), its mask of 4 sub-pixel rows per
    /// pixel row and `stride` bytes per row, and its coverage; the optimised path keeps only
    /// what lies inside the frame.
    static TRimLayout WindowedBox(int side, int stride, long long row0, long long col0) {
        TRimLayout rim{4 * side, stride, side};
        rim.Windowed = true;
        rim.Row0 = row0, rim.Col0 = col0;
        rim.BoxRows = side, rim.BoxCols = side, rim.ReduceCols = side;
        return rim;
    }
};

/// The part of a rim box that the antialiased edge reads: coverage rows I0 .. I1 - 1 (mask
/// rows four times those) and coverage bytes K0 .. K1 - 1 (column pairs), inside the frame.
struct TRimWindow {
    long long I0 = 0, I1 = 0, K0 = 0, K1 = 0;
    bool Empty() const { return I1 <= I0 || K1 <= K0; }
};
/// The window of a box of rows × cols pixels from (col0, row0) whose mask reduces
/// reduceRows × reduceCols, with a mask and coverage of `stride` bytes per row.
TRimWindow RimWindow(int width, int height, long long row0, long long col0, int rows, int cols, int reduceRows,
                     int reduceCols, int stride);

/// Light kinds 1..17 split into the sprite drawn into the input and the one
/// painted into the window image.
struct TLightSprites {
    int Primary = kSpriteHotSpot;
    int Secondary = kSpriteHotSpot;
};
TLightSprites SplitLightKind(int lightKind);

/// x and y proportion scales (each in (0, 1]) from Proportion.
void ProportionScales(double proportion, double& scaleX, double& scaleY);

/// Sprite scales hX, hY from the proportion scales and the rotation's sine and cosine.
void SpriteScales(double scaleX, double scaleY, double sinT, double cosT, double& hX, double& hY);

/// 1 + the curvature response of a ring position n in [0, 1] (window and mirror look-up scale).
double CurvedLookupScale(double n, double curvature);

/// The rotation in radians from an angle in degrees, reduced to one turn when it exceeds one.
double LensRotation(double angleDegrees);

class TRingLensScheme {
  public:
    TRingLensScheme(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object,
                    const TLensShape& shape);
    ~TRingLensScheme();
    TRingLensScheme(const TRingLensScheme&) = delete;
    TRingLensScheme& operator=(const TRingLensScheme&) = delete;

    /// Output initialisation, tint, centre, visibility and every derived factor
    /// (nothing else is touched). False when the lens lies outside the frame.
    bool Prepare(double angleDegrees);
    /// Allocates the copies, the window sprite, the rim buffers (when the rim is
    /// drawn) and `extraDoubles` of scratch, all before the frame is touched. False
    /// when any allocation fails: the object is then abandoned.
    bool Acquire(const TRimLayout& rim, std::size_t extraDoubles = 0);
    /// Copies, shadow, primary light sprites and the window sprite.
    void Decorate();

    /// Per-ring window and mirror scales, thickness weight and magnification
    /// triple (into Refract): ring position n, profile position q and the radius
    /// the dispersion divides by.
    void SetRingFactors(double n, double q, double dispersionRadius);
    /// Lets the ring walk note its pixels within `reach` pixels of the centre and refract
    /// each once in FinishRings (optimised path only; contour and literal walks refract at once).
    void DeferRefraction(int reach);
    /// Refracts the pixels the ring walk noted; call after the last ring.
    void FinishRings();
    /// Whether the ring at ring position rho is drawn in this quality mode.
    bool DrawsRing(double rho) const { return !Contour || rho >= M - 2; }

    /// Highlight-type sprites onto the output.
    void DrawHighlightTypeSprites();

    /// True in High Quality: the rim is antialiased through the mask.
    bool DrawsRim() const { return HighQualityRim; }
    /// Depth of the next mask ring (ObjectDepth added; 0 without a depth buffer).
    void SetRingDepth(double depth) { SetRingDepth(State, depth); }
    void SetRingDepth(TLensRenderState& state, double depth) const;
    /// Plots the mask rings in this order: plot(rho, state, mask) draws ring rho with the
    /// render state and mask it is given (set its depth on that state). Without a depth buffer
    /// the bits of all rings are simply united, so on several threads each takes a share of
    /// the rings into a mask of its own and the masks are merged.
    /// `costs`, when given, holds each ring's share of the work (by default its radius + 1).
    /// `hold`: the threads' masks are kept unmerged for the next PlotMaskRingsCovering, whose
    /// first pass plots on into them, so both sets of rings take one merge.
    template <class Plot>
    void PlotMaskRings(const std::vector<double>& rings, Plot&& plot, const std::vector<double>& costs = {},
                       bool hold = false);
    /// PlotMaskRings for rings so close together that every other one sets nearly all the
    /// bits of those between: the rings at even places go to plot first, then each of the
    /// others to plotCovered(rho, state, mask, cover), which may pass over any part of its
    /// ring whose every bit `cover` finds set already. The mask comes out the same. With a
    /// depth buffer (the order of plots matters) or the literal kernels every ring goes to
    /// plot, in order.
    template <class Plot, class PlotCovered>
    void PlotMaskRingsCovering(const std::vector<double>& rings, Plot&& plot, PlotCovered&& plotCovered,
                               const std::vector<double>& costs = {});
    /// Points the depth mapping at the mask centre (sub-pixels).
    void SetMaskCenter(int maskX, int maskY);
    /// Reduces the mask and antialiases the box (rows × cols pixels from (col0, row0)).
    void ApplyRim(int reduceRows, int reduceCols, int row0, int col0, int rows, int cols);
    /// The same over the box of a CenteredBox layout (its whole mask reduced).
    void ApplyRim();

    // What the shape walks need.
    TLensRenderState& State;
    const TFrameBuffers& Frame;
    const TObjectParams& Object;
    const TLensShape& Shape;
    bool Contour = false;

    double M = 1;         ///< size measure after the lower bound of 1
    double InnerM = 0;    ///< inner measure m of Torus and Frame
    double BandInner = 0; ///< m for the Torus, trunc(m) for the Frame
    double Theta = 0, SinT = 0, CosT = 1;
    double ScaleX = 1, ScaleY = 1;             ///< proportion scales pX, pY
    double HX = 1, HY = 1;                     ///< sprite scales
    double P1X = 0, P1Y = 0, P2X = 0, P2Y = 0; ///< sprite bases in the band
    TRefractInput Refract;   ///< per-ring kernel input (magnification set by SetRingFactors)
    TMaskTarget Mask;        ///< the rim mask (empty unless DrawsRim())
    double* Extra = nullptr; ///< scratch requested from Acquire

  private:
    void DrawPrimarySprites(const TImageView& image) const;
    static constexpr int kMaskPiecesPerThread = 8;
    /// Threads that plot the mask rings (1: in order on this thread).
    int MaskThreads(std::size_t rings) const;
    /// Ring ranges of roughly equal work (rings cost about their radius, or `costs`), parts + 1 bounds.
    static std::vector<std::size_t> SplitRings(const std::vector<double>& rings, const std::vector<double>& costs,
                                               int parts);
    /// ORs the extra masks into Mask.
    void MergeMasks(const std::vector<TPageBuffer<std::uint8_t>>& masks);
    /// The held masks for `parts` threads if there are, else new zeroed ones; held masks that
    /// do not serve are merged into Mask first.
    std::vector<TPageBuffer<std::uint8_t>> TakeThreadMasks(int parts);
    /// Merges and drops any held masks.
    void MergeHeldMasks();
    /// Zeroed masks the size of Mask, for threads that plot apart; empty when one cannot be had.
    std::vector<TPageBuffer<std::uint8_t>> ThreadMasks(int count) const;
    /// plot(rho, state, mask) for every ring on `parts` threads, in pieces of about equal work
    /// taken in turn by whichever thread is free: thread 0 plots into Mask, thread p > 0 into
    /// masks[p - 1]. The caller merges the masks.
    template <class Plot>
    void PlotRingsOnThreads(const std::vector<double>& rings, const std::vector<double>& costs, int parts,
                            const std::vector<TPageBuffer<std::uint8_t>>& masks, Plot&& plot);
    /// plot(rho, State, Mask) for every ring in order on this thread.
    template <class Plot>
    void PlotRingsInOrder(const std::vector<double>& rings, Plot&& plot);
    TDeferredRefraction Deferred;

    double Refraction = 1, CurvatureExp = 0, Aberration = 0, LightSize = 0;
    double WindowHalf = 0;
    TLightSprites Sprites;
    bool HighQualityRim = false;
    bool InputTouched = false;
    TRimLayout Rim;
    TRimWindow MaskWindow; ///< what the mask holds of a windowed layout
    TPageBuffer<std::uint8_t> Background, OriginalBackup, Window, MaskBits, Coverage;
    std::vector<TPageBuffer<std::uint8_t>> HeldMasks; ///< thread masks not merged yet (see PlotMaskRings)
    TPageBuffer<double> Scratch;
};

template <class Plot>
void TRingLensScheme::PlotMaskRings(const std::vector<double>& rings, Plot&& plot, const std::vector<double>& costs,
                                    bool hold) {
    // A window wholly beside the frame: no bit would be read, and no depth to keep.
    if (Mask.Bits == nullptr && State.ZBuffer == nullptr) return;
    const int parts = MaskThreads(rings.size());
    std::vector<TPageBuffer<std::uint8_t>> masks = TakeThreadMasks(parts);
    if (parts < 2 || masks.size() != static_cast<std::size_t>(parts - 1)) {
        PlotRingsInOrder(rings, plot);
        return;
    }
    PlotRingsOnThreads(rings, costs, parts, masks, plot);
    if (hold)
        HeldMasks = std::move(masks);
    else
        MergeMasks(masks);
}

template <class Plot>
void TRingLensScheme::PlotRingsOnThreads(const std::vector<double>& rings, const std::vector<double>& costs,
                                         int parts, const std::vector<TPageBuffer<std::uint8_t>>& masks,
                                         Plot&& plot) {
    // The estimate cannot see which parts of a ring fall beside the mask's window, hence
    // many small pieces rather than one per thread.
    const int pieces = parts * kMaskPiecesPerThread;
    const std::vector<std::size_t> bounds = SplitRings(rings, costs, pieces);
    std::atomic<int> next{0};
    RunTasks(State.Workers, parts, [&](int part) {
        TLensRenderState local = State;
        TUprightMaskRuns runs;
        local.UprightRuns = &runs;
        TMaskTarget mask = Mask;
        if (part > 0) mask.Bits = masks[static_cast<std::size_t>(part - 1)].get();
        for (int piece = next++; piece < pieces; piece = next++) {
            for (std::size_t i = bounds[piece]; i < bounds[piece + 1]; ++i)
                plot(rings[i], local, mask);
            runs.Flush(mask);
        }
    });
}

template <class Plot>
void TRingLensScheme::PlotRingsInOrder(const std::vector<double>& rings, Plot&& plot) {
    TUprightMaskRuns runs;
    struct TRestore {
        TLensRenderState& State;
        TUprightMaskRuns* Held;
        ~TRestore() { State.UprightRuns = Held; }
    } restore{State, State.UprightRuns};
    State.UprightRuns = &runs;
    for (double rho : rings)
        plot(rho, State, Mask);
    runs.Flush(Mask);
}

template <class Plot, class PlotCovered>
void TRingLensScheme::PlotMaskRingsCovering(const std::vector<double>& rings, Plot&& plot, PlotCovered&& plotCovered,
                                            const std::vector<double>& costs) {
    if (Mask.Bits == nullptr && State.ZBuffer == nullptr) return;
    if (State.ZBuffer != nullptr || State.LiteralKernels) {
        MergeHeldMasks();
        return PlotMaskRings(rings, plot, costs);
    }
    const bool costed = costs.size() == rings.size();
    std::vector<double> first, second, firstCosts, secondCosts;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        (i % 2 == 0 ? first : second).push_back(rings[i]);
        if (costed) (i % 2 == 0 ? firstCosts : secondCosts).push_back(costs[i]);
    }
    const int parts = MaskThreads(rings.size());
    // Both passes keep thread 0 on Mask and the others on masks of their own: the cover takes
    // what they hold together after the first pass and never reads them again, and each thread
    // plots its second-pass rings on into the same mask.
    const std::vector<TPageBuffer<std::uint8_t>> masks = TakeThreadMasks(parts);
    const bool threaded = parts >= 2 && masks.size() == static_cast<std::size_t>(parts - 1);
    std::vector<const std::uint8_t*> unmerged;
    if (threaded) {
        PlotRingsOnThreads(first, firstCosts, parts, masks, plot);
        for (const TPageBuffer<std::uint8_t>& m : masks)
            unmerged.push_back(m.get());
    } else {
        PlotRingsInOrder(first, plot);
    }
    // The threads' masks are merged once, after the second pass; the cover ors them in.
    const TMaskCover cover(Mask, State.Workers, unmerged);
    const auto covered = [&](double rho, TLensRenderState& state, const TMaskTarget& mask) {
        plotCovered(rho, state, mask, cover);
    };
    if (threaded) {
        PlotRingsOnThreads(second, secondCosts, parts, masks, covered);
        MergeMasks(masks);
    } else {
        PlotRingsInOrder(second, covered);
    }
}

#pragma once
// Raster primitives shared by every renderer. Coordinates are output pixels
// unless stated, x to the right, y downward. Every operation clips: pixels
// outside the picture it writes are skipped; samplers clamp their reads.
#include <cstddef>
#include <cstdint>

#include "render/lens/image_view.h"
#include "render/lens/render_state.h"

class TDeferredRefraction;
struct TNoteWindow;
class TWorkerPool;

/// Sprite kinds of PaintHighlightSprite and DrawHighlight.
enum : int {
    kSpriteHotSpot = 1,
    kSpriteStar = 2,
    kSpriteStarInvert = 3,
    kSpriteStarStatic = 4,
    kSpriteWindow = 5,
};

/// The mirror source of an object; Image.Pixels is nullptr when there is none.
struct TMirrorInput {
    TImageView Image;
    double Blend = 0;   ///< Blend / 1000
    double OffsetX = 0; ///< pixels of the mirror source
    double OffsetY = 0;
};

/// Everything one refracted pixel needs besides its position. Renderers fill
/// one per ring (magnification changes per ring) and pass it down the outline
/// walkers.
struct TRefractInput {
    TImageView Output;       ///< picture written (frame, work buffer or canvas)
    TImageView Input;        ///< picture refracted; frame-sized
    int Tint[3] = {0, 0, 0}; ///< red, green, blue offsets (raw colour in contour mode)
    bool Accumulate = false; ///< caller's cut-alpha flag; effective only while OriginalFrame exists
    double Magnification[3] = {1, 1, 1}; ///< blue, red, green scale
    double CenterX = 0;                  ///< lens centre in frame pixels (truncated inside; the
    double CenterY = 0;                  ///< fraction comes from CenterFracX/Y)
    TMirrorInput Mirror;
    /// While set, RefractLensPixel only notes the pixels of its box for one refraction
    /// per pixel later (see deferred_refraction.h).
    TDeferredRefraction* Deferred = nullptr;
};

/// A 1-bit supersampled mask: Rows rows of Stride bytes, least significant bit first.
/// A window of a larger mask starts at mask row RowOrigin and byte ByteOrigin: bits outside
/// it are dropped (only the optimised plotters of mask_plotter.h take windows).
struct TMaskTarget {
    std::uint8_t* Bits = nullptr;
    int Stride = 0;
    int Rows = 0;
    int RowOrigin = 0;
    int ByteOrigin = 0;
};

/// Outline walkers: mode >= 0 refracts the visited pixels, mode < 0 plots mask bits.
enum : int { kOutlineRefract = 0, kOutlineMask = -1 };

/// Adds delta to red, green, blue and |delta| to alpha over columns cx-half .. cx+half-1
/// and rows cy-half .. cy+half-1, truncated and clamped.
/// Rows are shaded on `workers` when given (each row on its own); `literal` keeps to the
/// per-byte tables (no lanes).
void ShadeSquare(const TImageView& image, int cx, int cy, int half, double delta,
                 TWorkerPool* workers = nullptr, bool literal = false);
/// memcpy in bands on `workers` when given: the same bytes land.
void CopyBytes(void* to, const void* from, std::size_t bytes, TWorkerPool* workers);
/// memset(to, 0, bytes), in chunks on the workers when there are some.
void ClearBytes(void* to, std::size_t bytes, TWorkerPool* workers);

/// Places one highlight sprite of `kind` around (baseX, baseY) and paints it; nothing when size <= 0.
void DrawHighlight(const TLensRenderState& state, int kind, const TImageView& image, std::uint32_t colour,
                   double declination, double intensity, double direction, double baseX, double baseY,
                   double reach, double size, double scaleX, double scaleY, double rotation);

/// Paints a sprite of `kind` centred at (x, y) over a square of side 2·radius, additively.
void PaintHighlightSprite(const TLensRenderState& state, const TImageView& image, double radius, double x,
                          double y, double rotation, double intensity, std::uint32_t colour, int kind);

/// Brightness of window pane (paneX, paneY) at normalised (u, v); 0 outside the pane.
double WindowPaneWeight(int paneX, int paneY, double u, double v, double gap, double soft);

/// Writes channel `channel` (1..3) of outPixel from the weighted 2×2 neighbourhood of (x, y) in
/// image, plus tint. In accumulate mode (accumulate and OriginalFrame present) a neighbour whose
/// BackgroundCopy alpha is 0 is read from OriginalFrame. Returns the byte offset of the top-left
/// neighbour within image (same offset in BackgroundCopy and OriginalFrame).
std::ptrdiff_t SampleBilinear(const TLensRenderState& state, const TImageView& image, int channel,
                              std::uint8_t* outPixel, int tint, bool accumulate, double x, double y);

/// Combines channel `channel` of destPixel with a source value: mode 0 trunc(src·a + dest·b),
/// mode 1 dest + src, other modes nothing; clamped. In high quality src is sampled bilinearly from
/// sampleImage at (x, y); otherwise it is channel `channel` of srcPixel.
void BlendChannel(const TLensRenderState& state, std::uint8_t* destPixel, int channel,
                  const std::uint8_t* srcPixel, int mode, double a, double b, const TImageView& sampleImage,
                  double x, double y);

/// Adds the mirror reflection and the highlight windows to output pixel (x, y), whose offset from
/// the integer lens centre (centerX, centerY) is (dx, dy).
void ApplyMirrorAndWindows(const TLensRenderState& state, int x, int y, const TImageView& output, double dx,
                           double dy, double centerX, double centerY, const TMirrorInput& mirror);

/// The lens kernel for output pixel (x, y): refraction by QualityMode, mirror and windows, alpha.
void RefractLensPixel(const TLensRenderState& state, const TRefractInput& refract, int x, int y);

/// The crystal variant: writes output position (outX, outY) of refract.Output, sampling around frame
/// position (sampleX, sampleY) with the facet's source shift (shiftX, shiftY). Runs with FacetMode set.
void RefractFacetPixel(const TLensRenderState& state, const TRefractInput& refract, int outX, int outY,
                       double sampleX, double sampleY, double shiftX, double shiftY);

/// The refracted colour and alpha of one facet position, kept for the next positions that
/// sample the same frame position: a high-quality canvas pixel's 16 positions all do.
struct TFacetColourMemo {
    bool Valid = false;
    double SampleX = 0, SampleY = 0;
    std::uint8_t Colour[3] = {0, 0, 0};
    std::uint8_t Alpha = 0;
};

/// RefractFacetPixel for the positions of one facet (one shift, tint and magnification): the
/// refraction is taken from the memo when the sample position repeats; only the mirror and the
/// windows, which follow the facet look-up shifts of every position, are worked out anew. Reset
/// the memo for every facet. Gives the same bits as RefractFacetPixel.
void RefractFacetPixelShared(const TLensRenderState& state, const TRefractInput& refract, int outX, int outY,
                             double sampleX, double sampleY, double shiftX, double shiftY,
                             TFacetColourMemo& memo);

/// The refracted colour (red, green, blue) and final alpha that RefractFacetPixel gives a position
/// sampling (sampleX, sampleY), before the mirror and the windows. False when there is no input.
bool RefractFacetColour(const TLensRenderState& state, const TRefractInput& refract, double sampleX,
                        double sampleY, double shiftX, double shiftY, std::uint8_t (&colour)[3],
                        std::uint8_t& alpha);

/// Antialiases the edge of a lens box whose top-left is (col0, row0) in output: rows × cols pixels,
/// coverage nibbles in `coverage` (coverageStride bytes per row), background the picture before the
/// lens. alphaOnly: only alpha takes the coverage. The last output column is never written.
void ApplyCoverage(const TLensRenderState& state, int row0, int rows, int col0, int cols,
                   const TImageView& output, const TImageView& background, const std::uint8_t* coverage,
                   int coverageStride, bool alphaOnly);

/// Reduces 4·rows mask rows (stride bytes each) to rows coverage rows of ⌈cols/2⌉ bytes.
void DownsampleMask(const TLensRenderState& state, int rows, int cols, int stride, const std::uint8_t* mask,
                    std::uint8_t* coverage);

/// Fills state.BitCountTable.
void BuildBitCountTable(TLensRenderState& state);

/// Sets sub-pixel (col, row) of the mask, behind the depth test when the depth buffer exists.
void PlotMaskBit(TLensRenderState& state, int row, int col, const TMaskTarget& mask);

/// Two-pixel-wide Bresenham line from (x0, y0) toward (x1, y1), first point excluded.
void DrawThickLine(TLensRenderState& state, int x0, int y0, int x1, int y1, int mode,
                   const TRefractInput& refract, const TMaskTarget& mask);

/// The four edges of the rectangle ±ring·scaleX, ±ring·scaleY rotated by (sinT, cosT) about (centerX,
/// centerY).
void DrawRectOutline(TLensRenderState& state, int mode, const TRefractInput& refract, const TMaskTarget& mask,
                     double ring, double scaleX, double scaleY, double sinT, double cosT, double centerX,
                     double centerY);

/// Outline of the ellipse with semi-axes semiA, semiB (half-pixels, or half mask units) rotated by
/// (sinT, cosT) — any common scale of the pair — about (centerX, centerY) (pixels, or mask
/// sub-pixels), walked on the half-pixel grid.
void DrawEllipseOutline(TLensRenderState& state, int mode, const TRefractInput& refract,
                        const TMaskTarget& mask, double centerX, double centerY, double semiA, double semiB,
                        double sinT, double cosT);

/// Whether DrawEllipseOutline walks these axes as a circle (both equal, or both 0).
bool IsCircleOutline(double semiA, double semiB, double sinT, double cosT);
/// The pixels DrawEllipseOutline notes for a circle in deferred refraction, noted as ring `ring`
/// into `map` (a map of the deferred box). False, with nothing noted, unless the outline is a
/// circle whose every pixel the box takes. With map nullptr it only answers.
bool NoteCircleOutline(const TDeferredRefraction& deferred, std::int32_t* map, std::int32_t ring,
                       double centerX, double centerY, double semiA, double semiB, double sinT, double cosT);

/// The pixels DrawEllipseOutline notes for an ellipse that is not a circle (nor a point or a
/// segment), noted as NoteCircleOutline notes them; false, with nothing noted, unless the box
/// takes every one and `lanes` lets the eight-lane walk do it. With map nullptr it only answers.
bool NoteEllipseOutline(const TDeferredRefraction& deferred, std::int32_t* map, std::int32_t ring,
                        double centerX, double centerY, double semiA, double semiB, double sinT, double cosT,
                        bool lanes);

/// NoteCircleOutline for `count` rings at once: ring i has semi-axes rho[i] * scaleX and
/// rho[i] * scaleY and number numbers[i], numbers rising in walk order. Each ring must be one
/// NoteCircleOutline accepts. The rings are walked side by side, a few neighbouring radii per grid
/// column, so consecutive notes fall on nearby pixels; each pixel keeps its largest number, the
/// map the ring-by-ring walk leaves.
void NoteCircleRings(const TDeferredRefraction& deferred, std::int32_t* map, const std::int32_t* numbers,
                     const double* rho, std::size_t count, double scaleX, double scaleY, double centerX,
                     double centerY, double sinT, double cosT);

/// The pixels NoteCircleRings may note for these rings (their points lie within the largest
/// ring's reach of the centre), clipped to the deferred box.
TNoteWindow CircleRingsWindow(const TDeferredRefraction& deferred, const double* rho, std::size_t count, double scaleX,
                              double scaleY, double centerX, double centerY, double sinT, double cosT);

/// The pixels DrawRectOutline notes in deferred refraction, noted as ring `ring` into `map`; false,
/// with nothing noted, unless the box takes every one. With map nullptr it only answers.
bool NoteRectOutline(const TDeferredRefraction& deferred, std::int32_t* map, std::int32_t ring,
                     double rectRing, double scaleX, double scaleY, double sinT, double cosT, double centerX,
                     double centerY);

/// Angle of b around a, 0 <= angle < 2π, from +x toward +y.
double PolarAngle(double ax, double ay, double bx, double by);

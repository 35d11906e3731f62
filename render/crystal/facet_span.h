#pragma once
// The optimised high-quality paint of one row span of a facet. All 16 positions
// of a canvas pixel sample the same frame pixel, so its refracted colour is
// worked out once per facet; the mirror and window look-ups move with every
// position and run four positions at a time where the processor has AVX2.
// Every position gets the bits of RefractFacetPixel.
#include <cstdint>
#include <vector>

#include "render/crystal/facet_fill.h"

/// The refracted colour of each canvas pixel of the block row being painted, for one
/// band of the canvas (one per thread), and what the mirror weights look up.
struct TFacetBlockColours {
    struct TEntry {
        std::uint32_t Stamp = 0; ///< the entry holds the current block row when equal to its stamp
        bool Valid = false;      ///< false: no input to refract
        std::uint8_t Colour[3] = {0, 0, 0};
        std::uint8_t Alpha = 0;
        /// The last painted pixel of each of the four columns of the canvas pixel and the plane
        /// depth term it was painted at (lanes set in MemoLanes): within one facet and canvas pixel
        /// a position's pixel depends on that term alone, so an equal term repeats the pixel.
        std::uint8_t MemoLanes = 0;
        double MemoDepth[4] = {};
        std::uint32_t MemoPixel[4] = {};
    };
    std::vector<TEntry> Entries;
    std::uint32_t Stamp = 0;
    /// Screen-mode weight factor of a mirror pixel by its brightest channel.
    double ScreenWeight[256] = {};

    /// Room for a walk of `columns` positions, under the render state's screen exponent.
    void Prepare(int columns, const TLensRenderState& state);
};

/// Paints one facet's row spans.
class TFacetSpanPainter {
  public:
    TFacetSpanPainter(const TFacetPaint& paint, const TFacetPlane& plane);
    /// Paints positions from … to (inclusive, inside the clip) of walk row `row`.
    void PaintRow(int row, int from, int to);

    /// What one position of the span needs besides its column: the facet's constants.
    struct TSetup {
        double A = 0, B = 0, C = 0, D = 0;
        bool Steep = false; ///< |c| > 0.0001: the look-up shifts follow the depth
        double Ah = 0, Bh = 0, As = 0, Bs = 0;
        double CarriedMirrorX = 0, CarriedMirrorY = 0;
        bool Mirror = false;
        const std::uint8_t* MirrorPixels = nullptr;
        int MirrorStride = 0, LastColumn = 0, LastRow = 0;
        bool MirrorPairs = false; ///< the mirror is at least two pixels wide and high
        double HalfWidth = 0, HalfHeight = 0, MirrorWidth = 0, MirrorHeight = 0;
        double OffsetX = 0, OffsetY = 0, Blend = 0;
        bool Screen = false, Thickness = false;
        double ThicknessWeight = 1;
        const double* ScreenWeight = nullptr;
        bool Window = false;
        const std::uint8_t* WindowPixels = nullptr;
        int WindowStride = 0, WindowWidth = 0, WindowHeight = 0;
        double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
        double CenterX = 0, CenterY = 0; ///< the integer lens centre
        /// The refraction: the input, and per lane (blue, red, green) the magnification and tint.
        bool Colour = false; ///< the lanes may work out the refracted colour (no accumulate mode)
        const std::uint8_t* InputPixels = nullptr;
        int InputStride = 0, InputLastColumn = 0, InputLastRow = 0;
        double Magnification[3] = {}, Tint[4] = {};
        double FracX = 0, FracY = 0, ShiftX = 0, ShiftY = 0;
        /// Per lane (blue, red, green, blue) of a source position: the centre terms added after the
        /// magnified offset, the fraction taken off the offset first and the magnification.
        alignas(32) double BaseX[4] = {}, BaseY[4] = {}, OffX[4] = {}, OffY[4] = {}, Scale[4] = {};
        int TintAlpha = 0; ///< the largest absolute tint, added to the alpha
    };

  private:
    friend struct TFacetSpanLanes;
    /// Works out the refracted colour of a canvas pixel into its entry.
    void FillColour(TFacetBlockColours::TEntry& entry, double sampleX, double sampleY);
    void PaintLane(int k, int r, double dx, double dy, const TFacetBlockColours::TEntry& colour);

    const TFacetPaint& Paint;
    const TFacetPlane& Plane;
    TLensRenderState& State;
    TSetup Setup;
    bool Vector = false;
    bool Wide = false; ///< two canvas pixels at a time in eight lanes (AVX-512)
    /// Whether positions of one canvas pixel in different rows can share a depth term (the plane
    /// has no slope along the rows): only then does the memo of painted pixels pay.
    bool Memo = true;
    int BlockRow = -1;
    std::uint32_t Stamp = 0;
};

#pragma once
// The render state shared by the frame driver, the renderers and the raster
// primitives. One instance lives in the render context and is passed
// explicitly; the driver fills the frame-wide fields once per frame, the
// renderers fill the per-object fields before their first primitive call.
#include <array>
#include <cstddef>
#include <cstdint>

#include "render/lens/image_view.h"

/// Placement of the window sprite in frame pixels: x0 <= x < x1, y0 <= y < y1.
struct TWindowRect {
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

/// The bilinear neighbourhood of one source position (offsets into the picture and weights),
/// remembered with the position and picture geometry it was computed for.
struct TBilinearMemo {
    bool Valid = false;
    int Width = 0, Height = 0, Stride = 0;
    std::uint64_t X = 0, Y = 0; ///< bit patterns of the position
    std::ptrdiff_t O00 = 0, O10 = 0, O01 = 0, O11 = 0;
    double W00 = 0, W10 = 0, W01 = 0, W11 = 0;
};

/// Rectangle inside which highlight sprites may paint while HighlightClip is set
/// (strictly inside: x0 < column < x1, y0 < row < y1).
struct TClipRect {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

class TWorkerPool;
class TUprightMaskRuns;

struct TLensRenderState {
    // --- frame-wide, written by the frame driver ---------------------------
    /// 1 High Quality, 0 Draft Quality, -1 Lens Contour, -2 No Refraction.
    int QualityMode = 1;
    /// Set when QualityMode is 1: renderers draw the antialiased rim.
    bool CoverageAntialias = false;
    bool CutAlpha = false;
    /// 0 Simple, 1 Screen Mode, 2 Thickness Dependance, 3 Screen Thickness Dependance.
    int MirrorModel = 0;
    /// Repeat the mirror source endlessly.
    bool Tessellate = false;
    double ScreenExponent = 1;        ///< 1 + Blend in Screen Mode / 100
    double ThicknessExponent = 1;     ///< 1 + Blend Depending on Thickness / 100
    double HighlightCurvature = 0;    ///< Surface Curvature / 150
    double HighlightDeclination = 0;  ///< window offset factor
    double DeclinationCorrection = 0; ///< declination of the highlight-type sprites (Torus and Frame
                                      ///< multiply it by the light declination for the rest of the frame)
    double HighlightSize = 0;         ///< window size factor
    double HighlightIntensity = 0;    ///< window intensity
    double CorrectedSize = 0;         ///< highlight-type size factor
    double CorrectedShine = 0;        ///< highlight-type intensity
    /// 0 None, 1 Hot Spot, 2 Star, 3 Star Invert, 4 Star Static.
    int HighlightType = 0;
    bool Transposition = false;
    double PerspectiveFactor = 0;
    bool PerspectiveOn = false;
    double PerspectiveCenterX = 0, PerspectiveCenterY = 0;
    /// Base depth of the object drawn next (particles with the depth buffer).
    double ObjectDepth = 0;
    /// Depth buffer of ZColumns × ZRows doubles (4 sub-pixels per pixel each way),
    /// larger is nearer; nullptr when absent.
    double* ZBuffer = nullptr;
    int ZColumns = 0, ZRows = 0;
    /// Untouched copy of the clip frame while later particles are drawn with
    /// Cut Alpha Channel on; Pixels is nullptr when absent.
    TImageView OriginalFrame;
    /// Entry b: set bits of b's high nibble × 256 + set bits of its low nibble.
    std::array<std::uint16_t, 256> BitCountTable{};
    /// Run the literal reference kernels instead of the optimised ones (same output;
    /// the tests compare the two).
    bool LiteralKernels = false;
    /// Keep the lens kernel to four lanes where the processor has eight (same output; the
    /// tests compare the two).
    bool FourLanesOnly = false;
    /// The last neighbourhood of each channel of the high-quality kernel: a crystal's
    /// supersampled canvas asks for the same source positions many times in a row.
    /// A cache only; the results never depend on it.
    mutable TBilinearMemo KernelTaps[3];
    /// Threads that may share the work of one object; nullptr renders on the caller alone.
    /// The optimised paths split work so that every split gives the same bits.
    TWorkerPool* Workers = nullptr;
    /// While set, the optimised mask plots hold upright runs of bits here for the caller to
    /// set row by row (see upright_mask_runs.h).
    TUprightMaskRuns* UprightRuns = nullptr;

    // --- per object, written by the renderers ------------------------------
    /// Fractional parts of the lens centre; reset to 0 when a renderer returns.
    double CenterFracX = 0, CenterFracY = 0;
    /// Copy of the renderer's input taken before any drawing (not in contour mode).
    TImageView BackgroundCopy;
    /// The renderer's private copy of OriginalFrame, copied back on return.
    TImageView OriginalBackup;
    /// The window sprite, WindowSize × WindowSize pixels.
    TImageView WindowImage;
    int WindowSize = 0;
    TWindowRect WindowRect;
    /// Second window placement (Frame and Torus only).
    bool SecondWindow = false;
    TWindowRect WindowRect2;
    /// Per-ring factor from a pixel's offset to its window-sprite look-up.
    double HighlightScale = 1;
    /// Per-ring factor from a pixel's offset to its mirror look-up.
    double MirrorScale = 1;
    /// Per-ring mirror weight for mirror models 2 and 3.
    double ThicknessWeight = 1;
    /// Ring normaliser (M - 1).
    double RimMeasure = 0;
    /// Crystal facet variant of the window and mirror look-ups.
    bool FacetMode = false;
    double FacetShiftX = 0, FacetShiftY = 0;
    double FacetMirrorShiftX = 0, FacetMirrorShiftY = 0;
    /// Depth of the ring being plotted into the mask.
    double CurrentDepth = 0;
    /// Map a mask sub-pixel to a depth-buffer sub-pixel (see PlotMaskBit).
    int MaskOriginX = 0, MaskOriginY = 0;
    double MaskCenterX = 0, MaskCenterY = 0;
    /// While set, highlight sprites paint only strictly inside ClipRect.
    bool HighlightClip = false;
    TClipRect ClipRect;
};

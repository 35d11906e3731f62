// Temporary bodies so that the primitives' interface links while they are written.
#include "render/lens/primitives.h"

// Gives the drawing, sampling, blending and mask primitives bodies that ignore their arguments, so
// a caller runs through without changing a pixel, a mask bit or the render state. The functions
// that must return something return 0. A body has to leave the build once another definition with
// the same signature is linked, because a non-inline function may be defined only once in a
// program.
void ShadeSquare(const TImageView&, int, int, int, double) {}
void DrawHighlight(const TLensRenderState&, int, const TImageView&, std::uint32_t, double, double, double, double,
                   double, double, double, double, double, double) {}
void PaintHighlightSprite(const TLensRenderState&, const TImageView&, double, double, double, double, double,
                          std::uint32_t, int) {}
double WindowPaneWeight(int, int, double, double, double, double) { return 0; }
// Returns 0, which as an offset also names the first pixel of a picture, and leaves outPixel as
// the caller prepared it.
std::ptrdiff_t SampleBilinear(const TLensRenderState&, const TImageView&, int, std::uint8_t*, int, bool, double,
                              double) {
    return 0;
}
void BlendChannel(const TLensRenderState&, std::uint8_t*, int, const std::uint8_t*, int, double, double,
                  const TImageView&, double, double) {}
void ApplyMirrorAndWindows(const TLensRenderState&, int, int, const TImageView&, double, double, double, double,
                           const TMirrorInput&) {}
void RefractLensPixel(const TLensRenderState&, const TRefractInput&, int, int) {}
void RefractFacetPixel(const TLensRenderState&, const TRefractInput&, int, int, double, double, double, double) {}
void ApplyCoverage(const TLensRenderState&, int, int, int, int, const TImageView&, const TImageView&,
                   const std::uint8_t*, int, bool) {}
void DownsampleMask(const TLensRenderState&, int, int, int, const std::uint8_t*, std::uint8_t*) {}
// Leaves BitCountTable at the zeros it is initialised with, so until it is filled a look-up counts
// no set bits.
void BuildBitCountTable(TLensRenderState&) {}
void PlotMaskBit(TLensRenderState&, int, int, const TMaskTarget&) {}
void DrawThickLine(TLensRenderState&, int, int, int, int, int, const TRefractInput&, const TMaskTarget&) {}
void DrawRectOutline(TLensRenderState&, int, const TRefractInput&, const TMaskTarget&, double, double, double,
                     double, double, double, double) {}
void DrawEllipseOutline(TLensRenderState&, int, const TRefractInput&, const TMaskTarget&, double, double, double,
                        double, double, double) {}
double PolarAngle(double, double, double, double) { return 0; }

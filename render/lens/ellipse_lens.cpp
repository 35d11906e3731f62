// Ellipse (object type 0): a filled lens of concentric rotated ellipses on the half-pixel grid.
#include "render/lens/concentric_lens.h"
#include "render/object_renderer.h"

namespace {

void DrawEllipseRing(TRingLensScheme& lens, TLensRenderState& state, const TMaskTarget& mask, int mode,
                     double centerX, double centerY, double ring) {
    DrawEllipseOutline(state, mode, lens.Refract, mask, centerX, centerY, ring * lens.ScaleX,
                       ring * lens.ScaleY, lens.SinT, lens.CosT);
}

const TConcentricShape kEllipse{TLensShape{1, 300, false, TLensBand::None}, false, DrawEllipseRing, false, true};

} // namespace

void RenderEllipseLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    RenderConcentricLens(state, frame, object, kEllipse);
}

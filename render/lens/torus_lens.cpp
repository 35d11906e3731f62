// Torus (object type 2): the band between an outer and an inner rotated ellipse.
#include "render/lens/concentric_lens.h"
#include "render/object_renderer.h"

namespace {

void DrawTorusRing(TRingLensScheme& lens, TLensRenderState& state, const TMaskTarget& mask, int mode,
                     double centerX, double centerY, double ring) {
    DrawEllipseOutline(state, mode, lens.Refract, mask, centerX, centerY, ring * lens.ScaleX,
                       ring * lens.ScaleY, lens.SinT, lens.CosT);
}

const TConcentricShape kTorus{TLensShape{1, 300, false, TLensBand::Torus}, false, DrawTorusRing, false, true};

} // namespace

void RenderTorusLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    RenderConcentricLens(state, frame, object, kTorus);
}

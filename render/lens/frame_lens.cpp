// Frame (object type 3): the band between an outer and an inner rotated rectangle,
// with a steeper profile (curvature / 150) than the other ring lenses.
#include "render/lens/concentric_lens.h"
#include "render/object_renderer.h"

namespace {

void DrawFrameRing(TRingLensScheme& lens, TLensRenderState& state, const TMaskTarget& mask, int mode,
                     double centerX, double centerY, double ring) {
    DrawRectOutline(state, mode, lens.Refract, mask, ring, lens.ScaleX, lens.ScaleY, lens.SinT,
                    lens.CosT, centerX, centerY);
}

const TConcentricShape kFrame{TLensShape{2, 150, true, TLensBand::Frame}, true, DrawFrameRing, true};

} // namespace

void RenderFrameLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    RenderConcentricLens(state, frame, object, kFrame);
}

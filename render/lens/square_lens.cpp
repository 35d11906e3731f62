// Square (object type 1): a filled lens of concentric rotated rectangles, a ring every half pixel.
#include "render/lens/concentric_lens.h"
#include "render/object_renderer.h"

namespace {

void DrawSquareRing(TRingLensScheme& lens, TLensRenderState& state, const TMaskTarget& mask, int mode,
                     double centerX, double centerY, double ring) {
    DrawRectOutline(state, mode, lens.Refract, mask, ring, lens.ScaleX, lens.ScaleY, lens.SinT,
                    lens.CosT, centerX, centerY);
}

const TConcentricShape kSquare{TLensShape{2, 300, true, TLensBand::None}, true, DrawSquareRing, true};

} // namespace

void RenderSquareLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    RenderConcentricLens(state, frame, object, kSquare);
}

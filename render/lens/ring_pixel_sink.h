#pragma once
// Where the fast ring walks send a pixel: noted in the deferred refraction map
// when it lies in its box, refracted at once otherwise, as RefractLensPixel
// would do, without the call for the noted ones.
#include "render/lens/deferred_refraction.h"
#include "render/lens/primitives.h"

inline void RefractRingPixel(const TLensRenderState& state, const TRefractInput& refract, int x, int y) {
    if (refract.Deferred != nullptr && refract.Deferred->Note(x, y)) return;
    RefractLensPixel(state, refract, x, y);
}

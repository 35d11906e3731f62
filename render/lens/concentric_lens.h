#pragma once
// The ring walk and rim mask of the lenses built from concentric outlines
// (Ellipse, Square, Torus, Frame): every ring is one outline of the shape,
// scaled by the ring's measure.
#include "render/lens/ring_lens_scheme.h"

struct TConcentricShape {
    TLensShape Lens;
    /// Rectangles are walked in pixels (rings every half pixel, mask rings every
    /// half sub-pixel); ellipses on the half-pixel grid (rings every grid unit).
    bool Rectangular = false;
    /// Draws the outline of ring `ring` about (centerX, centerY) with `state`: refracted
    /// pixels for kOutlineRefract, bits of `mask` for kOutlineMask (centre and ring
    /// then in mask units).
    void (*DrawRing)(TRingLensScheme& lens, TLensRenderState& state, const TMaskTarget& mask, int mode,
                     double centerX, double centerY, double ring) = nullptr;
    /// Refract the pixels inside the outline that no ring reached (rectangles: see ring_gaps.h).
    bool FillGaps = false;
    /// DrawRing draws the ellipse of semi-axes ring x the proportion scales: with both scales 1
    /// a circle, whose rim mask may skip its middle rings (see circle_mask_shortcut.h).
    bool EllipseRings = false;
};

void RenderConcentricLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object,
                          const TConcentricShape& shape);

#pragma once
// The renderer of every object type. All renderers share one entry-point
// shape, so the frame driver can map object types 0..22 to them in a table.
#include "render/lens/render_state.h"
#include "render/object_params.h"

/// One renderer call: draws `object` from frame.Input into frame.Destination.
using TObjectRenderer = void (*)(TLensRenderState& state, const TFrameBuffers& frame,
                                 const TObjectParams& object);

// Renderer entry points (defined with their renderers). The object arrives
// after the shape-specific changes of the driver's ApplyShapeTransform:
//   4 Droplet: RotationX + 90 (degrees)
//   5 Clam:    VertexCount raised to 4 and rounded to a whole number (RoundValue); RotationX = 90 - RotationX
//   6 Rose:    RotationX + 90 (degrees)
//   7..22:     VertexCount clamped to [3, 25] and rounded (RoundValue); RotationX in radians (× π/180);
//              Aberration / 255; Curvature × 0.1 (the renderer doubles Bevel where it needs 2 × Bevel)
void RenderEllipseLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderSquareLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderTorusLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderFrameLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderDropletLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderClamLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderRoseLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderCrystalObject(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);

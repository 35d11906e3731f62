#pragma once
// The renderer of every object type. All renderers share one entry-point
// shape; the dispatch table maps object types 0..22 to them.
#include "pipeline/object_params.h"
#include "render/lens/render_state.h"

/// One renderer call: draws `object` from frame.Input into frame.Destination.
using TObjectRenderer = void (*)(TLensRenderState& state, const TFrameBuffers& frame,
                                 const TObjectParams& object);

constexpr int kObjectTypeCount = 23;

/// Renderer of each object type. A type whose renderer is not built yet copies
/// the input like an unknown type.
extern const TObjectRenderer ObjectRenderers[kObjectTypeCount];

// Renderer entry points (defined with their renderers). The object arrives
// after the shape-specific changes of ApplyShapeTransform:
//   4 Droplet: RotationX + 90 (degrees)
//   5 Clam:    VertexCount raised to 4 and truncated to a whole number; RotationX = 90 - RotationX
//   6 Rose:    RotationX + 90 (degrees)
//   7..22:     VertexCount clamped to [3, 25] and truncated; RotationX in radians (× π/180);
//              Aberration / 255; Curvature × 0.1 (the renderer doubles Bevel where it needs 2 × Bevel)
void RenderEllipseLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderSquareLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderTorusLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderFrameLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderDropletLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderClamLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderRoseLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);
void RenderCrystalObject(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);

/// Placeholder and unknown-type renderer: copies frame.Input into frame.Destination.
void CopyInputRenderer(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);

/// The object as its renderer receives it (see the list above).
TObjectParams ApplyShapeTransform(const TObjectParams& object);

/// Draws one object: types outside 0..22 copy the input; others go through the table.
void DispatchObject(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);

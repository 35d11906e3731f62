#pragma once
// The dispatch table from object types 0..22 to their renderers, and the
// shape-specific changes every object gets before its renderer sees it.
#include "params/catalogue.h"
#include "render/object_renderer.h"

/// Renderer of each object type. A type whose renderer is not built yet copies
/// the input like an unknown type.
extern const TObjectRenderer ObjectRenderers[kObjectTypeCount];

/// Placeholder and unknown-type renderer: copies frame.Input into frame.Destination.
void CopyInputRenderer(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);

/// The object as its renderer receives it (the list in render/object_renderer.h).
TObjectParams ApplyShapeTransform(const TObjectParams& object);

/// Draws one object: types outside 0..22 copy the input; others go through the table.
void DispatchObject(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object);

#pragma once
// The particle system: emits objects along an emitter line on a fixed
// schedule and draws every particle emitted up to the current frame.
#include "pipeline/render_frame.h"
#include "render/object_params.h"

struct TLensSettings;

/// Receives each particle in drawing order (oldest first).
using TParticleVisitor = void (*)(void* context, TLensRenderState& state, const TFrameBuffers& frame,
                                  const TObjectParams& object);

/// Everything the particle system needs about the frame being drawn.
struct TParticleFrame {
    const TLensSettings* Settings = nullptr;
    int CurrentFrame = 0; ///< t
    int ClipLength = 0;   ///< D
    /// The single object's parameters (NoisePhase included).
    TObjectParams Single;
    /// Destination, the converted source as Input, the mirror and the sizes.
    TFrameBuffers Frame;
};

/// Draws the particles emitted up to t, each through `visit` (DispatchObject in
/// production). The random generator continues from its state (the frame's
/// first draw already taken). Returns false, with nothing drawn, when a work
/// picture cannot be allocated. Every picture it allocates is released before
/// it returns, and the render state holds no pointer to them afterwards.
bool DrawParticles(TRenderContext& context, const TParticleFrame& frame, TParticleVisitor visit,
                   void* visitContext);

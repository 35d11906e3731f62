#pragma once
// The frame render driver: one source frame in, one output frame out.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pipeline/random_generator.h"
#include "render/lens/render_state.h"
#include "render/lens/worker_pool.h"

struct TLensSettings;

/// The process-wide render state and random generator, held together and passed
/// explicitly so that a test or a preview worker can own its own.
struct TRenderContext {
    TLensRenderState State;
    TRandomGenerator Random;
    /// Threads one frame is rendered on; 0 means one per processor core. Every count
    /// gives the same pictures.
    int Threads = 0;
    /// The render threads, made on the first frame that uses more than one.
    std::unique_ptr<TWorkerPool> Pool;
};

/// The thread count a Threads setting stands for (0: the processor cores).
int RenderThreadCount(int threads);

/// What the driver needs to know about the frame besides its pixels.
struct TRenderRequest {
    /// The settings record, with its model trailer behind it when a model is loaded.
    const TLensSettings* Settings = nullptr;
    int CurrentFrame = 0; ///< t, frames from the clip's first frame
    int ClipLength = 0;   ///< D, clip duration in frames
    /// Rendered for the setup dialog's player: quality follows Preview Quality.
    /// Frames rendered for the host are always high quality.
    bool Preview = false;
    /// The host's video record, passed on unchanged to the mesh renderer.
    void* HostRecord = nullptr;
    /// The caller throws the source away after the call, so a single object need not put
    /// back what it paints into it (shadow, light sprites).
    bool SourceDiscarded = false;
    /// The caller has already put the source into the internal byte order (while copying it in).
    bool SourceInInternalOrder = false;
    /// Where the finished frame goes in the host's order (CopyOutRows rows, CopyOutPitch bytes
    /// apart), written while it is turned back rather than turned back in place first.
    std::uint8_t* CopyOut = nullptr;
    std::size_t CopyOutPitch = 0;
    int CopyOutRows = 0;
};

/// Renders one frame. destination and source are width × height pixels with a
/// row stride of `stride` bytes in the host's byte order (blue, green, red, alpha);
/// the source is converted in place to the internal order during the call and
/// left in it. Does nothing when the request has no settings. Returns true when the
/// finished frame was written to the request's CopyOut (otherwise the destination holds it).
bool RenderFrame(TRenderContext& context, const TRenderRequest& request, std::uint8_t* destination,
                 std::uint8_t* source, int width, int height, int stride);

/// Reverses the four bytes of each of width × height pixels in place
/// (host order <-> internal order). Rows are 4 × width bytes apart.
void ReversePixelBytes(std::uint8_t* buffer, int width, int height);

/// One row of `width` pixels copied from `from` to `to` with each pixel's bytes reversed.
void ReversePixelRow(std::uint8_t* to, const std::uint8_t* from, int width);

// The frame render driver: prepares the frame (quality, mirror, parameters,
// render state, random generator, pixel order), then draws the single object
// or the particles.
#include "pipeline/render_frame.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "params/catalogue.h"
#include "params/settings.h"
#include "pipeline/frame_params.h"
#include "pipeline/mirror_source.h"
#include "pipeline/particle_system.h"
#include "pipeline/render_dispatch.h"

namespace {

/// ReversePixelBytes on every row, in bands of rows on the render threads.
void ReverseRows(std::uint8_t* buffer, int width, int height, int stride, TWorkerPool* workers) {
    constexpr int kBandRows = 64;
    RunTasks(workers, (height + kBandRows - 1) / kBandRows, [&](int band) {
        const int end = std::min(height, (band + 1) * kBandRows);
        for (int y = band * kBandRows; y < end; ++y)
            ReversePixelBytes(buffer + static_cast<std::ptrdiff_t>(y) * stride, width, 1);
    });
}

/// The rows of `from` with each pixel's bytes reversed, into `to` (rows `toPitch` bytes apart).
void ReverseRowsInto(std::uint8_t* to, std::size_t toPitch, const std::uint8_t* from, int width, int height,
                     int stride, TWorkerPool* workers) {
    constexpr int kBandRows = 64;
    RunTasks(workers, (height + kBandRows - 1) / kBandRows, [&](int band) {
        const int end = std::min(height, (band + 1) * kBandRows);
        for (int y = band * kBandRows; y < end; ++y)
            ReversePixelRow(to + static_cast<std::size_t>(y) * toPitch, from + static_cast<std::ptrdiff_t>(y) * stride,
                            width);
    });
}

void DispatchVisitor(void*, TLensRenderState& state, const TFrameBuffers& frame,
                     const TObjectParams& object) {
    DispatchObject(state, frame, object);
}

} // namespace

int RenderThreadCount(int threads) {
    if (threads > 0) return threads;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ReversePixelBytes(std::uint8_t* buffer, int width, int height) {
    if (buffer == nullptr || width <= 0 || height <= 0) return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Reversing a pixel's four bytes is a byte swap of the word they form.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t word;
        std::memcpy(&word, buffer + i * 4, 4);
        word = __builtin_bswap32(word);
        std::memcpy(buffer + i * 4, &word, 4);
    }
}

void ReversePixelRow(std::uint8_t* to, const std::uint8_t* from, int width) {
    for (int i = 0; i < width; ++i) {
        std::uint32_t word;
        std::memcpy(&word, from + std::size_t(i) * 4, 4);
        word = __builtin_bswap32(word);
        std::memcpy(to + std::size_t(i) * 4, &word, 4);
    }
}

bool RenderFrame(TRenderContext& context, const TRenderRequest& request, std::uint8_t* destination,
                 std::uint8_t* source, int width, int height, int stride) {
    if (request.Settings == nullptr || destination == nullptr || source == nullptr || width <= 0 ||
        height <= 0 || stride < 4 * width)
        return false;
    const TLensSettings& s = *request.Settings;
    TLensRenderState& state = context.State;
    const int threads = RenderThreadCount(context.Threads);
    if (threads > 1 && (!context.Pool || context.Pool->Threads() != threads))
        context.Pool = std::make_unique<TWorkerPool>(threads);
    state.Workers = threads > 1 ? context.Pool.get() : nullptr;
    const double t = request.CurrentFrame;

    // 1-2. Quality, object type and cut alpha.
    const int quality = FrameQualityMode(s, t, request.Preview);
    const int objectType = EvaluateParamInt(s, kObjectType, t);
    const bool particles = EvaluateParam(s, kParticles, t) != 0;

    // 3. Mirror source.
    TFrameBuffers frame;
    frame.Destination = destination;
    frame.Width = width, frame.Height = height, frame.Stride = stride;
    frame.Settings = request.Settings;
    frame.HostRecord = request.HostRecord;
    TMirrorSource mirror = PrepareMirror(s, t, source, width, height, stride);
    if (!mirror.Ready) return false; // no work picture: the frame is left as it was
    frame.Mirror = mirror.Pixels;
    frame.MirrorWidth = mirror.Width, frame.MirrorHeight = mirror.Height, frame.MirrorStride = mirror.Stride;

    // 4-7. Parameters and frame-wide render state.
    TObjectParams single =
        EvaluateObjectParams(s, t, width, height, frame.MirrorWidth, frame.MirrorHeight, quality);
    SetFrameRenderState(state, s, t, quality, single);

    // 8-9. Reseed; the first number sets the noise phase.
    context.Random.Seed(static_cast<std::uint32_t>(EvaluateParamInt(s, kSeedOfRandom, t)));
    const int r0 = context.Random.Next() % 1000;
    single.NoisePhase = r0 + t * EvaluateParam(s, kNoiseFrequency, t) / 3;

    // 10. Into the internal pixel order.
    if (!request.SourceInInternalOrder) ReverseRows(source, width, height, stride, state.Workers);
    frame.Input = source;
    frame.FirstObject = 1;
    frame.InputDiscarded = request.SourceDiscarded && !particles;

    // 11. The object or the particles.
    bool drawn = true;
    if (!particles) {
        single.ObjectType = objectType;
        DispatchObject(state, frame, single);
    } else {
        TParticleFrame particleFrame;
        particleFrame.Settings = request.Settings;
        particleFrame.CurrentFrame = request.CurrentFrame;
        particleFrame.ClipLength = request.ClipLength;
        particleFrame.Single = single;
        particleFrame.Frame = frame;
        drawn = DrawParticles(context, particleFrame, DispatchVisitor, nullptr);
    }

    // 12. Back into the host's order. A frame abandoned for want of memory keeps
    // its destination untouched.
    if (!drawn) return false;
    if (request.CopyOut != nullptr && request.CopyOutRows <= height) {
        ReverseRowsInto(request.CopyOut, request.CopyOutPitch, destination, width, request.CopyOutRows, stride,
                        state.Workers);
        return true;
    }
    ReverseRows(destination, width, height, stride, state.Workers);
    return false;
}

// The frame render driver: prepares the frame (quality, mirror, parameters,
// render state, random generator, pixel order), then draws the single object
// or the particles.
#include "pipeline/render_frame.h"

#include <algorithm>
#include <cstring>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "params/catalogue.h"
#include "params/settings.h"
#include "pipeline/frame_params.h"
#include "pipeline/mirror_source.h"
#include "pipeline/particle_system.h"
#include "pipeline/render_dispatch.h"

namespace {

/// Reverses the bytes of each of `count` pixels from `from` into `to` (the same buffer or
/// apart), 16 bytes at a time where SSE2 is there: a bswap instruction takes one word at a time.
void SwapPixelBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
        const __m128i halves = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        const __m128i words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves, 0xB1), 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * 4), words);
    }
#endif
    for (; i < count; ++i) {
        std::uint32_t word;
        std::memcpy(&word, from + i * 4, 4);
        word = __builtin_bswap32(word);
        std::memcpy(to + i * 4, &word, 4);
    }
}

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
    SwapPixelBytes(buffer, buffer, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

void ReversePixelRow(std::uint8_t* to, const std::uint8_t* from, int width) {
    if (width > 0) SwapPixelBytes(to, from, static_cast<std::size_t>(width));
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

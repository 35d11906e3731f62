#pragma once
// A frame, a render state and an object as the driver would hand them to a
// flat lens renderer with the default parameters.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/lens/primitives.h"
#include "render/lens/render_state.h"
#include "render/object_params.h"
#include "render/object_renderer.h"

struct TLensCase {
    const char* Name;
    int Type;
    TObjectRenderer Render;
};

inline const TLensCase kLensCases[] = {
    {"Ellipse", 0, RenderEllipseLens}, {"Square", 1, RenderSquareLens},   {"Torus", 2, RenderTorusLens},
    {"Frame", 3, RenderFrameLens},     {"Droplet", 4, RenderDropletLens}, {"Clam", 5, RenderClamLens},
    {"Rose", 6, RenderRoseLens},
};

/// A picture that varies everywhere, so any refraction shows: opaque unless told.
inline std::vector<std::uint8_t> PatternPicture(int width, int height, int stride, std::uint8_t alpha = 255) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(height) * stride, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + static_cast<std::size_t>(y) * stride + 4 * x;
            p[0] = alpha;
            p[1] = static_cast<std::uint8_t>(x * 7 + y * 3);
            p[2] = static_cast<std::uint8_t>((x / 4 + y / 4) % 2 ? 200 : 40);
            p[3] = static_cast<std::uint8_t>(y * 5 + (x ^ y));
        }
    return pixels;
}

/// The single-object parameters with the catalogue defaults, as the renderer of
/// `type` receives them (after the dispatch's shape transform of the rotation).
inline TObjectParams DefaultObject(int type, int width, int height) {
    constexpr double kDegree = 0.017453292519943295;
    TObjectParams o;
    o.ObjectType = type;
    o.CenterX = width / 2, o.CenterY = height / 2;
    o.Size = 450, o.InnerSize = 450, o.Height = 400, o.HeightFactor = 0.4;
    o.Skew = 0, o.Cubature = 400, o.ZigZag = 0, o.Amplitude = 0.1;
    o.Proportion = 0, o.Proportion2 = 0, o.VertexCount = 5;
    o.Refraction = 0, o.Curvature = -1, o.Aberration = 30;
    o.LensColor = 0x808080, o.LightColor = 0xFFFFFF, o.LightKind = 3;
    o.LightDirection = 35 * kDegree, o.LightDeclination = 75 * kDegree;
    o.LightSize = 65, o.LightIntensity = 100, o.HighlightRotation = 0;
    o.Blend = 0.5, o.SourceCurvature = 500.0 / 150, o.OffsetX = 0, o.OffsetY = 0;
    o.RotationX = 270; // Direction X 0
    if (type == 4 || type == 6) o.RotationX += 90;
    if (type == 5) o.RotationX = 90 - o.RotationX, o.VertexCount = 5;
    return o;
}

/// The frame-wide render state with the catalogue defaults in `quality`.
inline TLensRenderState DefaultState(int quality) {
    TLensRenderState s;
    s.QualityMode = quality;
    s.CoverageAntialias = quality == 1;
    BuildBitCountTable(s);
    s.CutAlpha = false, s.MirrorModel = 0, s.Tessellate = false;
    s.ScreenExponent = 6, s.ThicknessExponent = 6;
    s.HighlightCurvature = 500.0 / 150, s.HighlightDeclination = 1.5, s.DeclinationCorrection = 1.5;
    s.HighlightSize = 0.65, s.HighlightIntensity = 100, s.CorrectedSize = 0.65, s.CorrectedShine = 100;
    s.HighlightType = 0;
    return s;
}

/// Destination, input and (optionally) mirror pictures of one renderer call.
struct TLensFrame {
    int Width, Height, Stride;
    std::vector<std::uint8_t> Input, Output, Mirror;

    TLensFrame(int width, int height, int padding = 8)
        : Width(width), Height(height), Stride(width * 4 + padding),
          Input(PatternPicture(width, height, Stride)),
          Output(static_cast<std::size_t>(height) * Stride, 0x5A) {}

    TFrameBuffers Buffers(bool first = true) {
        TFrameBuffers f;
        f.Destination = Output.data(), f.Input = Input.data();
        f.Width = Width, f.Height = Height, f.Stride = Stride;
        if (!Mirror.empty())
            f.Mirror = Mirror.data(), f.MirrorWidth = Width, f.MirrorHeight = Height, f.MirrorStride = Stride;
        f.FirstObject = first ? 1 : 0;
        return f;
    }
    const std::uint8_t* OutPixel(int x, int y) const {
        return Output.data() + static_cast<std::size_t>(y) * Stride + 4 * x;
    }
    const std::uint8_t* InPixel(int x, int y) const {
        return Input.data() + static_cast<std::size_t>(y) * Stride + 4 * x;
    }
    bool Changed(int x, int y) const { return std::memcmp(OutPixel(x, y), InPixel(x, y), 4) != 0; }
};

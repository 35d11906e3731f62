// Whole frames through the optimised paths, on one and on several threads,
// against the literal reference walk (LiteralKernels on one thread): every
// object type, both qualities, cut alpha, the clip and a gradient as mirror,
// single objects and particles with and without the depth buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "driver_test_support.h"
#include "pipeline/render_frame.h"

namespace {

/// A settings handle with a small model trailer (a faceted ball), so that type 22 draws too.
struct TModelHandle {
    std::vector<std::uint64_t> Words;
    TModelHandle() {
        std::vector<float> points{0, -90, 0};
        std::vector<std::int32_t> faces;
        constexpr int kSegments = 7, kRings = 5;
        for (int r = 1; r < kRings; ++r)
            for (int s = 0; s < kSegments; ++s) {
                const double theta = M_PI * r / kRings, phi = 2 * M_PI * s / kSegments;
                points.insert(points.end(), {static_cast<float>(90 * std::sin(theta) * std::cos(phi)),
                                             static_cast<float>(-90 * std::cos(theta)),
                                             static_cast<float>(90 * std::sin(theta) * std::sin(phi))});
            }
        points.insert(points.end(), {0, 90, 0});
        const int last = static_cast<int>(points.size() / 3) - 1;
        const auto at = [](int r, int s) { return 1 + (r - 1) * kSegments + s % kSegments; };
        for (int s = 0; s < kSegments; ++s) {
            faces.insert(faces.end(), {0, at(1, s + 1), at(1, s)});
            faces.insert(faces.end(), {last, at(kRings - 1, s), at(kRings - 1, s + 1)});
        }
        for (int r = 1; r + 1 < kRings; ++r)
            for (int s = 0; s < kSegments; ++s) {
                faces.insert(faces.end(), {at(r, s), at(r, s + 1), at(r + 1, s + 1)});
                faces.insert(faces.end(), {at(r, s), at(r + 1, s + 1), at(r + 1, s)});
            }
        Words.assign((kSettingsSize + 4 * (points.size() + faces.size()) + 7) / 8, 0);
        TLensSettings& s = Settings();
        DefaultSettings(s, 100);
        s.ModelLoaded = 1;
        s.ModelPointCount = static_cast<std::int32_t>(points.size() / 3);
        s.ModelFaceCount = static_cast<std::int32_t>(faces.size() / 3);
        auto* trailer = reinterpret_cast<unsigned char*>(Words.data()) + kSettingsSize;
        std::memcpy(trailer, points.data(), 4 * points.size());
        std::memcpy(trailer + 4 * points.size(), faces.data(), 4 * faces.size());
    }
    TLensSettings& Settings() { return *reinterpret_cast<TLensSettings*>(Words.data()); }
};

/// A 24-bit gradient bitmap of 29 × 17 pixels written to a temporary file.
std::string WriteGradientBitmap() {
    const int width = 29, height = 17, rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(rowBytes) * height, 0);
    const auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size())), put32(10, 54), put32(14, 40);
    put32(18, width), put32(22, height);
    file[26] = 1, file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &file[54 + static_cast<std::size_t>(y) * rowBytes + x * 3];
            p[0] = static_cast<std::uint8_t>(x * 9), p[1] = static_cast<std::uint8_t>(y * 15);
            p[2] = static_cast<std::uint8_t>(x * y);
        }
    // One file per process: test runs side by side must not remove each other's gradient mid-run.
    const std::string path =
        ::testing::TempDir() + "vt-fast-paths-gradient-" + std::to_string(::getpid()) + ".bmp";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    return path;
}

/// One frame: destination and the source as the driver leaves it.
std::vector<std::uint8_t> RenderWith(const TLensSettings& s, int t, bool preview, int width, int height,
                                     bool literal, int threads, bool opaque = false) {
    std::vector<std::uint8_t> source = PatternFrame(width, height, 7);
    // Some transparent pixels, so cut alpha and the accumulate mode have something to decide;
    // or an opaque clip, as most video is.
    for (std::size_t i = 3; i < source.size(); i += 4)
        if (opaque)
            source[i] = 255;
        else if (i % 20 == 3)
            source[i] = 0;
    std::vector<std::uint8_t> destination(source.size(), 0);
    TRenderContext context;
    context.State.LiteralKernels = literal;
    context.Threads = threads;
    TRenderRequest request;
    request.Settings = &s;
    request.CurrentFrame = t;
    request.ClipLength = 100;
    request.Preview = preview;
    RenderFrame(context, request, destination.data(), source.data(), width, height, width * 4);
    destination.insert(destination.end(), source.begin(), source.end());
    return destination;
}

} // namespace

TEST(FastPaths, WholeFramesEqualTheLiteralWalkOnAnyThreadCount) {
    const std::string gradient = WriteGradientBitmap();
    std::mt19937 random(1517);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const auto chance = [&](double p) { return uniform(0, 1) < p; };
    for (int round = 0; round < 3 * 23; ++round) {
        const int type = round % 23;
        TModelHandle handle;
        TLensSettings& s = handle.Settings();
        // Half of the parameters anywhere in their ranges, the rest at their defaults.
        for (int i = 0; i < kParamCount; ++i)
            if (chance(0.5)) SetParam(s, i, uniform(ParamInfo(i).Min, ParamInfo(i).Max));
        SetParam(s, kObjectType, type);
        SetParam(s, kSize, uniform(150, 700));
        SetParam(s, kCutAlphaChannel, chance(0.4));
        const int source = static_cast<int>(uniform(0, 3));
        SetParam(s, kSource, source);
        if (source == 2) {
            s.GradientLoaded = 1;
            std::snprintf(s.GradientPath, sizeof s.GradientPath, "%s", gradient.c_str());
        }
        const bool particles = round % 4 == 3;
        SetParam(s, kParticles, particles);
        if (particles) {
            SetParam(s, kSize, uniform(60, 250));
            SetParam(s, kDensity, uniform(0.6, 0.8));
            SetParam(s, kZBuffer, chance(0.5));
        }
        // Preview Quality 0 and 1 give high and draft quality in the player.
        const bool preview = chance(0.4);
        SetParam(s, kPreviewQuality, chance(0.5));
        const int t = static_cast<int>(uniform(0, 100));
        const int width = 64 + static_cast<int>(uniform(0, 80)),
                  height = 48 + static_cast<int>(uniform(0, 60));
        SCOPED_TRACE("round " + std::to_string(round) + ", type " + std::to_string(type) +
                     (particles ? ", particles" : "") + (preview ? ", preview" : ""));

        const std::vector<std::uint8_t> literal = RenderWith(s, t, preview, width, height, true, 1);
        for (int threads : {1, 2, 3})
            EXPECT_TRUE(RenderWith(s, t, preview, width, height, false, threads) == literal)
                << threads << " threads";
    }
    std::remove(gradient.c_str());
}

TEST(FastPaths, CrystalFramesEqualTheLiteralWalkOnAnyThreadCount) {
    // Crystals only, over opaque and transparent clips: every type with both sides shown,
    // single objects and particles, the clip or a tiled gradient as mirror, both qualities.
    const std::string gradient = WriteGradientBitmap();
    std::mt19937 random(2215);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const auto chance = [&](double p) { return uniform(0, 1) < p; };
    for (int round = 0; round < 2 * 16; ++round) {
        const int type = 7 + round % 16;
        TModelHandle handle;
        TLensSettings& s = handle.Settings();
        for (int i = 0; i < kParamCount; ++i)
            if (chance(0.3)) SetParam(s, i, uniform(ParamInfo(i).Min, ParamInfo(i).Max));
        SetParam(s, kObjectType, type);
        SetParam(s, kShowBackFaces, chance(0.8));
        SetParam(s, kSize, uniform(200, 900));
        SetParam(s, kCutAlphaChannel, chance(0.3));
        const int source = 1 + static_cast<int>(uniform(0, 2));
        SetParam(s, kSource, source);
        if (source == 2) {
            s.GradientLoaded = 1;
            std::snprintf(s.GradientPath, sizeof s.GradientPath, "%s", gradient.c_str());
        }
        const bool particles = round % 3 == 2;
        SetParam(s, kParticles, particles);
        if (particles) {
            SetParam(s, kSize, uniform(100, 400));
            SetParam(s, kDensity, uniform(0.6, 0.8));
            SetParam(s, kZBuffer, chance(0.5));
        }
        const bool preview = chance(0.3);
        SetParam(s, kPreviewQuality, chance(0.5));
        const bool opaque = chance(0.7);
        const int t = static_cast<int>(uniform(0, 100));
        const int width = 96 + static_cast<int>(uniform(0, 100)),
                  height = 64 + static_cast<int>(uniform(0, 80));
        SCOPED_TRACE("round " + std::to_string(round) + ", type " + std::to_string(type) +
                     (particles ? ", particles" : "") + (preview ? ", preview" : "") +
                     (opaque ? ", opaque" : ""));

        const std::vector<std::uint8_t> literal = RenderWith(s, t, preview, width, height, true, 1, opaque);
        for (int threads : {1, 2, 3})
            EXPECT_TRUE(RenderWith(s, t, preview, width, height, false, threads, opaque) == literal)
                << threads << " threads";
    }
    std::remove(gradient.c_str());
}

TEST(FastPaths, LargeConcentricLensesNoteTheirRingsOnEveryThreadCount) {
    // Enough rings that the refraction rings of circles and rectangles are noted on several
    // threads, and a circle's rim mask skips its middle rings; also lenses hanging over the frame's edge and wholly beside it.
    for (int type : {0, 1, 2, 3})
        for (double size : {600.0, 950.0})
            for (double centerX : {0.0, -700.0, -1125.0})
                for (int quality : {0, 2}) { // in the player: high quality, and the contour
                    TModelHandle handle;
                    TLensSettings& s = handle.Settings();
                    SetParam(s, kObjectType, type);
                    SetParam(s, kSize, size);
                    SetParam(s, kCenterX, centerX);
                    SetParam(s, kSource, 1);
                    SetParam(s, kPreviewQuality, quality);
                    SCOPED_TRACE("type " + std::to_string(type) + ", size " + std::to_string(size) + ", x " +
                                 std::to_string(centerX) + ", quality " + std::to_string(quality));
                    const std::vector<std::uint8_t> literal = RenderWith(s, 10, true, 160, 120, true, 1);
                    for (int threads : {1, 2, 3})
                        EXPECT_TRUE(RenderWith(s, 10, true, 160, 120, false, threads) == literal)
                            << threads << " threads";
                }
}

TEST(FastPaths, ParticlesFlyingOutOfTheFrameEqualTheLiteralWalk) {
    // The scene a new instance starts with, at frame 40 when the oldest particles have left the
    // frame; the emitter turned so they leave by every side. Ellipses and all lens types, with and
    // without the depth buffer, cut alpha, the clip as mirror and highlight-type sprites, high and
    // draft quality.
    for (int round = 0; round < 32; ++round) {
        TModelHandle handle;
        TLensSettings& s = handle.Settings();
        SetParam(s, kParticles, 1);
        SetParam(s, kObjectTypeDispersion, round & 1);
        SetParam(s, kZBuffer, (round >> 1) & 1);
        SetParam(s, kCutAlphaChannel, (round >> 2) & 1);
        SetParam(s, kSource, (round >> 3) & 1);
        SetParam(s, kHighlightType, round % 3 == 2 ? 1 : 0);
        SetParam(s, kEmitterDirection, 90 * (round % 4));
        SetParam(s, kPreviewQuality, (round >> 4) & 1);
        const bool preview = (round >> 4) & 1;
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<std::uint8_t> literal = RenderWith(s, 40, preview, 128, 72, true, 1);
        for (int threads : {1, 2, 3})
            EXPECT_TRUE(RenderWith(s, 40, preview, 128, 72, false, threads) == literal) << threads << " threads";
    }
}

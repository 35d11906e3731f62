// Crystals drawn through the optimised kernels (the span painter in eight or four
// lanes or without them, on one to three threads) give the same frames, depth
// buffers and carried render state as through their literal references
// (LiteralKernels), over randomised crystals, mirrors and windows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/crystal/crystal_renderer.h"
#include "render/lens/worker_pool.h"
#include "render/object_renderer.h"
#include "tests/render/crystal/crystal_scene.h"

namespace {

/// Everything one render leaves behind.
struct TCrystalResult {
    std::vector<std::uint8_t> Output, Input, Original;
    std::vector<double> Depth;
    double Shifts[4] = {};
    double MirrorScale = 0, ThicknessWeight = 0;
    bool operator==(const TCrystalResult&) const = default;
};

} // namespace

TEST(CrystalLiteralKernels, RandomCrystalsRenderTheSameFrame) {
    std::mt19937 random(31);
    const auto next = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const auto chance = [&](double p) { return next(0, 1) < p; };
    TWorkerPool two(2), three(3);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TCrystalScene scene(static_cast<int>(next(40, 120)), static_cast<int>(next(30, 90)));
        TObjectParams& o = scene.Object;
        o.ObjectType = 7 + round % 15;
        o.CenterX = next(-20, scene.Width() + 20), o.CenterY = next(-20, scene.Height() + 20);
        o.Size = next(80, 700), o.Aberration = next(0, 150) / 255;
        o.Refraction = next(-100, 100), o.Curvature = next(-100, 100) / 1000;
        o.HeightFactor = next(-0.6, 0.8), o.Base = next(0, 0.8), o.Bevel = next(-0.3, 0.6);
        o.VertexCount = static_cast<int>(next(3, 12));
        o.Blend = next(0, 1), o.OffsetX = next(-30, 30), o.OffsetY = next(-30, 30);
        o.SourceCurvature = next(-1000, 1000) / 150;
        o.ShowBackFaces = chance(0.5);
        o.FacetLightType = static_cast<int>(next(0, 4));
        o.LightDeclination = next(0, 1.5), o.LightDirection = next(0, 6.3);
        // Some objects face the viewer square on: their flat facets repeat a position's look-ups
        // over the whole canvas pixel.
        const bool square = chance(0.25);
        o.RotationX = square ? 1.5707963267948966 * static_cast<int>(next(0, 4)) : next(-7, 7);
        if (!square)
            scene.Tilt(next(-90, 90), next(-90, 90));
        else if (chance(0.5))
            o.RotationY = 0; // exactly square on; the default turn leaves a hair of tilt
        TLensRenderState& state = scene.State;
        state.QualityMode = chance(0.8) ? 1 : 0;
        state.CoverageAntialias = state.QualityMode == 1;
        state.MirrorModel = static_cast<int>(next(0, 4));
        state.ScreenExponent = next(1, 11), state.ThicknessExponent = next(1, 11);
        state.Tessellate = chance(0.3);
        state.HighlightCurvature = next(250, 1000) / 150;
        state.HighlightDeclination = next(0, 3), state.HighlightSize = next(0.1, 3);
        state.HighlightIntensity = next(0, 200);
        state.Transposition = chance(0.2);
        state.PerspectiveFactor = chance(0.3) ? next(-1, 1) : 0;
        // A discarded input (the host frees it next) need not be put back, so it is not compared;
        // what the object draws must not change, accumulate mode's reads of it included.
        const bool discarded = chance(0.3);
        state.CutAlpha = chance(discarded ? 0.6 : 0.3);
        state.ObjectDepth = next(-300, 300);
        const bool first = !chance(0.3), depth = chance(0.3), original = chance(discarded ? 0.7 : 0.4);
        const bool mirror = chance(0.8);

        // Transparent input pixels, so accumulate mode has something to decide, or an opaque
        // input, where the back pass leaves out what the front pass covers whole.
        if (chance(0.5))
            for (std::size_t i = 0; i < scene.Source.Pixels.size(); i += 4 * 7)
                scene.Source.Pixels[i] = 0;
        // The mirror: mostly smaller than the frame so its border and outside are hit, else
        // larger so that whole runs of positions look up its inside; with transparent pixels
        // that end a position's mirror and window.
        const bool largeMirror = chance(0.3);
        const int mirrorWidth = static_cast<int>(largeMirror ? next(120, 260) : next(8, 60));
        const int mirrorHeight = static_cast<int>(largeMirror ? next(100, 200) : next(8, 60));
        std::vector<std::uint8_t> mirrorPicture(std::size_t(mirrorWidth) * mirrorHeight * 4);
        for (std::size_t i = 0; i < mirrorPicture.size(); ++i)
            mirrorPicture[i] = static_cast<std::uint8_t>(i % 4 == 0 ? (i / 4) * 37 % 256 : (i * 91) % 253);

        std::vector<TCrystalResult> results;
        const auto render = [&](bool literal, TFacetFill fill, TWorkerPool* workers) {
            TCrystalScene run = scene;
            run.State.LiteralKernels = literal;
            run.State.Workers = workers;
            TFrameBuffers frame = run.Frame();
            frame.InputDiscarded = discarded;
            if (!first) {
                // A later object: the destination already holds earlier ones.
                frame.FirstObject = 0;
                for (std::size_t i = 0; i < run.Output.size(); ++i)
                    run.Output[i] = static_cast<std::uint8_t>(i * 13 % 256);
            }
            if (mirror)
                frame.Mirror = mirrorPicture.data(), frame.MirrorWidth = mirrorWidth,
                frame.MirrorHeight = mirrorHeight, frame.MirrorStride = mirrorWidth * 4;
            TCrystalResult result;
            result.Original = run.Source.Pixels;
            for (std::size_t i = 0; i < result.Original.size(); i += 4)
                result.Original[i] = 255;
            if (original)
                run.State.OriginalFrame = MakeImageView(result.Original.data(), run.Width(), run.Height());
            result.Depth.assign(std::size_t(16) * run.Width() * run.Height(), -1e38);
            if (depth) {
                run.State.ZBuffer = result.Depth.data();
                run.State.ZColumns = 4 * run.Width(), run.State.ZRows = 4 * run.Height();
            }
            RenderCrystalObjectWith(run.State, frame, run.Object, fill);
            result.Output = run.Output;
            if (!discarded) result.Input = run.Input;
            const TLensRenderState& s = run.State;
            result.Shifts[0] = s.FacetShiftX, result.Shifts[1] = s.FacetShiftY;
            result.Shifts[2] = s.FacetMirrorShiftX, result.Shifts[3] = s.FacetMirrorShiftY;
            result.MirrorScale = s.MirrorScale, result.ThicknessWeight = s.ThicknessWeight;
            return result;
        };
        const TCrystalResult literal = render(true, TFacetFill::Literal, nullptr);
        for (TFacetFill fill : {TFacetFill::Fast, TFacetFill::FastFourLanes, TFacetFill::FastNoVector})
            for (TWorkerPool* workers : {static_cast<TWorkerPool*>(nullptr), &two, &three})
                EXPECT_TRUE(render(false, fill, workers) == literal)
                    << (fill == TFacetFill::Fast            ? "fast"
                        : fill == TFacetFill::FastFourLanes ? "fast in four lanes"
                                                            : "fast without lanes")
                    << " on " << (workers ? workers->Threads() : 1) << " threads";
    }
}

// Crystals drawn through the optimised kernels give the same frames as through
// their literal references (LiteralKernels), over randomised crystals.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/crystal/crystal_renderer.h"
#include "render/object_renderer.h"
#include "tests/render/crystal/crystal_scene.h"

TEST(CrystalLiteralKernels, RandomCrystalsRenderTheSameFrame) {
    std::mt19937 random(31);
    const auto next = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TCrystalScene scene(96, 72);
        scene.Object.ObjectType = 7 + static_cast<int>(next(0, 15));
        scene.Object.CenterX = next(10, 86), scene.Object.CenterY = next(10, 62);
        scene.Object.Size = next(80, 500), scene.Object.Aberration = next(0, 150) / 255;
        scene.Object.Refraction = next(-100, 100), scene.Object.Curvature = next(-100, 100) / 1000;
        scene.Object.Blend = next(0, 1), scene.Object.OffsetX = next(-30, 30);
        scene.Tilt(next(-90, 90), next(-90, 90));
        scene.State.QualityMode = next(0, 1) < 0.75 ? 1 : 0;
        scene.State.CoverageAntialias = scene.State.QualityMode == 1;
        scene.State.MirrorModel = static_cast<int>(next(0, 4));
        scene.State.CutAlpha = next(0, 1) < 0.3;
        const bool mirror = next(0, 1) < 0.5;
        std::vector<std::uint8_t> mirrorPicture(scene.Source.Pixels);
        for (std::size_t i = 0; i < mirrorPicture.size(); i += 4)
            mirrorPicture[i] = static_cast<std::uint8_t>(i / 4 % 251);

        std::vector<std::uint8_t> outputs[2];
        for (int literal = 0; literal < 2; ++literal) {
            scene.State.LiteralKernels = literal != 0;
            TFrameBuffers frame = scene.Frame();
            if (mirror)
                frame.Mirror = mirrorPicture.data(), frame.MirrorWidth = scene.Width(),
                frame.MirrorHeight = scene.Height(), frame.MirrorStride = scene.Width() * 4;
            RenderCrystalObject(scene.State, frame, scene.Object);
            outputs[literal] = scene.Output;
        }
        EXPECT_TRUE(outputs[0] == outputs[1]);
    }
}

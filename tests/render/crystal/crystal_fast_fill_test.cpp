// The fast high-quality fill paints only the canvas part that reaches the frame
// or the depth buffer; it must give exactly the literal fill's frame, depth
// buffer and carried render state.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/crystal/crystal_renderer.h"
#include "tests/render/crystal/crystal_scene.h"

TEST(CrystalFastFill, MatchesTheLiteralFillOnRandomObjects) {
    // The fixed seed repeats the same scenes on each run. The draws share one sequence, so adding,
    // removing or reordering a uniform call changes the objects that follow.
    std::mt19937 random(20261215);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        TCrystalScene scene(64, 48);
        std::vector<std::uint8_t> mirror = scene.Source.Pixels;
        // Runs through types 7 to 21; 40 trials reach each of them at least twice.
        scene.Object.ObjectType = 7 + trial % 15;
        scene.Object.Size = uniform(100, 1000);
        // The centre may lie up to 60 columns or 50 rows outside the 64 by 48 frame, so many
        // objects are cut off by its edges.
        scene.Object.CenterX = uniform(-60, 124);
        scene.Object.CenterY = uniform(-50, 98);
        scene.Object.RotationX = uniform(-7, 7);
        scene.Object.RotationY = uniform(-7, 7);
        scene.Object.RotationZ = uniform(-7, 7);
        scene.Object.ShowBackFaces = trial % 2;
        scene.Object.Curvature = uniform(-50, 50);
        scene.Object.Refraction = uniform(-100, 100);
        scene.Object.FacetLightType = trial % 4;
        scene.State.PerspectiveFactor = trial % 3 == 0 ? uniform(-1, 1) : 0;
        scene.State.MirrorModel = trial % 4;
        scene.State.Transposition = trial % 5 == 0;
        // Every third trial, starting with trial 1, renders without a depth buffer.
        const bool depth = trial % 3 != 1;
        scene.State.ObjectDepth = uniform(-500, 500);

        std::vector<std::uint8_t> outputs[2];
        std::vector<double> depths[2];
        double shifts[2][2];
        for (int fast = 0; fast < 2; ++fast) {
            // Each pass needs its own copy, because rendering writes the carried mirror shifts
            // back into the state. Sharing it would feed the literal pass's result to the fast
            // one.
            TLensRenderState state = scene.State;
            // The depth buffer has four times the frame's size in each direction, here 256 by 192
            // values, and starts afresh for each pass.
            std::vector<double> z(std::size_t(4 * scene.Width()) * 4 * scene.Height(), -1e38);
            if (depth) {
                state.ZBuffer = z.data();
                state.ZColumns = 4 * scene.Width();
                state.ZRows = 4 * scene.Height();
            }
            TFrameBuffers frame = scene.Frame();
            frame.Mirror = mirror.data();
            frame.MirrorWidth = scene.Width();
            frame.MirrorHeight = scene.Height();
            frame.MirrorStride = 4 * scene.Width();
            RenderCrystalObjectWith(state, frame, scene.Object,
                                    fast ? TFacetFill::Fast : TFacetFill::Literal);
            outputs[fast] = scene.Output;
            depths[fast] = z;
            shifts[fast][0] = state.FacetMirrorShiftX;
            shifts[fast][1] = state.FacetMirrorShiftY;
        }
        // Index 0 is the literal fill and 1 the fast one. Equality is exact, for the depth doubles
        // too; there is no tolerance for rounding. In trials without a depth buffer the depths
        // match trivially, as both stay at their initial value.
        EXPECT_EQ(outputs[0], outputs[1]);
        EXPECT_EQ(depths[0], depths[1]);
        EXPECT_EQ(shifts[0][0], shifts[1][0]);
        EXPECT_EQ(shifts[0][1], shifts[1][1]);
    }
}

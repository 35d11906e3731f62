#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lens_test_image.h"
#include "render/lens/primitives.h"
#include "render/lens/worker_pool.h"

TEST(ShadeSquare, NegativeDeltaDarkensColourAndRaisesAlphaClippedToTheImage) {
    TLensTestImage image(6, 6, 8); // padded rows: the padding must stay untouched
    image.Fill(100, 100, 5, 250);
    ShadeSquare(image.View(), 0, 0, 2, -10.5); // columns and rows -2..1, clipped to 0..1
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const std::uint8_t* p = image.At(x, y);
            if (x <= 1 && y <= 1) {
                EXPECT_EQ(p[0], 110) << x << "," << y; // trunc(100 + 10.5)
                EXPECT_EQ(p[1], 89);                   // trunc(100 - 10.5)
                EXPECT_EQ(p[2], 0);                    // clamped
                EXPECT_EQ(p[3], 239);
            } else {
                EXPECT_EQ(p[0], 100) << x << "," << y;
                EXPECT_EQ(p[1], 100);
            }
        }
    for (int y = 0; y < 6; ++y)
        for (int k = 24; k < 32; ++k)
            EXPECT_EQ(image.Bytes[y * image.Stride + k], 0);
}

TEST(ShadeSquare, PositiveDeltaSaturates) {
    TLensTestImage image(4, 4);
    image.Fill(250, 250, 0, 10);
    ShadeSquare(image.View(), 2, 2, 1, 20);
    const std::uint8_t* p = image.At(1, 1); // columns and rows cx-half .. cx+half-1 = 1..2
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 20);
    EXPECT_EQ(p[3], 30);
    EXPECT_EQ(image.At(3, 3)[1], 250);
}

TEST(ShadeSquare, EveryByteTakesTheClampedSumOfItsValueAndTheShade) {
    // Every byte value in every channel, against the per-channel formula, on one thread and
    // in bands of rows on a pool, in byte lanes and through the literal tables; rows of 16
    // and of 15 pixels (a row's last pixels after its whole lanes).
    TWorkerPool pool(2);
    for (double delta : {-84.99999999999999, -33.333333333333336, -0.5, -1e-300, 0.0, 0.999999999999999, 7.25,
                         254.5, 300.0, -300.0})
        for (TWorkerPool* workers : {static_cast<TWorkerPool*>(nullptr), &pool})
            for (bool literal : {false, true})
                for (int width : {16, 15}) {
                    SCOPED_TRACE(std::to_string(delta) + (literal ? ", literal" : "") + ", width " +
                                 std::to_string(width));
                    TLensTestImage image(width, 160);
                    for (int i = 0; i < width * 160; ++i) // every byte value in every channel, many times
                        for (int c = 0; c < 4; ++c)
                            image.Bytes[i * 4 + c] = static_cast<std::uint8_t>(i + 64 * c);
                    const std::vector<std::uint8_t> before = image.Bytes;
                    ShadeSquare(image.View(), width / 2, 80, 80, delta, workers, literal);
                    for (std::size_t i = 0; i < before.size(); ++i) {
                        const double add = i % 4 == 0 ? std::fabs(delta) : delta;
                        const double v = before[i] + add;
                        EXPECT_EQ(image.Bytes[i], v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v)) << i;
                    }
                }
}

TEST(WindowPaneWeight, PaneInteriorEdgesAndBars) {
    const double gap = static_cast<double>(0.1f), soft = 0.05;
    const double base = static_cast<double>(0.7f);
    // Pane (0, 0) spans -0.9 .. -0.1 in both directions.
    EXPECT_DOUBLE_EQ(WindowPaneWeight(0, 0, -0.5, -0.5, gap, soft), base);
    EXPECT_EQ(WindowPaneWeight(0, 0, 0.0, -0.5, gap, soft), 0);   // on the bar between panes
    EXPECT_EQ(WindowPaneWeight(0, 0, -0.95, -0.5, gap, soft), 0); // in the margin
    EXPECT_EQ(WindowPaneWeight(1, 1, -0.5, -0.5, gap, soft), 0);  // another pane
    EXPECT_DOUBLE_EQ(WindowPaneWeight(1, 1, 0.5, 0.5, gap, soft), base);
    // Half way into the soft edge of both directions: a quarter of the base.
    const double u = -0.9 + soft / 2;
    EXPECT_NEAR(WindowPaneWeight(0, 0, u, u, gap, soft), base * 0.25, 1e-6);
    // Near the right edge.
    EXPECT_NEAR(WindowPaneWeight(0, 0, -0.1 - soft / 2, -0.5, gap, soft), base * 0.5, 1e-6);
}

TEST(PaintHighlightSprite, HotSpotIsBrightestAtItsCentreAndAddsColour) {
    TLensRenderState state;
    TLensTestImage image(21, 21);
    PaintHighlightSprite(state, image.View(), 5, 10, 10, 0, 100, 0x0000FF, kSpriteHotSpot);
    // Red only, brightest at the centre, falling off outward, nothing outside the square.
    const std::uint8_t* centre = image.At(10, 10);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(centre[3], 0);
    EXPECT_EQ(centre[0], centre[1]); // alpha follows the brightest channel
    EXPECT_GT(image.At(10, 10)[1], image.At(12, 10)[1]);
    EXPECT_GT(image.At(12, 10)[1], image.At(14, 10)[1]);
    EXPECT_GT(image.At(14, 10)[1], 0);
    EXPECT_EQ(image.At(4, 10)[1], 0); // the square covers columns 5..14
    EXPECT_EQ(image.At(15, 10)[1], 0);
}

TEST(PaintHighlightSprite, StarRaysFollowTheAxesAndTheRotation) {
    TLensRenderState state;
    TLensTestImage straight(41, 41), turned(41, 41);
    PaintHighlightSprite(state, straight.View(), 20, 20.5, 20.5, 0, 100, 0xFFFFFF, kSpriteStar);
    PaintHighlightSprite(state, turned.View(), 20, 20.5, 20.5, 3.141592653589793 / 4, 100, 0xFFFFFF,
                         kSpriteStar);
    // Along an axis the ray is bright, on the diagonal there is none; turning by 45 degrees swaps them.
    EXPECT_GT(straight.At(29, 20)[1], 0);
    EXPECT_EQ(straight.At(27, 27)[1], 0);
    EXPECT_EQ(turned.At(29, 20)[1], 0);
    EXPECT_GT(turned.At(27, 27)[1], 0);
}

TEST(PaintHighlightSprite, ClipRectKeepsPaintStrictlyInside) {
    TLensRenderState state;
    state.HighlightClip = true;
    state.ClipRect = TClipRect{5, 5, 15, 15};
    TLensTestImage image(21, 21);
    PaintHighlightSprite(state, image.View(), 10, 10.5, 10.5, 0, 500, 0xFFFFFF, kSpriteHotSpot);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            const bool inside = x > 5 && x < 15 && y > 5 && y < 15;
            if (!inside) {
                EXPECT_EQ(image.At(x, y)[1], 0) << x << "," << y;
            }
        }
    EXPECT_GT(image.At(6, 10)[1], 0);
}

TEST(PaintHighlightSprite, WindowSpritePaintsFourPanes) {
    TLensRenderState state;
    TLensTestImage image(40, 40);
    PaintHighlightSprite(state, image.View(), 20, 20, 20, 0, 100, 0xFFFFFF, kSpriteWindow);
    EXPECT_EQ(image.At(20, 20)[1], 0); // the cross bars
    EXPECT_EQ(image.At(10, 20)[1], 0);
    for (const auto& pane : {std::pair{10, 10}, std::pair{30, 10}, std::pair{10, 30}, std::pair{30, 30}})
        EXPECT_EQ(image.At(pane.first, pane.second)[1], static_cast<int>(255 * static_cast<double>(0.7f)));
}

TEST(DrawHighlight, PlacesTheSpriteAlongTheDirectionAndSkipsEmptySizes) {
    TLensRenderState state;
    TLensTestImage image(64, 64), none(64, 64);
    // reach 20 at declination 0 toward +x: the hot spot of radius size/2 = 4 lands at (40, 20).
    DrawHighlight(state, kSpriteHotSpot, image.View(), 0xFFFFFF, 0, 100, 0, 20, 20, 20, 8, 1, 1, 1.0);
    EXPECT_GT(image.At(40, 20)[1], 150);
    EXPECT_EQ(image.At(20, 20)[1], 0);
    EXPECT_EQ(image.At(45, 20)[1], 0); // beyond the radius of 4
    DrawHighlight(state, kSpriteHotSpot, none.View(), 0xFFFFFF, 0, 100, 0, 20, 20, 20, 0, 1, 1, 0);
    DrawHighlight(state, kSpriteStar, none.View(), 0xFFFFFF, 0, 100, 0, 20, 20, 20, -3, 1, 1, 0);
    for (std::uint8_t b : none.Bytes)
        ASSERT_EQ(b, 0);
}

TEST(PaintHighlightSprite, FarAwaySpritesDoNothingQuickly) {
    TLensRenderState state;
    TLensTestImage image(8, 8);
    PaintHighlightSprite(state, image.View(), 1e15, -3e15, 4, 0, 100, 0xFFFFFF, kSpriteHotSpot);
    PaintHighlightSprite(state, image.View(), 1e300, 0, 0, 0, 100, 0xFFFFFF, kSpriteHotSpot);
    PaintHighlightSprite(state, image.View(), 3, std::nan(""), 4, 0, 100, 0xFFFFFF, kSpriteHotSpot);
    for (std::uint8_t b : image.Bytes)
        ASSERT_EQ(b, 0);
}

TEST(PaintHighlightSprite, OptimisedRowsPaintTheLiteralBits) {
    // Every kind at random sizes, places (also hanging over every edge), rotations, gains,
    // colours and clip rectangles, over a busy picture, on one thread and on a pool.
    std::mt19937 random(99);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    TWorkerPool pool(3);
    for (int round = 0; round < 150; ++round) {
        const int kind = 1 + round % 5;
        const double radius = round % 7 == 0 ? uniform(0.2, 3) : uniform(3, 70);
        const double x = uniform(-40, 100), y = uniform(-40, 90), rotation = uniform(-7, 7);
        // Huge and infinite gains too: an infinite gain at weight 0 gives NaN, which clears the colour.
        const double intensity = round % 11 == 0   ? 1e300
                                 : round % 13 == 0 ? HUGE_VAL
                                                   : uniform(-50, 400);
        const std::uint32_t colour = static_cast<std::uint32_t>(uniform(0, 16777216));
        const bool clip = round % 3 == 0;
        const TClipRect rect{static_cast<int>(uniform(-5, 30)), static_cast<int>(uniform(-5, 30)),
                             static_cast<int>(uniform(30, 90)), static_cast<int>(uniform(30, 70))};
        SCOPED_TRACE("round " + std::to_string(round) + ", kind " + std::to_string(kind));
        // Runs: the optimised rows, the literal ones, the optimised ones kept to four lanes.
        std::vector<std::uint8_t> pictures[3];
        for (int run = 0; run < 3; ++run) {
            TLensTestImage image(83, 61, 4);
            for (std::size_t i = 0; i < image.Bytes.size(); ++i)
                image.Bytes[i] = static_cast<std::uint8_t>(i * 37 + (i >> 7));
            TLensRenderState state;
            state.LiteralKernels = run == 1;
            state.FourLanesOnly = run == 2;
            state.Workers = run == 0 && round % 2 == 0 ? &pool : nullptr;
            state.HighlightClip = clip;
            state.ClipRect = rect;
            PaintHighlightSprite(state, image.View(), radius, x, y, rotation, intensity, colour, kind);
            pictures[run] = image.Bytes;
        }
        EXPECT_TRUE(pictures[0] == pictures[1]);
        EXPECT_TRUE(pictures[2] == pictures[1]);
    }
}

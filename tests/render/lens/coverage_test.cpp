/*
 * Checks the way from a mask of 4 by 4 sub-pixels to the finished picture. Bits are plotted into
 * the mask, optionally against a depth buffer, then counted into four bits of coverage per pixel,
 * and that coverage mixes the lens output with the background. The bit count table has to be built
 * in the render state before a mask is downsampled. Small hand-worked cases fix the exact values,
 * and random ones require the fast and the literal kernels, chosen by a flag in the state, to
 * write the same bytes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "lens_test_image.h"
#include "render/lens/primitives.h"

// A mask byte holds four sub-pixels of two neighbouring pixels, so one entry carries both counts.
// Four rows add up to at most 16 in either half, far below 256, so the two sums cannot run into
// each other.
TEST(BuildBitCountTable, HighNibbleCountTimes256PlusLowNibbleCount) {
    TLensRenderState state;
    BuildBitCountTable(state);
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(state.BitCountTable[b],
                  std::popcount(unsigned(b >> 4)) * 256 + std::popcount(unsigned(b & 15)))
            << b;
    EXPECT_EQ(state.BitCountTable[0x35], 2 * 256 + 2);
}

TEST(DownsampleMask, CountsSubPixelsPerPixelAndCapsAFullPixelAt15) {
    TLensRenderState state;
    BuildBitCountTable(state);
    const int stride = 3, rows = 1, cols = 5; // 5 pixels need 3 bytes
    // Four mask rows feed one coverage row. The 0xEE filling makes a coverage byte that was never
    // written show up.
    std::vector<std::uint8_t> mask(4 * stride, 0), coverage(stride, 0xEE);
    for (int r = 0; r < 4; ++r)
        mask[r * stride + 0] = 0xFF;                          // pixels 0 and 1 fully covered
    mask[0 * stride + 1] = 0x01;                              // pixel 2: one sub-pixel
    mask[1 * stride + 1] = 0x30, mask[3 * stride + 1] = 0x80; // pixel 3: three sub-pixels
    mask[2 * stride + 2] = 0x0F;                              // pixel 4: one row of four
    DownsampleMask(state, rows, cols, stride, mask.data(), coverage.data());
    // The left pixel of a pair sits in the low four bits. Sixteen covered sub-pixels would not fit
    // there, hence the cap at 15; in the next byte 0x31 means one sub-pixel for pixel 2 and three
    // for pixel 3.
    EXPECT_EQ(coverage[0], 0xFF);
    EXPECT_EQ(coverage[1], 0x31);
    EXPECT_EQ(coverage[2], 0x04);
}

TEST(DownsampleMask, FastRowsCountAsTheTable) {
    // Random masks (dense and sparse) wider than one vector of bytes, with a tail, and widths
    // that stop short of the stride.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        const int stride = 1 + static_cast<int>(random() % 150), rows = 1 + static_cast<int>(random() % 6);
        // A row of stride bytes holds 2 * stride pixels, and the width runs from 1 to three beyond
        // that: stride 10 gives 1 to 23.
        const int cols = 1 + static_cast<int>(random() % (2 * stride + 3));
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(4 * rows * stride));
        // Density 0 gives random bytes, 1 a full mask that reaches the cap everywhere, and 2 a
        // nearly empty one with a single bit in about one byte of nine.
        const unsigned density = random() % 3;
        for (std::uint8_t& b : mask)
            b = density == 0 ? static_cast<std::uint8_t>(random()) : density == 1 ? 0xFF : (random() % 9 == 0 ? 1 : 0);
        std::vector<std::uint8_t> coverage[2];
        for (int literal = 0; literal < 2; ++literal) {
            TLensRenderState state;
            BuildBitCountTable(state);
            state.LiteralKernels = literal != 0;
            // Both runs start from the same filling and are compared over the full stride, so the
            // bytes behind the width have to agree too.
            coverage[literal].assign(static_cast<std::size_t>(rows * stride), 0xEE);
            DownsampleMask(state, rows, cols, stride, mask.data(), coverage[literal].data());
        }
        EXPECT_EQ(coverage[0], coverage[1]) << "round " << round;
    }
}

namespace {

// A one-row picture with an opaque lens output of 200 in each colour over a background with alpha
// 100 and colours 0, 50 and 100. The differing channels tell a kept, a restored and a mixed pixel
// apart.
struct CoverageFixture {
    TLensRenderState State;
    TLensTestImage Output{6, 1}, Background{6, 1};
    std::vector<std::uint8_t> Coverage;

    CoverageFixture() {
        Output.Fill(255, 200, 200, 200);
        Background.Fill(100, 0, 50, 100);
    }
    // Each coverage byte stands for two pixels, so the column count is twice the vector's size and
    // the stride equals that size.
    void Apply(int col0, bool alphaOnly) {
        ApplyCoverage(State, 0, 1, col0, 2 * static_cast<int>(Coverage.size()), Output.View(),
                      Background.View(), Coverage.data(), static_cast<int>(Coverage.size()), alphaOnly);
    }
};

} // namespace

TEST(ApplyCoverage, FullKeepsEmptyRestoresPartialBlends) {
    CoverageFixture f;
    f.Coverage = {0x0F, 0x05};
    f.Apply(0, false);
    EXPECT_EQ(f.Output.At(0, 0)[1], 200); // 15: the lens value stays
    EXPECT_EQ(f.Output.At(1, 0)[1], 0);   // 0: the background comes back whole
    EXPECT_EQ(f.Output.At(1, 0)[0], 100);
    // 5: E = 85/255; channels and alpha mixed.
    EXPECT_EQ(f.Output.At(2, 0)[1], 66);
    // The weight is 5 * 17 = 85 out of 255, one third, and fractions are cut off: 200/3 + 100 *
    // 2/3 = 133.3 gives 133, and alpha 255/3 + 100 * 2/3 = 151.7 gives 151.
    EXPECT_EQ(f.Output.At(2, 0)[3], 133);
    EXPECT_EQ(f.Output.At(2, 0)[0], 151);
    EXPECT_EQ(f.Output.At(3, 0)[1], 0);
}

TEST(ApplyCoverage, AlphaOnlyAndAccumulate) {
    CoverageFixture f;
    f.Coverage = {0x50, 0x0F};
    f.Apply(0, true);
    EXPECT_EQ(f.Output.At(0, 0)[0], 0); // coverage 0 clears alpha only
    EXPECT_EQ(f.Output.At(0, 0)[1], 200);
    // Alpha is only scaled by the coverage here: 255 * 85/255 = 85, where mixing in the
    // background's 100 would give 151.
    EXPECT_EQ(f.Output.At(1, 0)[0], 85);
    EXPECT_EQ(f.Output.At(1, 0)[1], 200);

    CoverageFixture g;
    TLensTestImage original(6, 1);
    // Setting the original frame switches on the accumulate behaviour. Pixel 0 then has a
    // transparent background and pixel 1 keeps alpha 100, so one coverage byte exercises both
    // outcomes.
    g.State.OriginalFrame = original.View();
    g.Background.At(0, 0)[0] = 0;
    g.Coverage = {0x55};
    g.Apply(0, false);
    EXPECT_EQ(g.Output.At(0, 0)[1], 200); // transparent background: the colour stays the lens's
    EXPECT_EQ(g.Output.At(0, 0)[0], 85);
    EXPECT_EQ(g.Output.At(1, 0)[1], 66);
}

TEST(ApplyCoverage, SkipsPairsThatStraddleEitherBorder) {
    CoverageFixture f;
    f.Coverage = {0x00, 0x00, 0x00, 0x00};
    f.Apply(-1, false); // pairs (-1, 0), (1, 2), (3, 4), (5, 6)
    EXPECT_EQ(f.Output.At(0, 0)[1], 200);
    EXPECT_EQ(f.Output.At(5, 0)[1], 200); // the last column is never written
    for (int x = 1; x <= 4; ++x)
        EXPECT_EQ(f.Output.At(x, 0)[1], 0) << x;
    // Rows outside the output are skipped too.
    ApplyCoverage(f.State, -1, 1, 0, 8, f.Output.View(), f.Background.View(), f.Coverage.data(), 4, false);
    ApplyCoverage(f.State, 1, 1, 0, 8, f.Output.View(), f.Background.View(), f.Coverage.data(), 4, false);
    // Column 0 now belongs to the pair (0, 1), which lies inside the picture, so only the row test
    // can have kept its value at 200.
    EXPECT_EQ(f.Output.At(0, 0)[1], 200);
}

TEST(ApplyCoverage, FastRowsCoverAsThePairWalk) {
    // Coverage in runs of full, empty and partial bytes over boxes hanging past either side
    // and the bottom of the picture, with and without alpha only and an original frame.
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        const int width = 20 + static_cast<int>(random() % 90), height = 6;
        const int cols = 2 + static_cast<int>(random() % 120), rows = 1 + static_cast<int>(random() % 9);
        const int col0 = static_cast<int>(random() % 60) - 30, row0 = static_cast<int>(random() % 6) - 2;
        const int stride = (cols + 1) / 2 + static_cast<int>(random() % 3);
        std::vector<std::uint8_t> coverage(static_cast<std::size_t>(rows * stride));
        // Runs of 1 to 20 equal-kind bytes give the fast rows long stretches of full or empty
        // coverage as well as changes in mid-stretch. Two of the four kinds are random bytes.
        for (std::size_t k = 0; k < coverage.size();) {
            const std::size_t run = 1 + random() % 20;
            const unsigned kind = random() % 4;
            for (std::size_t n = 0; n < run && k < coverage.size(); ++n, ++k)
                coverage[k] = kind == 0 ? 0xFF : kind == 1 ? 0 : static_cast<std::uint8_t>(random());
        }
        const bool alphaOnly = random() % 4 == 0, accumulate = random() % 3 == 0;
        std::vector<std::uint8_t> outputs[2];
        for (int literal = 0; literal < 2; ++literal) {
            TLensTestImage output(width, height), background(width, height), original(width, height);
            // Every fifth background byte is 0. As 4 and 5 share no factor, the zeros visit all
            // four channels in turn, so some pixels get the transparent background that matters
            // when accumulating.
            for (std::size_t k = 0; k < output.Bytes.size(); ++k) {
                output.Bytes[k] = static_cast<std::uint8_t>(k * 7 + 3);
                background.Bytes[k] = static_cast<std::uint8_t>(k % 5 == 0 ? 0 : k * 13 + 1);
            }
            TLensRenderState state;
            state.LiteralKernels = literal != 0;
            if (accumulate) state.OriginalFrame = original.View();
            ApplyCoverage(state, row0, rows, col0, cols, output.View(), background.View(), coverage.data(), stride,
                          alphaOnly);
            outputs[literal] = output.Bytes;
        }
        EXPECT_EQ(outputs[0], outputs[1]) << "round " << round;
    }
}

TEST(PlotMaskBit, BitsLeastSignificantFirstAndClippedToTheMask) {
    TLensRenderState state;
    std::vector<std::uint8_t> bits(2 * 3, 0);
    const TMaskTarget mask{bits.data(), 2, 3};
    PlotMaskBit(state, 0, 0, mask);
    PlotMaskBit(state, 1, 9, mask);
    PlotMaskBit(state, 2, 15, mask);
    // The byte index has to round down: -1 / 8 is 0 in C++, which would put this bit into the
    // first byte of the row.
    PlotMaskBit(state, 0, -1, mask); // byte -1: left of the mask
    PlotMaskBit(state, 0, -8, mask);
    PlotMaskBit(state, 0, 16, mask); // byte 2: right of it
    PlotMaskBit(state, 3, 0, mask);
    PlotMaskBit(state, -1, 0, mask);
    EXPECT_EQ(bits, (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x02, 0x00, 0x80}));
}

TEST(PlotMaskBit, DepthTestPassesEqualAndNearerOnly) {
    TLensRenderState state;
    // Larger depths are nearer, so -1e38 stands for an empty buffer that anything may cover.
    std::vector<double> depth(8 * 8, -1e38);
    state.ZBuffer = depth.data();
    state.ZColumns = 8, state.ZRows = 8;
    state.MaskCenterX = 1.9, state.MaskCenterY = 1; // trunc(4·1.9) = 7
    state.MaskOriginX = 8, state.MaskOriginY = 2;   // mask (row, col) -> depth (row + 2, col - 1)
    std::vector<std::uint8_t> bits(2 * 4, 0);
    const TMaskTarget mask{bits.data(), 2, 4};

    state.CurrentDepth = 5;
    PlotMaskBit(state, 0, 3, mask);
    EXPECT_EQ(bits[0], 0x08);
    EXPECT_EQ(depth[2 * 8 + 2], 5);
    bits.assign(bits.size(), 0);
    PlotMaskBit(state, 0, 3, mask); // equal depth passes
    EXPECT_EQ(bits[0], 0x08);
    state.CurrentDepth = 4.5;
    bits.assign(bits.size(), 0);
    PlotMaskBit(state, 0, 3, mask); // farther: nothing
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(depth[2 * 8 + 2], 5);
    // Without a column check this would read index 2 * 8 - 1 = 15, the end of the row above, where
    // the empty depth would let the bit through. The next call would likewise wrap to the start of
    // depth row 6.
    PlotMaskBit(state, 0, 0, mask); // depth column -1: outside the buffer, no bit
    PlotMaskBit(state, 3, 9, mask); // depth column 8: outside
    EXPECT_EQ(bits, std::vector<std::uint8_t>(8, 0));
    // Mask column 8 maps to depth column 7, the last one inside. The depth of 4.5 passes because
    // this cell is still empty.
    PlotMaskBit(state, 3, 8, mask); // depth (5, 7) inside
    EXPECT_EQ(bits[3 * 2 + 1], 0x01);
}

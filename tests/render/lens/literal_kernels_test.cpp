// The optimised kernels against their literal references (LiteralKernels): the
// same bits in every frame, depth buffer and mask, over randomised parameters.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lens_fixture.h"
#include "lens_test_image.h"
#include "render/lens/mask_plotter.h"
#include "render/lens/worker_pool.h"

namespace {

/// A uniform draw in [lo, hi) from a fixed-seed generator.
struct TDraw {
    // Each draw advances this state, so a test's parameters depend on the seed and on the order
    // and number of draws before them. Adding or removing one draw shifts the values that follow
    // it in that test.
    std::mt19937 Random;
    explicit TDraw(unsigned seed) : Random(seed) {}
    // The standard fixes the output of mt19937 but not the algorithm of uniform_real_distribution,
    // so a seed repeats its values within one standard library and may give others elsewhere.
    double operator()(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(Random); }
    // Takes one draw whatever the answer, but a call behind && or ?: is made only when that branch
    // is reached.
    bool Chance(double p) { return (*this)(0, 1) < p; }
};

/// What one render leaves behind.
struct TFrameResult {
    // Copies taken after the render, since the frame and the depth buffer of a run go out of scope
    // with it.
    std::vector<std::uint8_t> Output;
    std::vector<double> Depth;
};

} // namespace

// Each round draws one set of parameters and renders it three times, changing only the kernel
// switches. The draws sit outside the run loop, because a draw inside it would give the runs
// different lenses to compare.
TEST(LiteralKernels, EveryFlatLensRendersTheSameFrame) {
    TDraw next(2024);
    for (const TLensCase& c : kLensCases)
        for (int round = 0; round < 24; ++round) {
            // The expectations below report only true or false, so this trace is what ties a
            // failure to its lens and round.
            SCOPED_TRACE(std::string(c.Name) + " round " + std::to_string(round));
            const int quality = next.Chance(0.75) ? 1 : 0;
            const bool mirror = next.Chance(0.5), original = next.Chance(0.4);
            // At quality 0 the && skips the depth draw, so the parameters after it come from an
            // earlier point in the sequence. The three runs still agree, as they share the
            // finished values.
            const bool depth = quality == 1 && next.Chance(0.4), cut = next.Chance(0.4);
            const bool first = next.Chance(0.6);
            TObjectParams o = DefaultObject(c.Type, 96, 72);
            // These commas are operators, evaluated left to right, so the draws happen in the
            // order written. As arguments of one function call they would have no fixed order. The
            // centre may lie up to 20 pixels outside the 96 by 72 frame.
            o.CenterX = next(-20, 116), o.CenterY = next(-20, 92), o.Size = next(20, 900);
            o.InnerSize = next(0, 1000), o.Height = next(0, 1000), o.Skew = next(-1000, 1000);
            o.Cubature = next(0, 1200), o.Amplitude = next(0, 1), o.Proportion = next(-1000, 1000);
            // Truncation makes the count whole, from 3 to 12: a draw of 12.8 gives 12.
            o.VertexCount = std::trunc(next(3, 13)), o.RoseType2 = next.Chance(0.5);
            o.Refraction = next(-100, 100), o.Curvature = next(-1000, 1000), o.Aberration = next(0, 150);
            o.Blend = next(0, 1), o.OffsetX = next(-40, 40), o.OffsetY = next(-40, 40);
            // The cast drops the fraction, so a draw of 16.9 becomes 16 and the kind 17; the range
            // is 1 to 17.
            o.LightKind = 1 + static_cast<int>(next(0, 17)), o.RotationX = next(-720, 720);
            o.ZigZag = next(0, 1), o.Proportion2 = next(-1000, 1000);
            // Unturned, unscaled and unsqueezed lenses take their own fast paths.
            if (next.Chance(0.3)) {
                constexpr double kRightAngles[] = {0, 0, 0, 90, 180, 270, -90}; // only 0 leaves sin = 0
                // The index runs from 0 to 6 and three of the seven entries are 0, so about 0.3 *
                // 3 / 7, or 13 percent, of the rounds are exactly unturned.
                o.RotationX = kRightAngles[static_cast<int>(next(0, 7))];
            }
            // A continuous draw from -1000 to 1000 hardly ever gives exactly 0, so the zero has to
            // be forced for the unsqueezed case to occur.
            if (next.Chance(0.3)) o.Proportion = 0;
            if (next.Chance(0.3)) o.Proportion2 = 0;
            const int mirrorModel = static_cast<int>(next(0, 4));
            const double objectDepth = next(-50, 50);

            // Runs: the fast kernels, the literal ones, the fast ones kept to four lanes.
            TFrameResult results[3];
            // Frame, depth buffer and state are built anew inside this loop. Rendering writes to
            // them, and a run that started from another's leftovers would differ for reasons
            // unrelated to the kernels.
            for (int run = 0; run < 3; ++run) {
                TLensFrame f(96, 72);
                if (mirror) f.Mirror = PatternPicture(f.Width, f.Height, f.Stride, 180);
                std::vector<std::uint8_t> originalPicture = PatternPicture(f.Width, f.Height, f.Stride, 0);
                // A depth buffer with a nearer band across it, so the depth test both passes and fails.
                std::vector<double> zbuffer(static_cast<std::size_t>(16) * f.Width * f.Height, -1e38);
                // A row has 384 cells, which leaves 6 when divided by 7, so the raised cells move
                // one column to the right with each row: columns 0, 7, 14 in row 0, then 1, 8, 15
                // in row 1. The object's depth, from -50 to 50, can fall on either side of their
                // 40.
                for (std::size_t i = 0; i < zbuffer.size(); i += 7)
                    zbuffer[i] = 40;
                TLensRenderState s = DefaultState(quality);
                s.LiteralKernels = run == 1;
                s.FourLanesOnly = run == 2;
                s.CutAlpha = cut, s.MirrorModel = mirrorModel;
                // The view is built from the vector's raw pointer, so the vector must stay alive
                // and keep its size until the render returns.
                if (original)
                    s.OriginalFrame = TImageView{originalPicture.data(), f.Width, f.Height, f.Stride};
                // The commas make this one statement, so the condition governs all four
                // assignments. Without depth the vector is not handed over, and the depth
                // comparison below then holds trivially.
                if (depth)
                    s.ZBuffer = zbuffer.data(), s.ZColumns = 4 * f.Width, s.ZRows = 4 * f.Height,
                    s.ObjectDepth = objectDepth;
                c.Render(s, f.Buffers(first), o);
                results[run] = {f.Output, zbuffer};
            }
            // Run 1, the literal one, is the yardstick for the other two. Comparing inside
            // EXPECT_TRUE keeps a mismatch from printing whole buffers.
            EXPECT_TRUE(results[0].Output == results[1].Output);
            EXPECT_TRUE(results[0].Depth == results[1].Depth);
            EXPECT_TRUE(results[2].Output == results[1].Output);
        }
}

// Each lens is rendered four times: literal, then optimised without a pool, with the pool of two
// and with the pool of three. The runs share their parameters, so a difference from frame 0 comes
// from the optimised kernels or from the sharing of work.
TEST(LiteralKernels, ShapeRingsOnSeveralThreadsLeaveTheLiteralFrame) {
    // Droplet, Clam, Rose, Square, Frame and squeezed Ellipse and Torus large enough that their
    // refraction and mask rings are shared out among the threads; petal factors beyond the
    // lens's measure put ring pixels outside the box the threads note into, and lenses over the
    // frame's edge clip theirs. Rectangles square to the frame hold their upright sides back and
    // set them row by row.
    struct TShape {
        const char* Name;
        TObjectRenderer Render;
        // Selects the defaults and decides below whether the lens gets the square turns, so it
        // must belong to the renderer beside it.
        int Type;
    };
    const TShape shapes[] = {{"Droplet", RenderDropletLens, 4}, {"Clam", RenderClamLens, 5}, {"Rose", RenderRoseLens, 6},
                             {"Square", RenderSquareLens, 1}, {"Frame", RenderFrameLens, 3},
                             {"Ellipse", RenderEllipseLens, 0}, {"Torus", RenderTorusLens, 2}};
    TDraw next(4242);
    // Built once and used in all rounds; the states hold only pointers to them, so they have to
    // outlive the renders.
    TWorkerPool two(2), three(3);
    for (const TShape& shape : shapes)
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(std::string(shape.Name) + " round " + std::to_string(round));
            TObjectParams o = DefaultObject(shape.Type, 120, 90);
            o.Size = next(300, 900), o.CenterX = next(-30, 150), o.CenterY = next(-30, 120);
            o.Height = next(0, 1000), o.Skew = next(-1000, 1000), o.Cubature = next(0, 1200);
            o.ZigZag = next(0, 1), o.VertexCount = std::trunc(next(3, 13)), o.RoseType2 = next.Chance(0.5);
            // Even rounds draw from -0.9 to 0 and odd ones from 1 to 1.9, on either side of the 0
            // to 1 range that the first test uses.
            o.Amplitude = round % 2 == 0 ? next(-0.9, 0) : next(1, 1.9);
            o.Proportion = next(-1000, 1000), o.Proportion2 = next(-1000, 1000), o.RotationX = next(-720, 720);
            const bool depth = next.Chance(0.3), cut = next.Chance(0.4);
            // Types 0 to 3 are the Ellipse, Square, Torus and Frame of the table. Droplet, Clam
            // and Rose keep their drawn rotation and the default inner size.
            if (shape.Type <= 3) {
                constexpr double kSquareTurns[] = {0, 90, 180, -270};
                // Rounds 0 to 3 take one exact turn each and rounds 4 and 5 keep the random angle;
                // the test also keeps the index inside the four entries. The angle it replaces has
                // been drawn already, so the later values do not move.
                if (round < 4) o.RotationX = kSquareTurns[round];
                o.InnerSize = next(0, 1000);
            }
            std::vector<std::uint8_t> frames[4];
            // Indexed by run. The null entries leave runs 0 and 1 without a worker pool.
            TWorkerPool* pools[4] = {nullptr, nullptr, &two, &three};
            for (int run = 0; run < 4; ++run) {
                TLensFrame f(120, 90);
                // Filled afresh for each run, so that no depth test sees what an earlier run
                // wrote. All cells start at the same far value here.
                std::vector<double> zbuffer(static_cast<std::size_t>(16) * f.Width * f.Height, -1e38);
                TLensRenderState s = DefaultState(1);
                s.LiteralKernels = run == 0, s.Workers = pools[run], s.CutAlpha = cut;
                if (depth) s.ZBuffer = zbuffer.data(), s.ZColumns = 4 * f.Width, s.ZRows = 4 * f.Height;
                shape.Render(s, f.Buffers(true), o);
                frames[run] = f.Output;
            }
            for (int run = 1; run < 4; ++run)
                EXPECT_TRUE(frames[run] == frames[0]) << "run " << run;
        }
}

// Covers 5 shapes at 7 places in 8 turns, 280 lenses in all, each rendered literally, optimised
// without a pool and optimised with two workers.
TEST(LiteralKernels, ShapesOverEveryEdgeOfTheFrameLeaveTheLiteralFrame) {
    // The optimised rim masks keep only what lies inside the frame and pass over the runs of
    // a walk, or its rest, that fall beside it: lenses larger than the frame, turned every way
    // and hanging over each edge and corner, so that walks leave and enter it on every side
    // (a squeezed Ellipse or Torus too; half of them unsqueezed, which keeps the whole box).
    struct TShape {
        TObjectRenderer Render;
        int Type;
    };
    const TShape shapes[] = {{RenderDropletLens, 4}, {RenderClamLens, 5}, {RenderRoseLens, 6},
                             {RenderEllipseLens, 0}, {RenderTorusLens, 2}};
    // Centres as fractions of the frame's width and height: -0.3 of 64 columns is -19.2, left of
    // the frame, and 1.3 is 83.2, right of it. The last pair is the middle.
    const double edges[][2] = {{-0.3, 0.5}, {1.3, 0.5}, {0.5, -0.3}, {0.5, 1.3}, {-0.2, -0.2}, {1.2, 1.2},
                               {0.5, 0.5}};
    TDraw next(99);
    TWorkerPool two(2);
    for (const TShape& shape : shapes)
        for (const auto& edge : edges)
            for (int turn = 0; turn < 8; ++turn) {
                SCOPED_TRACE("type " + std::to_string(shape.Type) + " at (" + std::to_string(edge[0]) + ", " +
                             std::to_string(edge[1]) + "), turn " + std::to_string(turn));
                constexpr int kWidth = 64, kHeight = 48;
                TObjectParams o = DefaultObject(shape.Type, kWidth, kHeight);
                // The shift of up to 3 pixels gives the centres fractional positions, while
                // staying small enough to keep each one on its side of the frame.
                o.CenterX = edge[0] * kWidth + next(-3, 3), o.CenterY = edge[1] * kHeight + next(-3, 3);
                o.Size = next(600, 1100), o.Height = next(0, 1000);
                o.Skew = next.Chance(0.5) ? 0 : next(-1000, 1000);
                // Even turns are the exact right angles 0, 90, 180 and 270. Odd ones lie around
                // the diagonals: turn 3 gives 135 plus or minus 20, so 115 to 155 degrees.
                o.RotationX = turn * 45 + (turn % 2 == 0 ? 0 : next(-20, 20));
                o.Proportion = next.Chance(0.5) ? 0 : next(-1000, 1000);
                o.Proportion2 = next.Chance(0.5) ? 0 : next(-1000, 1000);
                o.Cubature = next(0, 1200), o.ZigZag = next(0, 1), o.VertexCount = std::trunc(next(3, 13));
                o.Amplitude = next(0, 1), o.RoseType2 = next.Chance(0.5);
                std::vector<std::uint8_t> frames[3];
                TWorkerPool* pools[3] = {nullptr, nullptr, &two};
                for (int run = 0; run < 3; ++run) {
                    TLensFrame f(kWidth, kHeight);
                    TLensRenderState s = DefaultState(1);
                    s.LiteralKernels = run == 0, s.Workers = pools[run];
                    shape.Render(s, f.Buffers(true), o);
                    frames[run] = f.Output;
                }
                EXPECT_TRUE(frames[1] == frames[0]);
                EXPECT_TRUE(frames[2] == frames[0]);
            }
}

// Each shell fixes the three values that shape its ribs and folds, while size, turn, squeeze and
// place are drawn, in three rounds per shell.
TEST(LiteralKernels, ClamMaskRingsPassedOverLeaveTheLiteralFrame) {
    // The optimised Clam plots every other mask ring and passes over the runs of the rings
    // between whose boxes are set already: shells from flat to folded, few and many ribs,
    // tiny to larger than the frame, squeezed, turned and off every edge.
    struct TShell {
        double Cubature, ZigZag;
        int Ribs;
    };
    const TShell shells[] = {{0, 0, 5}, {400, 0, 5}, {1200, 0, 4}, {400, 0.5, 50}, {1200, 1, 5}, {0, 1, 4}, {400, 1, 50}};
    TDraw next(1234);
    TWorkerPool two(2), three(3);
    TWorkerPool* pools[4] = {nullptr, nullptr, &two, &three};
    for (const TShell& shell : shells)
        for (int round = 0; round < 3; ++round) {
            constexpr int kWidth = 90, kHeight = 70;
            TObjectParams o = DefaultObject(5, kWidth, kHeight);
            o.Cubature = shell.Cubature, o.ZigZag = shell.ZigZag, o.VertexCount = shell.Ribs;
            // Round 0 takes the tiny sizes, so each shell is certain to be tried small once and
            // larger twice.
            o.Size = round == 0 ? next(3, 60) : next(60, 1000), o.RotationX = next(-720, 720);
            o.Proportion = next.Chance(0.5) ? 0 : next(-1000, 1000);
            // Reaches 0.4 of the frame beyond each side: from -36 to 126 across the 90 columns and
            // from -28 to 98 down the 70 rows.
            o.CenterX = next(-0.4, 1.4) * kWidth, o.CenterY = next(-0.4, 1.4) * kHeight;
            // Placed after the assignments because the text is built at once from the values as
            // they stand here.
            SCOPED_TRACE("cubature " + std::to_string(shell.Cubature) + " zigzag " + std::to_string(shell.ZigZag) +
                         " ribs " + std::to_string(shell.Ribs) + " size " + std::to_string(o.Size) + " at (" +
                         std::to_string(o.CenterX) + ", " + std::to_string(o.CenterY) + ")");
            std::vector<std::uint8_t> frames[4];
            for (int run = 0; run < 4; ++run) { // literal, then 1, 2 and 3 threads
                TLensFrame f(kWidth, kHeight);
                TLensRenderState s = DefaultState(1);
                s.LiteralKernels = run == 0, s.Workers = pools[run];
                RenderClamLens(s, f.Buffers(true), o);
                frames[run] = f.Output;
            }
            for (int run = 1; run < 4; ++run)
                EXPECT_TRUE(frames[run] == frames[0]) << "run " << run;
        }
}

// Two passes plot the same points, pass 0 through TMaskPlotter and pass 1 through PlotMaskBit,
// each into its own mask and depth buffer, which must end up equal.
TEST(LiteralKernels, MaskPlotterSetsTheSameBitsAndDepthsAsPlotMaskBit) {
    TDraw next(7);
    // The mask is 40 rows of 5 bytes, so 40 columns. The depth grid has a different size, which
    // keeps a mix-up of the two sets of dimensions from going unnoticed.
    constexpr int kRows = 40, kStride = 5, kZRows = 44, kZColumns = 48;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TLensRenderState s;
        std::vector<double> zbuffer[2];
        std::vector<std::uint8_t> bits[2];
        const bool depth = next.Chance(0.6);
        s.MaskCenterX = next(-20, 60), s.MaskCenterY = next(-20, 60);
        s.MaskOriginX = static_cast<int>(next(-30, 80)), s.MaskOriginY = static_cast<int>(next(-30, 80));
        s.ZRows = kZRows, s.ZColumns = kZColumns;
        // Drawn once per round and given to a new generator in each pass, so that both replay the
        // same depths and points. Drawing the points from the outer generator would give the
        // second pass different ones.
        const unsigned seed = static_cast<unsigned>(next(0, 1e9));
        for (int literal = 0; literal < 2; ++literal) {
            zbuffer[literal].assign(kZRows * kZColumns, 0);
            bits[literal].assign(kRows * kStride, 0);
            // Both passes share one state, so the pointer has to be moved to the pass's own buffer
            // before anything is plotted.
            s.ZBuffer = depth ? zbuffer[literal].data() : nullptr;
            const TMaskTarget mask{bits[literal].data(), kStride, kRows};
            TDraw points(seed);
            for (int ring = 0; ring < 8; ++ring) {
                // Depths fall on both sides of the initial 0, and the buffer is kept between
                // rings, so a later ring also meets what earlier ones left in it.
                s.CurrentDepth = points(-10, 10);
                const TMaskPlotter plotter(s, mask); // built per ring, after the depth is set
                for (int i = 0; i < 300; ++i) {
                    // Rows reach about 12 and columns about 20 beyond the 40 by 40 mask on each
                    // side, so points beside it are part of the comparison.
                    const int row = static_cast<int>(points(-12, 52)),
                              col = static_cast<int>(points(-20, 60));
                    if (literal)
                        PlotMaskBit(s, row, col, mask);
                    else
                        plotter.Plot(row, col);
                }
            }
        }
        EXPECT_EQ(bits[0], bits[1]);
        EXPECT_EQ(zbuffer[0], zbuffer[1]);
    }
}

TEST(LiteralKernels, MaskWindowsHoldTheBitsOfTheirPartOfTheMask) {
    // A window of a mask (a byte-aligned block of it) takes exactly the bits PlotMaskBit sets in
    // that block of the whole mask, for points anywhere, the int range's ends included.
    constexpr int kRows = 40, kStride = 6;
    TDraw next(31);
    for (int round = 0; round < 20; ++round) {
        // A first row from 0 to 39 and a first byte from 0 to 5, so the window starts inside the
        // mask.
        const int row0 = static_cast<int>(next(0, kRows)), byte0 = static_cast<int>(next(0, kStride));
        // At least one row and one byte, and no more than remain: from row 39 only one row is
        // possible, and from byte 5 only one byte. This also keeps the reads of the whole mask
        // below within its bounds.
        const int rows = 1 + static_cast<int>(next(0, kRows - row0)), stride = 1 + static_cast<int>(next(0, kStride - byte0));
        SCOPED_TRACE("window of " + std::to_string(rows) + " x " + std::to_string(stride) + " at " +
                     std::to_string(row0) + ", " + std::to_string(byte0));
        TLensRenderState s;
        std::vector<std::uint8_t> whole(kRows * kStride, 0), bits(rows * stride, 0), plotted(rows * stride, 0);
        const TMaskTarget window{bits.data(), stride, rows, row0, byte0};
        // The same window over separate storage, so that a bit missed by TMaskBits cannot be
        // hidden by one that TMaskPlotter set, or the reverse.
        const TMaskTarget window2{plotted.data(), stride, rows, row0, byte0};
        const TMaskBits fast(window);
        const TMaskPlotter plotter(s, window2);
        for (int i = 0; i < 400; ++i) {
            int row = static_cast<int>(next(-8, kRows + 8)), col = static_cast<int>(next(-16, 8 * kStride + 16));
            // The extremes replace values already drawn, so the sequence does not shift. Point 0
            // has INT_MIN in both coordinates and point 350 has INT_MAX in both. Subtracting a
            // positive window origin from INT_MIN gives a value no int can hold.
            if (i % 50 == 0) row = i % 100 == 0 ? INT_MIN : INT_MAX;
            if (i % 70 == 0) col = i % 140 == 0 ? INT_MIN : INT_MAX;
            PlotMaskBit(s, row, col, TMaskTarget{whole.data(), kStride, kRows});
            fast.Plot(row, col);
            plotter.Plot(row, col);
        }
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < stride; ++k) {
                // Byte k of window row r is the whole mask's byte (row0 + r) * 6 + byte0 + k. With
                // row0 10, byte0 2, r 3 and k 1 that is 13 * 6 + 3 = 81.
                EXPECT_EQ(bits[r * stride + k], whole[(row0 + r) * kStride + byte0 + k]) << r << ", " << k;
                EXPECT_EQ(plotted[r * stride + k], whole[(row0 + r) * kStride + byte0 + k]) << r << ", " << k;
            }
    }
}

// Calls the pixel functions directly, one pixel per round, once optimised and once literal, with
// the same inputs and a separate output image for each.
TEST(LiteralKernels, LensAndFacetPixelsMatchInEveryQualityAndAccumulateMode) {
    TDraw next(99);
    constexpr int kSize = 24;
    TLensTestImage input(kSize, kSize), background(kSize, kSize), original(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                input.At(x, y)[ch] = static_cast<std::uint8_t>(next(0, 256));
                original.At(x, y)[ch] = static_cast<std::uint8_t>(next(0, 256));
                // Only channel 0 takes a draw, and it becomes 0 or 255 with equal chance; the
                // other three are 255 throughout.
                background.At(x, y)[ch] = ch == 0 && next.Chance(0.5) ? 0 : 255;
            }
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TRefractInput r;
        r.Input = input.View();
        r.Accumulate = next.Chance(0.5);
        r.CenterX = next(0, kSize), r.CenterY = next(0, kSize);
        for (int k = 0; k < 3; ++k)
            r.Magnification[k] = next(0.2, 2.5), r.Tint[k] = static_cast<int>(next(-128, 128));
        const int qualities[3] = {1, 0, -2};
        const int quality = qualities[static_cast<int>(next(0, 3))];
        const bool facet = next.Chance(0.5), withOriginal = next.Chance(0.7);
        // Pixel and sample positions may lie outside the 24 by 24 image, the samples by up to 4,
        // so both versions must also agree about positions beyond its edges.
        const int x = static_cast<int>(next(-2, kSize + 2)), y = static_cast<int>(next(-2, kSize + 2));
        const double sampleX = next(-4, kSize + 4), sampleY = next(-4, kSize + 4);
        const double shiftX = next(-3, 3), shiftY = next(-3, 3);
        TLensTestImage outputs[2] = {TLensTestImage(kSize, kSize), TLensTestImage(kSize, kSize)};
        for (int literal = 0; literal < 2; ++literal) {
            TLensRenderState s;
            s.QualityMode = quality, s.LiteralKernels = literal != 0, s.FacetMode = facet;
            // The fractional part of the centre, which is never negative here: 7.25 gives 0.25. It
            // is derived from the same centre the input carries, so the two cannot disagree.
            s.CenterFracX = r.CenterX - std::trunc(r.CenterX),
            s.CenterFracY = r.CenterY - std::trunc(r.CenterY);
            s.BackgroundCopy = background.View();
            if (withOriginal) s.OriginalFrame = original.View();
            r.Output = outputs[literal].View();
            if (facet)
                RefractFacetPixel(s, r, x, y, sampleX, sampleY, shiftX, shiftY);
            else
                RefractLensPixel(s, r, x, y);
        }
        // Compares the whole image and not just the pixel asked for, so a stray write elsewhere
        // fails as well.
        EXPECT_TRUE(outputs[0].Bytes == outputs[1].Bytes);
    }
}

// Draws the same ellipse twice in mask mode, optimised and literal, and compares the mask bits and
// the depth cells.
TEST(LiteralKernels, EllipseMaskWalkSetsTheSameBitsAndDepths) {
    TDraw next(5);
    constexpr int kSize = 160, kStride = kSize / 8;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const double cx = next(-10, kSize + 10), cy = next(-10, kSize + 10);
        // Whole, half-pixel and fractional axes (halves put crossings exactly between grid
        // lines), thin ones and points among them.
        const auto axis = [&] {
            // The first draw picks the kind, a third of the time each, and the second the length.
            // A draw of 101.7 in the middle kind becomes 101 / 2 = 50.5.
            const double kind = next(0, 3);
            return kind < 1   ? std::trunc(next(0, 200))
                   : kind < 2 ? std::trunc(next(0, 400)) / 2
                              : next(0, 200);
        };
        const double a = axis();
        // Equal axes make a circle in about one round in five. The next line flattens some of the
        // ellipses to a line, whatever was chosen here.
        double b = next.Chance(0.2) ? a : axis();
        if (next.Chance(0.05)) b = 0;
        // The constant is a quarter of pi, so a fifth of the angles are multiples of 45 degrees: 3
        // gives 135. The rest span a little more than a full turn in either direction.
        const double angle = next.Chance(0.2) ? std::trunc(next(0, 8)) * 0.7853981633974483 : next(-7, 7);
        const bool depth = next.Chance(0.5);
        std::vector<std::uint8_t> bits[2];
        std::vector<double> zbuffer[2];
        for (int literal = 0; literal < 2; ++literal) {
            bits[literal].assign(kSize * kStride, 0);
            zbuffer[literal].assign(kSize * kSize, 0);
            // The 160 cells of a row divide evenly by 5, so the raised cells stand in whole
            // columns: 0, 5, 10 and so on. They hold 3 against the ring's depth of 2, while the
            // other cells start at 0.
            for (std::size_t i = 0; i < zbuffer[literal].size(); i += 5)
                zbuffer[literal][i] = 3; // nearer than the ring: these cells stay unset
            TLensRenderState s;
            s.LiteralKernels = literal != 0;
            if (depth)
                s.ZBuffer = zbuffer[literal].data(), s.ZColumns = kSize, s.ZRows = kSize, s.CurrentDepth = 2,
                s.MaskCenterX = 1.5, s.MaskCenterY = 2.25, s.MaskOriginX = 3, s.MaskOriginY = 1;
            TRefractInput unused;
            // Sine and cosine come from the same angle in both passes, so the two walks start from
            // identical numbers.
            DrawEllipseOutline(s, kOutlineMask, unused, TMaskTarget{bits[literal].data(), kStride, kSize}, cx,
                               cy, a, b, std::sin(angle), std::cos(angle));
        }
        EXPECT_TRUE(bits[0] == bits[1]);
        EXPECT_TRUE(zbuffer[0] == zbuffer[1]);
    }
}

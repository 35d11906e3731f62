/*
 * Draws outlines with the lens primitives and checks which cells they touch. Most tests draw in
 * mask mode into a small bit grid, then compare its set points with a worked-out set or flood-fill
 * it from the border to see that the outline has no gap. The ellipse test adds a distance check
 * against the curve itself. The angle test needs no grid, and the last test draws in refract mode,
 * reading the result from an image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "lens_test_image.h"
#include "render/lens/primitives.h"

namespace {

/// A mask of size × size sub-pixels with helpers to read it back.
struct MaskGrid {
    int Size, Stride;
    std::vector<std::uint8_t> Bits;
    // Each row takes whole bytes, so 16 cells need 2 bytes and 17 need 3. Bits is sized from the
    // member Stride, so Stride must stay declared before it.
    explicit MaskGrid(int size) : Size(size), Stride((size + 7) / 8), Bits(Stride * size, 0) {}
    TMaskTarget Target() { return TMaskTarget{Bits.data(), Stride, Size}; }
    bool At(int x, int y) const {
        if (x < 0 || y < 0 || x >= Size || y >= Size) return false;
        // The lowest bit of a byte is its leftmost cell: x = 10 reads bit 2 of byte 1.
        return (Bits[y * Stride + x / 8] >> (x % 8)) & 1;
    }
    std::set<std::pair<int, int>> Points() const {
        std::set<std::pair<int, int>> p;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                if (At(x, y)) p.insert({x, y});
        return p;
    }
    /// True when the unset cells reachable from the border (4-connected) miss (x, y): the outline is closed.
    bool Encloses(int x, int y) const {
        std::vector<char> seen(Size * Size, 0);
        std::vector<std::pair<int, int>> stack;
        for (int i = 0; i < Size; ++i)
            for (auto p : {std::pair{i, 0}, std::pair{i, Size - 1}, std::pair{0, i}, std::pair{Size - 1, i}})
                if (!At(p.first, p.second)) stack.push_back(p);
        while (!stack.empty()) {
            auto [cx, cy] = stack.back();
            stack.pop_back();
            // Neighbours are pushed unchecked, so the bounds test has to come before seen is
            // indexed. Skipping seen cells is what ends the loop.
            if (cx < 0 || cy < 0 || cx >= Size || cy >= Size || seen[cy * Size + cx] || At(cx, cy)) continue;
            seen[cy * Size + cx] = 1;
            stack.push_back({cx + 1, cy}), stack.push_back({cx - 1, cy});
            stack.push_back({cx, cy + 1}), stack.push_back({cx, cy - 1});
        }
        // A cell on the outline itself does not count as enclosed. The cell must lie inside the
        // grid, as seen is indexed without a check.
        return !seen[y * Size + x] && !At(x, y);
    }
};

} // namespace

TEST(PolarAngle, QuadrantsMeasuredFromPlusXTowardPlusY) {
    const double pi = 3.141592653589793;
    struct Case {
        double Bx, By, Expected;
    } cases[] = {
        {5, 0, 0},           // straight right
        {0, 5, pi / 2},      // straight below (y grows downward)
        {-5, 0, pi},         // straight left
        {0, -5, 3 * pi / 2}, // straight above
        {3, 3, pi / 4},      {-3, 3, 3 * pi / 4}, {-3, -3, 5 * pi / 4},
        {3, -3, 7 * pi / 4}, {0, 0, 0}, // coincident points
    };
    for (const Case& c : cases) {
        // The base point is (1, 2) rather than the origin, so an angle taken from absolute
        // coordinates would fail.
        const double angle = PolarAngle(1, 2, 1 + c.Bx, 2 + c.By);
        EXPECT_NEAR(angle, c.Expected, 1e-12) << c.Bx << "," << c.By;
        EXPECT_GE(angle, 0);
        // The range is half-open: straight right must come out as 0, not as a full turn.
        EXPECT_LT(angle, 2 * pi);
    }
}

TEST(DrawThickLine, TwoPixelsWidePerStepFirstPointExcluded) {
    TLensRenderState state;
    TRefractInput unused;
    MaskGrid horizontal(16), diagonal(16), empty(16);
    // From x = 2 to x = 6 there are four steps; each sets its cell and the one below, giving
    // columns 3 to 6 in rows 5 and 6.
    DrawThickLine(state, 2, 5, 6, 5, kOutlineMask, unused, horizontal.Target());
    std::set<std::pair<int, int>> expected;
    for (int x = 3; x <= 6; ++x)
        expected.insert({x, 5}), expected.insert({x, 6});
    EXPECT_EQ(horizontal.Points(), expected);

    // Drawn right to left, so the excluded start is the larger x: columns 8 down to 1 are set and
    // column 9 stays empty.
    DrawThickLine(state, 9, 9, 1, 5, kOutlineMask, unused, diagonal.Target());
    const auto points = diagonal.Points();
    EXPECT_EQ(points.count({9, 9}), 0u);
    EXPECT_EQ(points.count({1, 5}), 1u);
    // Eight steps, two points each, and the line and its neighbour rows cover every column once or twice.
    EXPECT_EQ(points.size(), 16u);
    for (int x = 1; x <= 8; ++x) {
        int inColumn = 0;
        for (int y = 0; y < 16; ++y)
            inColumn += diagonal.At(x, y);
        EXPECT_EQ(inColumn, 2) << x;
    }
    // A line without length has no steps, and its only point is the excluded first one.
    DrawThickLine(state, 4, 4, 4, 4, kOutlineMask, unused, empty.Target());
    EXPECT_TRUE(empty.Points().empty());
}

TEST(DrawRectOutline, ClosedRotatedOutline) {
    TLensRenderState state;
    TRefractInput unused;
    MaskGrid square(24);
    // Ring 4 with scales 1 and 0.5 gives half-sides of 4 and 2 around (12, 12).
    DrawRectOutline(state, kOutlineMask, unused, square.Target(), 4, 1, 0.5, 0, 1, 12, 12);
    // Corners (8, 10), (16, 10), (16, 14), (8, 14); closed around the centre.
    for (auto corner : {std::pair{8, 10}, std::pair{16, 10}, std::pair{16, 14}, std::pair{8, 14}})
        EXPECT_TRUE(square.At(corner.first, corner.second)) << corner.first << "," << corner.second;
    EXPECT_TRUE(square.Encloses(12, 12));

    MaskGrid turned(32);
    DrawRectOutline(state, kOutlineMask, unused, turned.Target(), 8, 1, 1, std::sin(0.5), std::cos(0.5), 16,
                    16);
    EXPECT_TRUE(turned.Encloses(16, 16));
}

TEST(DrawEllipseOutline, ClosedAndOnTheCurveForManyShapes) {
    TLensRenderState state;
    TRefractInput unused;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> axis(1.5, 40), angle(-3.2, 3.2), centre(-0.9, 0.9);
    for (int trial = 0; trial < 200; ++trial) {
        const double a = axis(random), b = axis(random), theta = angle(random);
        const double scale = trial % 2 ? 1 : 37.5; // sine and cosine may share any scale
        const double cx = 32 + centre(random), cy = 32 + centre(random);
        MaskGrid grid(64);
        DrawEllipseOutline(state, kOutlineMask, unused, grid.Target(), cx, cy, a, b, std::sin(theta) * scale,
                           std::cos(theta) * scale);
        const int gcx = static_cast<int>(2 * cx), gcy = static_cast<int>(2 * cy);
        // The axes count half cells, so 4 is a radius of two cells. Thinner ellipses may leave no
        // free cell at the centre.
        if (std::min(a, b) >= 4) {
            EXPECT_TRUE(grid.Encloses(gcx / 2, gcy / 2)) << "a " << a << " b " << b << " theta " << theta;
        }
        // Every point lies on the ellipse within the rounding of the grid and of the halving.
        for (auto [x, y] : grid.Points()) {
            bool near = false;
            for (int dy = -3; dy <= 4 && !near; ++dy)
                for (int dx = -3; dx <= 4 && !near; ++dx) {
                    const double gx = 2 * x + dx - gcx, gy = 2 * y + dy - gcy;
                    const double u = gx * std::cos(theta) + gy * std::sin(theta);
                    const double v = -gx * std::sin(theta) + gy * std::cos(theta);
                    // The deviation from 1 times the shorter axis never exceeds the true distance
                    // to the curve, so a candidate within one half cell of it passes.
                    near = std::fabs(std::hypot(u / a, v / b) - 1) * std::min(a, b) <= 1.0;
                }
            ASSERT_TRUE(near) << "point " << x << "," << y << " a " << a << " b " << b << " theta " << theta;
        }
    }
}

TEST(DrawEllipseOutline, RingZeroIsTheCentrePixel) {
    TLensRenderState state;
    state.QualityMode = -1; // contour: the raw tint marks each refracted pixel
    TLensTestImage output(16, 16), input(16, 16);
    TRefractInput r;
    r.Output = output.View();
    r.Input = input.View();
    r.Tint[0] = 255;
    // With both axes 0 the centre (10.75, 6.5) is truncated to pixel (10, 6); rounding would pick
    // column 11.
    DrawEllipseOutline(state, kOutlineRefract, r, TMaskTarget{}, 10.75, 6.5, 0, 0, 0, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(output.At(x, y)[1], x == 10 && y == 6 ? 255 : 0) << x << "," << y;
}

// Rotated Square and Frame lenses: no pixel inside the outline stays unrefracted,
// and every pixel the ring walk draws keeps the value the walk gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lens_fixture.h"
#include "render/lens/concentric_lens.h"
#include "render/lens/ring_gaps.h"

namespace {

void DrawRectRing(TRingLensScheme& lens, TLensRenderState& state, const TMaskTarget& mask, int mode,
                  double centerX, double centerY, double ring) {
    DrawRectOutline(state, mode, lens.Refract, mask, ring, lens.ScaleX, lens.ScaleY, lens.SinT, lens.CosT,
                    centerX, centerY);
}

struct TRectCase {
    const char* Name;
    TObjectRenderer Render;
    /// The same lens drawn by its ring walk alone, as it was before the gaps were filled.
    TConcentricShape WalkOnly;
    bool Band;
};

const TRectCase kRectCases[] = {
    {"Square", RenderSquareLens, {TLensShape{2, 300, true, TLensBand::None}, true, DrawRectRing, false}, false},
    {"Frame", RenderFrameLens, {TLensShape{2, 150, true, TLensBand::Frame}, true, DrawRectRing, false}, true},
};

constexpr int kSide = 120;

/// A flat grey input and a bright tint, no light, sprites or mirror: every pixel the lens
/// draws changes, every other one keeps its input value.
TLensFrame GreyFrame() {
    TLensFrame f(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = f.Input.data() + static_cast<std::size_t>(y) * f.Stride + 4 * x;
            p[0] = 255, p[1] = p[2] = p[3] = 40;
        }
    return f;
}

/// Unchanged pixels that the changed ones enclose: not reachable from the picture's border
/// (nor, for a band, from the pixel of its centre) through unchanged pixels, four neighbours at a time.
std::vector<bool> Holes(const TLensFrame& f, bool band, double cx, double cy) {
    const int w = f.Width, h = f.Height;
    std::vector<bool> open(static_cast<std::size_t>(w) * h), reached(open.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            open[static_cast<std::size_t>(y) * w + x] = !f.Changed(x, y);
    std::vector<std::pair<int, int>> stack;
    for (int i = 0; i < w; ++i)
        stack.push_back({i, 0}), stack.push_back({i, h - 1});
    for (int i = 0; i < h; ++i)
        stack.push_back({0, i}), stack.push_back({w - 1, i});
    if (band) stack.push_back({static_cast<int>(cx), static_cast<int>(cy)});
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        const std::size_t at = static_cast<std::size_t>(y) * w + x;
        if (x < 0 || y < 0 || x >= w || y >= h || !open[at] || reached[at]) continue;
        reached[at] = true;
        stack.push_back({x + 1, y}), stack.push_back({x - 1, y});
        stack.push_back({x, y + 1}), stack.push_back({x, y - 1});
    }
    std::vector<bool> holes(open.size());
    for (std::size_t i = 0; i < open.size(); ++i)
        holes[i] = open[i] && !reached[i];
    return holes;
}

} // namespace

TEST(RectRingGaps, RotatedSquaresAndFramesLeaveNoHoleAndKeepEveryDrawnPixel) {
    for (const TRectCase& c : kRectCases)
        for (int quality : {0, 1}) {
            long before = 0, after = 0, filled = 0;
            for (double size : {150.0, 300.0})
                for (double proportion : {-1100.0, -450.0, 0.0, 300.0, 1000.0})
                    for (double direction = 0; direction < 180; direction += 15) {
                        TObjectParams o = DefaultObject(c.Band ? 3 : 1, kSide, kSide);
                        o.Size = size, o.Proportion = proportion, o.RotationX = direction + 270;
                        o.CenterX = kSide / 2 + direction / 400, o.CenterY = kSide / 2 - 0.3;
                        o.LensColor = 0xE3E3E3, o.LightIntensity = 0;
                        TLensRenderState state = DefaultState(quality);
                        state.HighlightIntensity = 0;
                        TLensFrame walked = GreyFrame(), drawn = GreyFrame();
                        RenderConcentricLens(state, walked.Buffers(), o, c.WalkOnly);
                        c.Render(state, drawn.Buffers(), o);
                        const std::vector<bool> holesBefore = Holes(walked, c.Band, o.CenterX, o.CenterY);
                        const std::vector<bool> holesAfter = Holes(drawn, c.Band, o.CenterX, o.CenterY);
                        for (int y = 0; y < kSide; ++y)
                            for (int x = 0; x < kSide; ++x) {
                                const std::size_t at = static_cast<std::size_t>(y) * kSide + x;
                                before += holesBefore[at], after += holesAfter[at];
                                if (std::memcmp(walked.OutPixel(x, y), drawn.OutPixel(x, y), 4) == 0) continue;
                                ++filled;
                                // Only pixels the walk left alone change.
                                EXPECT_FALSE(walked.Changed(x, y))
                                    << c.Name << " q" << quality << " size " << size << " proportion " << proportion
                                    << " direction " << direction << " at " << x << "," << y;
                            }
                    }
            std::printf("%s q%d: %ld holes left by the ring walk, %ld after filling (%ld pixels filled)\n", c.Name,
                        quality, before, after, filled);
            EXPECT_GT(before, 0) << c.Name << " q" << quality << ": the cases should reach the walk's pinholes";
            EXPECT_EQ(after, 0) << c.Name << " q" << quality;
        }
}

TEST(RectRingGaps, AnUnrotatedSquareWalkHasNoGapsAndABandKeepsItsOpening) {
    // Axis-aligned rings nest without gaps; the opening of a band is not a gap.
    const TRectRingWalk square{29, 0.5, 59, 1, 1, 0, 1, 40, 40, false};
    EXPECT_EQ(TRectRingGaps(square, 80, 80).Count(), 0);
    const TRectRingWalk band{29, 0.5, 30, 1, 1, 0, 1, 40, 40, true};
    EXPECT_EQ(TRectRingGaps(band, 80, 80).Count(), 0);
    // A lone outline (two rings far apart) encloses everything between them.
    const TRectRingWalk sparse{10, 6, 2, 1, 1, 0, 1, 40, 40, false};
    const TRectRingGaps gaps(sparse, 80, 80);
    long inside = 0;
    gaps.ForEach([&](int x, int y, double ring) {
        ++inside;
        EXPECT_TRUE(ring == 10 || ring == 4) << x << "," << y;
        EXPECT_EQ(ring, std::max(std::abs(x + 0.5 - 40), std::abs(y + 0.5 - 40)) > 7 ? 10 : 4) << x << "," << y;
    });
    EXPECT_EQ(inside, gaps.Count());
    EXPECT_GT(inside, 200);
}

// The pieces of the flat-lens scheme that are pure arithmetic: circle walks,
// light kind pairs, proportion and sprite scales.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "lens_fixture.h"
#include "render/lens/circle_walks.h"
#include "render/lens/ring_lens_scheme.h"

namespace {

using TPoints = std::vector<std::pair<int, int>>;

// Collects the walk in visiting order, which the endpoint and step checks rely on. The comma
// expression stores the point and then yields true as the visitor's answer.
TPoints QuarterCircle(int r) {
    TPoints points;
    WalkQuarterCircle(r, [&](int x, int y) { return points.emplace_back(x, y), true; });
    return points;
}

} // namespace

// Pins the order and the end of the smallest interesting arc: n falls from 2 to 0 while u climbs
// to 3, one more than the radius. Code that sizes a row by the radius alone would miss that last
// step.
TEST(CircleWalks, DropletArcOfRadiusTwoEndsBeyondTheRadius) {
    TPoints points;
    WalkDropletArc(2, 0, [&](int u, int n) { return points.emplace_back(u, n), true; });
    EXPECT_EQ(points, (TPoints{{0, 2}, {1, 2}, {2, 1}, {3, 0}}));
}

// A walk with a lower bound must be an exact prefix of the whole walk. The bound uses integer
// division, so radius 5 stops at n = 2 and radius 17 at n = 8.
TEST(CircleWalks, DropletArcStopsBelowTheLowerBound) {
    for (int r : {5, 17, 40}) {
        TPoints whole, cut;
        WalkDropletArc(r, 0, [&](int u, int n) { return whole.emplace_back(u, n), true; });
        WalkDropletArc(r, r / 2, [&](int u, int n) { return cut.emplace_back(u, n), true; });
        ASSERT_FALSE(cut.empty());
        // Has to be an ASSERT: whole[cut.size()] is read below and exists only when the cut walk
        // is shorter.
        ASSERT_LT(cut.size(), whole.size());
        EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin())) << r;
        for (auto [u, n] : cut)
            EXPECT_GE(n, r / 2);
        EXPECT_LT(whole[cut.size()].second, r / 2);
    }
}

TEST(CircleWalks, DropletArcSpanHoldsEveryStepOfEveryArc) {
    // Every radius up to a few thousand: the bound is proved by induction, this watches the proof.
    long long slack = 0, steps = 0;
    for (int r = 0; r <= 2500; ++r)
        WalkDropletArc(r, 0, [&](int u, int n) {
            int low, high;
            DropletArcSpan(r, n, n, low, high);
            EXPECT_LE(low, u) << "r " << r << " n " << n;
            // Sums the span widths of the lower half. The check after the loop keeps their average
            // below 6, so a span that holds every step merely by being very wide still fails.
            EXPECT_GE(high, u) << "r " << r << " n " << n;
            // Where the arc falls steeply a row holds a step or two: so must its span, nearly.
            if (n < r / 2) slack += high - low, ++steps;
            // The visitor answers false as soon as a step falls outside its span.
            return low <= u && u <= high;
        });
    EXPECT_LT(slack, 6 * steps);
    // A span of several n holds each of its rows' spans.
    for (int r : {1, 40, 999})
        for (int n0 = 0; n0 <= r; n0 += 7) {
            // Windows start every 7 rows and cover up to 16, so neighbours overlap. The last ones
            // are cut at r because n never exceeds the radius.
            const int n1 = std::min(r, n0 + 15);
            int low, high;
            DropletArcSpan(r, n0, n1, low, high);
            for (int n = n0; n <= n1; ++n) {
                int l, h;
                DropletArcSpan(r, n, n, l, h);
                EXPECT_LE(low, l);
                EXPECT_GE(high, h);
            }
        }
}

// Walks from (r, 0) to (0, r). For radius 0 both ends are the same point, so one point satisfies
// both end checks and the step check is skipped.
TEST(CircleWalks, QuarterCircleIsGaplessAndOnTheCircle) {
    for (int r : {0, 1, 2, 3, 7, 50, 333}) {
        const TPoints points = QuarterCircle(r);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.front(), std::make_pair(r, 0)) << r;
        EXPECT_EQ(points.back(), std::make_pair(0, r)) << r;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [x, y] = points[i];
            EXPECT_LE(std::fabs(std::hypot(x, y) - r), 0.5) << r << ": " << x << "," << y;
            if (i == 0) continue;
            // dx counts how far x fell and dy how far y rose. Each may be 0 or 1 but not both 0,
            // which rules out gaps, backward steps and repeated points.
            const int dx = points[i - 1].first - x, dy = y - points[i - 1].second;
            EXPECT_TRUE(dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1 && dx + dy > 0) << r << " step " << i;
        }
    }
}

// The octant gives points with y <= x, and swapping the coordinates supplies the other half. The
// set absorbs the duplicates on the diagonal. The check runs one way: each quarter-circle point
// must be mirrored, while extra mirrored points would pass.
TEST(CircleWalks, OctantWithItsMirrorsCoversTheQuarterCircle) {
    for (int r : {1, 4, 9, 120}) {
        std::set<std::pair<int, int>> mirrored;
        WalkCircleOctant(r, [&](int x, int y) {
            EXPECT_LE(y, x);
            mirrored.emplace(x, y), mirrored.emplace(y, x);
            return true;
        });
        for (auto p : QuarterCircle(r))
            EXPECT_TRUE(mirrored.count(p)) << r << ": " << p.first << "," << p.second;
    }
}

// The pair is ordered: kind 10 is window then hot spot, kind 14 hot spot then window. Kinds 1 and
// 5 use one sprite for both places.
TEST(LensScheme, LightKindsSplitIntoPrimaryAndWindowSprites) {
    struct {
        int Kind, Primary, Secondary;
    } const cases[] = {
        {1, kSpriteHotSpot, kSpriteHotSpot},    {5, kSpriteWindow, kSpriteWindow},
        {6, kSpriteStar, kSpriteStarInvert},    {7, kSpriteStarInvert, kSpriteStar},
        {9, kSpriteHotSpot, kSpriteStarInvert}, {10, kSpriteWindow, kSpriteHotSpot},
        {13, kSpriteWindow, kSpriteStarStatic}, {14, kSpriteHotSpot, kSpriteWindow},
        {17, kSpriteStarStatic, kSpriteWindow},
    };
    for (const auto& c : cases) {
        const TLightSprites s = SplitLightKind(c.Kind);
        EXPECT_EQ(s.Primary, c.Primary) << c.Kind;
        EXPECT_EQ(s.Secondary, c.Secondary) << c.Kind;
    }
}

// Positive values squeeze x and negative ones y, by 1 - |p| / 1500, so 750 gives 0.5. At 1500 the
// formula would reach 0 and collapse the lens, and both scales are expected to be 1 instead.
TEST(LensScheme, ProportionSqueezesOneAxisAndFallsBackAtTheLimit) {
    struct {
        double Proportion, X, Y;
    } const cases[] = {
        {0, 1, 1}, {750, 0.5, 1}, {-750, 1, 0.5}, {1500, 1, 1}, {-1500, 1, 1}, {1000, 1 - 1000.0 / 1500, 1},
    };
    for (const auto& c : cases) {
        double x = 0, y = 0;
        ProportionScales(c.Proportion, x, y);
        EXPECT_DOUBLE_EQ(x, c.X) << c.Proportion;
        EXPECT_DOUBLE_EQ(y, c.Y) << c.Proportion;
    }
}

// The third and fourth arguments are the sine and cosine of the turn. With y squeezed to 0.5, sine
// 0.6 and cosine 0.8, the results are 0.7 for hx and 0.6 for hy.
TEST(LensScheme, SpriteScalesFollowTheSqueezedAxisAndStayAtMostOne) {
    double hx = 0, hy = 0;
    SpriteScales(0.5, 1, 0, 1, hx, hy); // unrotated: x squeezed
    EXPECT_DOUBLE_EQ(hx, 0.5);
    EXPECT_DOUBLE_EQ(hy, 1);
    SpriteScales(0.5, 1, 1, 0, hx, hy); // a quarter turn moves the squeeze to y (folded back below 1)
    EXPECT_DOUBLE_EQ(hx, 1);
    EXPECT_DOUBLE_EQ(hy, 0.5);
    SpriteScales(1, 0.5, 0.6, 0.8, hx, hy);
    EXPECT_DOUBLE_EQ(hx, 1 - 0.5 * 0.6);
    EXPECT_DOUBLE_EQ(hy, 1 - 0.5 * 0.8);
}

TEST(LensScheme, SpriteScalesTurnWithTheLensAngleAndHardlyDependOnItsSign) {
    // The Rose prepares the scheme with its angle input (Direction X + 360) like every lens,
    // so its sprite scales turn with +θ while its petals turn with −θ. Since one of the two
    // proportion scales is always 1, a scale is 1 − |(p − 1)·sin| or 1 − |(p − 1)·cos| up to
    // rounding: the opposite sign could only move the last bit.
    TLensFrame frame(64, 64);
    const TFrameBuffers buffers = frame.Buffers();
    const TLensShape rose{2, 300, true, TLensBand::None};
    for (double direction : {-350.0, -120.0, 0.0, 35.0, 200.0, 350.0})
        for (double proportion : {-900.0, 600.0}) {
            TObjectParams o = DefaultObject(6, 64, 64);
            o.RotationX = direction + 360, o.Proportion = proportion;
            TLensRenderState state = DefaultState(0);
            TRingLensScheme lens(state, buffers, o, rose);
            // Prepare has to succeed before Theta, the scales and HX and HY are read below.
            ASSERT_TRUE(lens.Prepare(o.RotationX));
            const double theta = LensRotation(direction + 360);
            EXPECT_EQ(lens.Theta, theta) << direction;
            double hx = 0, hy = 0, hxBack = 0, hyBack = 0;
            SpriteScales(lens.ScaleX, lens.ScaleY, std::sin(theta), std::cos(theta), hx, hy);
            // Exact equality for the lens's own angle and a tolerance of 1e-15 for the opposite
            // sign: the first pins the computation, the second shows how little the sign matters.
            EXPECT_EQ(lens.HX, hx) << direction << " " << proportion;
            EXPECT_EQ(lens.HY, hy) << direction << " " << proportion;
            SpriteScales(lens.ScaleX, lens.ScaleY, std::sin(-theta), std::cos(-theta), hxBack, hyBack);
            EXPECT_NEAR(hxBack, hx, 1e-15) << direction << " " << proportion;
            EXPECT_NEAR(hyBack, hy, 1e-15) << direction << " " << proportion;
        }
}

// The factor is 3.141592 / 180, a pi cut after six decimals, so a more exact constant would break
// these checks. One full turn stays as it is, 450 becomes 90, and -630 becomes -270 with its sign
// kept.
TEST(LensScheme, RotationReducesBeyondOneTurnWithTheShortPi) {
    EXPECT_DOUBLE_EQ(LensRotation(90), 90 * 0.01745328888888889);
    EXPECT_DOUBLE_EQ(LensRotation(360), 360 * 0.01745328888888889);
    EXPECT_DOUBLE_EQ(LensRotation(450), 90 * 0.01745328888888889);
    EXPECT_DOUBLE_EQ(LensRotation(-630), -270 * 0.01745328888888889);
}

// With a second argument of 0 the result is 1 + 0.5 * 0.5 = 1.25. At 1 it goes from 1 to 2 as the
// first argument goes from 0 to 1. At -1 it starts from 2, and 0.5 cubed, 0.125, is taken away.
TEST(LensScheme, CurvedLookupScaleBendsBothWays) {
    EXPECT_DOUBLE_EQ(CurvedLookupScale(0, 1), 1);
    EXPECT_DOUBLE_EQ(CurvedLookupScale(1, 1), 2);
    EXPECT_DOUBLE_EQ(CurvedLookupScale(0.5, 0), 1.25);
    EXPECT_DOUBLE_EQ(CurvedLookupScale(0, -1), 2);
    EXPECT_DOUBLE_EQ(CurvedLookupScale(0.5, -1), 2 - 0.125);
}

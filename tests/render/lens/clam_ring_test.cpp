// The Clam ring walk into arrays against the visitor walk, and the box a run of
// ring points can reach (BoundClamBend, TClamRibs::Box) against the literal walk's
// own points: every rib position of every point of a run lies inside its box.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "render/lens/circle_walks.h"
#include "render/lens/clam_ring.h"

namespace {

// Ring is the radius in pixels before rounding, Ribs the number of equal sectors the full turn is
// cut into, and Turn an angle in radians added to every rib's own.
struct TRingCase {
    double Ring, Cubature, Zigzag;
    int Ribs;
    double ScaleX, ScaleY, Turn;
};

/// Checks every run of `run` points of the ring; false at the first point outside its box.
::testing::AssertionResult EveryPointInsideItsRunsBox(const TRingCase& c, int run, double maskX,
                                                      double maskY) {
    const double sector = 6.283184 / c.Ribs, cosSector = std::cos(sector);
    std::vector<double> cosines(c.Ribs), sines(c.Ribs);
    for (int i = 0; i < c.Ribs; ++i)
        cosines[i] = std::cos(sector * i + c.Turn), sines[i] = std::sin(sector * i + c.Turn);
    // The ribs get bare pointers to the two tables, so both vectors must outlive them and keep
    // their size.
    const TClamRibs ribs{cosines.data(), sines.data(), c.Ribs, maskX, maskY, c.ScaleX, c.ScaleY};
    const double a = cosSector * c.Ring;
    std::vector<int> xs, ys;
    // Collects the whole-number points of the ring, so that entry k of xs and ys names the point
    // behind entry k of us and vs below. The radius is rounded first (4479.2 walks 4479), while
    // the cut-off a comes from the unrounded one.
    WalkQuarterCircle(TruncToInt(c.Ring + 0.5), [&](int x, int y) {
        if (x < a) return false;
        xs.push_back(x), ys.push_back(y);
        return true;
    });
    std::vector<double> us, vs;
    WalkClamRing(c.Ring, cosSector, c.Cubature, c.Zigzag,
                 [&](double u, double v) { us.push_back(u), vs.push_back(v); });
    // Runs are cut by index and k1 is inclusive: ten points in runs of 7 give 0..6 and 7..9, the
    // last run being shorter.
    for (std::size_t k0 = 0; k0 < us.size(); k0 += run) {
        const std::size_t k1 = std::min(xs.size(), k0 + run) - 1;
        double u0, u1, v0, v1;
        // x falls and y rises along the walk, so the run's last x is its lowest and is passed
        // first, while the y values go in walk order. A refused run claims no box, which leaves
        // nothing to check.
        if (!BoundClamBend(a, c.Cubature, c.Zigzag, xs[k1], xs[k0], ys[k0], ys[k1], u0, u1, v0, v1)) continue;
        for (int i = 0; i < c.Ribs; ++i) {
            int row0, row1, col0, col1;
            ribs.Box(i, u0, u1, v0, v1, row0, row1, col0, col1);
            for (std::size_t k = k0; k <= k1 && k < us.size(); ++k) {
                int row, col;
                ribs.Position(i, us[k], vs[k], row, col);
                // Both ends of the box are inclusive, so a position on its edge row or column
                // passes.
                if (row < row0 || row > row1 || col < col0 || col > col1)
                    return ::testing::AssertionFailure()
                           << "point " << k << " (" << xs[k] << ", " << ys[k] << ") rib " << i << " at row "
                           << row << ", column " << col << " outside rows " << row0 << ".." << row1
                           << ", columns " << col0 << ".." << col1;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ClamRing, SectorWalkGivesTheQuarterCirclesPointsUpToTheSectorsStart) {
    std::mt19937 random(3);
    std::vector<int> radii;
    for (int r = -1; r <= 40; ++r)
        radii.push_back(r);
    for (int k = 0; k < 40; ++k)
        radii.push_back(static_cast<int>(random() % 20000));
    for (const int r : radii) {
        // Starts before, at and beyond the circle, between and on whole numbers, and none at all.
        const double starts[] = {
            -1e300,  -3.5,    0,   0.3 * r, 0.7071 * r + 0.5, std::ceil(0.9 * r), r - 0.25,
            r + 0.0, r + 0.5, 3e9, NAN};
        for (const double a : starts) {
            std::vector<int> xs, ys;
            WalkQuarterCircle(r, [&](int x, int y) {
                // A comparison with NaN is false, so a NaN start never ends the walk and the whole
                // quarter is expected, just as for -1e300.
                if (x < a) return false;
                xs.push_back(x), ys.push_back(y);
                return true;
            });
            // Room for two points per unit of radius plus two: radius 10 gets 22 entries, and
            // radius -1 is clamped to 0 and still gets 2.
            std::vector<int> wx(2 * static_cast<std::size_t>(std::max(r, 0)) + 2), wy(wx.size());
            // The arrays are cut to the returned count before comparing, so a walk with too many
            // or too few points fails as well as one with wrong values.
            const int count = WalkClamSector(r, a, wx.data(), wy.data());
            wx.resize(static_cast<std::size_t>(count)), wy.resize(static_cast<std::size_t>(count));
            ASSERT_EQ(wx, xs) << "r " << r << " a " << a;
            ASSERT_EQ(wy, ys) << "r " << r << " a " << a;
        }
    }
}

TEST(ClamRing, EveryPointOfARunLiesInsideTheBoxOfItsRun) {
    std::mt19937 random(5);
    const auto draw = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    // The shapes the renderer meets, then random ones: bends that fold a rib back on itself
    // (cubature beyond 1, zigzag below 0), many ribs, squeezed and turned.
    std::vector<TRingCase> cases = {
        {4479.2, 0.4, 1, 5, 1, 1, M_PI},  {4479.2, 0, 1, 5, 1, 1, 0.3}, {1201.7, 1.2, 0, 4, 1, 0.4, -2},
        {637.5, 0.9, 0.5, 50, 0.7, 1, 1}, {12.3, 0.4, 1, 5, 1, 1, 0},   {1.5, 1.2, 0.5, 4, 1, 1, 0.7},
    };
    // The braces evaluate their draws from left to right, so reordering the fields changes every
    // later random case. The rib count lands in 4..63.
    for (int k = 0; k < 60; ++k)
        cases.push_back({draw(0, 3000), draw(-0.5, 2), draw(-0.5, 1.2), 4 + static_cast<int>(random() % 60),
                         draw(0.05, 1), draw(0.05, 1), draw(-10, 10)});
    for (const TRingCase& c : cases)
        for (const int run : {1, 2, 7, 32, 61}) {
            SCOPED_TRACE("ring " + std::to_string(c.Ring) + " cubature " + std::to_string(c.Cubature) +
                         " zigzag " + std::to_string(c.Zigzag) + " ribs " + std::to_string(c.Ribs) + " run " +
                         std::to_string(run));
            EXPECT_TRUE(EveryPointInsideItsRunsBox(c, run, draw(-100, 9000), draw(-100, 9000)));
        }
}

TEST(ClamRing, RunsAtTheSectorsFootOrWithoutFiniteValuesAreNotBounded) {
    double u0, u1, v0, v1;
    // The first two cases differ from the accepted call at the end in Y0 (0 against 1), and the
    // second also in A. The last two keep X0 = 5 above A = 2 and spoil one bend parameter each.
    struct {
        const char* Name;
        double A, Cubature, Zigzag;
        int X0, X1, Y0, Y1;
    } const cases[] = {
        {"the foot itself", 7, 0.4, 1, 7, 9, 0, 3},
        {"x below the sector's start", 7.5, 0.4, 1, 7, 9, 0, 3},
        {"an infinite bend", 2, INFINITY, 1, 5, 9, 0, 3},
        {"a bend that is not a number", 2, 0.4, NAN, 5, 9, 0, 3},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(BoundClamBend(c.A, c.Cubature, c.Zigzag, c.X0, c.X1, c.Y0, c.Y1, u0, u1, v0, v1))
            << c.Name;
    // x may equal the sector's start as long as y has left 0: this is the first refused case with
    // Y0 raised from 0 to 1.
    EXPECT_TRUE(BoundClamBend(7, 0.4, 1, 7, 9, 1, 3, u0, u1, v0, v1));
}

} // namespace

// The Rose ring walks against the literal one, and the sine lanes they lean on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "render/lens/rose_points.h"

namespace {

using TOffsets = std::vector<std::pair<int, int>>;

template <class Walk> TOffsets Collect(Walk&& walk) {
    TOffsets out;
    walk([&](int dx, int dy) { out.emplace_back(dx, dy); });
    return out;
}

#ifdef VT_LANES_AVX2
[[gnu::target("avx2")]] void SinesOfFour(const double* x, double* out) {
    _mm256_storeu_pd(out, avx2::SineLanes(_mm256_loadu_pd(x)));
}
[[gnu::target("avx2")]] void ArccosinesOfFour(const double* x, double* out) {
    _mm256_storeu_pd(out, avx2::AcosLanes(_mm256_loadu_pd(x)));
}
#endif

} // namespace

#ifdef VT_LANES_AVX2
TEST(SineLanes, StayWellWithinTheirBoundOfStdSin) {
    if (!avx2::HasAvx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 random(11);
    std::vector<double> xs{0, -0.0, 1e-300, 0.7853981633974483, 1.5707963267948966, 3.141592653589793,
                           -4.71238898038469, 6.283185307179586, 100.53096491487338, avx2::kSineLaneRange,
                           -avx2::kSineLaneRange};
    for (int i = 0; i < 200000; ++i) {
        const double range = i % 3 == 0 ? 8 : (i % 3 == 1 ? 700 : avx2::kSineLaneRange);
        xs.push_back(std::uniform_real_distribution<double>(-range, range)(random));
    }
    // Multiples of π/2 as doubles, where the reduction's remainder is smallest.
    for (int k = -4000; k <= 4000; ++k)
        xs.push_back(k * 1.5707963267948966);
    while (xs.size() % 4 != 0)
        xs.push_back(1);
    double worst = 0;
    for (std::size_t i = 0; i < xs.size(); i += 4) {
        double lanes[4];
        SinesOfFour(&xs[i], lanes);
        for (int l = 0; l < 4; ++l)
            worst = std::max(worst, std::fabs(lanes[l] - std::sin(xs[i + l])));
    }
    EXPECT_LE(worst, avx2::kSineLaneError / 256);
}
#endif

#ifdef VT_LANES_AVX2
TEST(AcosLanes, StayWellWithinTheirBoundOfStdAcos) {
    if (!avx2::HasAvx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 random(12);
    std::vector<double> xs{0, 1, 0.5, std::nextafter(0.5, 0.0), 1e-300, std::nextafter(1.0, 0.0), 0.7071067811865476};
    for (int i = 0; i < 200000; ++i)
        xs.push_back(std::uniform_real_distribution<double>(0, 1)(random));
    // The ratios a Rose point's coordinates give, as the walks form them.
    for (int x = 1; x < 300; ++x)
        for (int y = 1; y <= x; y += 7) {
            const double hx = x / 2.0, hy = y / 2.0, r = std::sqrt(hx * hx + hy * hy);
            xs.push_back(std::min(1.0, hx / r)), xs.push_back(std::min(1.0, hy / r));
        }
    while (xs.size() % 4 != 0)
        xs.push_back(0.25);
    double worst = 0;
    for (std::size_t i = 0; i < xs.size(); i += 4) {
        double lanes[4];
        ArccosinesOfFour(&xs[i], lanes);
        for (int l = 0; l < 4; ++l)
            worst = std::max(worst, std::fabs(lanes[l] - std::acos(xs[i + l])));
    }
    EXPECT_LE(worst, avx2::kAcosLaneError / 256);
}
#endif

TEST(RosePoints, FastWalksGiveTheLiteralOffsetsInOrder) {
    struct TCase {
        const char* Name;
        TPetals Petals;
        TRoseScales Scales;
    };
    const TCase cases[] = {
        {"default", {5, -1.2, 0.1, false}, {1, 1}},
        {"deep petals", {7, 0.3, 1, false}, {1, 1}},
        {"type 2, half count", {2.5, -4.4, 0.6, true}, {1, 1}},
        {"disc", {5, 0, 0, false}, {1, 1}},
        {"squeezed", {11, 2.9, 0.45, true}, {0.37, 1}},
        {"squeezed across", {50, -6.1, 0.8, false}, {1, 0.52}},
        {"amplitude beyond one", {4, 1, 1.7, false}, {1, 1}},
        {"negative amplitude", {6, -0.5, -0.4, true}, {1, 1}},
        {"sines beyond the lanes' range", {1e7, 0.1, 0.5, false}, {1, 1}},
        {"no amplitude", {5, 0.2, std::numeric_limits<double>::quiet_NaN(), false}, {1, 1}},
    };
    std::mt19937 random(3);
    for (const TCase& c : cases) {
        std::vector<int> radii{0, 1, 2, 3, 7, 8, 64, 4467};
        for (int i = 0; i < 12; ++i)
            radii.push_back(std::uniform_int_distribution<int>(0, 900)(random));
        for (int radius : radii) {
            SCOPED_TRACE(std::string(c.Name) + ", radius " + std::to_string(radius));
            const TOffsets literal =
                Collect([&](auto&& emit) { WalkRoseRingLiteral(radius, c.Petals, c.Scales, emit); });
            EXPECT_EQ(Collect([&](auto&& emit) { WalkRoseRing(radius, c.Petals, c.Scales, emit); }), literal);
#ifdef VT_LANES_AVX2
            if (!avx2::HasAvx2()) continue;
            // Wider bounds send more images to std::sin; a bound of 0.5 sends most of them.
            for (double margin : {avx2::kSineLaneError, 1e-4, 0.5})
                EXPECT_EQ(Collect([&](auto&& emit) { WalkRoseRingLanes(radius, c.Petals, c.Scales, margin, emit); }),
                          literal)
                    << "margin " << margin;
#endif
        }
    }
}

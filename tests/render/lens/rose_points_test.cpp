// The Rose ring walks against the literal one, the sine lanes they lean on, and whole
// Rose frames against the literal kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lens_fixture.h"
#include "render/lens/rose_walk.h"
#include "render/lens/sine_lanes_avx512.h"

namespace {

using TOffsets = std::vector<std::pair<int, int>>;

// Runs a walk and records its offsets in the order they are emitted. Comparing two results
// therefore checks order and repeats as well as the set of points.
template <class Walk> TOffsets Collect(Walk&& walk) {
    TOffsets out;
    walk([&](int dx, int dy) { out.emplace_back(dx, dy); });
    return out;
}

#ifdef VT_LANES_AVX2
// The target attribute lets this one function use AVX2 while the rest of the file is built for the
// baseline. Plain pointers in the signature let the test tables hold it beside library functions.
// Call it only after HasAvx2 has returned true; it reads and writes four doubles, with no
// alignment needed.
[[gnu::target("avx2")]] void SinesOfFour(const double* x, double* out) {
    _mm256_storeu_pd(out, avx2::SineLanes(_mm256_loadu_pd(x)));
}
// Sine and cosine are computed together; this wrapper keeps the cosine and drops the sine.
[[gnu::target("avx2")]] void CosinesOfFour(const double* x, double* out) {
    __m256d sine, cosine;
    avx2::SineCosineLanes(_mm256_loadu_pd(x), sine, cosine);
    _mm256_storeu_pd(out, cosine);
}
[[gnu::target("avx2")]] void ArccosinesOfFour(const double* x, double* out) {
    _mm256_storeu_pd(out, avx2::AcosLanes(_mm256_loadu_pd(x)));
}
#endif
#ifdef VT_LANES_AVX512
// The eight-lane counterpart reads and writes eight doubles, so its arrays must be twice as long
// as those of SinesOfFour. It needs HasAvx512 checked first.
[[VT_TARGET_AVX512]] void SinesOfEight(const double* x, double* out) {
    _mm512_storeu_pd(out, avx512::SineLanes8(_mm512_loadu_pd(x)));
}
[[VT_TARGET_AVX512]] void CosinesOfEight(const double* x, double* out) {
    __m512d sine, cosine;
    avx512::SineCosineLanes8(_mm512_loadu_pd(x), sine, cosine);
    _mm512_storeu_pd(out, cosine);
}
[[VT_TARGET_AVX512]] void ArccosinesOfEight(const double* x, double* out) {
    _mm512_storeu_pd(out, avx512::AcosLanes8(_mm512_loadu_pd(x)));
}
#endif

} // namespace

#ifdef VT_LANES_AVX2
TEST(SineLanes, StayWellWithinTheirBoundOfStdSinAndCos) {
    // The skip has to come before the first wrapper call, as running AVX2 instructions on a
    // processor without them stops the program.
    if (!avx2::HasAvx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 random(11);
    // Hand-picked arguments: both zeros, a tiny value, multiples of π/4 and π/2 where sine or
    // cosine passes through zero or an extreme, and the two ends of the supported range.
    std::vector<double> xs{0, -0.0, 1e-300, 0.7853981633974483, 1.5707963267948966, 3.141592653589793,
                           -4.71238898038469, 6.283185307179586, 100.53096491487338, avx2::kSineLaneRange,
                           -avx2::kSineLaneRange};
    for (int i = 0; i < 200000; ++i) {
        // Three ranges take turns. Drawing from the full range alone would put few samples near
        // zero.
        const double range = i % 3 == 0 ? 8 : (i % 3 == 1 ? 700 : avx2::kSineLaneRange);
        xs.push_back(std::uniform_real_distribution<double>(-range, range)(random));
    }
    // Multiples of π/2 as doubles, where the reduction's remainder is smallest.
    for (int k = -4000; k <= 4000; ++k)
        xs.push_back(k * 1.5707963267948966);
    // The loop below loads four values at a time, so the list is padded to a multiple of four to
    // keep the last load inside it.
    while (xs.size() % 4 != 0)
        xs.push_back(1);
    struct TForm {
        const char* Name;
        void (*Lanes)(const double*, double*);
        double (*Library)(double);
    };
    // std::sin and std::cos are overloaded; the lambdas pick the double version and convert to the
    // function pointer that the table stores.
    const TForm forms[] = {{"sine", SinesOfFour, [](double x) { return std::sin(x); }},
                           {"cosine", CosinesOfFour, [](double x) { return std::cos(x); }}};
    for (const TForm& form : forms) {
        double worst = 0;
        for (std::size_t i = 0; i < xs.size(); i += 4) {
            double lanes[4];
            form.Lanes(&xs[i], lanes);
            for (int l = 0; l < 4; ++l)
                worst = std::max(worst, std::fabs(lanes[l] - form.Library(xs[i + l])));
        }
        // The limit asked for is a 256th of the published bound, so the lanes keep plenty of room
        // below the figure that other code relies on.
        EXPECT_LE(worst, avx2::kSineLaneError / 256) << form.Name;
    }
}
#endif

#ifdef VT_LANES_AVX2
TEST(AcosLanes, StayWellWithinTheirBoundOfStdAcos) {
    if (!avx2::HasAvx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 random(12);
    // The ends 0 and 1, the midpoint, and the nearest doubles below 0.5 and 1, so both sides of
    // those values are tried.
    std::vector<double> xs{0, 1, 0.5, std::nextafter(0.5, 0.0), 1e-300, std::nextafter(1.0, 0.0), 0.7071067811865476};
    for (int i = 0; i < 200000; ++i)
        xs.push_back(std::uniform_real_distribution<double>(0, 1)(random));
    // The ratios a Rose point's coordinates give, as the walks form them.
    for (int x = 1; x < 300; ++x)
        for (int y = 1; y <= x; y += 7) {
            // Coordinates are halved before the ratio is formed: x = 20, y = 15 gives 10 and 7.5,
            // r = 12.5, and ratios 0.8 and 0.6.
            const double hx = x / 2.0, hy = y / 2.0, r = std::sqrt(hx * hx + hy * hy);
            // Rounding can push a ratio just above 1, where the arccosine has no value, hence the
            // min.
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

#ifdef VT_LANES_AVX512
TEST(SineLanes, EightLanesGiveTheFourLanesBits) {
    // The bounds above are measured on the four-lane forms; the eight-lane ones inherit
    // them only by giving the same bits.
    if (!avx512::HasAvx512()) GTEST_SKIP() << "no AVX-512";
    // Two lists are needed: sines holds angles over the whole lane range, while cosines holds
    // values from 0 to 1, the inputs of the arccosine.
    std::mt19937 random(13);
    std::vector<double> sines{0, -0.0, 0.7853981633974483, 1.5707963267948966, -4.71238898038469,
                              avx2::kSineLaneRange, -avx2::kSineLaneRange, 1e-300};
    std::vector<double> cosines{0,      1, 0.5, std::nextafter(0.5, 0.0), std::nextafter(1.0, 0.0),
                                1e-300, 0.7071067811865476};
    for (int i = 0; i < 40000; ++i) {
        // Even rounds stay within ±60 and odd ones use the full range, so small angles are well
        // covered.
        sines.push_back(std::uniform_real_distribution<double>(-(i % 2 == 0 ? 60 : avx2::kSineLaneRange),
                                                               i % 2 == 0 ? 60 : avx2::kSineLaneRange)(random));
        cosines.push_back(std::uniform_real_distribution<double>(0, 1)(random));
    }
    // Padding goes to a multiple of eight here, the wider of the two loads. It must be done before
    // the forms below are used, as they refer to these same vectors.
    for (auto* xs : {&sines, &cosines})
        while (xs->size() % 8 != 0)
            xs->push_back(0.25);
    struct TForm {
        const char* Name;
        void (*Four)(const double*, double*);
        void (*Eight)(const double*, double*);
        const std::vector<double>& Xs;
    };
    // The cosine row takes the sines list too, because that list holds angles; the arccosine row
    // alone uses the other one.
    const TForm forms[] = {{"sine", SinesOfFour, SinesOfEight, sines},
                           {"cosine", CosinesOfFour, CosinesOfEight, sines},
                           {"arccosine", ArccosinesOfFour, ArccosinesOfEight, cosines}};
    for (const TForm& form : forms) {
        int differing = 0;
        for (std::size_t i = 0; i < form.Xs.size(); i += 8) {
            double four[8], eight[8];
            form.Four(&form.Xs[i], four);
            // Two four-lane calls fill the lower and upper half of the block that a single
            // eight-lane call produces.
            form.Four(&form.Xs[i + 4], four + 4);
            form.Eight(&form.Xs[i], eight);
            // Comparing bytes is stricter than ==, which would accept 0 and -0 as equal.
            for (int l = 0; l < 8; ++l)
                differing += std::memcmp(&four[l], &eight[l], sizeof(double)) != 0;
        }
        EXPECT_EQ(differing, 0) << form.Name;
    }
}
#endif

TEST(RosePoints, OctantByDifferencesIsTheMidpointOctant) {
    std::vector<int> radii;
    // Starts below zero so that negative and zero radii must give the same result from both walks,
    // whether or not that is an empty one.
    for (int r = -2; r <= 3000; ++r)
        radii.push_back(r);
    // Three large radii, up to 1048576, reach values that the dense sweep would take too long to
    // get to.
    for (int r : {9000, 65535, 1 << 20})
        radii.push_back(r);
    for (int radius : radii) {
        std::vector<std::pair<int, int>> expected, walked;
        // This callback returns a bool, and true each time here, whereas the walk by differences
        // takes one that returns nothing.
        WalkCircleOctant(radius, [&](int x, int y) {
            expected.emplace_back(x, y);
            return true;
        });
        rose_detail::WalkOctantByDifferences(radius, [&](int x, int y) { walked.emplace_back(x, y); });
        // Vector equality covers count and order too. The assertion ends the test at the first
        // radius that differs, which spares thousands of repeated failures.
        ASSERT_EQ(walked, expected) << "radius " << radius;
    }
}

TEST(RosePoints, FastWalksGiveTheLiteralOffsetsInOrder) {
    constexpr double kTurn = 2 * 3.141592653589793;
    struct TCase {
        const char* Name;
        TPetals Petals;
        TRoseScales Scales;
    };
    // Besides ordinary shapes the table holds awkward ones: petal edges on the diagonals, offsets
    // outside the int range, a count of 1e7, and a NaN or infinite parameter. The fast walks must
    // match the literal one there as well, not just where the lanes can be used.
    const TCase cases[] = {
        {"default", {5, -1.2, 0.1, false}, {1, 1}},
        {"three petals", {3, 0.4, 0.1, false}, {1, 1}},
        {"fifty petals", {50, -2.2, 1, false}, {1, 1}},
        {"fractional count", {7.5, 1.1, 0.3, false}, {1, 1}},
        {"quarter count, type 2", {12.25, -0.9, 0.7, true}, {1, 1}},
        {"deep petals", {7, 0.3, 1, false}, {1, 1}},
        {"petal edges on the diagonals", {4, 0, 1, false}, {1, 1}},
        {"type 2, half count", {2.5, -4.4, 0.6, true}, {1, 1}},
        {"type 2, full amplitude", {25, 3.3, 1, true}, {1, 1}},
        {"disc", {5, 0, 0, false}, {1, 1}},
        {"turned a full turn", {5, kTurn, 0.1, false}, {1, 1}},
        {"turned back a full turn", {7.5, -kTurn, 1, true}, {1, 1}},
        {"turned several turns", {4.75, 41.3, 0.5, false}, {1, 1}},
        {"squeezed", {11, 2.9, 0.45, true}, {0.37, 1}},
        {"squeezed across", {50, -6.1, 0.8, false}, {1, 0.52}},
        {"amplitude beyond one", {4, 1, 1.7, false}, {1, 1}},
        {"negative amplitude", {6, -0.5, -0.4, true}, {1, 1}},
        {"offsets beyond the int range", {5, 0.3, -3e9, false}, {1, 1}},
        {"offsets below the int range", {5, 0.3, 3e9, true}, {1, 0.7}},
        {"sines beyond the lanes' range", {1e7, 0.1, 0.5, false}, {1, 1}},
        {"no amplitude", {5, 0.2, std::numeric_limits<double>::quiet_NaN(), false}, {1, 1}},
        {"no turn", {5, std::numeric_limits<double>::infinity(), 0.5, false}, {1, 1}},
    };
    // One generator serves all cases, so adding, removing or moving a row changes the random radii
    // of the rows after it.
    std::mt19937 random(3);
    for (const TCase& c : cases) {
        // Ring 0 and the smallest rings are tried each time, where a ring has few points to fill a
        // vector, along with one large ring of 4467.
        std::vector<int> radii{0, 1, 2, 3, 7, 8, 64, 4467};
        for (int i = 0; i < 10; ++i)
            radii.push_back(std::uniform_int_distribution<int>(0, 900)(random));
        for (int radius : radii) {
            SCOPED_TRACE(std::string(c.Name) + ", radius " + std::to_string(radius));
            // The literal walk is the reference, computed once per radius and compared with the
            // plain function and with six set-ups of TRoseWalk.
            const TOffsets literal =
                Collect([&](auto&& emit) { WalkRoseRingLiteral(radius, c.Petals, c.Scales, emit); });
            EXPECT_EQ(Collect([&](auto&& emit) { WalkRoseRing(radius, c.Petals, c.Scales, emit); }), literal);
            // Eight lanes and four; a margin as the renderer takes it, one that sends a few
            // images to std::sin, and one that sends them all there.
            for (bool fourLanes : {false, true})
                for (double marginScale : {1.0, 1e6, 1e14}) {
                    // A larger margin passes more sines to the library and so may cost time, but
                    // it must not change the offsets. That is why the same literal list is
                    // expected for each scale.
                    const TRoseWalk walk(c.Petals, c.Scales, false, fourLanes, marginScale);
                    EXPECT_EQ(Collect([&](auto&& emit) { walk.Ring(radius, emit); }), literal)
                        << (fourLanes ? "four" : "eight") << " lanes, margin x" << marginScale;
                }
        }
    }
}

#ifdef VT_LANES_AVX2
namespace {

// Gives the inline kernel a caller built for AVX2. It takes four points and returns two values per
// point, from which the sines of all eight mirror images can be formed.
[[gnu::target("avx2")]] void PointSinesOfFour(const int* x, const int* y, double count, double* s, double* k) {
    rose_detail::PointSines(x, y, count, s, k);
}

} // namespace

TEST(RosePoints, LaneSinesStayWithinAQuarterOfTheMargin) {
    // The margin is the bound worked out for the lanes' sines, taken four times over: the
    // sines themselves must keep within the bound, against std::sin of the literal argument.
    if (!avx2::HasAvx2()) GTEST_SKIP() << "no AVX2";
    // The petals mix whole and fractional counts, turns of several radians and both types, since
    // count and turn both enter the sine's argument.
    const TPetals petals[] = {{5, -1.2, 0.1, false}, {50, 6.283185307179586, 1, false},
                              {12.25, -41.3, 0.7, true}, {3, 0, 1, true}};
    for (const TPetals& p : petals)
        for (int radius : {3, 97, 1000, 4467, 9000}) {
            SCOPED_TRACE("count " + std::to_string(p.Count) + ", radius " + std::to_string(radius));
            const rose_detail::TRoseLanes lanes(p, {1, 1}, 1);
            // The error bound holds for set-ups the lanes accept, so a refusal must fail the test
            // at once instead of measuring something meaningless.
            ASSERT_TRUE(lanes.Usable && lanes.Takes(radius));
            std::vector<int> xs, ys;
            WalkCircleOctant(radius, [&](int x, int y) {
                // Points on the axis, with y = 0, are left out of this measurement.
                if (y > 0) xs.push_back(x), ys.push_back(y);
                return true;
            });
            // The padding point (1, 1) is an ordinary point off the axis, so the extra lanes are
            // measured like the others.
            while (xs.size() % 4 != 0)
                xs.push_back(1), ys.push_back(1);
            double worst = 0;
            for (std::size_t i = 0; i < xs.size(); i += 4) {
                alignas(32) int x[4], y[4];
                alignas(32) double s[4], k[4];
                // The copy gives the kernel addresses aligned to 32 bytes, which an element inside
                // a vector does not promise.
                std::copy_n(&xs[i], 4, x), std::copy_n(&ys[i], 4, y);
                PointSinesOfFour(x, y, p.Count, s, k);
                for (int l = 0; l < 4; ++l) {
                    double angles[8];
                    rose_detail::ImageAngles(x[l] / 2.0, y[l] / 2.0, angles);
                    for (int image = 0; image < 8; ++image) {
                        // This is the addition rule sin(a + b) = sin a · cos b + cos a · sin b.
                        // The point supplies s and k once, and each image brings its own pair of
                        // constants, so eight sines need no further trigonometry.
                        const double sine = s[l] * lanes.SignedCos[image] + k[l] * lanes.Sin[image];
                        // The reference angle goes through the halved coordinates and
                        // SineArgument, so the error measured includes the arccosine and the
                        // multiplication by the count, not just the sine step.
                        worst = std::max(worst, std::fabs(sine - std::sin(p.SineArgument(angles[image]))));
                    }
                }
            }
            // The margin is four times the bound, so a quarter of it is the bound itself.
            EXPECT_LE(worst, lanes.Margin(radius) / 4);
        }
}
#endif

TEST(RosePoints, WithoutItsMarginTheLaneWalkMissesTheLiteralOffsets) {
    // Shows that the comparisons above can fail. Four unturned petals put the petal edges
    // (sine 0, factor 1/2) on the diagonals, where x/2 · 1/2 is whole every other ring: with
    // the margin taken away, the lanes' own rounding of the sine decides such an offset,
    // and some truncate to the other side.
#ifdef VT_LANES_AVX2
    if (!avx2::HasAvx2()) GTEST_SKIP() << "no AVX2";
    const TPetals petals{4, 0, 1, false};
    const TRoseScales scales{1, 1};
    // The two walks differ in the last argument alone, the margin scale, so a difference between
    // their results comes from the margin.
    const TRoseWalk exact(petals, scales, false, false, 1), bare(petals, scales, false, false, 0);
    int missed = 0;
    for (int radius = 100; radius < 500; ++radius) {
        const TOffsets literal = Collect([&](auto&& emit) { WalkRoseRingLiteral(radius, petals, scales, emit); });
        // The walk with its margin is checked on the same rings, which shows that these rings are
        // hard but still solved correctly.
        ASSERT_EQ(Collect([&](auto&& emit) { exact.Ring(radius, emit); }), literal) << "radius " << radius;
        if (Collect([&](auto&& emit) { bare.Ring(radius, emit); }) != literal) ++missed;
    }
    // One differing ring out of the 400 is enough; how many there are may depend on rounding and
    // is not fixed here.
    EXPECT_GT(missed, 0);
#else
    GTEST_SKIP() << "no lanes";
#endif
}

TEST(RosePoints, FastKernelsRenderTheLiteralFrame) {
    struct TCase {
        const char* Name;
        double Size, VertexCount, Amplitude, RotationX, Proportion;
        int RoseType2;
    };
    // RotationX 360 is Direction X 0.
    const TCase cases[] = {
        {"default", 450, 5, 0.1, 360, 0, 0},
        {"three petals, full amplitude", 700, 3, 1, 360, 0, 0},
        {"fifty petals", 1000, 50, 1, 397, 0, 0},
        {"fractional count", 800, 7.5, 0.6, 313.7, 0, 0},
        {"quarter count, type 2", 900, 12.25, 0.8, 450, 0, 1},
        {"type 2, default amplitude", 600, 2.5, 0.1, 360, 0, 1},
        {"disc", 500, 5, 0, 360, 0, 0},
        {"Direction X 360", 650, 6, 0.9, 720, 0, 0},
        {"Direction X -360", 650, 6.5, 0.9, 0, 0, 1},
        {"petal edges on the diagonals", 700, 4, 1, 0, 0, 0},
        {"squeezed", 900, 9, 0.7, 100, 600, 0},
        {"squeezed across", 900, 4.25, 0.5, -250, -800, 1},
        {"tiny", 3, 5, 1, 360, 0, 0},
        {"small", 40, 5, 1, 380, 0, 1},
    };
    for (const TCase& c : cases)
        for (int quality : {1, 0}) {
            SCOPED_TRACE(std::string(c.Name) + ", quality " + std::to_string(quality));
            constexpr int kWidth = 96, kHeight = 72;
            TObjectParams o = DefaultObject(6, kWidth, kHeight);
            o.Size = c.Size, o.VertexCount = c.VertexCount, o.Amplitude = c.Amplitude;
            // RotationX is 360 more than Direction X, so the row with 397 is turned by 37 degrees
            // and the one with 313.7 by -46.3.
            o.RotationX = c.RotationX, o.Proportion = c.Proportion, o.RoseType2 = c.RoseType2;
            // The centre lies near the middle of the 96×72 frame but off the pixel grid, so its
            // fractional part takes part in the drawing.
            o.CenterX = 47.3, o.CenterY = 35.8;
            // Runs: literal, fast, fast kept to four lanes.
            std::vector<std::uint8_t> frames[3];
            // Frame and state are made anew for each run, so nothing drawn or stored by one kernel
            // can reach the next.
            for (int run = 0; run < 3; ++run) {
                TLensFrame f(kWidth, kHeight);
                TLensRenderState s = DefaultState(quality);
                // Run 1 sets neither flag and is left to choose its own lanes; runs 0 and 2 force
                // the literal kernel and the four-lane one.
                s.LiteralKernels = run == 0, s.FourLanesOnly = run == 2;
                RenderRoseLens(s, f.Buffers(true), o);
                frames[run] = f.Output;
            }
            // Comparing inside EXPECT_TRUE reports a plain true or false instead of printing the
            // contents of two frame buffers.
            EXPECT_TRUE(frames[1] == frames[0]);
            EXPECT_TRUE(frames[2] == frames[0]);
        }
}

// The four- and eight-lane lens kernels against the per-pixel one: every lane, and whole
// flat-lens frames against the literal walk, must agree to the last bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lens_fixture.h"
#include "lens_test_image.h"
#include "render/lens/lanes_avx2.h"
#include "render/lens/lanes_avx512.h"
#include "render/lens/lens_lanes.h"
#include "render/lens/worker_pool.h"

namespace {

// Seeded source of all random parameters, so a failing round can be repeated. Each call advances
// the one generator: adding, removing or reordering a draw changes every case after it in the same
// test.
struct TDraw {
    std::mt19937 Random;
    explicit TDraw(unsigned seed) : Random(seed) {}
    double operator()(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(Random); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Random); } // lo .. hi
    bool Chance(double p) { return (*this)(0, 1) < p; }
};

// Lanes need both a build that contains them and a processor that has AVX2, the latter asked at
// run time. Tests of the lanes alone skip when this is false.
bool LanesAvailable() {
#ifdef VT_LANES_AVX2
    return avx2::HasAvx2();
#else
    return false;
#endif
}

/// Random bytes, with alphas that are often 0 or small (transparent mirror pixels stop the
/// mirror and the windows).
void Scramble(TLensTestImage& image, TDraw& next) {
    // Goes pixel by pixel instead of over the whole byte vector, so padding behind the rows keeps
    // what it held and the sequence of draws does not depend on the stride.
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            std::uint8_t* p = image.At(x, y);
            for (int ch = 0; ch < 4; ++ch)
                p[ch] = static_cast<std::uint8_t>(next.Int(0, 255));
            if (next.Chance(0.3)) p[0] = static_cast<std::uint8_t>(next.Int(0, 3));
        }
}

/// The rows of `map` (entry r: ring r, 0: not refracted) through the lanes, and pixel by pixel
/// through RefractLensPixel, into two outputs that start alike: true when they end alike.
bool LanesMatchTheKernel(TLensRenderState s, TRefractInput r, const std::vector<TRingFactors>& rings,
                         const std::vector<std::int32_t>& map, int width, int height) {
    TLensTestImage outputs[2] = {TLensTestImage(width, height, 8), TLensTestImage(width, height, 8)};
    for (TLensTestImage& o : outputs)
        o.Fill(9, 8, 7, 6);
    // The output has to be in place before the lanes are built from r. Both s and r are copies, so
    // redirecting the output and changing the factors below leaves the caller's values alone.
    r.Output = outputs[0].View();
    const TLensLanes lanes(s, r, rings.data());
    EXPECT_TRUE(lanes.Usable());
    for (int y = 0; y < height; ++y)
        lanes.RefractRow(map.data() + static_cast<std::size_t>(y) * width, 0, width, y);
    r.Output = outputs[1].View();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Map entries count rings from 1 because 0 is taken for pixels left alone: entry 3
            // uses rings[2].
            const std::int32_t ring = map[static_cast<std::size_t>(y) * width + x];
            if (ring == 0) continue;
            const TRingFactors& f = rings[static_cast<std::size_t>(ring - 1)];
            // The per-pixel kernel takes its ring's values from the input and the state, whereas
            // the lanes look them up in the table by map entry. They have to be copied in before
            // each call, or the pixel would be computed with the previous pixel's ring.
            for (int k = 0; k < 3; ++k)
                r.Magnification[k] = f.Magnification[k];
            s.HighlightScale = f.HighlightScale, s.MirrorScale = f.MirrorScale;
            s.ThicknessWeight = f.ThicknessWeight;
            RefractLensPixel(s, r, x, y);
        }
    // Compares the complete buffers, so a pixel written where the map says 0, or past the end of a
    // row, fails as well.
    return outputs[0].Bytes == outputs[1].Bytes;
}

#ifdef VT_LANES_AVX512
// AVX-512 intrinsics may only be used in a function compiled for that target, so this wrapper
// carries the attribute and the test itself passes plain arrays of eight. Loads and stores are the
// unaligned kind, as the values come from an ordinary vector.
[[VT_TARGET_AVX512]] void FmodWholeOfEight(const double* x, double w, double* out) {
    _mm512_storeu_pd(out, avx512::FmodWhole8(_mm512_loadu_pd(x), w));
}
#endif

} // namespace

#ifdef VT_LANES_AVX512
TEST(LensLanes, TessellationRemainderIsFmodBitForBit) {
    if (!avx512::HasAvx512()) GTEST_SKIP() << "no AVX-512 on this processor";
    // Around zero and the multiples of w (where a quotient could round to the next whole
    // number), signed zeros, fractions, quotients near 2^52 / w, and NaN.
    for (const double w : {1.0, 3.0, 13.0, 255.0, 1921.0}) {
        std::vector<double> values = {0.0, -0.0, 5e-324, -5e-324, 1e-300, 0.5, w / 2, w - 0.5,
                                      0x1p52 - 1, 0x1p52 - 0.5, 0x1p51 + 0.25, 4503599627370495.0 / w,
                                      std::numeric_limits<double>::quiet_NaN()};
        // Each multiple k * w is tested with the three doubles next to it on either side. Just
        // below a multiple the exact quotient is a little under k, but the rounded one may become
        // k, and a remainder built on it would be wrong. The last k puts the multiple just under
        // 2^52, where doubles are running out of fraction bits.
        for (const double k : {1.0, 2.0, 7.0, 1000.0, 123456789.0, std::trunc(0x1p52 / w) - 1}) {
            double below = k * w, above = k * w;
            values.push_back(k * w);
            for (int step = 0; step < 3; ++step) {
                values.push_back(below = std::nextafter(below, 0.0));
                values.push_back(above = std::nextafter(above, 1e300));
            }
        }
        TDraw next(static_cast<unsigned>(w));
        for (int i = 0; i < 64; ++i)
            values.push_back(next(-1e6, 1e6));
        // The count is taken before the negatives are appended; a loop against the growing size
        // would never end.
        const std::size_t count = values.size();
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(-values[i]);
        // Fills the last group of eight with w, whose remainder is zero: 119 values and their
        // negatives make 238, so two are added to reach 240.
        while (values.size() % 8 != 0)
            values.push_back(w);
        for (std::size_t i = 0; i < values.size(); i += 8) {
            double out[8];
            FmodWholeOfEight(&values[i], w, out);
            for (int l = 0; l < 8; ++l) {
                // std::fmod is exact and keeps the sign of x, so fmod(-w, w) is -0.0. Comparing
                // the bytes catches a lost sign, which == would accept; NaN results are only asked
                // to be NaN, whatever their bits.
                const double x = values[i + static_cast<std::size_t>(l)], expected = std::fmod(x, w);
                SCOPED_TRACE("x " + std::to_string(x) + " w " + std::to_string(w));
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(out[l]));
                else
                    EXPECT_EQ(std::memcmp(&out[l], &expected, sizeof expected), 0) << out[l] << " vs " << expected;
            }
        }
    }
}
#endif

TEST(LensLanes, EveryLaneEqualsTheKernelPixel) {
    if (!LanesAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    TDraw next(31);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Widths from 1 to 23 give rows shorter than one group as well as rows with a remainder
        // after full groups of four or eight.
        const int width = next.Int(1, 23), height = next.Int(1, 9);
        TLensTestImage input(next.Int(1, 30), next.Int(1, 30), 4 * next.Int(0, 2));
        Scramble(input, next);
        // Mirror sources of odd sizes, one pixel wide or high among them, so lanes land on
        // its border, and window sprites.
        TLensTestImage mirror(next.Int(1, 17), next.Int(1, 13), 4 * next.Int(0, 2));
        Scramble(mirror, next);
        TLensTestImage window(next.Int(1, 12), next.Int(1, 12));
        Scramble(window, next);

        TLensRenderState s;
        s.QualityMode = 1;
        s.MirrorModel = next.Int(0, 3);
        s.Tessellate = next.Chance(0.3);
        s.ScreenExponent = next(1, 3);
        s.CenterFracX = next(0, 1), s.CenterFracY = next(0, 1);
        if (next.Chance(0.8)) s.WindowImage = window.View();
        // The extents are drawn as sizes from 0 up, so the second corner never lies before the
        // first, while the position may start left of or above the picture.
        const auto rect = [&] {
            const double x0 = next(-6, 20), y0 = next(-4, 10);
            return TWindowRect{x0, y0, x0 + next(0, 14), y0 + next(0, 14)};
        };
        s.WindowRect = rect();
        s.SecondWindow = next.Chance(0.4);
        s.WindowRect2 = rect();
        TRefractInput r;
        r.Input = input.View();
        r.CenterX = next(-5, 25), r.CenterY = next(-5, 12);
        for (int& tint : r.Tint)
            tint = next.Int(-128, 127);
        r.Accumulate = next.Chance(0.3); // no original frame: accumulate stays off
        if (next.Chance(0.8)) {
            r.Mirror.Image = mirror.View();
            r.Mirror.Blend = next(0, 1.5);
            r.Mirror.OffsetX = next(-10, 10), r.Mirror.OffsetY = next(-8, 8);
            if (next.Chance(0.3)) r.Mirror.OffsetX = std::trunc(r.Mirror.OffsetX);
        }
        std::vector<TRingFactors> rings(static_cast<std::size_t>(next.Int(1, 6)));
        for (TRingFactors& f : rings) {
            // One factor in ten is drawn from -40 to 40, which throws the sampled position far
            // outside an input of at most 30 pixels a side. The rest stay small enough to land
            // inside often.
            for (double& m : f.Magnification)
                m = next.Chance(0.1) ? next(-40, 40) : next(-1.5, 2.5);
            f.HighlightScale = next(-2, 3), f.MirrorScale = next(-3, 3), f.ThicknessWeight = next(0, 1.2);
        }
        std::vector<std::int32_t> map(static_cast<std::size_t>(width) * height);
        // A quarter of the pixels is skipped, so groups contain gaps, and neighbours usually
        // belong to different rings, which makes each lane fetch its own factors.
        for (std::int32_t& ring : map)
            ring = next.Chance(0.25) ? 0 : next.Int(1, static_cast<int>(rings.size()));

        // Both lane widths: four lanes are what processors without AVX-512 run.
        for (const bool fourLanes : {false, true}) {
            // Only this switch changes between the two runs, so a failure in just one of them
            // points at that lane width.
            s.FourLanesOnly = fourLanes;
            EXPECT_TRUE(LanesMatchTheKernel(s, r, rings, map, width, height)) << (fourLanes ? "four lanes" : "");
        }
    }
}

TEST(LensLanes, MirrorEdgesAndWeightsEqualTheKernel) {
    if (!LanesAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    // Whole-number scales and offsets put mirror positions exactly on the source's edges (the
    // right and bottom ones lie outside) and, tessellated, on its multiples; a source one pixel
    // wide or high is its own first and last column or row for the fade; an alpha ramp with
    // blend 1 gives every mirror weight.
    struct TCase {
        const char* Name;
        int MirrorWidth, MirrorHeight;
        double Scale, OffsetX, OffsetY;
        bool AlphaRamp;
    };
    const TCase cases[] = {
        {"exact edges", 13, 7, 1, 0, 0, false},
        {"exact edges, offset", 13, 7, -2, 3, -2, false},
        {"one column", 1, 9, 0.05, -0.3, 0.2, false},
        {"one row", 9, 1, 0.05, 0.2, -0.35, false},
        {"one pixel", 1, 1, 0.03, -0.4, -0.45, false},
        {"far out", 13, 7, 1e15, 0.5, 0, false}, // positions on both sides of 2^52 in a group
        {"every weight", 256, 40, 1, 0, 0, true},
    };
    TDraw next(77);
    for (const TCase& c : cases)
        for (int model = 0; model < 4; ++model)
            for (const bool tessellate : {false, true})
                for (const bool fourLanes : {false, true}) {
                    SCOPED_TRACE(std::string(c.Name) + " model " + std::to_string(model) +
                                 (tessellate ? " tessellated" : "") + (fourLanes ? " four lanes" : ""));
                    // The halves are taken in whole numbers, so the centre falls on a pixel: 45 /
                    // 2 = 22 and 19 / 2 = 9. With scale 1e15, pixels four and five columns from it
                    // lie at 4e15 and 5e15, on either side of 2^52, which is about 4.5e15.
                    const int width = c.AlphaRamp ? 256 : 45, height = c.AlphaRamp ? 40 : 19;
                    TLensTestImage input(width, height), mirror(c.MirrorWidth, c.MirrorHeight, 4);
                    Scramble(input, next);
                    std::fill(mirror.Bytes.begin(), mirror.Bytes.end(), 255); // a read past a row's end shows
                    Scramble(mirror, next);
                    // Has to follow Scramble, which would overwrite the ramp. Alpha equals the
                    // column, so the 256 columns carry every value from 0 to 255.
                    if (c.AlphaRamp)
                        for (int y = 0; y < mirror.Height; ++y)
                            for (int x = 0; x < mirror.Width; ++x)
                                mirror.At(x, y)[0] = static_cast<std::uint8_t>(x);
                    TLensRenderState s;
                    s.QualityMode = 1, s.MirrorModel = model, s.Tessellate = tessellate, s.ScreenExponent = 1.7;
                    s.FourLanesOnly = fourLanes;
                    TRefractInput r;
                    r.Input = input.View();
                    r.CenterX = width / 2, r.CenterY = height / 2;
                    r.Mirror.Image = mirror.View(), r.Mirror.Blend = 1;
                    r.Mirror.OffsetX = c.OffsetX, r.Mirror.OffsetY = c.OffsetY;
                    std::vector<TRingFactors> rings(2);
                    for (TRingFactors& f : rings) {
                        for (double& m : f.Magnification)
                            m = 1;
                        // Both rings share the mirror scale and differ only in thickness weight,
                        // so positions stay exact while the mixed rows still need separate weights
                        // per lane.
                        f.MirrorScale = c.Scale, f.ThicknessWeight = next(0.2, 1);
                    }
                    // Rings shared by whole groups and mixed within them.
                    std::vector<std::int32_t> map(static_cast<std::size_t>(width) * height);
                    // Of every three rows, the first two use ring 1 throughout and the third mixes
                    // rings 1 and 2 with skipped pixels, so uniform and mixed groups are both run.
                    for (std::size_t i = 0; i < map.size(); ++i)
                        map[i] = i / width % 3 == 2 ? next.Int(0, 2) : 1;
                    EXPECT_TRUE(LanesMatchTheKernel(s, r, rings, map, width, height));
                }
}

TEST(LensLanes, KernelOutsideTheirReachKeepsThePerPixelPath) {
    TLensTestImage image(4, 4);
    TRefractInput r;
    r.Input = r.Output = image.View();
    const TRingFactors ring;
    // Every call starts from a fresh state and a fresh copy of the input and applies one change,
    // so a refusal can only come from that change.
    const auto usable = [&](auto change) {
        TLensRenderState s;
        TRefractInput input = r;
        change(s, input);
        return TLensLanes(s, input, &ring).Usable();
    };
    // The unchanged setup has to be usable wherever lanes exist; otherwise the refusals below
    // would pass without showing anything.
    EXPECT_EQ(usable([](TLensRenderState&, TRefractInput&) {}), LanesAvailable());
    EXPECT_FALSE(usable([](TLensRenderState& s, TRefractInput&) { s.QualityMode = 0; }));
    EXPECT_FALSE(usable([](TLensRenderState& s, TRefractInput&) { s.LiteralKernels = true; }));
    EXPECT_FALSE(usable([](TLensRenderState& s, TRefractInput&) { s.FacetMode = true; }));
    EXPECT_FALSE(usable([](TLensRenderState&, TRefractInput& in) { in.Input = TImageView{}; }));
    // Accumulating takes the flag and an original frame together. The random test above sets the
    // flag without a frame and still expects usable lanes.
    EXPECT_FALSE(usable([&](TLensRenderState& s, TRefractInput& in) {
        in.Accumulate = true;
        s.OriginalFrame = image.View();
    }));
}

TEST(LensLanes, FlatLensFramesEqualTheLiteralWalkOnAnyThreadCount) {
    TDraw next(1517);
    // Run 1 uses the null entry and so works without a pool, run 2 has two workers and run 3 has
    // three. The pools are created once and shared by all lenses and rounds.
    TWorkerPool two(2), three(3);
    TWorkerPool* pools[3] = {nullptr, &two, &three};
    for (const TLensCase& c : kLensCases)
        for (int round = 0; round < 10; ++round) {
            // Rounds 4 and 9 use quality 0, which the lanes refuse, so frames on the per-pixel
            // path are compared across thread counts as well.
            const int quality = round % 5 == 4 ? 0 : 1;
            const bool cut = next.Chance(0.4), original = next.Chance(0.4), first = next.Chance(0.6);
            const int mirrorKind = next.Int(0, 2); // none, the frame's size, an odd small picture
            const int mirrorModel = next.Int(0, 3);
            const bool tessellate = next.Chance(0.3);
            // Odd widths leave groups of fewer than four at the ends of rows.
            const int width = 61 + 2 * next.Int(0, 20), height = 41 + next.Int(0, 30);
            TObjectParams o = DefaultObject(c.Type, width, height);
            // Centres past every edge, so the lens crosses the frame's borders.
            o.CenterX = next(-30, width + 30), o.CenterY = next(-30, height + 30), o.Size = next(80, 700);
            o.InnerSize = next(0, 1000), o.Height = next(0, 1000), o.Cubature = next(0, 1200);
            o.Refraction = next(-60, 60), o.Curvature = next(-1000, 1000), o.Aberration = next(0, 150);
            o.Blend = next(0, 1), o.OffsetX = next(-40, 40), o.OffsetY = next(-40, 40);
            o.SourceCurvature = next(-5, 5), o.LightKind = 1 + next.Int(0, 16);
            o.LensColor = static_cast<std::uint32_t>(next.Int(0, 0xFFFFFF));
            const int mirrorWidth = next.Int(1, 37), mirrorHeight = next.Int(1, 23);
            SCOPED_TRACE(std::string(c.Name) + " round " + std::to_string(round) + " quality " +
                         std::to_string(quality) + " mirror " + std::to_string(mirrorKind) + " model " +
                         std::to_string(mirrorModel) + (tessellate ? " tessellated" : "") + (cut ? " cut" : ""));

            std::vector<std::uint8_t> literal;
            for (int run = 0; run < 4; ++run) { // the literal walk, then 1, 2 and 3 threads
                TLensFrame f(width, height);
                TLensTestImage smallMirror(mirrorWidth, mirrorHeight, 4 * (run % 2));
                // A generator of its own, seeded by the round, gives all four runs the same mirror
                // picture; drawing from next here would give each run a different one. Only the
                // mirror's padding changes with the run, and the result must not depend on it.
                TDraw pixels(static_cast<unsigned>(round));
                Scramble(smallMirror, pixels);
                // The mirror must be filled before Buffers is called further down, because that
                // passes on a mirror only if the vector is not empty.
                if (mirrorKind == 1) f.Mirror = PatternPicture(width, height, f.Stride, 200);
                std::vector<std::uint8_t> originalPicture = PatternPicture(width, height, f.Stride, 0);
                // Steps of 28 bytes clear the alpha of every seventh pixel. The stride is a
                // multiple of 4, so the step stays on alpha bytes from one row to the next.
                for (std::size_t i = 0; i < f.Input.size(); i += 4 * 7)
                    f.Input[i] = 0; // transparent pixels for the accumulate mode to decide
                TLensRenderState s = DefaultState(quality);
                s.LiteralKernels = run == 0;
                s.Workers = run == 0 ? nullptr : pools[run - 1];
                s.CutAlpha = cut, s.MirrorModel = mirrorModel, s.Tessellate = tessellate;
                s.ScreenExponent = 1.5, s.ThicknessExponent = 2.5;
                if (original) s.OriginalFrame = TImageView{originalPicture.data(), width, height, f.Stride};
                TFrameBuffers buffers = f.Buffers(first);
                // The small picture is not part of the frame object, so its pointer, size and
                // stride are set by hand after Buffers has filled in the rest.
                if (mirrorKind == 2)
                    buffers.Mirror = smallMirror.Bytes.data(), buffers.MirrorWidth = mirrorWidth,
                    buffers.MirrorHeight = mirrorHeight, buffers.MirrorStride = smallMirror.Stride;
                c.Render(s, buffers, o);
                // The literal walk has to come first, as its output is the reference for the three
                // later runs. The comparison takes in the row padding, which starts as 0x5A in
                // each new frame.
                if (run == 0)
                    literal = f.Output;
                else
                    EXPECT_TRUE(f.Output == literal) << run << " thread(s)";
            }
        }
}

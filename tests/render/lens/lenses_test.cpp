// The seven flat lens renderers: what they draw, what they leave alone, and
// that the input, OriginalFrame and the render state come back as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lens_fixture.h"
#include "platform/sys/page_alloc.h"

namespace {

// kHigh and kDraft also serve as indexes into a two-element array in the centre test, so they have
// to stay 1 and 0.
constexpr int kHigh = 1, kDraft = 0, kContour = -1, kNoRefraction = -2;

std::string Label(const TLensCase& c, int quality) {
    return std::string(c.Name) + " q" + std::to_string(quality);
}

/// Which pixels carry lens alpha after a cut-alpha first-object draw.
std::vector<bool> Footprint(const TLensFrame& f) {
    // The result is packed without row padding, so callers index it with y * width + x and not
    // with the frame's stride. An alpha of 1 already counts as covered.
    std::vector<bool> covered(static_cast<std::size_t>(f.Width) * f.Height);
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x)
            covered[static_cast<std::size_t>(y) * f.Width + x] = f.OutPixel(x, y)[0] > 0;
    return covered;
}

/// Draws `object` with cut alpha in draft quality on a clear output and returns the covered pixels.
std::vector<bool> DraftFootprint(const TLensCase& c, TLensFrame& f, const TObjectParams& object) {
    // Callers pass a newly built frame, so the coverage belongs to this one object. The state is
    // local too, and nothing a draw leaves in it reaches the next call.
    TLensRenderState s = DefaultState(kDraft);
    s.CutAlpha = true;
    c.Render(s, f.Buffers(), object);
    return Footprint(f);
}

/// Covered pixels inside radius - tolerance all set, none beyond radius + tolerance.
::testing::AssertionResult IsDisc(const std::vector<bool>& covered, int width, int height, double cx,
                                  double cy, double radius, double tolerance) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Distances are taken from pixel centres. The ring between the two tolerances is not
            // judged: radius 39 with tolerance 2.5 demands coverage below 36.5, forbids it above
            // 41.5 and accepts either in between.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const bool on = covered[static_cast<std::size_t>(y) * width + x];
            if (d < radius - tolerance && !on)
                return ::testing::AssertionFailure()
                       << "hole at " << x << "," << y << " (distance " << d << ")";
            if (d > radius + tolerance && on)
                return ::testing::AssertionFailure()
                       << "outside at " << x << "," << y << " (distance " << d << ")";
        }
    return ::testing::AssertionSuccess();
}

} // namespace

// Runs each lens through four qualities and four setups. The setups switch on the paths that
// borrow or replace buffers: mirror, cut alpha, and an original picture under a later particle.
TEST(FlatLenses, InputOriginalFrameAndStateComeBackInEveryMode) {
    struct TSetup {
        const char* Name;
        bool First, CutAlpha, Original, Mirror;
        int MirrorModel, HighlightType;
    } const setups[] = {
        {"single", true, false, false, false, 0, 0},
        {"single with mirror and stars", true, false, false, true, 3, 2},
        {"first cut alpha", true, true, false, true, 1, 1},
        {"later particle accumulating", false, true, true, true, 2, 4},
    };
    for (const TLensCase& c : kLensCases)
        for (int quality : {kHigh, kDraft, kContour, kNoRefraction})
            for (const TSetup& setup : setups) {
                SCOPED_TRACE(Label(c, quality) + " " + setup.Name);
                TLensFrame f(96, 80);
                if (setup.Mirror) f.Mirror = PatternPicture(f.Width, f.Height, f.Stride, 200);
                std::vector<std::uint8_t> original = PatternPicture(f.Width, f.Height, f.Stride, 90);
                // Snapshots are taken before the state is built, because the state and the frame
                // hold pointers into these same vectors and a stray write would otherwise go
                // unseen.
                const std::vector<std::uint8_t> inputBefore = f.Input, originalBefore = original;
                TLensRenderState s = DefaultState(quality);
                s.CutAlpha = setup.CutAlpha, s.MirrorModel = setup.MirrorModel,
                s.HighlightType = setup.HighlightType;
                if (setup.Original)
                    s.OriginalFrame = TImageView{original.data(), f.Width, f.Height, f.Stride};
                TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
                // Shifting the centre by fractions makes the CenterFracX and CenterFracY checks
                // below meaningful, since a draw may keep a remainder there while it works.
                o.CenterX += 0.37, o.CenterY -= 0.61; // a fractional centre
                // Counted directly before the draw, so an equal count afterwards means that the
                // page blocks taken by this draw were given back.
                const long liveBefore = PageAllocLiveBlocks();

                c.Render(s, f.Buffers(setup.First), o);

                EXPECT_EQ(f.Input, inputBefore);
                EXPECT_EQ(original, originalBefore);
                EXPECT_EQ(PageAllocLiveBlocks(), liveBefore);
                // The three working images must be detached and the two flags cleared, or the next
                // object drawn with this state would start with leftovers of this one.
                EXPECT_EQ(s.BackgroundCopy.Pixels, nullptr);
                EXPECT_EQ(s.OriginalBackup.Pixels, nullptr);
                EXPECT_EQ(s.WindowImage.Pixels, nullptr);
                EXPECT_FALSE(s.SecondWindow);
                EXPECT_FALSE(s.HighlightClip);
                EXPECT_EQ(s.CenterFracX, 0);
                EXPECT_EQ(s.CenterFracY, 0);
                // OriginalFrame belongs to the caller: the very same pointer must come back, not
                // merely an equal picture.
                EXPECT_EQ(s.OriginalFrame.Pixels, setup.Original ? original.data() : nullptr);
            }
}

TEST(FlatLenses, DrawGlassAtTheCentreAndNothingFarAway) {
    for (const TLensCase& c : kLensCases) {
        std::vector<std::uint8_t> outputs[2];
        for (int quality : {kHigh, kDraft}) {
            SCOPED_TRACE(Label(c, quality));
            TLensFrame f(160, 120);
            TLensRenderState s = DefaultState(quality);
            const TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
            c.Render(s, f.Buffers(), o);
            // Allows one and a half radii plus 2 pixels. Size 450 on this width gives a diameter
            // of 93.6 and a reach of 72.2. Only the horizontal distance is checked.
            const double reach = f.Width * o.Size * 0.0013 * 0.75 + 2;
            int changed = 0;
            for (int y = 0; y < f.Height; ++y)
                for (int x = 0; x < f.Width; ++x) {
                    if (!f.Changed(x, y)) continue;
                    ++changed;
                    EXPECT_LE(std::fabs(x - o.CenterX), reach) << x << "," << y;
                }
            EXPECT_GT(changed, 1000);
            // Indexed by the quality value itself, so draft lands in slot 0 and high quality in
            // slot 1.
            outputs[quality] = f.Output;
        }
        EXPECT_NE(outputs[0], outputs[1]) << c.Name << ": high quality must differ from draft";
    }
}

TEST(FlatLenses, ContourDrawsOnlyTheOuterRingsInTheRawColour) {
    for (const TLensCase& c : kLensCases) {
        SCOPED_TRACE(c.Name);
        TLensFrame f(160, 120);
        TLensRenderState s = DefaultState(kContour);
        s.HighlightType = 1; // no sprites in the contour, whatever is set
        TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
        // The low byte is red: 0xCAC9C8 must arrive as C8, C9, CA in the bytes after alpha. Three
        // different values reveal a swapped order, and the exact match rules out shading or
        // blending.
        o.LensColor = 0xCAC9C8;
        c.Render(s, f.Buffers(), o);
        int changed = 0;
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x)
                if (f.Changed(x, y)) {
                    ++changed;
                    const std::uint8_t* p = f.OutPixel(x, y);
                    ASSERT_EQ(p[1], 0xC8);
                    ASSERT_EQ(p[2], 0xC9);
                    ASSERT_EQ(p[3], 0xCA);
                    ASSERT_EQ(p[0], 255);
                }
        EXPECT_GT(changed, 50);
        // For comparison, a filled disc of radius 46.8, which Size 450 gives on this frame, covers
        // about 6900 pixels.
        EXPECT_LT(changed, 2500); // a thin outline, not a filled shape
        // Inside the glass (the centre, or the middle of the band) nothing is drawn.
        const int inside = (c.Type == 2 || c.Type == 3) ? 36 : 0;
        EXPECT_FALSE(f.Changed(static_cast<int>(o.CenterX) + inside, static_cast<int>(o.CenterY)));
    }
}

// Guards the degenerate measure: a zero size must neither fault nor spread. Up to 3 pixels from
// the centre are tolerated, and lenses outside the three listed types pass whether or not they
// draw.
TEST(FlatLenses, SizeZeroDrawsAtMostTheCentreOfAMeasureOneLens) {
    for (const TLensCase& c : kLensCases) {
        SCOPED_TRACE(c.Name);
        TLensFrame f(64, 48);
        TLensRenderState s = DefaultState(kDraft);
        TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
        o.Size = 0;
        c.Render(s, f.Buffers(), o);
        int changed = 0;
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x)
                if (f.Changed(x, y)) {
                    ++changed;
                    EXPECT_LE(std::hypot(x - o.CenterX, y - o.CenterY), 3) << x << "," << y;
                }
        // Filled round shapes keep their centre ring; outlines of zero length draw nothing.
        if (c.Type == 0 || c.Type == 4 || c.Type == 6) {
            EXPECT_GT(changed, 0);
        }
    }
}

TEST(FlatLenses, ProportionAtTheLimitFallsBackToNoSqueeze) {
    for (const TLensCase& c : kLensCases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> plain;
        // Zero has to come first, because its output becomes the reference for the other values.
        // 600 squeezes one axis to 1 - 600 / 1500 = 0.6 and must differ, which shows that the
        // equal results at the limit are not due to an ignored parameter.
        for (double proportion : {0.0, 1500.0, -1500.0, 600.0}) {
            TLensFrame f(96, 80);
            TLensRenderState s = DefaultState(kHigh);
            TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
            o.Proportion = proportion;
            c.Render(s, f.Buffers(), o);
            if (proportion == 0)
                plain = f.Output;
            else if (proportion == 600)
                EXPECT_NE(f.Output, plain);
            else
                EXPECT_EQ(f.Output, plain) << proportion;
        }
    }
}

// Aberration is what may split the colour channels. On a grey input, zero aberration must leave
// the three channels equal in every pixel, so tint and highlight have to be neutral as well; 150
// must visibly separate them.
TEST(FlatLenses, AberrationZeroKeepsGreyGrey) {
    for (const TLensCase& c : kLensCases)
        for (double aberration : {0.0, 150.0}) {
            SCOPED_TRACE(c.Name + std::string(" aberration ") + std::to_string(aberration));
            TLensFrame f(96, 80);
            for (int y = 0; y < f.Height; ++y)
                for (int x = 0; x < f.Width; ++x) {
                    std::uint8_t* p = f.Input.data() + static_cast<std::size_t>(y) * f.Stride + 4 * x;
                    // One value goes to all three channels. The products exceed a byte and wrap in
                    // the cast, which gives strong steps between neighbours, so that channels read
                    // from different places really differ.
                    p[1] = p[2] = p[3] = static_cast<std::uint8_t>((x * 13) ^ (y * 7));
                }
            TLensRenderState s = DefaultState(kHigh);
            s.HighlightType = 2;
            TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
            o.Aberration = aberration;
            o.Refraction = 60;
            c.Render(s, f.Buffers(), o);
            int coloured = 0;
            for (int y = 0; y < f.Height; ++y)
                for (int x = 0; x < f.Width; ++x) {
                    const std::uint8_t* p = f.OutPixel(x, y);
                    coloured += p[1] != p[2] || p[2] != p[3];
                }
            if (aberration == 0)
                EXPECT_EQ(coloured, 0);
            else
                EXPECT_GT(coloured, 20);
        }
}

TEST(FlatLenses, LensesAtTheBorderAreClippedAndBeyondTheMarginNotDrawn) {
    for (const TLensCase& c : kLensCases) {
        for (int quality : {kHigh, kDraft}) {
            SCOPED_TRACE(Label(c, quality));
            // With this width the margin is 56.16 for types 0, 2 and 5 and 28.08 for the others. A
            // centre a third of the margin outside still reaches into the frame, while one pixel
            // beyond the margin nothing may be drawn.
            const double margin = 96 * 450 * 0.0013 / ((c.Type == 0 || c.Type == 2 || c.Type == 5) ? 1 : 2);
            struct {
                double X, Y;
                bool Drawn;
            } const places[] = {
                {-margin / 3, 40, true},     {96 + margin / 3, 40, true}, {48, -margin / 3, true},
                {48, 80 + margin / 3, true}, {-margin - 1, 40, false},    {48, 80 + margin + 1, false},
            };
            for (const auto& place : places) {
                TLensFrame f(96, 80);
                TLensRenderState s = DefaultState(quality);
                TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
                o.CenterX = place.X, o.CenterY = place.Y;
                c.Render(s, f.Buffers(), o);
                // Output starts as a copy of the input, so any difference means that something was
                // drawn. The test does not look at where the clipped part lies.
                EXPECT_EQ(f.Output != f.Input, place.Drawn) << place.X << "," << place.Y;
            }
        }
    }
}

TEST(FlatLenses, CutAlphaLeavesTheOutsideTransparentAndTheRimSoft) {
    for (const TLensCase& c : kLensCases) {
        SCOPED_TRACE(c.Name);
        TLensFrame f(160, 120);
        TLensRenderState s = DefaultState(kHigh);
        s.CutAlpha = true;
        const TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
        c.Render(s, f.Buffers(), o);
        const std::uint8_t clear[4] = {0, 0, 0, 0};
        // The three outermost columns on both sides lie beyond each lens. All four bytes must be
        // zero there: colour left behind under a zero alpha would fail too.
        for (int y = 0; y < f.Height; y += 1)
            for (int x : {0, 1, 2, f.Width - 3, f.Width - 2, f.Width - 1})
                ASSERT_EQ(std::memcmp(f.OutPixel(x, y), clear, 4), 0) << x << "," << y;
        int soft = 0, solid = 0;
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x) {
                const int a = f.OutPixel(x, y)[0];
                // Partly covered pixels prove that the rim is antialiased, and fully opaque ones
                // that the body did not become translucent with it.
                soft += a > 0 && a < 255;
                solid += a == 255;
            }
        EXPECT_GT(soft, 20);
        EXPECT_GT(solid, 500);
    }
}

TEST(FlatLenses, LaterParticlesReadTheOriginalPictureThroughATransparentComposite) {
    for (const TLensCase& c : kLensCases) {
        SCOPED_TRACE(c.Name);
        long brightness[2] = {0, 0};
        for (int withOriginal : {0, 1}) {
            TLensFrame f(96, 80);
            f.Input.assign(f.Input.size(), 0); // the composite so far: nothing drawn
            // The composite is zero in every byte, alpha included, so the picture itself can reach
            // the glass only through OriginalFrame.
            std::fill(f.Output.begin(), f.Output.end(), 0);
            std::vector<std::uint8_t> original = PatternPicture(f.Width, f.Height, f.Stride);
            TLensRenderState s = DefaultState(kDraft);
            s.CutAlpha = true;
            if (withOriginal) s.OriginalFrame = TImageView{original.data(), f.Width, f.Height, f.Stride};
            const TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
            // Passing false marks a later object, the case in which the composite drawn so far and
            // the original picture are different images.
            c.Render(s, f.Buffers(false), o);
            // Types 2 and 3 are open in the middle, so the sample moves into the band. 22 pixels
            // here match the 36 used on the 160 wide frame: 36 * 96 / 160 = 21.6.
            const int inside = (c.Type == 2 || c.Type == 3) ? 22 : 0;
            for (int y = -3; y <= 3; ++y)
                for (int x = -3; x <= 3; ++x) {
                    const std::uint8_t* p =
                        f.OutPixel(static_cast<int>(o.CenterX) + inside + x, static_cast<int>(o.CenterY) + y);
                    brightness[withOriginal] += p[1] + p[2] + p[3];
                }
        }
        // Without the original only the tint and the window highlight light up the black composite.
        EXPECT_GT(brightness[1], brightness[0] + 49 * 3 * 40);
    }
}

// Lets one more allocation through in each round until the draw matches an undisturbed reference.
// Every earlier round must return its blocks, keep input and original as they were, and show no
// half-drawn lens.
TEST(FlatLenses, AnAllocationFailureAbandonsTheObjectWithoutTouchingTheFrame) {
    for (const TLensCase& c : kLensCases) {
        SCOPED_TRACE(c.Name);
        TLensFrame reference(96, 80);
        std::vector<std::uint8_t> original = PatternPicture(96, 80, reference.Stride, 90);
        // The reference and all the failing rounds share this state. The final match therefore
        // also shows that an abandoned draw leaves the state fit for another one.
        TLensRenderState s = DefaultState(kHigh);
        s.OriginalFrame = TImageView{original.data(), 96, 80, reference.Stride};
        const TObjectParams o = DefaultObject(c.Type, 96, 80);
        c.Render(s, reference.Buffers(), o);
        const std::vector<std::uint8_t> originalBefore = original;
        bool completed = false;
        // The draw has to complete with at most 11 permitted allocations. A renderer that needs
        // more fails the check after the loop, and then this bound has to grow.
        for (long successes = 0; successes < 12 && !completed; ++successes) {
            SCOPED_TRACE(successes);
            TLensFrame f(96, 80);
            const long live = PageAllocLiveBlocks();
            PageAllocFailAfter(successes);
            c.Render(s, f.Buffers(), o);
            // Disarmed straight after the draw, so that a failure that was not used up cannot hit
            // later work.
            PageAllocResetFailure();
            EXPECT_EQ(PageAllocLiveBlocks(), live);
            EXPECT_EQ(f.Input, reference.Input);
            EXPECT_EQ(original, originalBefore);
            completed = f.Output == reference.Output;
            if (!completed) {
                EXPECT_EQ(f.Output, f.Input) << "a failed object must leave only the initialised output";
            }
        }
        EXPECT_TRUE(completed);
    }
}

TEST(FlatLenses, AnObjectBehindTheDepthBufferIsHiddenInHighQuality) {
    for (const TLensCase& c : kLensCases) {
        SCOPED_TRACE(c.Name);
        // Larger depths are nearer. Against 1e38 the object at depth 3 loses everywhere and must
        // change neither the output nor the buffer. Against -1e38 it wins, draws, and stores its
        // depth.
        for (double stored : {1e38, -1e38}) {
            TLensFrame f(96, 80);
            // The depth buffer has four columns and four rows per pixel: 384 by 320 values for
            // this 96 by 80 frame. ZColumns and ZRows below must agree with this size.
            std::vector<double> depth(static_cast<std::size_t>(4 * f.Width) * 4 * f.Height, stored);
            TLensRenderState s = DefaultState(kHigh);
            s.ZBuffer = depth.data(), s.ZColumns = 4 * f.Width, s.ZRows = 4 * f.Height, s.ObjectDepth = 3;
            c.Render(s, f.Buffers(), DefaultObject(c.Type, f.Width, f.Height));
            const long written =
                std::count_if(depth.begin(), depth.end(), [&](double d) { return d != stored; });
            if (stored > 0) {
                EXPECT_EQ(f.Output, f.Input);
                EXPECT_EQ(written, 0);
            } else {
                EXPECT_NE(f.Output, f.Input);
                EXPECT_GT(written, 1000);
            }
        }
    }
}

// Shows that each shape parameter alone turns its lens into a disc or away from one. Type 0 is the
// control: it stays a disc although both parameters are set.
TEST(FlatLenses, ClamWithoutCubatureAndRoseWithoutAmplitudeAreDiscs) {
    struct {
        int Type;
        double Cubature, Amplitude;
        bool Disc;
    } const cases[] = {
        {5, 0, 0.1, true}, {5, 400, 0.1, false}, {6, 400, 0, true}, {6, 400, 1, false}, {0, 400, 0.1, true},
    };
    for (const auto& k : cases) {
        // The type is used as an index, so the table must keep its entries in type order.
        const TLensCase& c = kLensCases[k.Type];
        SCOPED_TRACE(c.Name + std::string(k.Disc ? " disc" : " shaped"));
        TLensFrame f(200, 200);
        TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
        // ZigZag is held at 0 so that it cannot disturb the outline while the other two parameters
        // are judged.
        o.Size = 300, o.Cubature = k.Cubature, o.Amplitude = k.Amplitude, o.ZigZag = 0;
        const std::vector<bool> covered = DraftFootprint(c, f, o);
        const double radius = f.Width * o.Size * 0.0013 / 2;
        // Rows marked as not a disc must fail IsDisc, so a lens that ignored its parameter would
        // be caught. The half added to the centre matches the pixel-centre distances used there.
        EXPECT_EQ(bool(IsDisc(covered, f.Width, f.Height, o.CenterX + 0.5, o.CenterY + 0.5, radius, 2.5)),
                  k.Disc)
            << IsDisc(covered, f.Width, f.Height, o.CenterX + 0.5, o.CenterY + 0.5, radius, 2.5).message();
    }
}

TEST(FlatLenses, DropletIsADiscWithoutHeightAndSkewBendsTheTailBySign) {
    const TLensCase& c = kLensCases[4];
    TLensFrame flat(200, 200);
    TObjectParams o = DefaultObject(4, 200, 200);
    // Placing the centre at row 80 leaves 120 rows below it, enough for the longest tail drawn
    // here.
    o.Size = 300, o.CenterY = 80, o.Height = 0;
    const double radius = 200 * 300 * 0.0013 / 2;
    EXPECT_TRUE(IsDisc(DraftFootprint(c, flat, o), 200, 200, o.CenterX + 0.5, o.CenterY + 0.5, radius, 2.5));

    // Height 300 doubles the tail; its tip lies about sqrt(T^2 - (T - R)^2) below the centre.
    TLensFrame doubled(200, 200);
    o.Height = 300;
    const std::vector<bool> tail = DraftFootprint(c, doubled, o);
    // Rows are scanned from top to bottom, so the last assignment leaves the lowest covered row.
    int lowest = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (tail[static_cast<std::size_t>(y) * 200 + x]) lowest = y;
    // With T = 78 and R = 39 the root is about 67.5, which puts the tip near row 147.
    const double T = std::trunc(radius * 2 + 0.5), R = std::trunc(radius);
    EXPECT_NEAR(lowest - o.CenterY, std::sqrt(T * T - (T - R) * (T - R)), 2.5);

    o.Height = 150;
    double tailX[3] = {0, 0, 0};
    const double skews[3] = {-600, 0, 600};
    for (int i = 0; i < 3; ++i) {
        TLensFrame f(200, 200);
        o.Skew = skews[i];
        const std::vector<bool> covered = DraftFootprint(c, f, o);
        double sum = 0;
        long count = 0;
        // Starting where the round body ends keeps its pixels out of the mean, which would
        // otherwise pull the tail's offset towards 0.
        for (int y = static_cast<int>(o.CenterY + radius); y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (covered[static_cast<std::size_t>(y) * 200 + x]) sum += x + 0.5 - o.CenterX, ++count;
        // Also protects the division below: with no covered pixel the mean would be undefined.
        ASSERT_GT(count, 50) << skews[i];
        tailX[i] = sum / count;
    }
    // A tail that is symmetric about the centre pixel averages 0.5 because of the added half, so
    // the limit is 1 and not something near 0.
    EXPECT_LT(std::fabs(tailX[1]), 1) << "no skew, no bend";
    EXPECT_GT(std::fabs(tailX[0]), 3);
    EXPECT_GT(std::fabs(tailX[2]), 3);
    // A negative product demands opposite sides without fixing which sign of Skew bends to which
    // side.
    EXPECT_LT(tailX[0] * tailX[2], 0) << "opposite skews bend to opposite sides";
}

// Equal output for 500 and -500 would prove little if Proportion2 were ignored, so the run with 0
// has to differ.
TEST(FlatLenses, DropletSqueezesAlikeForBothSignsOfProportionTwo) {
    std::vector<std::uint8_t> outputs[3];
    const double values[3] = {500, -500, 0};
    for (int i = 0; i < 3; ++i) {
        TLensFrame f(96, 80);
        TLensRenderState s = DefaultState(kHigh);
        TObjectParams o = DefaultObject(4, f.Width, f.Height);
        o.Proportion2 = values[i];
        RenderDropletLens(s, f.Buffers(), o);
        outputs[i] = f.Output;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_NE(outputs[0], outputs[2]);
}

TEST(FlatLenses, FrameClipsItsHighlightSpritesToItsSquareAndKeepsTheDeclinationProduct) {
    TLensFrame plain(160, 120), starred(160, 120);
    TLensRenderState s = DefaultState(kDraft);
    TObjectParams o = DefaultObject(3, 160, 120);
    RenderFrameLens(s, plain.Buffers(), o);
    // The same state is used again with the highlight fields changed, so the differences between
    // the two frames trace the sprites.
    s.HighlightType = 2, s.CorrectedSize = 4, s.CorrectedShine = 400;
    RenderFrameLens(s, starred.Buffers(), o);
    // The product is capped at a quarter turn. A declination of 1 gives 1.5, while anything above
    // about 1.047 ends at the cap.
    EXPECT_DOUBLE_EQ(s.DeclinationCorrection, std::min(1.5 * o.LightDeclination, 3.141592653589793 / 2));
    // 46.8 is cut to 46, so differences may appear in columns 35 to 125 and rows 15 to 105 only.
    // The edge rows and columns themselves count as outside.
    const int e = static_cast<int>(160 * 450 * 0.0013 / 2); // the frame is axis-aligned here
    int inside = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool differs = std::memcmp(plain.OutPixel(x, y), starred.OutPixel(x, y), 4) != 0;
            const bool strictlyInside = x > 80 - e && x < 80 + e && y > 60 - e && y < 60 + e;
            if (!strictlyInside) {
                EXPECT_FALSE(differs) << x << "," << y;
            }
            inside += differs;
        }
    EXPECT_GT(inside, 100);
}

// Checks no pictures, only that odd combinations of parameters run through and that input,
// original and page blocks come back. What the output should look like is left to the other tests.
TEST(FlatLenses, RandomParametersNeverFaultAndAlwaysRestore) {
    // The fixed seed makes every run identical. All values come from one sequence, so adding,
    // removing or moving a call to next changes the parameters of everything after it.
    std::uint32_t seed = 12345;
    const auto next = [&](double lo, double hi) {
        // The multiplication wraps modulo 2^32 by design of unsigned arithmetic. The upper 24 bits
        // divided by 2^24 give a fraction from 0 to just below 1.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * ((seed >> 8) / 16777216.0);
    };
    for (const TLensCase& c : kLensCases)
        for (int round = 0; round < 80; ++round) {
            SCOPED_TRACE(std::string(c.Name) + " round " + std::to_string(round));
            TLensFrame f(64, 48);
            const bool mirror = next(0, 1) < 0.5, original = next(0, 1) < 0.5, depth = next(0, 1) < 0.3;
            if (mirror) f.Mirror = PatternPicture(f.Width, f.Height, f.Stride, 180);
            std::vector<std::uint8_t> originalPicture = PatternPicture(f.Width, f.Height, f.Stride, 0);
            // 16 values per pixel, the same four by four layout as in the depth test. The very low
            // start value lets the object win.
            std::vector<double> zbuffer(static_cast<std::size_t>(16) * f.Width * f.Height, -1e38);
            const std::vector<std::uint8_t> inputBefore = f.Input, originalBefore = originalPicture;

            const int qualities[4] = {kHigh, kDraft, kContour, kNoRefraction};
            TLensRenderState s = DefaultState(qualities[static_cast<int>(next(0, 4)) % 4]);
            s.CutAlpha = next(0, 1) < 0.5, s.MirrorModel = static_cast<int>(next(0, 4)) % 4;
            s.Tessellate = next(0, 1) < 0.5, s.HighlightType = static_cast<int>(next(0, 5)) % 5;
            s.HighlightCurvature = next(250, 1000) / 150, s.HighlightSize = next(0.01, 5) * 0.65;
            s.DeclinationCorrection = next(0.5, 4);
            if (original) s.OriginalFrame = TImageView{originalPicture.data(), f.Width, f.Height, f.Stride};
            // The depth buffer is attached in high quality only, so in the other modes a drawn
            // depth flag has no effect.
            if (depth && s.QualityMode == kHigh)
                s.ZBuffer = zbuffer.data(), s.ZColumns = 4 * f.Width, s.ZRows = 4 * f.Height,
                s.ObjectDepth = next(-50, 50);

            TObjectParams o = DefaultObject(c.Type, f.Width, f.Height);
            // Centres reach 80 pixels beyond each side of the 64 by 48 frame, which mixes full,
            // clipped and skipped lenses.
            o.CenterX = next(-80, 144), o.CenterY = next(-80, 128);
            // About one round in ten forces the size to exactly 0, which a random value would
            // hardly ever hit.
            o.Size = next(0, 1) < 0.1 ? 0 : next(0, 1000), o.InnerSize = next(0, 1000);
            o.Height = next(0, 1000), o.Skew = next(-1000, 1000), o.Cubature = next(0, 1200);
            o.ZigZag = next(0, 1), o.Amplitude = next(0, 1), o.Proportion = next(-1000, 1000);
            o.Proportion2 = next(-1000, 1000), o.VertexCount = std::trunc(next(3, 51));
            o.RoseType2 = next(0, 1) < 0.5;
            o.Refraction = next(-100, 100), o.Curvature = next(-1000, 1000), o.Aberration = next(0, 150);
            // The cast cuts 0 to just under 17 down to 0 to 16, and adding 1 gives the light kinds
            // 1 to 17.
            o.LensColor = static_cast<std::uint32_t>(next(0, 16777215)),
            o.LightKind = 1 + static_cast<int>(next(0, 17)) % 17;
            o.LightDirection = next(-6.3, 6.3), o.LightDeclination = next(0, 1.58),
            o.LightSize = next(0, 100);
            o.LightIntensity = next(0, 150), o.HighlightRotation = next(-6.3, 6.3), o.Blend = next(0, 1);
            o.SourceCurvature = next(-1000, 1000) / 150, o.OffsetX = next(-64, 64), o.OffsetY = next(-48, 48);
            o.RotationX = next(-720, 720);
            const long live = PageAllocLiveBlocks();

            c.Render(s, f.Buffers(next(0, 1) < 0.5), o);

            EXPECT_EQ(f.Input, inputBefore);
            EXPECT_EQ(originalPicture, originalBefore);
            EXPECT_EQ(PageAllocLiveBlocks(), live);
        }
}

// Draws the same object with the ring walk in draft and with the soft mask in high quality, then
// compares coverage, area and centre of mass. If one path turned, squeezed or shifted the shape
// differently, these would part.
TEST(FlatLenses, TheAntialiasedRimLiesOnTheDrawnLens) {
    for (const TLensCase& c : kLensCases)
        for (double direction : {0.0, 33.0}) {
            SCOPED_TRACE(c.Name + std::string(" turned ") + std::to_string(direction));
            TObjectParams o = DefaultObject(c.Type, 200, 200);
            // Height and Proportion are set so that the outlines are not simply round: 300
            // squeezes one axis to 0.8. The fractional centre brings the sub-pixel placement into
            // play.
            o.Size = 250, o.CenterX = 100.3, o.CenterY = 90.7, o.Height = 100, o.Proportion = 300;
            o.RotationX += c.Type == 5 ? -direction : direction;
            TLensFrame drawn(200, 200), rim(200, 200);
            TLensRenderState draft = DefaultState(kDraft), high = DefaultState(kHigh);
            draft.CutAlpha = high.CutAlpha = true;
            c.Render(draft, drawn.Buffers(), o);
            c.Render(high, rim.Buffers(), o);
            // The mask starts a little inside the outermost rings, so the soft rim lies on
            // the glass drawn by the ring walk; where the sub-pixel outline steps a row
            // apart from the pixel outline it may spill up to a quarter pixel beside it.
            double area[2] = {0, 0}, sumX[2] = {0, 0}, sumY[2] = {0, 0};
            int outside = 0, spill = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x) {
                    const int a = drawn.OutPixel(x, y)[0], b = rim.OutPixel(x, y)[0];
                    outside += b > 0 && a == 0;
                    if (a == 0) spill = std::max(spill, b);
                    // The draft counts a covered pixel as 1, while the rim counts it by its alpha,
                    // so 51 adds 0.2 of a pixel to the area and to the weighted sums.
                    area[0] += a > 0, sumX[0] += (a > 0) * x, sumY[0] += (a > 0) * y;
                    area[1] += b / 255.0, sumX[1] += b / 255.0 * x, sumY[1] += b / 255.0 * y;
                }
            ASSERT_GT(area[0], 500);
            EXPECT_LT(outside, area[0] / 100);
            // 68 of 255 is about 0.27, the quarter pixel of spill with a little room for rounding.
            EXPECT_LE(spill, 4 * 17);
            // The mask begins inside the outer rings, so its area must be smaller than the
            // draft's, but a loss of 30 percent would mean a wrong outline.
            EXPECT_GT(area[1] / area[0], 0.7);
            EXPECT_LT(area[1] / area[0], 1);
            EXPECT_NEAR(sumX[1] / area[1], sumX[0] / area[0], 1);
            EXPECT_NEAR(sumY[1] / area[1], sumY[0] / area[0], 1);
        }
}

// Without RoseType2 the count is the number of petals; with it the number doubles, so 3 gives 6
// and 2 gives 4.
TEST(FlatLenses, RosePetalsFollowTheirCountAndType) {
    struct {
        int RoseType2;
        double Count;
        int Petals;
    } const cases[] = {{0, 3, 3}, {0, 5, 5}, {1, 3, 6}, {1, 2, 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE("type 2 " + std::to_string(k.RoseType2) + " count " + std::to_string(k.Count));
        TLensFrame f(200, 200);
        TObjectParams o = DefaultObject(6, 200, 200);
        // The full amplitude cuts deep gaps between the petals, so a circle at half the radius
        // leaves the glass between them.
        o.Size = 300, o.Amplitude = 1, o.VertexCount = k.Count, o.RoseType2 = k.RoseType2;
        const std::vector<bool> covered = DraftFootprint(kLensCases[6], f, o);
        // Walk a circle at half the radius and count the covered arcs.
        const double r = 200 * 300 * 0.0013 / 2 / 2;
        int arcs = 0;
        bool previous = false, first = false;
        for (int i = 0; i < 720; ++i) {
            // Half a degree per step. At a radius of 19.5 that is about 0.17 pixels, too short to
            // jump over a petal or a gap.
            const double a = i * 3.141592653589793 / 360;
            const int x = static_cast<int>(o.CenterX + r * std::cos(a)),
                      y = static_cast<int>(o.CenterY + r * std::sin(a));
            const bool on = covered[static_cast<std::size_t>(y) * 200 + x];
            if (i == 0) first = on;
            // Counts the steps from uncovered to covered. The start is left out because nothing is
            // known yet about the sample before it.
            if (on && !previous && i > 0) ++arcs;
            previous = on;
        }
        // An arc covered at the start but not at the end had no rising step and is added here. If
        // the last sample is covered too, the arc runs across the start and was counted where it
        // rose.
        if (first && !previous) ++arcs; // an arc that starts the walk
        EXPECT_EQ(arcs, k.Petals);
    }
}
